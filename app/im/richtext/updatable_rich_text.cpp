/*
 * Turns a range of a label's content items into one rich text for a given width. content() picks
 * one of three builds: text cut to make room for a "more" link, text cut to make room for trailing
 * tags, or every piece as it comes. Both cutting builds measure the text alone, find the position
 * on the last line where the reserved width begins, shorten the pieces there and then append "..."
 * and the trailing parts. A drop-down choice arrives over the event bus and is written into the
 * shared content items, where the next build finds it.
 */
#include "app/im/richtext/updatable_rich_text.h"

#include <QFontMetricsF>

#include "app/im/card_views/drop_down_item.h"
#include "app/im/cards/card_events.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_rich_text.h"
#include "app/services/api2_front_impl.h"
#include "app/services/log_util.h"
#include "platform/redaction/log_redaction.h"

namespace {

using json = nlohmann::ordered_json;
constexpr uint32_t kLinkColor = 0xFF3377FF;
constexpr double kMoreGap = 13;

// Matches derived types as well as T itself; a null item never matches.
template <typename T>
bool holds(const std::vector<DCContentPtr>& items) {
  for (const auto& i : items) {
    if (std::dynamic_pointer_cast<T>(i)) return true;
  }
  return false;
}

// Measures in the default style at the given size, as ellipsisStyle() does, so the label's own
// weight does not enter the reserved width.
double widthOf(const std::string& text, double fontSize) {
  DCTextStyle s;
  s.fontSize = fontSize;
  return QFontMetricsF(s.font()).horizontalAdvance(QString::fromStdString(text));
}

// Counts UTF-16 units, not UTF-8 bytes, to agree with the cut positions: "é" is one unit and an
// emoji beyond the basic plane is two.
int units(const std::string& text) { return static_cast<int>(QString::fromStdString(text).size()); }

}  // namespace

UpdatableRichText::UpdatableRichText(UpdatableArgs args) : a_(std::move(args)) {
  // The builders dereference chatInfo without a check, so it must never stay null.
  if (!a_.chatInfo) a_.chatInfo = std::make_shared<ChatInfo>();
  // The handler captures a raw this and must not run once the object is gone. subscription_ is
  // declared after a_ and is therefore destroyed before it.
  subscription_ = Api2FrontImpl::getEventBus().on<DropDownSelectEvent>(
      [this](const DropDownSelectEvent& e) { onDropDownSelect(e); });
}

// Takes the half-open range from start to end, clipped to the items there are: with five items,
// start 3 and end 9 give items 3 and 4. The pointers are shared with the content, so a change made
// through them changes the content itself, which onDropDownSelect() relies on.
std::vector<DCContentPtr> UpdatableRichText::range() const {
  std::vector<DCContentPtr> out;
  if (!a_.content) return out;
  const auto& items = a_.content->items;
  for (size_t i = a_.start; i < std::min(a_.end, items.size()); ++i) out.push_back(items[i]);
  return out;
}

// A more item counts here only when its display is not forced; forced ones are placed by
// buildInlineSpans(). One timer, at, tag, image or countdown item in the range sends the label to
// another build.
bool UpdatableRichText::_needEllipsisMore() const {
  const auto items = range();
  bool more = false;
  for (const auto& i : items) {
    if (auto m = std::dynamic_pointer_cast<DCMoreItem>(i); m && !m->displayForced.value_or(false))
      more = true;
  }
  return more && !holds<TimerItem>(items) && !holds<TatItem>(items) && !holds<TTagItem>(items) &&
         !holds<DCImageItem>(items) && !holds<CountDownItem>(items);
}

// Any more item rules this out, forced or not. As _needEllipsisMore() in turn excludes tags, the
// two are never true together.
bool UpdatableRichText::_needEllipsisTag() const {
  const auto items = range();
  return holds<TTagItem>(items) && !holds<TimerItem>(items) && !holds<TatItem>(items) &&
         !holds<DCMoreItem>(items) && !holds<DCImageItem>(items) && !holds<CountDownItem>(items);
}

std::vector<DCInlinePiece> UpdatableRichText::buildInlineSpans() {
  std::vector<DCInlinePiece> out;
  const double fontSize = a_.textStyle.fontSize;
  const ChatInfo& chat = *a_.chatInfo;
  const auto items = range();
  const std::optional<std::string> resDir = chat.engine ? chat.engine->resDir : std::nullopt;
  for (size_t k = 0; k < items.size(); ++k) {
    const auto& item = items[k];
    // The index counts from the start of the whole content, not of the range, because
    // _getTruncatedSpanColor() looks it up in content->items: start 2 and k 1 give 3.
    const int index = static_cast<int>(a_.start + k);
    if (auto text = std::dynamic_pointer_cast<TextItem>(item)) {
      const std::string en = text->getEn();
      // The first call yields a callable that may be empty, so it is tested before it is invoked.
      // An item without English text shows its content instead.
      DCInlinePiece p{cardUiIsEnglish() && cardUiIsEnglish()() && !en.empty() ? en : text->content,
                      a_.textStyle};
      p.itemIndex = index;
      out.push_back(std::move(p));
    } else if (auto url = std::dynamic_pointer_cast<UrlItem>(item)) {
      DCInlinePiece p = RichTextSpans::getUrlRichText(*url, url->key, RichTextSpans::agentId(chat),
                                                      chat, fontSize, a_.content->key, a_.logic);
      p.itemIndex = index;
      out.push_back(std::move(p));
    } else if (auto timer = std::dynamic_pointer_cast<TimerItem>(item)) {
      out.push_back(RichTextSpans::timerSpan(*timer, a_.textStyle));
    } else if (auto at = std::dynamic_pointer_cast<TatItem>(item)) {
      out.push_back(
          RichTextSpans::getTatRichText(*at, chat.chatId, chat.chatType, a_.textStyle, a_.logic));
    } else if (auto run = std::dynamic_pointer_cast<RichTextItem>(item)) {
      DCInlinePiece p = RichTextSpans::getRichText(*run, chat, fontSize, a_.logic);
      p.itemIndex = index;
      out.push_back(std::move(p));
    } else if (auto image = std::dynamic_pointer_cast<DCImageItem>(item)) {
      out.push_back(RichTextSpans::imageSpan(*image, a_.textStyle, resDir));
    } else if (auto drop = std::dynamic_pointer_cast<DropDownItem>(item)) {
      for (auto& p : drop->getDropDownSpanList(fontSize, a_.logic)) out.push_back(std::move(p));
      // Each build copies the chosen option's event id into the attributes and registers it under
      // "select", where onDropDownSelect() looks first. An empty id sets the attribute but
      // registers no event.
      if (drop->select && drop->select->is_object() && drop->attrs) {
        if (auto id = drop->select->find("eventId"); id != drop->select->end() && id->is_string()) {
          const std::string eventId = id->get<std::string>();
          drop->attrs->putAttrKeyValue("select", eventId);
          if (!eventId.empty()) drop->attrs->addEvent("select", DCEventForward::create(eventId));
        }
      }
    } else if (auto countdown = std::dynamic_pointer_cast<CountDownItem>(item)) {
      out.push_back(RichTextSpans::countdownSpan(*countdown, fontSize));
    }
  }
  // Tags and forced more links follow everything else, in their own order.
  for (const auto& item : items) {
    // A tag without content yields no piece, and neither does a more item whose display is not
    // forced.
    if (auto tag = std::dynamic_pointer_cast<TTagItem>(item); tag && !tag->content.empty()) {
      out.push_back(RichTextSpans::createWidgetSpan(*tag));
    } else if (auto more = std::dynamic_pointer_cast<DCMoreItem>(item);
               more && more->displayForced.value_or(false)) {
      out.push_back(RichTextSpans::getMoreRichText(*more, chat, fontSize, a_.logic));
    }
  }
  return out;
}

// Yields only the pieces that flow as text. withTags() and withMore() measure these alone and
// append the tags or the link themselves.
std::vector<DCInlinePiece> UpdatableRichText::buildTextSpans() {
  std::vector<DCInlinePiece> out;
  const ChatInfo& chat = *a_.chatInfo;
  const auto items = range();
  for (size_t k = 0; k < items.size(); ++k) {
    const auto& item = items[k];
    const int index = static_cast<int>(a_.start + k);
    DCInlinePiece p;
    if (auto text = std::dynamic_pointer_cast<TextItem>(item)) {
      p = {text->content, a_.textStyle};
    } else if (auto url = std::dynamic_pointer_cast<UrlItem>(item)) {
      p = RichTextSpans::getUrlRichText(*url, url->key, RichTextSpans::agentId(chat), chat,
                                        a_.textStyle.fontSize, a_.content->key, a_.logic);
    } else if (auto run = std::dynamic_pointer_cast<RichTextItem>(item)) {
      p = RichTextSpans::getRichText(*run, chat, a_.textStyle.fontSize, a_.logic);
    } else {
      // k still advances past a skipped item, so the indexes of later pieces keep matching
      // content->items.
      continue;
    }
    p.itemIndex = index;
    out.push_back(std::move(p));
  }
  return out;
}

// Copies pieces until the one that reaches the cut, then keeps its text up to one unit before the
// cut and drops the rest. With "Hello" and "world!" and a cut of 8, the first piece passes whole
// (5 < 8) and the second keeps 8 - 5 - 1 = 2 units, giving "Hello" and "wo". Live and non-text
// pieces are copied whole and add nothing to the count.
std::vector<DCInlinePiece> UpdatableRichText::_getTruncatedTextSpans(
    const std::vector<DCInlinePiece>& pieces, int cut) {
  std::vector<DCInlinePiece> out;
  int length = 0;
  for (const auto& p : pieces) {
    if (p.isText() && !p.live) {
      const int n = units(p.text);
      if (length + n >= cut) {
        DCInlinePiece head = p;
        const int keep = std::max(0, cut - length - 1);
        head.text = QString::fromStdString(p.text).left(keep).toStdString();
        // The emptied piece stays in the list, so its hover handlers are cleared: no text is left
        // for them to act on.
        if (keep == 0) {
          head.onHoverEnter = head.onHoverExit = nullptr;
          head.onHoverMove = nullptr;
        }
        out.push_back(std::move(head));
        return out;
      }
      length += n;
    }
    out.push_back(p);
  }
  return out;
}

std::optional<uint32_t> UpdatableRichText::_getTruncatedSpanColor(
    const std::vector<DCInlinePiece>& pieces, int cut) const {
  int length = 0;
  for (const auto& p : pieces) {
    if (!p.isText()) continue;
    const int n = units(p.text);
    if (cut >= length + n) {
      length += n;
      continue;
    }
    // A piece whose index does not point into the content has no item to take a colour from.
    if (p.itemIndex < 0 || !a_.content || p.itemIndex >= static_cast<int>(a_.content->items.size()))
      continue;
    const auto& item = a_.content->items[p.itemIndex];
    if (auto run = std::dynamic_pointer_cast<RichTextItem>(item)) return run->color;
    if (std::dynamic_pointer_cast<UrlItem>(item)) return kLinkColor;
  }
  // Without a run or link to take a colour from, the callers' fallback applies.
  return std::nullopt;
}

// The fallback differs by caller: withTags() passes the base style's colour, withMore() the
// label's.
DCTextStyle UpdatableRichText::ellipsisStyle(std::optional<uint32_t> color,
                                             uint32_t fallback) const {
  // The app's base style at the label's size: the label's weight and line
  // height do not reach the "...".
  DCTextStyle style;
  style.fontSize = a_.textStyle.fontSize;
  style.color = color.value_or(fallback);
  return style;
}

DCRichText UpdatableRichText::textOf(std::vector<DCInlinePiece> pieces) const {
  DCRichText rt;
  rt.pieces = std::move(pieces);
  rt.style = a_.textStyle;
  rt.align = a_.textAlign;
  rt.maxLines = a_.maxLines;
  rt.id = a_.id;
  return rt;
}

DCRichText UpdatableRichText::normal() { return textOf(buildInlineSpans()); }

// Tags are appended whether or not the text is cut; only the text gives way to them.
DCRichText UpdatableRichText::withTags(double width) {
  DCRichText rt = textOf(buildTextSpans());
  std::vector<DCInlinePiece> tags;
  double tagWidth = 0;
  for (const auto& item : range()) {
    if (auto tag = std::dynamic_pointer_cast<TTagItem>(item)) {
      tagWidth += RichTextSpans::tagWidth(*tag);
      if (!tag->content.empty()) tags.push_back(RichTextSpans::createWidgetSpan(*tag));
    }
  }
  const DCTextLayoutResult laid = DCRichTextLayout::measure(rt, width);
  // With fewer lines than the limit, the tags can still wrap onto a new line, so nothing is cut.
  // On the last allowed line they must fit beside the text: at width 200, a last line of 180 and
  // tags of 40 need 220, so the text is cut.
  if (laid.lineCount == a_.maxLines && laid.lastLineWidth + tagWidth > width) {
    // Fired on every call that cuts the text, not just on the first.
    Api2FrontImpl::getEventBus().fire(RichTextEllipsisEvent{a_.cardId + "_" + a_.id});
    const double ellipsis = widthOf("...", a_.textStyle.fontSize);
    // The cut lies where the dots and tags must begin: width 200, dots 12 and tags 40 give x =
    // 148. A y of height - 1 falls inside the last line.
    const int cut = DCRichTextLayout::piecePosition(
        rt, DCRichTextLayout::positionAt(rt, width, width - ellipsis - tagWidth, laid.height - 1));
    DCRichText out = rt;
    out.clip = true;
    out.pieces = _getTruncatedTextSpans(rt.pieces, cut);
    // Without a colour at the cut the "..." keeps the base style's own.
    DCInlinePiece dots{"...",
                       ellipsisStyle(_getTruncatedSpanColor(rt.pieces, cut), DCTextStyle{}.color)};
    out.pieces.push_back(std::move(dots));
    out.pieces.insert(out.pieces.end(), tags.begin(), tags.end());
    return out;
  }
  rt.pieces.insert(rt.pieces.end(), tags.begin(), tags.end());
  return rt;
}

DCRichText UpdatableRichText::withMore(double width) {
  DCRichText rt = textOf(buildTextSpans());
  const DCTextLayoutResult laid = DCRichTextLayout::measure(rt, width);
  std::shared_ptr<DCMoreItem> more;
  // The first more item of the range wins; later ones are ignored.
  for (const auto& item : range()) {
    if (!more) more = std::dynamic_pointer_cast<DCMoreItem>(item);
  }
  // The link is added only when the text exceeds its line limit; text that fits is returned
  // without it.
  if (laid.exceeded) {
    const double ellipsis = widthOf("...", a_.textStyle.fontSize);
    double moreWidth = 0;
    if (more) {
      moreWidth = widthOf(more->content.value_or(""), a_.textStyle.fontSize);
      if (more->arrow.value_or(false)) moreWidth += 16;
    }
    // The text's laid-out width: as wide as the text would be unwrapped,
    // up to the view's width, whatever its first lines hold.
    DCRichText unwrapped = rt;
    // The limit is lifted so that lines beyond the label's own limit count towards the width too.
    unwrapped.maxLines = 1 << 30;
    const double textWidth = std::min(width, DCRichTextLayout::measure(unwrapped, 1e7).width);
    // Reserves room for the dots with their gap, the link and one more gap. With a text width of
    // 300, dots of 12 and a link of 40 + 16 for its arrow, x = 300 - 25 - 56 - 13 = 206. A narrow
    // view would make this negative, hence the floor at zero.
    const double x = std::max(0.0, textWidth - (ellipsis + kMoreGap) - moreWidth - kMoreGap);
    const int cut = DCRichTextLayout::piecePosition(
        rt, DCRichTextLayout::positionAt(rt, width, x, laid.height - 1));
    DCRichText out = rt;
    out.clip = true;
    out.pieces = _getTruncatedTextSpans(rt.pieces, cut);
    const DCTextStyle dotsStyle =
        ellipsisStyle(_getTruncatedSpanColor(rt.pieces, cut), a_.textStyle.color);
    DCRichText dots;
    dots.style = dotsStyle;
    dots.maxLines = 1;
    dots.pieces.push_back({"...", dotsStyle});
    // The dots go in as a small view instead of a text piece, so that their width can include the
    // gap before the link.
    auto node = std::make_shared<DCViewNode>();
    node->kind = "richtext";
    node->richText = std::make_shared<DCRichText>(std::move(dots));
    DCInlinePiece dotsPiece;
    dotsPiece.view = node;
    dotsPiece.viewWidth = ellipsis + kMoreGap;
    dotsPiece.viewHeight = QFontMetricsF(dotsStyle.font()).height();
    out.pieces.push_back(std::move(dotsPiece));
    if (more)
      out.pieces.push_back(
          RichTextSpans::getMoreRichText(*more, *a_.chatInfo, a_.textStyle.fontSize, a_.logic));
    return out;
  }
  // At a width of 1e7 the text does not wrap, so a greater height at the real width means that it
  // did wrap there; it then gets a trailing blank.
  DCRichText wide = rt;
  wide.maxLines = a_.maxLines;
  if (laid.height > DCRichTextLayout::measure(wide, 1e7).height)
    rt.pieces.push_back({" ", a_.textStyle});
  return rt;
}

DCRichText UpdatableRichText::content(double width) {
  if (_needEllipsisMore()) return withMore(width);
  if (_needEllipsisTag()) return withTags(width);
  return normal();
}

void UpdatableRichText::onDropDownSelect(const DropDownSelectEvent& event) {
  for (const auto& item : range()) {
    auto drop = std::dynamic_pointer_cast<DropDownItem>(item);
    // An item without a popover id compares as the empty string. The loop goes on after a match,
    // so each item that shares the id takes the choice.
    if (!drop || drop->popoverId.value_or("") != event.popoverId) continue;
    // The item must hold the new choice before notifyChanged(), since a rebuild reads it from
    // there.
    drop->text = event.text;
    drop->selectIndex = event.selectIndex;
    drop->select = event.select;
    notifyChanged();
    std::shared_ptr<DCEvent> selectEvent;
    if (drop->attrs) {
      const auto& events = drop->attrs->eventMap();
      if (auto it = events.find("select"); it != events.end()) selectEvent = it->second;
      auto forward = std::dynamic_pointer_cast<DCEventForward>(selectEvent);
      // A registered event is used unless it is a forward with nothing to forward to. In that
      // case, or with none registered, the "select" attribute names an event of the card's engine.
      // Without an engine or a name no event runs, yet the choice is still stored.
      if (!selectEvent || (forward && !forward->forwardedEvent)) {
        const auto name = drop->attrs->getStringAttr("select", "", a_.dataMap);
        selectEvent =
            a_.chatInfo->engine && !name.empty() ? a_.chatInfo->engine->getEvent(name) : nullptr;
      }
    }
    if (selectEvent) {
      DCEventContext context;
      // The context borrows these pointers from this object, so they are valid only while it
      // lives.
      context.contents = &a_.dataMap;
      context.chatInfo = a_.chatInfo.get();
      context.differKey = a_.diffKey;
      context.logic = a_.logic;
      selectEvent->onEventWithCallBack(context);
    }
    // Each item of the popover stores the choice, so later builds read it back.
    LogUtil::info("DropDownListPage", "saveOrUpdateCache: " + redactedExcerpt(event.toString()));
    DynamicEngineLogic::getInstance().saveOrUpdateCache(
        event.popoverId, json{{"text", event.text}, {"selectIndex", event.selectIndex}});
  }
}
