/*
 * Builds a nested workflow card inside a card, and reveals a streamed card element by element. For
 * the nested card, a template string comes from the cache at once or from a later answer; either
 * way it becomes an engine of its own, whose root view is framed, covered by a loading overlay and
 * wrapped in a node that keeps that engine alive. The streamed print walks the source tree on a
 * timer, using the ids already revealed. Trees and overlays sit in static containers here, while
 * revealed ids, appear times and the loading value sit in DynamicEngineLogic, so both outlast a
 * single view.
 */
#include "app/im/card_views/dc_workflow_card_widget.h"

#include <map>
#include <memory>

#include "app/im/card_views/dc_embedded_view.h"
#include "app/im/cards/dc_workflow_card_item.h"
#include "app/im/cards/dynamic_card_cache.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/services/log_util.h"
#include "app/shell/controls/animation_controller.h"
#include "app/shell/controls/lottie_asset_view.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/type_names.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using json = nlohmann::ordered_json;
constexpr char kWorkflowTag[] = "DCWorkflowCardWidget";
constexpr char kFlowTag[] = "DCFlowGenerateWidget";
constexpr uint32_t kFrameBorder = 0xFFEDF0F5;
constexpr uint32_t kLoadingVeil = 0xCCFFFFFF;

// Stands in where no tree could be built, so that a list of children gets a node of no size
// instead of a null pointer.
DCViewPtr emptyView() {
  auto n = std::make_shared<DCViewNode>();
  n->kind = "column";
  n->width = n->height = 0;
  return n;
}

// An absent id becomes the text "null", so keys made from it stay well formed: without a chat id,
// message 345 gives the suffix "null_345".
std::string idText(const std::optional<int64_t>& id) { return id ? std::to_string(*id) : "null"; }

constexpr char kLoadingAnimation[] = "images/dynamic_card/dc_loading.json";
constexpr double kLoadingSize = 96;

// The packaged loading animation, played round and round for as long as it
// shows.
class LoadingAnimationWidget : public QWidget {
 public:
  // The 1000 given to the controller counts only when the animation reports no duration of its
  // own; a positive one replaces it before the first run starts.
  LoadingAnimationWidget() : controller_(1000) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(static_cast<int>(kLoadingSize), static_cast<int>(kLoadingSize));
    view_ = new LottieAssetView(QString::fromLatin1(kLoadingAnimation), kLoadingSize, kLoadingSize,
                                controller_, this);
    if (view_->durationMs() > 0) controller_.setDuration(view_->durationMs());
    // Looping is done by hand: each completed run is set back to 0 and started again. Other
    // statuses are ignored, as the restart itself may report some.
    listener_ = controller_.addStatusListener([this](AnimationStatus status) {
      if (status != AnimationStatus::completed) return;
      controller_.setValue(0);
      controller_.forward();
    });
    controller_.forward();
  }
  // The animation goes first: it stops listening to the controller, which
  // goes with this object's members, before the base would delete it.
  ~LoadingAnimationWidget() override {
    controller_.removeStatusListener(listener_);
    delete view_;
  }
  LottieAssetView* animation() const { return view_; }

 private:
  AnimationController controller_;
  LottieAssetView* view_;
  int listener_;
};

class LoadingAnimation : public DCEmbeddedView {
 public:
  // The size is the same whatever width is offered, and matches the width and height set on the
  // spinner's node.
  QSizeF sizeFor(double) override { return {kLoadingSize, kLoadingSize}; }

 protected:
  QWidget* createWidget() override {
    auto* widget = new LoadingAnimationWidget;
    widget->setObjectName(QStringLiteral("DCLoadingAnimation"));
    return widget;
  }
};

// Tells the card view that a view replaced its subtree.
class SubtreeChange : public DCLiveText {
 public:
  // There is no text to give: the class serves only to carry the notification, so a node can
  // announce new children through its live member.
  DCRichText content(double) override { return {}; }
  void changed() { notifyChanged(); }
};

// The loading overlays on screen, told when the engine's loading value changes.
std::vector<std::weak_ptr<DCViewNode>>& loadingOverlays() {
  // Weak pointers, so that being listed here does not keep a discarded card's overlay alive.
  // Expired entries stay until the next loading value arrives.
  static std::vector<std::weak_ptr<DCViewNode>> overlays;
  return overlays;
}

// Once per engine logic (a new window engine has a new one).
void followLoading() {
  auto& engineLogic = DynamicEngineLogic::getInstance();
  constexpr char kFollowing[] = "dc_workflow_loading_followed";
  // The flag is kept in the engine logic itself, next to the notifier it speaks for. A static flag
  // here would outlive that logic and leave a new one without a listener.
  if (engineLogic.getKeyValue(kFollowing)) return;
  engineLogic.saveKeyValue(kFollowing, true);
  engineLogic.loadingNotifier.addListener([](const DcLoadingEntity& value) {
    auto& overlays = loadingOverlays();
    // Has to come before the loop, which uses the result of lock() without testing it.
    std::erase_if(overlays, [](const auto& w) { return w.expired(); });
    for (const auto& weak : overlays) {
      auto overlay = weak.lock();
      // The value names one card, so every other overlay counts as not shown. With {A, true}, the
      // overlay of A appears and one of B that was showing is hidden.
      const bool shown = overlay->key == value.cardId && value.showLoading;
      // An overlay already in the wanted state is skipped, which spares its card a needless
      // notification.
      if (overlay->hidden == !shown) continue;
      overlay->hidden = !shown;
      if (auto change = std::dynamic_pointer_cast<SubtreeChange>(overlay->live)) change->changed();
    }
  });
}

std::string idOf(const DCWidget& w) { return w.key.value_or(""); }

// A null set, as loaded before anything was saved, means that nothing is revealed yet. Ids are the
// widgets' keys, with empty text for a widget that has none.
bool isRevealed(const json& added, const DCWidget& w) {
  const std::string id = idOf(w);
  return added.is_object() && added.contains(id) && added[id] == true;
}

// The trees of prints under way, by message, for the engine's life.
std::map<std::string, std::shared_ptr<DCWidgetGroup>>& storedTrees() {
  // Strong pointers: a message's tree stays when its view goes, which is what lets a rebuilt card
  // resume. Entries leave through forgetTrees().
  static std::map<std::string, std::shared_ptr<DCWidgetGroup>> trees;
  return trees;
}

}  // namespace

DCWorkflowCardWidget::DCWorkflowCardWidget(CardXmlElement xml) : DCWidget(std::move(xml)) {
  // The name must stay the same as the one generateView() looks up.
  if (xml_) putAttr(*xml_, "init_data");
}

// Only the XML is carried over. The card id is not, since generateView() sets it again from the
// content.
std::shared_ptr<DCWidget> DCWorkflowCardWidget::copy() const {
  return std::make_shared<DCWorkflowCardWidget>(xml_);
}

// Returns null for content of the wrong type, the finished card when the template is cached, and
// otherwise an empty holder that a coroutine fills once the template arrives.
DCViewPtr DCWorkflowCardWidget::generateView(const LayoutParams&, const DCMargins& margins,
                                             const ViewBuildArgs& args) {
  const auto content = getDCContentAttrWithDiffKey("init_data", args.diffKey, args.contentMap());
  auto item = std::dynamic_pointer_cast<DCWorkflowCardItem>(content);
  // The cast of a null pointer is null too, so missing content and content of another type both
  // end here; the log line tells them apart.
  if (!item) {
    LogUtil::waring(kWorkflowTag, "getDCEngine::cardInitData data type misMatch::" +
                                      (content ? engine::typeNameOf(*content) : std::string("Null")));
    return nullptr;
  }
  // Set before any building, because the overlay takes this id as its key and followLoading()
  // finds it by that key.
  cardId_ = item->getCardId();
  LogUtil::info(kWorkflowTag, "cardId=" + cardId_ + ",cardInitData=" + item->toString());
  const std::string engineKey = item->getEngineKey();
  auto& engineLogic = DynamicEngineLogic::getInstance();
  // The cached object holds the template under the same key it was queried with. Any other shape,
  // or an empty template, falls through to asking the host.
  if (const auto cached = engineLogic.queryCacheContent(engineKey);
      cached && cached->is_object() && cached->contains(engineKey) &&
      (*cached)[engineKey].is_string()) {
    const std::string templateXml = (*cached)[engineKey].get<std::string>();
    LogUtil::info(kWorkflowTag, "cardId=" + cardId_ + ",build::cached workCard templateContent=" +
                                    std::to_string(templateXml.size()));
    if (!templateXml.empty()) return _buildWidgetByTemplate(args, *item, margins, templateXml);
  }
  // Until the host answers, an empty view holds the place.
  auto holder = std::make_shared<DCViewNode>();
  holder->kind = "column";
  auto change = std::make_shared<SubtreeChange>();
  holder->live = change;
  holder->children.push_back(emptyView());
  // The query needs the logic's message key, so without a logic the empty holder is the final
  // result.
  if (!args.logic) return holder;
  std::weak_ptr<DCViewNode> weak = holder;
  auto self = std::static_pointer_cast<DCWorkflowCardWidget>(shared_from_this());
  ViewBuildArgs kept = args;
  // The lambda captures nothing on purpose. Parameters are copied into the coroutine's frame and
  // last across co_await, while captures would go with the temporary lambda at the end of this
  // statement.
  engine::detach([](std::shared_ptr<DCWorkflowCardWidget> widget,
                    std::shared_ptr<DCWorkflowCardItem> item, ViewBuildArgs args, DCMargins margins,
                    std::weak_ptr<DCViewNode> weak,
                    std::shared_ptr<SubtreeChange> change) -> QCoro::Task<void> {
    const auto templateXml = co_await item->queryEngineTemplate(args.logic->msgUniqueKey);
    // The holder is held weakly, so a card dropped during the wait ends the work here, before an
    // engine is built for it.
    auto view = weak.lock();
    if (!view) co_return;
    if (!templateXml || templateXml->empty()) {
      LogUtil::info(kWorkflowTag, "cardId=" + widget->cardId() + ",snapshot do not has data");
      co_return;
    }
    DCViewPtr built = widget->_buildWidgetByTemplate(args, *item, margins, *templateXml);
    // The children are replaced before the notification, so whoever is told finds the new tree in
    // place.
    view->children = {built ? built : emptyView()};
    change->changed();
  }(self, item, kept, margins, weak, change));
  return holder;
}

// Turns the template into a nested engine and builds its root as an ordinary tree. A missing
// logic, chat, engine, root or view gives an empty view rather than null, so callers can place the
// result directly.
DCViewPtr DCWorkflowCardWidget::_buildWidgetByTemplate(const ViewBuildArgs& args,
                                                       const DCWorkflowCardItem& item,
                                                       const DCMargins& margins,
                                                       const std::string& templateXml) {
  if (!args.logic || !args.chatInfo) return emptyView();
  const std::string baseMsgId = idText(args.chatInfo->sBasemsgid);
  auto nested = item.transferToDCEngine(templateXml, baseMsgId, *args.logic);
  if (!nested || !nested->rootGroup) {
    LogUtil::info(kWorkflowTag, "cardId=" + cardId_ + ",transferToDCEngine is null");
    return emptyView();
  }
  // A chat of its own with the outer message's ids but the nested engine, so that code given this
  // chat reaches the inner card's engine and not the outer one's.
  auto chat = std::make_shared<ChatInfo>();
  chat->sBasemsgid = args.chatInfo->sBasemsgid;
  chat->sMsgid2 = args.chatInfo->sMsgid2;
  chat->chatType = args.chatInfo->chatType;
  chat->chatId = args.chatInfo->chatId;
  chat->engine = nested;
  ViewBuildArgs inner;
  inner.contents = &nested->wholeContent;
  inner.chatInfo = chat.get();
  inner.diffKey = args.diffKey;
  inner.nested = true;
  inner.instanceKey = instanceKey;
  inner.logic = args.logic;
  DCViewPtr view = nested->rootGroup->getView(inner);
  auto& engineLogic = DynamicEngineLogic::getInstance();
  // A pending success event runs against the nested content, which is why it waits until the
  // nested engine exists. It runs even when the root gave no view.
  if (engineLogic.interactSuccess) {
    if (auto event = engineLogic.takeSuccessEvent()) {
      DCEventContext context;
      context.contents = &nested->wholeContent;
      context.chatInfo = chat.get();
      context.differKey = args.diffKey;
      context.logic = args.logic;
      event->onEvent(context);
    }
  }
  if (!view) {
    LogUtil::info(kWorkflowTag,
                  "cardId=" + cardId_ + ",build workflowCardWidget from dcEngine is null");
    return emptyView();
  }
  _onAppear(*nested->rootGroup, *chat, args.diffKey, *nested, args.logic);
  DCViewPtr framed = _warpWorkflowWidget(view, *nested);
  // The nested engine and its chat live as long as the view.
  auto keeper = std::make_shared<DCViewNode>();
  keeper->kind = "column";
  keeper->children.push_back(framed);
  keeper->margins = margins;
  auto hold =
      std::make_shared<std::pair<std::shared_ptr<DynamicCardEngine>, std::shared_ptr<ChatInfo>>>(
          nested, chat);
  // The callback has no layout work to do. It exists for its capture: the inner tree was built
  // with plain pointers to the chat and to the engine's content, and this keeps both alive as long
  // as the node.
  keeper->onLaidOut = [hold](const QRectF&) { return false; };
  return keeper;
}

// Builds the veil with the spinner centred in it and lists it for followLoading(). The veil is
// made for each card, hidden or not, so that showing it later needs no rebuild.
DCViewPtr DCWorkflowCardWidget::_buildLoadingWidget() {
  followLoading();
  auto overlay = std::make_shared<DCViewNode>();
  overlay->kind = "column";
  overlay->key = cardId_;
  overlay->decoration = DCDecoration{};
  overlay->decoration->fill = kLoadingVeil;
  overlay->mainAxis = "center";
  overlay->crossAxis = "center";
  auto spinner = std::make_shared<DCViewNode>();
  spinner->kind = "embedded";
  spinner->key = cardId_ + "_loading";
  spinner->embedded = std::make_shared<LoadingAnimation>();
  spinner->width = spinner->height = kLoadingSize;
  overlay->children.push_back(spinner);
  overlay->live = std::make_shared<SubtreeChange>();
  const auto& value = DynamicEngineLogic::getInstance().loadingNotifier.value();
  // The listener hears only later changes, so the first state is read from the current value. A
  // card rebuilt while it loads thus shows its veil straight away.
  overlay->hidden = !(value.cardId == cardId_ && value.showLoading);
  loadingOverlays().push_back(overlay);
  return overlay;
}

// Puts the view in a full-width frame, with a border if the root asks for one, and stacks the
// loading overlay with it.
DCViewPtr DCWorkflowCardWidget::_warpWorkflowWidget(DCViewPtr view,
                                                    const DynamicCardEngine& nested) {
  const DCWidgetGroup& root = *nested.rootGroup;
  auto frame = std::make_shared<DCViewNode>();
  frame->kind = "column";
  frame->fillsWidth = true;
  if (root.showBorder) {
    frame->decoration = DCDecoration{};
    frame->decoration->borderColor = kFrameBorder;
    frame->decoration->borderWidth = 1;
    frame->decoration->radius = IDCAbilityImageLoader::Radii{8, 8, 8, 8};
    // The border is drawn inside the frame's box: the padding lies within it.
    constexpr double kInset = 2 + 1;
    // Added to the margins the view already has: 2 of padding and 1 of border make 3, so a left
    // margin of 4 becomes 7.
    view->margins.left += kInset;
    view->margins.top += kInset;
    view->margins.right += kInset;
    view->margins.bottom += kInset;
  }
  frame->children.push_back(view);
  auto stack = std::make_shared<DCViewNode>();
  stack->kind = "stack";
  auto overlay = _buildLoadingWidget();
  overlay->stackAlign = "fill";
  // A hidden veil is not laid out, so the card view hears of its change
  // through the stack, which always is.
  stack->live = overlay->live;
  stack->children = {frame, overlay};
  // A width of 0 or less means no limit, and maxWidth is then left untouched.
  if (root._widthDesktop >= 1) {
    LogUtil::info(kWorkflowTag, "cardId=" + cardId_ + ",_warpWorkflowWidget::inject widthDesktop");
    stack->maxWidth = static_cast<double>(root._widthDesktop);
  }
  return stack;
}

// Fires the root's appear event unless it fired too recently. The times are shared through the
// engine logic under the event's id, so rebuilds and other cards with the same id count against
// the same interval.
void DCWorkflowCardWidget::_onAppear(DCWidget& root, const ChatInfo& chat, int diffKey,
                                     const DynamicCardEngine& nested, DynamicCardLogic* logic) {
  const std::string key = root.appearEvent.value_or("");
  if (key.empty()) {
    LogUtil::info(kWorkflowTag, "cardId=" + cardId_ + ",_onAppear::appearId is empty");
    return;
  }
  auto& times = DynamicEngineLogic::getInstance().appearTimes;
  // An event not seen before counts as last fired at time 0, so in practice its first appearance
  // passes.
  const int64_t last = times.count(key) ? times[key] : 0;
  const int64_t now = engine::now();
  // The gap must be longer than the interval. With an interval of 5000 and a last time of 10000,
  // 15000 is refused and 15001 passes. A refused appearance leaves the time alone, so the interval
  // runs from the last one that fired.
  if (root._appearEventInterval < now - last) {
    // Noted before the call, so that a rebuild set off by the event itself already meets the
    // interval.
    times[key] = now;
    root.onAppear(nested, chat, diffKey, logic);
  } else {
    LogUtil::info(kWorkflowTag, "cardId=" + cardId_ + ",_onAppear::hit interval");
  }
}

// The print's state: the tree drawn so far, walked one leaf further per tick.
class DCFlowGenerateWidgetState : public DCLiveText,
                                  public std::enable_shared_from_this<DCFlowGenerateWidgetState> {
 public:
  // A root view that is no group leaves root_ null; start() then returns early and the view stays
  // empty.
  explicit DCFlowGenerateWidgetState(const DynamicCardLogic::FlowGenerateArgs& a)
      : args_(a), root_(std::dynamic_pointer_cast<DCWidgetGroup>(a.rootView)) {}
  // The scheduler's callback holds the state weakly and would not stop by itself, so the timer is
  // cancelled here.
  ~DCFlowGenerateWidgetState() override {
    if (timer_) engine::Scheduler::current().cancel(timer_);
  }
  DCRichText content(double) override { return {}; }

  void start(const std::shared_ptr<DCViewNode>& view) {
    // The view owns this state through its live member, so the way back has to be weak or neither
    // would ever be freed.
    view_ = view;
    if (!root_ || !args_.logic) return;
    rootId_ = root_->key.value_or("");
    const auto& trees = storedTrees();
    if (auto found = trees.find(treeKey()); found != trees.end()) {
      // A rebuild shows the progress as it was, without revealing anything new; the next element
      // waits for the timer.
      current_ = found->second;
    } else {
      // The first element is revealed at once instead of after a full tick.
      current_ = walk(emptied(*root_), *root_);
      // Kept at once, not only at the first tick: a card rebuilt before it
      // (its height changed as this very tree showed) draws the same tree
      // again instead of walking one element further with each rebuild.
      storedTrees()[treeKey()] = current_;
    }
    std::weak_ptr<DCFlowGenerateWidgetState> weak = weak_from_this();
    // Started for a resumed tree as well. If there is nothing left to add, the first tick finds
    // equal counts and stops it.
    timer_ = engine::Scheduler::current().repeating(DCFlowGenerateWidget::kTickMs, [weak] {
      if (auto s = weak.lock()) s->tick();
    });
    draw();
  }

 private:
  const ChatInfo* chat() const { return args_.logic ? args_.logic->chatInfo.get() : nullptr; }
  const DCContentMap& contents() const {
    // Static, because a reference is returned: an empty map made on the spot would be gone when
    // the caller used it.
    static const DCContentMap none;
    return args_.logic && args_.logic->engine ? args_.logic->engine->wholeContent : none;
  }
  // Names the message by chat id and base message id, such as "12_345". The tree, the revealed ids
  // and the end mark all build their keys on it.
  std::string suffix() const {
    return idText(chat() ? chat()->chatId : std::nullopt) + "_" +
           idText(chat() ? chat()->sBasemsgid : std::nullopt);
  }
  std::string treeKey() const { return "dcFlexBoxLayout_" + suffix(); }
  std::string addedKey() const { return "dc_added_" + suffix(); }

  // The copy keeps the group's own attributes but starts without children, for walk() to fill.
  std::shared_ptr<DCWidgetGroup> emptied(const DCWidgetGroup& group) const {
    auto copy = std::dynamic_pointer_cast<DCWidgetGroup>(group.copy());
    if (copy) copy->children.clear();
    return copy;
  }

  // The default "1" means that a widget without the attribute is shown; only an explicit "0" hides
  // it.
  bool hidden(const DCWidget& w) const {
    const std::string install =
        w.getStringAttrWithDiffkey("install", args_.chatKind, "1", contents());
    return install == "0";
  }

  // Missing, empty or non-object data gives a null value, which isRevealed() reads as nothing
  // revealed and _saveWidgetAddData() turns into an object.
  json _loadWidgetAddData() const {
    const auto stored = DynamicEngineLogic::getInstance().getKeyValue(addedKey());
    if (!stored || !stored->is_string() || stored->get<std::string>().empty()) return json();
    LogUtil::info(kFlowTag, "_loadData data:" + stored->get<std::string>());
    json parsed = bounded_json::parse<json>(stored->get<std::string>());
    return parsed.is_object() ? parsed : json();
  }

  // Updates the caller's set along with the stored text, so the rest of the same walk sees the new
  // id without loading again.
  void _saveWidgetAddData(json& set, const std::string& id) const {
    if (!set.is_object()) set = json::object();
    set[id] = true;
    LogUtil::info(kFlowTag, "saveData data:" + bounded_json::dump(set));
    DynamicEngineLogic::getInstance().saveKeyValue(addedKey(), bounded_json::dump(set));
  }

  // Rebuilds the visible part of source in target and stops after one new element. For a root of
  // a, a box with b and c, then d, successive walks give a; then the box with b; then with c; then
  // d. The box itself is not marked, so each walk enters it again.
  std::shared_ptr<DCWidgetGroup> walk(std::shared_ptr<DCWidgetGroup> target,
                                      const DCWidgetGroup& source, int depth = 0) {
    if (!target) return target;
    json added = _loadWidgetAddData();
    auto revealed = [&](const DCWidget& w) { return isRevealed(added, w); };
    // A flex item, a group without children and a group at depth 64 are each handled as one
    // element. The depth limit bounds the recursion.
    if (!dynamic_cast<const DCFlexItem*>(&source) && !source.children.empty() && depth < 64) {
      for (const auto& child : source.children) {
        // Hidden children are put in too, though they show nothing: the source tree counts them,
        // and the two counts must be able to meet.
        if (hidden(*child) || revealed(*child)) {
          target->children.push_back(child);
          continue;
        }
        auto copy = child->copy();
        auto box = std::dynamic_pointer_cast<DCFlexBoxLayout>(copy);
        // A box whose flow_print is not 1 appears whole. It does not set stop_, so the same walk
        // goes on to the next element. A box bearing the root's id is exempt and is printed step
        // by step.
        if (box && idOf(*child) != rootId_ &&
            child->getIntAttrWithDefault("flow_print", args_.chatKind, 1, contents()) != 1) {
          _saveWidgetAddData(added, idOf(*child));
          target->children.push_back(copy);
          continue;
        }
        auto group = std::dynamic_pointer_cast<DCWidgetGroup>(copy);
        const auto* sourceGroup = dynamic_cast<const DCWidgetGroup*>(child.get());
        if (group && sourceGroup) {
          // A box's copy is emptied because the walk below adds its children one by one. A flex
          // item's copy is left as it is, since the walk takes it as a single element.
          if (box) group->children.clear();
          target->children.push_back(walk(group, *sourceGroup, depth + 1));
        } else {
          leaf(*child, added);
          target->children.push_back(copy);
        }
        if (stop_) return target;
      }
      // Also clears a mark left by the previous walk, which ends with stop_ set. Without this, a
      // finished box would make its parent return early and the elements after it would never be
      // reached.
      stop_ = false;
      return target;
    }
    leaf(source, added);
    return target;
  }

  // Only an element that is both new and visible is saved and ends the walk; otherwise the walk
  // moves on.
  void leaf(const DCWidget& source, json& added) {
    if (isRevealed(added, source)) return;
    if (!hidden(source)) {
      _saveWidgetAddData(added, idOf(source));
      stop_ = true;
    }
  }

  int64_t count(const DCWidgetGroup& group) const {
    return DCFlowGenerateWidget::getWidgetTreeNodeCount(group, contents(), args_.chatKind);
  }

  // Each tick starts again from an emptied root, and the saved ids decide how far the walk gets.
  // The print is over when the new tree counts as many nodes as the source.
  void tick() {
    auto next = walk(emptied(*root_), *root_);
    const int64_t n = count(*next), m = count(*root_);
    LogUtil::info(kFlowTag, "curWidgetTreeNodeCount: " + std::to_string(n) +
                                " rootWidgetGroupTreeNodeCount " + std::to_string(m) +
                                " msg: " + idText(chat() ? chat()->sBasemsgid : std::nullopt));
    if (n != m) {
      current_ = next;
      storedTrees()[treeKey()] = current_;
      draw();
      return;
    }
    stopTimer();
    LogUtil::info(kFlowTag,
                  std::string("serverPrintEnd: ") + (args_.serverPrintEnd ? "true" : "false"));
    // All that has arrived is revealed, but the server has not finished. The stored tree stays,
    // and a later build of the card resumes from it.
    if (!args_.serverPrintEnd) return;
    // The source tree takes over from the partial copies, and a rebuild then finds the whole card
    // stored.
    current_ = root_;
    storedTrees()[treeKey()] = current_;
    auto& engineLogic = DynamicEngineLogic::getInstance();
    // The end is noted twice: under the message's suffix in the engine logic, and as false under
    // the base message id in the cache.
    engineLogic.saveKeyValue("dc_print_end_" + suffix(), true);
    engine::detach(DynamicCacheLogic::put(idText(chat() ? chat()->sBasemsgid : std::nullopt),
                                          json(false), "bool"));
    engineLogic.sendDCFlowPrintEvent(0, *args_.logic);
    draw();
  }

  void stopTimer() {
    // Taken by value and cleared first: the posted call may run after this state is gone, and the
    // destructor must not cancel the same timer again.
    const uint64_t id = timer_;
    timer_ = 0;
    // Cancelled on the next turn of the loop, not inside its own tick.
    engine::post([id] { engine::Scheduler::current().cancel(id); });
  }

  // Does nothing once the view is gone. The logic can be used without a test, because start()
  // returns before the first draw and before the timer when there is none.
  void draw() {
    auto view = view_.lock();
    if (!view || !current_) return;
    DynamicEngineLogic::getInstance().sendDCFlowPrintEvent(1, *args_.logic);
    ViewBuildArgs a;
    a.contents = &contents();
    a.chatInfo = chat();
    a.diffKey = args_.chatKind;
    a.logic = args_.logic;
    DCViewPtr built = current_->getView(a);
    // The tree stands where the card's root would: it is as wide as the card.
    if (built) args_.logic->fitToCardWidth(*built);
    view->children = {built ? built : emptyView()};
    notifyChanged();
  }

  DynamicCardLogic::FlowGenerateArgs args_;
  // The whole tree as received and the source of every walk; current_ below is the part on screen.
  std::shared_ptr<DCWidgetGroup> root_;
  std::shared_ptr<DCWidgetGroup> current_;
  std::weak_ptr<DCViewNode> view_;
  std::string rootId_;
  // Set by leaf() to end a walk, and may stay set between ticks until a group is walked to its
  // end.
  bool stop_ = false;
  // 0 means that no timer is running.
  uint64_t timer_ = 0;
};

DCViewPtr DCFlowGenerateWidget::build(const DynamicCardLogic::FlowGenerateArgs& args) {
  auto view = std::make_shared<DCViewNode>();
  view->kind = "column";
  view->key = args.key;
  view->fillsWidth = true;
  auto state = std::make_shared<DCFlowGenerateWidgetState>(args);
  // Attached before start(), which draws at once and notifies through this state. From here the
  // view owns the state, so dropping the view ends the timer.
  view->live = state;
  state->start(view);
  return view;
}

// Used on both the partial and the whole tree, so the two are comparable. A text, a hidden text
// and a box of two count 1 + 1 + 2 = 4; a hidden box adds 0.
int64_t DCFlowGenerateWidget::getWidgetTreeNodeCount(const DCWidgetGroup& group,
                                                     const DCContentMap& contents, int diffKey) {
  if (group.getStringAttrWithDiffkey("install", diffKey, "1", contents) == "0") return 0;
  if (group.children.empty()) return 1;
  int64_t total = 0;
  for (const auto& child : group.children) {
    if (auto box = std::dynamic_pointer_cast<DCFlexBoxLayout>(child)) {
      total += getWidgetTreeNodeCount(*box, contents, diffKey);
    } else {
      total += 1;
    }
  }
  return total;
}

// The key is the full one, "dcFlexBoxLayout_" followed by chat id and base message id.
std::shared_ptr<DCWidgetGroup> DCFlowGenerateWidget::storedTree(const std::string& key) {
  auto& trees = storedTrees();
  auto found = trees.find(key);
  return found == trees.end() ? nullptr : found->second;
}

// The revealed ids are kept elsewhere and stay, so a later build brings those elements back in its
// first walk.
void DCFlowGenerateWidget::forgetTrees() { storedTrees().clear(); }
