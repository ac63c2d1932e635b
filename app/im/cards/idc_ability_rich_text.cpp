/*
 * Turns a card label's items into view nodes and wires the pointer events of the pieces inside
 * them. Control starts in generateRichTextWidget, which cuts the items at the tables and hands
 * each stretch to generateRichText; that asks RichTextSpans for one piece per item and gives the
 * result to a typewriter, an expandable or an updatable live text. Runs and "more" links are
 * objects kept alive by the closures in their own pieces, and their taps meet in runSpanClick.
 * Link taps go through IDCAbilityBrowserJump instead. Browser requests, click reports, cached
 * picture ratios and printing flags are all shared through the one DynamicEngineLogic instance.
 */
#include "app/im/cards/idc_ability_rich_text.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <algorithm>
#include <limits>

#include "app/im/card_views/dc_image_view.h"
#include "app/im/card_views/drop_down_item.h"
#include "app/im/cards/countdown_widget.h"
#include "app/im/cards/dc_style.h"
#include "app/im/cards/dc_report.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_num_color_parser.h"
#include "app/im/cards/idc_ability_theme_able.h"
#include "app/im/cards/table_item.h"
#include "app/im/cards/text_link_util.h"
#include "app/im/richtext/dc_at_span.h"
#include "app/im/richtext/dc_expandable_rich_text.h"
#include "app/im/richtext/typewriter_text.h"
#include "app/im/richtext/updatable_rich_text.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/services/log_util.h"
#include "app/shell/controls/json_info_extend_text.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"

// The table view is built by the card views.
DCViewPtr buildDataTableView(const DCDataTableSpec& spec, const ChatInfo& chatInfo,
                             DynamicCardLogic* logic);

namespace {

using json = nlohmann::ordered_json;
constexpr uint32_t kLinkColor = DCStyle::DEFAULT_LINK_COLOR;
constexpr double kTagHeight = 16;
constexpr double kTagFont = 12;

// rfind with position 0 can match only at the very start, so the rest of a long text is not
// searched. The comparison is case-sensitive.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The search resumes behind the inserted text, so a value that itself contains the placeholder is
// not expanded again and the loop ends. `from` must not be empty, as an empty text is found at
// every position.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// The advance of the text set on a single line, without wrapping. Callers add their own margins
// and icons to it.
double textWidth(const std::string& text, const DCTextStyle& style) {
  return QFontMetricsF(style.font()).horizontalAdvance(QString::fromStdString(text));
}

DCInlinePiece textPiece(std::string text, const DCTextStyle& style) {
  DCInlinePiece p;
  p.text = std::move(text);
  p.style = style;
  return p;
}

// Wraps a finished rich text in a node of its own, so that it can sit in another view or serve as
// an inline piece's view.
DCViewPtr textNode(DCRichText rt) {
  auto n = std::make_shared<DCViewNode>();
  n->kind = "richtext";
  n->richText = std::make_shared<DCRichText>(std::move(rt));
  return n;
}

// Puts an empty chat in place of a null one, so the result can be dereferenced without a check;
// its optional ids then read as unknown.
std::shared_ptr<ChatInfo> chatOf(const std::shared_ptr<ChatInfo>& chat) {
  return chat ? chat : std::make_shared<ChatInfo>();
}

}  // namespace

// --- browser ---------------------------------------------------------------

std::string IDCAbilityBrowserJump::replaceParam(const std::string& url, const ChatInfo* chatInfo) {
  std::string out = url;
  // An unknown id becomes an empty text here, unlike in printKey, where it is written as "null".
  auto number = [](const std::optional<int64_t>& v) { return v ? std::to_string(*v) : ""; };
  replaceAll(out, "${chatId}", chatInfo ? number(chatInfo->chatId) : "");
  replaceAll(out, "${chatType}", chatInfo ? number(chatInfo->chatType) : "");
  replaceAll(out, "${chatName}", "");
  return out;
}

std::optional<std::string> IDCAbilityBrowserJump::completeUrl(const std::optional<std::string>& url,
                                                              bool fillParams,
                                                              const ChatInfo* chatInfo) {
  if (!url || url->empty()) return std::nullopt;
  std::string out = *url;
  if (!startsWith(out, "http://") && !startsWith(out, "https://") && !startsWith(out, "tarvo://") &&
      !startsWith(out, "velacord://")) {
    out = "https://" + out;
  }
  // Decoding comes before the placeholders are filled, so a placeholder that appears only through
  // decoding is still replaced, and the ids put in are not decoded themselves.
  out = StringCodecUtil::decodeString(out);
  if (fillParams) out = replaceParam(out, chatInfo);
  return out;
}

void IDCAbilityBrowserJump::jumpToBrowser(const std::optional<std::string>& url,
                                          const std::optional<std::string>& openType,
                                          const std::optional<std::string>& agentId,
                                          const ChatInfo* chatInfo, DynamicCardLogic* logic) {
  // The plain opening passes no id, leaves chat placeholders as they are and hands over a null
  // listener, which also replaces any listener left from an earlier opening.
  jumpToBrowserWithOpenCloseListener(std::nullopt, url, openType, agentId, false, chatInfo, nullptr,
                                     logic);
}

void IDCAbilityBrowserJump::jumpToBrowserWithOpenCloseListener(
    const std::optional<std::string>& id, const std::optional<std::string>& url,
    const std::optional<std::string>& openType, const std::optional<std::string>& agentId,
    bool fillParams, const ChatInfo* chatInfo, std::shared_ptr<DCBrowserOpenCloseListener> listener,
    DynamicCardLogic* logic) {
  const auto address = completeUrl(url, fillParams, chatInfo);
  if (!address) {
    LogUtil::waring("IDCAbilityBrowserJump", "url is null or empty");
    return;
  }
  auto& engineLogic = DynamicEngineLogic::getInstance();
  // The listener is set before openBrowser is called, so it is already in place when the request
  // goes out. It is one slot for the whole engine logic: each accepted address overwrites the
  // previous listener.
  engineLogic.browserOpenCloseListener = std::move(listener);
  if (!logic) return;
  engineLogic.openBrowser(id, *address, openType, agentId, *logic);
}

// --- events of runs and links ----------------------------------------------

void runSpanClick(const std::shared_ptr<DCEvent>& event, const ChatInfo& chatInfo,
                  const std::optional<std::string>& clickData, const std::string& action,
                  DynamicCardLogic* logic) {
  // All three are needed further down: the chat type for the differ key and the report, the engine
  // for the card's contents. If one is missing, the tap does nothing.
  if (!event || !chatInfo.chatType || !chatInfo.engine) return;
  const DCContentMap& whole = chatInfo.engine->wholeContent;
  DCEventContext context;
  // The context holds plain pointers to the engine's contents and to the caller's chat; both must
  // stay alive until onEvent returns.
  context.contents = &whole;
  context.chatInfo = &chatInfo;
  context.differKey = chatInfo.chatTypeCode();
  context.text = clickData;
  context.logic = logic;
  // The event runs before it is reported, and it runs even without a logic; only the report needs
  // one.
  event->onEvent(context);
  if (!logic) return;
  DynamicEngineLogic::getInstance().onClickEventWithAction(
      action, event->key, event->generateEventParamForReport(chatInfo.chatTypeCode(), whole),
      *logic, &chatInfo);
}

RichTextSpan::RichTextSpan(std::optional<std::string> text, uint32_t color,
                           std::optional<double> fontSize, ChatInfo chatInfo,
                           std::optional<std::string> click, std::optional<std::string> clickData,
                           bool bold, bool italic, bool lineThrough, bool underline,
                           DynamicCardLogic* logic, std::optional<json> hoverData,
                           std::optional<std::string> hover)
    : text_(std::move(text)),
      color_(color),
      fontSize_(fontSize),
      chatInfo_(std::move(chatInfo)),
      click_(std::move(click)),
      clickData_(std::move(clickData)),
      hover_(std::move(hover)),
      bold_(bold),
      italic_(italic),
      lineThrough_(lineThrough),
      underline_(underline),
      logic_(logic),
      hoverData_(std::move(hoverData)) {
  // The click event is looked up once, here, so buildSpan can decide from event_ whether the run
  // is clickable. The hover event is instead looked up each time it is sent.
  if (chatInfo_.engine && click_) event_ = chatInfo_.engine->getEvent(*click_);
}

RichTextSpan::~RichTextSpan() {
  // A timer still waiting is cancelled with the run. Its callback also holds just a weak pointer,
  // so it does nothing if it comes after the run is gone.
  if (hoverTimer_) engine::Scheduler::current().cancel(hoverTimer_);
}

// Needs a run owned by a shared_ptr, since shared_from_this throws otherwise. Without a click
// event the piece gets neither a tap handler nor the click cursor, but it still gets the hover
// handlers.
DCInlinePiece RichTextSpan::buildSpan() {
  DCInlinePiece p;
  p.text = text_.value_or("");
  p.style.fontSize = fontSize_.value_or(14);
  p.style.color = color_;
  p.style.weight = bold_ ? 700 : 400;
  p.style.italic = italic_;
  p.style.underline = underline_;
  p.style.lineThrough = lineThrough_;
  std::weak_ptr<RichTextSpan> weak = weak_from_this();
  auto self = shared_from_this();
  if (event_) {
    p.onTap = [self] { self->onClick(); };
    p.clickCursor = true;
  }
  // The piece keeps its span (and the hover state) alive.
  p.onHoverEnter = [self] { self->onEnter(); };
  // A weak pointer is enough here, because the enter handler of the same piece already owns the
  // run.
  p.onHoverExit = [weak] {
    if (auto s = weak.lock()) s->onExit();
  };
  return p;
}

// Starts the wait of kHoverDelayMs before the hover event is sent, so a pointer that merely
// crosses the run sends nothing. Entering again restarts the wait: the earlier timer is cancelled
// first, so two can't be pending together.
void RichTextSpan::onEnter() {
  hovering_ = true;
  auto& scheduler = engine::Scheduler::current();
  if (hoverTimer_) scheduler.cancel(hoverTimer_);
  hoverFired_ = false;
  std::weak_ptr<RichTextSpan> weak = weak_from_this();
  hoverTimer_ = scheduler.singleShot(kHoverDelayMs, [weak] {
    auto s = weak.lock();
    if (!s) return;
    // Marks the delay as over. The timer's id is kept at this point, because onExit needs both the
    // id and this flag to know that there is something to hide.
    s->hoverFired_ = true;
    if (s->hovering_) s->_showHover(true);
  });
}

// Sends the hiding event only if the delay had run out. Leaving after 120 ms just cancels the
// timer; leaving after 250 ms sends show = false, following the show = true sent at 200 ms.
void RichTextSpan::onExit() {
  hovering_ = false;
  if (hoverTimer_ && hoverFired_) _showHover(false);
  if (hoverTimer_) engine::Scheduler::current().cancel(hoverTimer_);
  // Clearing the id makes a second exit without an enter in between send nothing, and keeps the
  // destructor from cancelling an old timer.
  hoverTimer_ = 0;
  hoverFired_ = false;
}

// Runs the card's hover event with a small JSON text as its data. Nothing is sent without an
// engine, a hover key, a matching event, hover data and a chat type.
void RichTextSpan::_showHover(bool show) {
  if (!chatInfo_.engine || !hover_) return;
  auto event = chatInfo_.engine->getEvent(*hover_);
  if (!event || !hoverData_ || !chatInfo_.chatType) return;
  // The person's id goes on as the card gives it (a text or a number).
  json uid = "";
  // find is used only on an object. With any other kind of data, or a missing or null "id", uid
  // stays an empty text.
  if (hoverData_->is_object()) {
    if (auto it = hoverData_->find("id"); it != hoverData_->end() && !it->is_null()) uid = *it;
  }
  const json data{{"show", show}, {"uid", uid}, {"source", "4"}};
  DCEventContext context;
  context.contents = &chatInfo_.engine->wholeContent;
  context.chatInfo = &chatInfo_;
  context.differKey = chatInfo_.chatTypeCode();
  context.text = bounded_json::dump(data);
  context.logic = logic_;
  event->onEvent(context);
}

void RichTextSpan::onClick() {
  // The run's own text goes along as the action name of the click report.
  runSpanClick(event_, chatInfo_, clickData_, text_.value_or(""), logic_);
}

MoreSpan::MoreSpan(ChatInfo chatInfo, std::optional<std::string> content, uint32_t color,
                   std::optional<double> fontSize, std::optional<bool> arrow,
                   std::optional<std::string> click, std::optional<std::string> clickData,
                   DynamicCardLogic* logic)
    : chatInfo_(std::move(chatInfo)),
      content_(std::move(content)),
      color_(color),
      fontSize_(fontSize),
      arrow_(arrow),
      click_(std::move(click)),
      clickData_(std::move(clickData)),
      logic_(logic) {
  // As with a run, the event is looked up once. It may be null; the link is then still drawn and
  // runSpanClick ignores the tap.
  if (chatInfo_.engine && click_) event_ = chatInfo_.engine->getEvent(*click_);
}

// Builds the link as a small one-line view placed in the line as a single unit, so text and arrow
// stay together. Its size has to be worked out here, as the outer piece carries an explicit width
// and height.
DCInlinePiece MoreSpan::buildSpan() {
  DCTextStyle style;
  style.fontSize = fontSize_.value_or(14);
  style.color = color_;
  DCRichText rt;
  rt.style = style;
  rt.maxLines = 1;
  rt.pieces.push_back(textPiece(content_.value_or(""), style));
  double width = textWidth(content_.value_or(""), style);
  if (arrow_.value_or(false)) {
    auto icon = std::make_shared<DCViewNode>();
    icon->kind = "image";
    icon->imagePath = cardAssetPath("images/dynamic_card/dc_more_arrow.png");
    icon->imageFit = "contain";
    DCInlinePiece arrow;
    arrow.view = icon;
    arrow.viewWidth = arrow.viewHeight = 16;
    rt.pieces.push_back(arrow);
    // The arrow takes 16 beside the text, and the piece is made 1 wider than the sum: a text of 40
    // gives 40 + 16 + 1 = 57 with the arrow and 41 without it.
    width += 16;
  }
  DCInlinePiece p;
  p.view = textNode(std::move(rt));
  p.viewWidth = width + 1;
  p.viewHeight = QFontMetricsF(style.font()).height();
  // The tap handler owns the link object, which would otherwise be gone as soon as getMoreRichText
  // returns.
  auto self = shared_from_this();
  p.onTap = [self] { self->onClick(); };
  p.clickCursor = true;
  // Every movement over the link is logged, under the name "onEnter".
  p.onHoverMove = [] { LogUtil::waring("MoreSpan", "onEnter"); };
  p.onHoverExit = [] { LogUtil::waring("MoreSpan", "onExit"); };
  return p;
}

// The link reports an empty action name, where a run reports its text.
void MoreSpan::onClick() { runSpanClick(event_, chatInfo_, clickData_, "", logic_); }

// --- item pieces -------------------------------------------------------------

std::optional<std::string> RichTextSpans::agentId(const ChatInfo& chatInfo) {
  // Without an engine there is no card to ask, so the link opens without an agent id.
  if (!chatInfo.engine) return std::nullopt;
  return chatInfo.engine->getTagValue("agent_id");
}

DCInlinePiece RichTextSpans::getRichText(const RichTextItem& item, const ChatInfo& chatInfo,
                                         double fontSize, DynamicCardLogic* logic) {
  // The local pointer ends with this call; the run lives on only through the handlers that
  // buildSpan puts into the piece.
  auto span = std::make_shared<RichTextSpan>(
      item.text, item.color, fontSize, chatInfo, item.click, item.clickData, item.bold, item.italic,
      item.lineThrough, item.underline, logic, item.hoverData, item.hover);
  return span->buildSpan();
}

DCInlinePiece RichTextSpans::getMoreRichText(const DCMoreItem& item, const ChatInfo& chatInfo,
                                             double fontSize, DynamicCardLogic* logic) {
  auto span = std::make_shared<MoreSpan>(chatInfo, item.content, item.color, fontSize, item.arrow,
                                         item.click, item.clickData, logic);
  return span->buildSpan();
}

DCInlinePiece RichTextSpans::getUrlRichText(const UrlItem& item,
                                            const std::optional<std::string>& itemKey,
                                            const std::optional<std::string>& agent,
                                            const ChatInfo& chatInfo, double fontSize,
                                            const std::optional<std::string>& contentKey,
                                            DynamicCardLogic* logic) {
  DCTextStyle style;
  style.fontSize = fontSize;
  style.color = kLinkColor;
  // A link without a title becomes an empty piece with no tap handler, so its address can't be
  // opened from the text.
  if (!item.title || item.title->empty()) return textPiece("", style);
  DCInlinePiece p = textPiece(*item.title, style);
  p.clickCursor = true;
  const auto url = item.getUrl();
  const auto openType = item.getOpenType();
  // Everything but the logic is captured by value, because a tap can come long after the item and
  // chat passed in are gone. The logic is a plain pointer and must outlive the piece.
  p.onTap = [url, openType, agent, chatInfo, itemKey, contentKey, logic] {
    IDCAbilityBrowserJump::jumpToBrowser(url, openType, agent, &chatInfo, logic);
    // The opening copes with a missing address or open type, but the click report dereferences
    // both and the logic, so it is sent only when all three are there.
    if (url && openType && logic) {
      DynamicEngineLogic::getInstance().onClickEventForUrlSpan(itemKey, *url, *openType, *logic,
                                                               &chatInfo);
    }
    // A link in the content keyed "detail_doc" is also reported to the meeting side, under the
    // chat's event id and independently of the click report above.
    if (contentKey && *contentKey == "detail_doc" && !chatInfo.eventId.empty())
      ZelkMeetingCommonReport::reportMeetingRemind(chatInfo.eventId);
  };
  return p;
}

DCInlinePiece RichTextSpans::getTatRichText(TatItem& item, std::optional<int64_t> chatId,
                                            std::optional<int64_t> chatType,
                                            const DCTextStyle& style, DynamicCardLogic* logic) {
  // Later calls return the piece of the first one, whatever chat, style or logic they pass, so a
  // mention is created and started once however often its label is rebuilt.
  if (item.keptSpan) return *item.keptSpan;
  auto at = std::make_shared<DCAtSpan>(chatId.value_or(0), chatType.value_or(0), item.username,
                                       item.imid, item.atAll, style, logic);
  at->start();
  // An inline view, centred on the line, 1 below its top: the mention as it
  // is known at each layout.
  auto view = std::make_shared<DCViewNode>();
  view->kind = "richtext";
  // The view and the piece share the same mention object, so both follow its current text.
  view->live = at;
  view->margins.top = 1;
  DCInlinePiece p;
  p.view = view;
  p.live = at;
  p.style = style;
  p.onTap = [at] { at->onClick(); };
  // In a rich-text message a selection copies the mention as the record the host pastes.
  if (logic && logic->isRichTextMsg) {
    // An absent id or name is written as JSON null rather than as an empty text, which keeps
    // "unknown" apart from "empty".
    p.selectionText = jsonInfoText(json{{"type", "at"},
                                        {"atId", item.imid ? json(*item.imid) : json()},
                                        {"atAll", item.atAll},
                                        {"name", item.username ? json(*item.username) : json()}});
  }
  // Keeping a copy in the item also keeps the mention object alive between rebuilds of the label.
  item.keptSpan = std::make_shared<DCInlinePiece>(p);
  return p;
}

std::optional<DCInlinePiece> RichTextSpans::getTTagRichText(TTagItem& item) {
  // A tag without text has no piece. generateRichText uses this result as its test for whether to
  // draw the tag at all.
  if (item.content.empty()) return std::nullopt;
  if (!item.keptSpan) item.keptSpan = std::make_shared<DCInlinePiece>(textPiece(item.content, {}));
  return *item.keptSpan;
}

// The 8 is the label's left and right margin of 4 each and the last 4 is the chip's left margin,
// both set in createWidgetSpan; a change there has to be made here too. A text 30 wide takes 30 +
// 8 + 4 = 42.
double RichTextSpans::tagWidth(const TTagItem& item) {
  DCTextStyle style;
  style.fontSize = kTagFont;
  return textWidth(item.content, style) + 8 + 4;
}

DCInlinePiece RichTextSpans::createWidgetSpan(const TTagItem& item) {
  const auto configured = IDCAbilityViewsConfig::getConfigAttrValue(item.style);
  // The configured colour is used if it can be read, else the grey default. The OR then forces
  // full opacity, so a half-transparent 0x80112233 is drawn as 0xFF112233.
  const uint32_t color =
      IDCAbilityNumColorParser::parseColorWithDefault(configured, "#868D9A") | 0xFF000000;
  DCTextStyle style;
  style.fontSize = kTagFont;
  style.color = color;
  DCRichText rt;
  rt.style = style;
  rt.maxLines = 1;
  rt.pieces.push_back(textPiece(item.content, style));
  auto label = textNode(std::move(rt));
  label->margins = {4, 0, 4, 0};
  auto chip = std::make_shared<DCViewNode>();
  chip->kind = "row";
  chip->crossAxis = "center";
  chip->height = kTagHeight;
  chip->margins.left = 4;
  chip->decoration = DCDecoration{};
  // The chip's background is the text colour at alpha 25 of 255, about a tenth: 0xFF868D9A gives
  // 0x19868D9A.
  chip->decoration->fill = (color & 0x00FFFFFF) | (25u << 24);
  chip->decoration->radius = IDCAbilityImageLoader::Radii{2, 2, 2, 2};
  chip->children.push_back(label);
  // The chip sits in a column of its own, so its left margin falls inside the piece's width
  // instead of being part of the line.
  auto box = std::make_shared<DCViewNode>();
  box->kind = "column";
  box->children.push_back(chip);
  DCInlinePiece p;
  p.view = box;
  p.viewWidth = tagWidth(item);
  p.viewHeight = kTagHeight;
  return p;
}

// Judges by the ending of the address alone, in lower case: "a.gif" counts, "a.GIF" and
// "a.gif?x=1" do not. A non-empty url decides by itself; the local name is consulted only without
// one.
bool RichTextSpans::isGif(const DCImageItem& item) {
  auto endsGif = [](const std::string& s) {
    return s.size() >= 4 && s.compare(s.size() - 4, 4, ".gif") == 0;
  };
  if (item.url && !item.url->empty()) return endsGif(*item.url);
  if (item.local && !item.local->empty()) return endsGif(*item.local);
  return false;
}

DCInlinePiece RichTextSpans::imageSpan(const DCImageItem& item, const DCTextStyle& style,
                                       const std::optional<std::string>& resDir) {
  int64_t width = item.width, height = item.height;
  // With neither side given, the picture becomes as high as a line of the surrounding text, and
  // its width follows below from the ratio. If one side is given, this step is skipped.
  if (width < 1 && height < 1) {
    // One line of "A" in the surrounding text's style.
    DCRichText line;
    line.style = style;
    line.pieces.push_back({"A", style});
    height = static_cast<int64_t>(
        DCRichTextLayout::measure(line, std::numeric_limits<double>::infinity()).height);
  }
  auto node = std::make_shared<DCViewNode>();
  node->kind = "image";
  node->imageFit = "cover";
  // The url wins over the local name. If neither gives a usable picture, the node stays without a
  // source but still takes the space worked out here.
  if (item.url && !item.url->empty()) {
    node->imageUrl = *item.url;
  } else if (item.local && !item.local->empty()) {
    // Only a bare file name: a path part could leave the resource folder.
    if (auto file = DCImageView::localImageFile(resDir, *item.local)) node->imagePath = *file;
  }
  // A missing side follows the picture's ratio once it is known.
  std::optional<QSize> natural;
  if (!node->imagePath.empty()) {
    // The reader's size comes from the image header where the format allows it, so the picture
    // need not be decoded for it.
    QImageReader reader(QString::fromStdString(node->imagePath));
    if (reader.size().isValid() && !reader.size().isEmpty()) natural = reader.size();
  } else if (!node->imageUrl.empty()) {
    // A web picture's ratio, width over height, is taken from the cache if an entry is there. The
    // type check comes before get, which would throw on a text, and a ratio of zero or less is
    // ignored.
    if (auto cached =
            DynamicEngineLogic::getInstance().queryCacheContent("ratio_" + node->imageUrl);
        cached && cached->contains("ratio") && (*cached)["ratio"].is_number()) {
      const double ratio = (*cached)["ratio"].get<double>();
      // Only the proportion of this size matters: a ratio of 1.5 becomes 1500 by 1000, and a
      // height of 20 then gives a width of 20 / 1000 * 1500 = 30.
      if (ratio > 0) natural = QSize(static_cast<int>(ratio * 1000), 1000);
    }
    node->imageMeasure = true;
  }
  // Fills in just the side that is missing and cuts the result to a whole number; when both sides
  // are given, they stand even if they don't match the picture's ratio.
  if (natural) {
    if (width < 1 && height > 0)
      width =
          static_cast<int64_t>(static_cast<double>(height) / natural->height() * natural->width());
    else if (height < 1 && width > 0)
      height =
          static_cast<int64_t>(static_cast<double>(width) / natural->width() * natural->height());
  }
  // A side still unknown stays 0 until the picture's ratio gives it.
  DCInlinePiece p;
  p.view = node;
  p.viewWidth = static_cast<double>(width);
  p.viewHeight = static_cast<double>(height);
  return p;
}

namespace {

// A clock is a view of its own on the line, centred on it, sized by its
// text at each layout: it moves to the next line whole rather than breaking.
DCInlinePiece clockView(std::shared_ptr<DCLiveText> clock, const DCTextStyle& style) {
  // The clock is set on both the view and the piece, as one shared object, so the two can't show
  // different times.
  auto view = std::make_shared<DCViewNode>();
  view->kind = "richtext";
  view->live = clock;
  DCInlinePiece p;
  p.view = view;
  p.live = std::move(clock);
  p.style = style;
  return p;
}

}  // namespace

// Only the font size comes from the label; the colours are handed to the countdown itself, before
// and after its reminder time.
DCInlinePiece RichTextSpans::countdownSpan(const CountDownItem& item, double fontSize) {
  DCTextStyle style;
  style.fontSize = fontSize;
  return clockView(
      std::make_shared<CountdownWidget>(item.originalColor, item.finishTime, item.remindTime,
                                        item.remindColor, item.displayType, fontSize),
      style);
}

// Unlike a countdown, a timer takes the label's whole style.
DCInlinePiece RichTextSpans::timerSpan(const TimerItem& item, const DCTextStyle& style) {
  return clockView(std::make_shared<TimerWidget>(item.startTime, style, item.status, "00:00"),
                   style);
}

// --- the label's rich text -------------------------------------------------

std::string IDCAbilityRichText::printKey(const ChatInfo& chatInfo, const std::string& labelKey) {
  // An unknown id is spelled "null", so the key keeps its four parts: chat 12, message 34 and
  // label "t1" give "dc_12_34_t1", and without a message "dc_12_null_t1".
  auto number = [](const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "null"; };
  return "dc_" + number(chatInfo.chatId) + "_" + number(chatInfo.sBasemsgid) + "_" + labelKey;
}

// Either the card or the label can ask for printing, but a workflow card or flowPrint = false
// overrules both.
bool IDCAbilityRichText::printsAsStream(const RichTextArgs& args) {
  const bool cardPrints = args.logic && args.logic->needFlowPrint == 1;
  return !args.workflow && (cardPrints || args.printMode == 1) && args.flowPrint;
}

DCViewPtr IDCAbilityRichText::generateRichTextWidget(
    std::vector<std::shared_ptr<DropDownItem>>& dropDowns, const RichTextArgs& args) {
  auto column = std::make_shared<DCViewNode>();
  column->kind = "column";
  column->key = args.labelKey;
  // Missing content counts as an empty list, which gives a column without children. The reference
  // keeps the temporary list alive to the end of the method.
  const auto& items = args.content ? args.content->items : std::vector<DCContentPtr>{};
  const size_t n = items.size();
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    if (auto table = std::dynamic_pointer_cast<TableItem>(items[i])) {
      // Writes out the items gathered before the table. A table at index 0 has none, so no empty
      // text is put above it.
      if (i >= start + 1) column->children.push_back(generateRichText(dropDowns, args, start, i));
      const ChatInfo chat = args.chatInfo ? *args.chatInfo : ChatInfo{};
      column->children.push_back(
          buildDataTableView(table->getTableWidget(chat, args.labelKey), chat, args.logic));
      // The next stretch begins at the table's own index; generateRichText has no branch for a
      // table and passes over it. For text, table, text the children are [0, 1), the table and [1,
      // 3).
      start = i;
    } else if (i == n - 1) {
      // The last item closes the open stretch. If it is a table, the branch above has already
      // handled it and no text follows.
      column->children.push_back(generateRichText(dropDowns, args, start, n));
    }
  }
  return column;
}

// Needs args.content to be set, as it is dereferenced at once; generateRichTextWidget calls this
// only after finding an item in it. The first pass makes the pieces in item order, the second adds
// the tags, and the label's mode then picks the live text.
DCViewPtr IDCAbilityRichText::generateRichText(
    std::vector<std::shared_ptr<DropDownItem>>& dropDowns, const RichTextArgs& args, size_t start,
    size_t end) {
  dropDowns.clear();
  const auto chat = chatOf(args.chatInfo);
  const auto& items = args.content->items;
  end = std::min(end, items.size());
  const double fontSize = args.style.fontSize;
  std::vector<DCInlinePiece> spans, tags;
  std::optional<DCInlinePiece> tail;
  // Appends to the caller's text without clearing it, so the stretches of one label add up. Links
  // count by title and mentions as "@" plus the name; pictures, tags, clocks and drop-downs add
  // nothing.
  auto plain = [&](const std::optional<std::string>& text) {
    if (args.plainText && text && !text->empty()) *args.plainText += *text;
  };
  const std::optional<std::string> resDir = chat->engine ? chat->engine->resDir : std::nullopt;
  for (size_t i = start; i < end; ++i) {
    const auto& item = items[i];
    // The index is counted over the whole content, not from `start`, so a piece can be traced back
    // to its item in any stretch. It is set for texts, links and runs.
    const int index = static_cast<int>(i);
    if (auto text = std::dynamic_pointer_cast<TextItem>(item)) {
      const auto value = text->getDCContent();
      plain(value);
      DCInlinePiece p = textPiece(value.value_or(""), args.style);
      p.itemIndex = index;
      spans.push_back(std::move(p));
    } else if (auto url = std::dynamic_pointer_cast<UrlItem>(item)) {
      plain(url->title);
      DCInlinePiece p =
          RichTextSpans::getUrlRichText(*url, url->key, RichTextSpans::agentId(*chat), *chat,
                                        fontSize, args.content->key, args.logic);
      p.itemIndex = index;
      spans.push_back(std::move(p));
    } else if (auto timer = std::dynamic_pointer_cast<TimerItem>(item)) {
      spans.push_back(RichTextSpans::timerSpan(*timer, args.style));
    } else if (auto at = std::dynamic_pointer_cast<TatItem>(item)) {
      plain("@" + at->username.value_or(""));
      spans.push_back(
          RichTextSpans::getTatRichText(*at, chat->chatId, chat->chatType, args.style, args.logic));
    } else if (auto run = std::dynamic_pointer_cast<RichTextItem>(item)) {
      plain(run->text);
      DCInlinePiece p = RichTextSpans::getRichText(*run, *chat, fontSize, args.logic);
      p.itemIndex = index;
      spans.push_back(std::move(p));
    } else if (auto image = std::dynamic_pointer_cast<DCImageItem>(item)) {
      DCInlinePiece p = RichTextSpans::imageSpan(*image, args.style, resDir);
      // In print mode a GIF that closes the stretch is held back as the tail, which the typewriter
      // receives apart from the printed pieces. A GIF elsewhere, or any other picture, stays in
      // the line.
      if (args.printMode == 1 && i == end - 1 && RichTextSpans::isGif(*image))
        tail = std::move(p);
      else
        spans.push_back(std::move(p));
    } else if (auto drop = std::dynamic_pointer_cast<DropDownItem>(item)) {
      dropDowns.push_back(drop);
      for (auto& p : drop->getDropDownSpanList(fontSize, args.logic)) spans.push_back(std::move(p));
    } else if (auto countdown = std::dynamic_pointer_cast<CountDownItem>(item)) {
      spans.push_back(RichTextSpans::countdownSpan(*countdown, fontSize));
    }
  }
  // Tags are gathered in a pass of their own, so they stand behind all other pieces wherever they
  // are in the content. In print mode they are kept in a separate list for the typewriter.
  for (size_t i = start; i < end; ++i) {
    auto tag = std::dynamic_pointer_cast<TTagItem>(items[i]);
    if (!tag || !RichTextSpans::getTTagRichText(*tag)) continue;
    (args.printMode == 1 ? tags : spans).push_back(RichTextSpans::createWidgetSpan(*tag));
  }
  auto node = std::make_shared<DCViewNode>();
  node->kind = "richtext";
  node->key = args.labelKey;
  // Printing is tested first, so a label that prints is not folded even if autoFold is set.
  if (printsAsStream(args)) {
    const std::string key = printKey(*chat, args.labelKey);
    DynamicEngineLogic::getInstance().savePrintingFlag(key, false);
    TypewriterArgs t;
    t.chatInfo = chat;
    t.tailSpan = tail;
    t.logic = args.logic;
    t.id = args.labelKey;
    t.addedKey = args.labelText;
    t.printTime = args.printTime;
    t.maxLines = args.maxLines;
    t.onComplete = [key] { DynamicEngineLogic::getInstance().savePrintingFlag(key, false); };
    t.align = args.align;
    t.spans = std::move(spans);
    t.style = args.style;
    t.tagSpans = std::move(tags);
    node->live = std::make_shared<TypewriterText>(std::move(t));
  } else if (args.autoFold) {
    node->live = std::make_shared<DCExpandableRichText>(
        args.cardId, args.labelKey, std::move(spans), args.style, args.foldType, args.align,
        args.expandText, args.collapseText, args.maxLines);
  } else {
    // This text gets the items and their range instead of the pieces made above. The passes above
    // still matter to it, because they fill `dropDowns` and `plainText`.
    UpdatableArgs u;
    u.chatTypeCode = args.chatTypeCode;
    u.cardId = args.cardId;
    u.id = args.labelKey;
    u.textStyle = args.style;
    u.textAlign = args.align;
    u.content = args.content;
    u.start = start;
    u.end = end;
    u.chatInfo = chat;
    u.maxLines = args.maxLines;
    if (args.contents) u.dataMap = *args.contents;
    u.diffKey = args.diffKey;
    u.logic = args.logic;
    node->live = std::make_shared<UpdatableRichText>(std::move(u));
  }
  return node;
}

// --- block records ---------------------------------------------------------

void BlockElement::open(const std::string& newTag) {
  tag = newTag;
  children.clear();
  // Replaces the whole attribute map, so nothing set for an earlier tag is carried over; "s" = "1"
  // marks the record as open.
  attributes = {{"s", "1"}};
}

// Only the mark changes; tag, children and the other attributes stay readable after closing.
void BlockElement::close() { attributes["s"] = "0"; }

bool BlockElement::isOpenTag() const {
  const auto it = attributes.find("s");
  // A record that was never opened has no "s" and counts as closed. The lookup uses find, so
  // asking doesn't add the attribute.
  return (it == attributes.end() ? "0" : it->second) == "1";
}
