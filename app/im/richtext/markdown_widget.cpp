/*
 * Parses markdown and either shows it whole or prints it in timer steps. The factory ties view and
 * state together, then parse sets up the builder, reads the saved position and picks period and
 * step. From there tick, when no other widget of the message is printing, calls _startTyping,
 * which moves the position (nodeIndex_, textIndex_), redraws through show and saves the position.
 * Passing the last node ends in completeTyping, which stops the timer and clears the printing
 * flag.
 */
#include "app/im/richtext/markdown_widget.h"

#include <cmath>

#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/richtext/markdown_parser.h"
#include "app/im/richtext/md_sticky_table.h"
#include "app/im/richtext/typewriter_text.h"
#include "app/services/api2_front_impl.h"
#include "app/services/event_bus.h"
#include "app/services/front_events.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"

namespace {

using json = nlohmann::ordered_json;

// Clamps count at both ends: with 3 nodes, 5 gives all three and -1 gives an empty list.
MdNodeList firstNodes(const MdNodeList& nodes, int64_t count) {
  const auto end = std::min<int64_t>(count, static_cast<int64_t>(nodes.size()));
  return MdNodeList(nodes.begin(), nodes.begin() + std::max<int64_t>(0, end));
}

}  // namespace

// A type nested in EventBus cannot be named from a forward declaration, so the header declares
// only this holder.
struct MarkdownWidgetState::Subscription {
  EventBus::Subscription selectAll;
};

MarkdownWidgetState::MarkdownWidgetState(MarkdownWidgetSettings settings, Body body)
    : s_(std::move(settings)), body_(std::move(body)) {}

// Has to be defined where Subscription is complete, as the unique_ptr deletes it here.
MarkdownWidgetState::~MarkdownWidgetState() {
  disposeRecognizers();
  if (timer_) engine::Scheduler::current().cancel(timer_);
}

// Null for a null view and for a view whose live object is of another class.
std::shared_ptr<MarkdownWidgetState> MarkdownWidgetState::of(const DCViewPtr& view) {
  return view ? std::dynamic_pointer_cast<MarkdownWidgetState>(view->live) : nullptr;
}

DCViewPtr MarkdownWidgetState::create(MarkdownWidgetSettings settings, Body body) {
  auto state = std::make_shared<MarkdownWidgetState>(std::move(settings), std::move(body));
  auto view = std::make_shared<DCViewNode>();
  view->kind = "column";
  view->fillsWidth = true;
  view->live = state;
  state->view_ = view;
  // The handler sits in a subscription the state itself owns; a strong pointer here could keep the
  // state alive through its own member.
  std::weak_ptr<MarkdownWidgetState> weak = state;
  state->subscription_ = std::make_unique<Subscription>();
  state->subscription_->selectAll = Api2FrontImpl::getEventBus().on<DynamicCardSelcectAllEvent>(
      [weak](const DynamicCardSelcectAllEvent&) {
        if (auto s = weak.lock(); s && s->onSelectAll) s->onSelectAll();
      });
  // Comes last: show returns without drawing while view_ is unset, and startTimer's weak_from_this
  // needs the shared_ptr made above.
  state->parse();
  return view;
}

MdRecognizerPtr MarkdownWidgetState::createLink(const std::string& text, const std::string& href,
                                                const std::string& title) {
  auto recognizer = std::make_shared<MdTapRecognizer>();
  auto tap = s_.onTapLink;
  // Without a link handler the recogniser is still returned, with no onTap set.
  if (tap) recognizer->onTap = [tap, text, href, title] { tap(text, href, title); };
  recognizers_.push_back(recognizer);
  return recognizer;
}

void MarkdownWidgetState::disposeRecognizers() {
  // The flag is set on the shared objects, so a span that still holds an old recogniser sees it
  // too.
  const auto old = std::move(recognizers_);
  recognizers_.clear();
  for (const auto& r : old) r->disposed = true;
}

// A table counts as 0, so it is never typed in pieces. A paragraph of "ab" and a bold "cd" counts
// 4.
int64_t MarkdownWidgetState::getNodeLength(const MdNode& node) {
  if (!node.isElement()) return mdTextLength(node.text);
  if (node.tag == "table") return 0;
  int64_t total = 0;
  if (node.children) {
    for (const auto& c : *node.children) total += getNodeLength(*c);
  }
  return total;
}

// Cuts a node to its first count characters. With children of length 3, 4 and 2 and count 5, the
// first is taken as it is, the second is cut to 2 and the third is left out. Untouched children
// are shared with the parsed tree, so the copy must not be used to change them.
MdNodePtr MarkdownWidgetState::getTempNode(const MdNode& node, int64_t count) {
  if (node.kind == MdNode::Kind::text) return MdNode::textNode(mdTextPrefix(node.text, count));
  if (node.kind == MdNode::Kind::unparsed)
    return MdNode::unparsedNode(mdTextPrefix(node.text, count));
  auto copy = MdNode::element(node.tag, std::nullopt);
  copy->attributes = node.attributes;
  if (node.children) {
    copy->children = MdNodeList{};
    int64_t left = count;
    for (const auto& child : *node.children) {
      const int64_t length = getNodeLength(*child);
      if (length >= left) {
        copy->children->push_back(getTempNode(*child, left));
        break;
      }
      copy->children->push_back(child);
      left -= length;
    }
  }
  return copy;
}

// The length must not be 0, as it divides; parse checks that first. With a print time of 2 s, 10
// characters would give 200 ms and are capped at 100, 30 give 66 ms, and 100 would give 20 ms, so
// the step becomes 100 / 50 = 2 characters every 40 ms. When the period alone suffices,
// everyPrintLength_ stays as it was.
int64_t MarkdownWidgetState::getNodePrintRate(const MdNode& node, int64_t length) {
  // Without print time everything shows at once.
  if (!(s_.printTime > 0)) return 0;
  if (node.isElement() && node.tag == "pre") {
    everyPrintLength_ = kCodeStep;
    return kMinPeriodMs;
  }
  const double total = s_.printTime * 1000;
  const auto perChar = static_cast<int64_t>(total / static_cast<double>(length));
  if (perChar >= kMinPeriodMs) return std::min(perChar, kMaxPeriodMs);
  everyPrintLength_ =
      std::max<int64_t>(1, std::llround(static_cast<double>(length) / (total / kMinPeriodMs)));
  return kMinPeriodMs;
}

void MarkdownWidgetState::show(MdNodeList nodes) {
  displayed_ = std::move(nodes);
  // The table builder reads tableStates_ of the last build while it fills builtTableStates_, so
  // the two lists may change places only after build returns.
  builtTableStates_.clear();
  std::vector<DCViewPtr> views = builder_->build(displayed_);
  tableStates_ = std::move(builtTableStates_);
  builtTableStates_.clear();
  auto view = view_.lock();
  if (!view) return;
  DCViewPtr body = body_ ? body_(std::move(views), displayed_) : mdColumn(std::move(views));
  view->children = {body};
  notifyChanged();
}

void MarkdownWidgetState::parse() {
  const MarkdownStyleSheet sheet = MarkdownStyleSheet::fromTheme().merge(s_.styleSheet);
  disposeRecognizers();
  nodes_ = parseMarkdown(s_.data, s_.extensionSet);
  MarkdownBuilderSettings b;
  b.delegate = this;
  b.styleSheet = sheet;
  b.imageBuilder = s_.imageBuilder;
  b.bulletBuilder = s_.bulletBuilder;
  b.builders = s_.builders;
  b.tableKeyPrefix = s_.elementKey;
  b.logic = s_.logic;
  DynamicCardLogic* logic = s_.logic;
  b.tableBuilder = [this, logic](const std::string& key, const MdNode& table,
                                 const MarkdownStyleSheet& sheet, MdTableRows rows) {
    // Tables are matched by position: the third table of this build takes the state of the third
    // one before. A table that is new gets null.
    const size_t n = builtTableStates_.size();
    auto state = n < tableStates_.size() ? tableStates_[n] : nullptr;
    DCViewPtr view = MdStickyTableWidget(key, table, sheet, std::move(rows), logic).build(state);
    // A null is pushed as well, else the tables after it would take each other's states.
    builtTableStates_.push_back(view ? std::dynamic_pointer_cast<StickyTableState>(view->live)
                                     : nullptr);
    return view;
  };
  builder_ = std::make_unique<MarkdownBuilder>(std::move(b));
  const auto count = static_cast<int64_t>(nodes_.size());
  if (s_.streaming) _loadData();
  if (!s_.streaming || nodes_.empty()) {
    // The card's prepared elements replace what is shown, while nodes_ keeps the parsed text.
    MdNodeList shown = nodes_;
    if (s_.logic && s_.logic->richTextElements && !s_.logic->richTextElements->empty()) {
      // Only the converter writes these: blocks that do not read are a fault
      // of the card's preparation, left to the engine's report.
      shown = mdNodesFromJson(*s_.logic->richTextElements);
    }
    show(std::move(shown));
    return;
  }
  // A saved position at the end of a node moves on: index 4 in a node of 4 characters becomes
  // index 0 of the next. After a finished print this leads past the last node, and the block below
  // shows everything.
  if (nodeIndex_ >= 0 && nodeIndex_ < count && textIndex_ >= getNodeLength(*nodes_[nodeIndex_])) {
    ++nodeIndex_;
    textIndex_ = 0;
  }
  int64_t rate = kMinPeriodMs;
  if (nodeIndex_ != 0 || textIndex_ != 0) {
    if (nodeIndex_ >= count || nodeIndex_ < 0) {
      show(nodes_);
      completeTyping();
      return;
    }
    const MdNode& current = *nodes_[nodeIndex_];
    const int64_t length = getNodeLength(current);
    rate = length == 0 ? kMinPeriodMs : getNodePrintRate(current, length);
    MdNodeList shown = firstNodes(nodes_, nodeIndex_);
    if (textIndex_ < length) shown.push_back(getTempNode(current, textIndex_));
    if (rate > 0) show(std::move(shown));
  } else {
    const MdNode& first = *nodes_.front();
    const int64_t length = getNodeLength(first);
    rate = length == 0 ? kMinPeriodMs : getNodePrintRate(first, length);
    // Draws an empty body, so the view has its child before the first tick.
    if (rate > 0) show({});
  }
  if (rate <= 0) {
    show(nodes_);
    completeTyping();
    return;
  }
  // The order matters: completeTyping marks the element complete and cancels the timer, so the
  // entry is set back to incomplete and the timer started only afterwards.
  completeTyping();
  _saveWidgetAddData(false);
  startTimer(rate);
}

void MarkdownWidgetState::startTimer(int64_t period) {
  period_ = period;
  std::weak_ptr<MarkdownWidgetState> weak = weak_from_this();
  timer_ = engine::Scheduler::current().repeating(period, [weak] {
    if (auto s = weak.lock()) s->tick();
  });
}

void MarkdownWidgetState::tick() {
  auto& engineLogic = DynamicEngineLogic::getInstance();
  // The timer keeps running while another widget prints, so this one tries again a period later.
  if (engineLogic.getPrintingForOtherWidget(s_.printKey, s_.msgId)) return;
  // Raised before the step, because the step may end the print and lower the flag again.
  engineLogic.savePrintingFlag(s_.printKey, true);
  _startTyping();
}

void MarkdownWidgetState::_startTyping() {
  const auto count = static_cast<int64_t>(nodes_.size());
  if (nodeIndex_ >= 0 && nodeIndex_ < count && textIndex_ >= getNodeLength(*nodes_[nodeIndex_])) {
    ++nodeIndex_;
    textIndex_ = 0;
  }
  if (nodeIndex_ >= count) {
    completeTyping();
    return;
  }
  const MdNode& current = *nodes_[nodeIndex_];
  const int64_t length = getNodeLength(current);
  if (textIndex_ < length) {
    // May overshoot: with 5 characters and a step of 2 the index goes 2, 4, 6. The next tick sees
    // 6 >= 5 and starts the following node at once.
    textIndex_ += everyPrintLength_;
    MdNodeList shown = firstNodes(nodes_, nodeIndex_);
    shown.push_back(getTempNode(current, textIndex_));
    show(std::move(shown));
  } else {
    // Reached by nodes of length 0, such as tables, which appear whole. The index stays 0, which
    // already counts as the node's end, so the next tick moves on.
    textIndex_ = 0;
    show(firstNodes(nodes_, nodeIndex_ + 1));
  }
  _saveData();
}

// Accepts the progress as an object, as _saveData writes it, or as JSON text; anything else starts
// from the beginning. A field that is missing or no integer takes its fallback.
void MarkdownWidgetState::_loadData() {
  const auto saved = DynamicEngineLogic::getInstance().getKeyValue(s_.printKey);
  json data;
  if (saved && saved->is_string() && !saved->get<std::string>().empty()) {
    data = bounded_json::parse<json>(saved->get<std::string>());
  } else if (saved && saved->is_object()) {
    data = *saved;
  }
  if (data.is_object() && !data.empty()) {
    auto number = [&](const char* key, int64_t fallback) {
      auto it = data.find(key);
      return it != data.end() && it->is_number_integer() ? it->get<int64_t>() : fallback;
    };
    nodeIndex_ = number("nodeIndex", 0);
    textIndex_ = number("textIndex", 0);
    // A step of 0 would leave the index in place and the print would never end.
    everyPrintLength_ = std::max<int64_t>(1, number("everyPrintLength", everyPrintLength_));
  } else {
    nodeIndex_ = 0;
    textIndex_ = 0;
  }
}

void MarkdownWidgetState::_saveData() const {
  DynamicEngineLogic::getInstance().saveKeyValue(s_.printKey,
                                                 json{{"nodeIndex", nodeIndex_},
                                                      {"textIndex", textIndex_},
                                                      {"everyPrintLength", everyPrintLength_}});
}

void MarkdownWidgetState::_saveWidgetAddData(bool complete) const {
  saveRevealedSetEntry(s_.addedKey, s_.elementKey, complete);
}

void MarkdownWidgetState::completeTyping() {
  _saveWidgetAddData(true);
  if (timer_) engine::Scheduler::current().cancel(timer_);
  // printing() reads this, and 0 keeps the destructor from cancelling the timer again.
  timer_ = 0;
  DynamicEngineLogic::getInstance().savePrintingFlag(s_.printKey, false);
}
