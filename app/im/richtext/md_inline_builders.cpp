/*
 * Turns inline elements of card markdown into spans: mentions, pictures, links and small raised
 * badges. Each visit method checks the element and returns either a text view, often wrapping an
 * inline piece with its own size, or nothing when the element cannot be used. Pictures start from
 * a placeholder and are swapped when their download ends, which asks the card for a new layout.
 * Chat details and the target of the last secondary press go through the shared card logic, which
 * may be null.
 */
#include "app/im/richtext/md_inline_builders.h"

#include <QFontMetricsF>
#include <cmath>

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_rich_text.h"
#include "app/im/cards/text_link_util.h"
#include "app/im/card_views/dc_widget.h"
#include "app/im/richtext/typewriter_text.h"
#include "app/services/image_loader_module.h"
#include "app/services/log_util.h"
#include "app/shell/controls/json_info_extend_text.h"
#include "platform/engine/future.h"

namespace {

using json = nlohmann::ordered_json;
constexpr char kTag[] = "InlineHtmlTagsBuilder";
constexpr uint32_t kLinkColor = 0xFF3377FF;
constexpr uint32_t kBadgeColor = 0xFF4957F2;
constexpr uint32_t kBadgeFill = 0x144957F2;
constexpr char kImagePlaceholder[] = "images/dynamic_card/normal_img_placeholder.png";

// A missing attribute and an empty one both come back as empty text, so callers test only for
// empty.
std::string attr(const MdNode& n, const char* name) {
  const std::string* v = n.attribute(name);
  return v ? *v : "";
}

// The whole text has to be a finite number: "120" passes, while "120px" fails because only 3 of
// its 5 characters are used. Empty or out-of-range text makes stod throw, which also ends as no
// value.
std::optional<double> parseNumber(const std::string& text) {
  try {
    size_t used = 0;
    const double v = std::stod(text, &used);
    if (used != text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Tells the card view to lay the card out again when the picture arrives. It holds the
// picture's download for the view that shows it.
class ImageArrival : public DCLiveText {
 public:
  // There is no text to lay out; the class is a live object only for its change notice and to own
  // the download.
  DCRichText content(double) override { return {}; }
  void arrived() { notifyChanged(); }
  engine::Future<std::string> download;
};

// Counts up for the life of the process, so two mentions of the same person still get different
// labels. The counter is a plain integer and needs its callers on one thread.
uint64_t nextMentionLabel() {
  static uint64_t counter = 0;
  return counter++;
}

// The icon of a recognised link: 16 x 16 with 1 of space above it.
DCInlinePiece linkIconPiece(const std::string& url, std::function<void()> open) {
  DCInlinePiece piece = TextLinkPieces::iconPiece(url, std::move(open));
  // The icon takes its size before the piece grows by 1 below, so a 16 high icon stays 16 inside a
  // piece of 17.
  piece.view->width = piece.viewWidth;
  piece.view->height = piece.viewHeight;
  piece.view->margins.top = 1;
  // The box gives the icon a parent in which its top margin can take up room.
  auto box = std::make_shared<DCViewNode>();
  box->kind = "column";
  box->children.push_back(std::move(piece.view));
  piece.view = std::move(box);
  piece.viewHeight += 1;
  return piece;
}

}  // namespace

// The parent's style wins over the preferred one, and only without both does the base style at
// size 15 apply. Pictures ignore the style.
std::optional<MdView> InlineHtmlTagsBuilder::visitElementAfterWithContext(
    const MdNode& element, const std::optional<MdTextStyle>& preferred,
    const std::optional<MdTextStyle>& parent) {
  MdTextStyle style;
  if (parent) {
    style = *parent;
  } else if (preferred) {
    style = *preferred;
  } else {
    style = mdBaseTextStyle();
    style.fontSize = 15;
  }
  if (element.tag == "font") return processFontTag(element, style);
  if (element.tag == "at") return processAtTag(element, style);
  if (element.tag == "vcImg") return processImgTag(element);
  LogUtil::error(kTag, "Unknown html syntax, should be intercepted by InlineHtmlTagsSyntax!");
  return std::nullopt;
}

std::optional<MdView> InlineHtmlTagsBuilder::processFontTag(const MdNode& element,
                                                            const MdTextStyle& style) {
  // Only the presence of imid is tested here; an empty one is turned down in processAtTag. A font
  // element without it gives nothing.
  if (element.attribute("imid")) return processAtTag(element, style);
  return std::nullopt;
}

// Builds a mention from the imid attribute, where "all" stands for everyone and needs no name. Any
// other value is read as a number, with the element's text as the name.
std::optional<MdView> InlineHtmlTagsBuilder::processAtTag(const MdNode& element,
                                                          const MdTextStyle& style) {
  const std::string imid = attr(element, "imid");
  if (imid.empty()) {
    LogUtil::waring(kTag, "Bad imid: " + imid);
    return std::nullopt;
  }
  TatItem item;
  if (imid == "all") {
    item.atAll = true;
  } else {
    try {
      size_t used = 0;
      const int64_t id = std::stoll(imid, &used);
      // An id such as "12ab" uses 2 of 4 characters and is not taken. The mention is still built
      // then, with the name alone.
      if (used == imid.size()) item.imid = id;
    } catch (const std::exception&) {
    }
    std::string name = element.textContent();
    // Drops a single leading @, so "@@bo" becomes "@bo".
    if (name.rfind('@', 0) == 0) name.erase(0, 1);
    item.username = name;
  }
  const std::string label = "atSpanSemantics-" + std::to_string(nextMentionLabel());
  const ChatInfo* chat = logic_ ? logic_->chatInfo.get() : nullptr;
  const DCTextStyle resolved = style.resolve();
  MdSpan mention;
  mention.inlineView = RichTextSpans::getTatRichText(item, chat ? chat->chatId : std::nullopt,
                                                     chat ? chat->chatType : std::nullopt,
                                                     resolved, logic_);
  MdSpan span;
  span.text = " ";
  span.children.push_back(std::move(mention));
  span.semanticsLabel = label;
  span.style = style;
  return MdView::text(std::move(span));
}

// Halves the size, then shrinks it to the height limit and after that to the width limit, keeping
// the proportions. With limits of 400 by 300, 2000 x 1000 becomes 1000 x 500, then 600 x 300, then
// 400 x 200. The second step only lowers the height, so the first limit still holds. A maxWidth of
// 0 means no width limit; maxHeight has no such meaning.
InlineHtmlTagsBuilder::Size InlineHtmlTagsBuilder::measureSizeForDesktop(Size size, double maxWidth,
                                                                         double maxHeight) {
  size.width /= 2;
  size.height /= 2;
  if (size.height > maxHeight && size.height > 0) {
    size.width *= maxHeight / size.height;
    size.height = maxHeight;
  }
  if (maxWidth != 0 && size.width > maxWidth && size.width > 0) {
    size.height *= maxWidth / size.width;
    size.width = maxWidth;
  }
  return size;
}

// Needs an md5 and a readable width and height, else no view is made. The o_ attributes stand in
// for an empty md5 or type, but for the size only when both w and h are 0; a missing w or h is an
// error.
std::optional<MdView> InlineHtmlTagsBuilder::processImgTag(const MdNode& element) {
  std::string md5 = attr(element, "md5");
  if (md5.empty()) md5 = attr(element, "o_md5");
  if (md5.empty()) {
    LogUtil::waring(kTag, "Bad imgMd5: " + md5);
    return std::nullopt;
  }
  std::string ext = attr(element, "t");
  if (ext.empty()) ext = attr(element, "o_t");
  // The default also guarantees a first character for the dot test, which turns "png" into ".png".
  if (ext.empty()) ext = ".jpg";
  if (ext[0] != '.') ext = "." + ext;
  std::string w = attr(element, "w"), h = attr(element, "h");
  auto width = parseNumber(w), height = parseNumber(h);
  if (width && height && *width == 0 && *height == 0) {
    w = attr(element, "o_w");
    h = attr(element, "o_h");
    width = parseNumber(w);
    height = parseNumber(h);
  }
  if (!width || !height) {
    LogUtil::error(kTag, "Bad imgW or imgH parse error: " + w + ", " + h);
    return std::nullopt;
  }
  const ChatInfo* chat = logic_ ? logic_->chatInfo.get() : nullptr;
  const std::optional<int64_t> chatId = chat ? chat->chatId : std::nullopt;
  const std::optional<int64_t> chatType = chat ? chat->chatType : std::nullopt;
  const std::optional<int64_t> baseMsgId = chat ? chat->sBasemsgid : std::nullopt;
  // The card's own limit comes first, cut to a whole number, then the root group's width if it is
  // positive, and the default last.
  double maxWidth = kDefaultMaxWidth;
  if (logic_ && logic_->cardMaxWidth) {
    maxWidth = std::trunc(*logic_->cardMaxWidth);
  } else if (logic_ && logic_->engine && logic_->engine->rootGroup &&
             logic_->engine->rootGroup->_widthDesktop > 0) {
    maxWidth = static_cast<double>(logic_->engine->rootGroup->_widthDesktop);
  }
  const Size shown = measureSizeForDesktop({*width, *height}, maxWidth, kMaxImageHeight);

  auto image = std::make_shared<DCViewNode>();
  image->kind = "image";
  image->imageFit = "cover";
  image->width = shown.width;
  image->height = shown.height;
  // The placeholder already has the final size, so the picture's arrival changes only the path.
  image->imagePath = cardAssetPath(kImagePlaceholder);
  const std::string key =
      ImageLoaderModule::getKey(md5 + ext, chatId.value_or(0), chatType.value_or(0));
  auto& loader = ImageLoaderModule::instance();
  if (auto path = loader.getPathFromCache(key)) {
    // Without a chat id nothing is downloaded and an uncached picture keeps its placeholder.
    image->imagePath = *path;
  } else if (chatId) {
    auto arrival = std::make_shared<ImageArrival>();
    // The view owns the arrival and the arrival owns the download, so dropping the view drops
    // both.
    image->live = arrival;
    arrival->download =
        loader.downloadImage("chat_large", md5 + ext, *chatId, chatType.value_or(0));
    std::weak_ptr<DCViewNode> weak = image;
    std::weak_ptr<ImageArrival> weakArrival = arrival;
    // The callback is kept in the download's own state, so it reaches the download only
    // through the view: holding it there would keep a download that never ends alive for good.
    arrival->download.onComplete([weak, weakArrival] {
      // Does nothing once the view is gone. After a failed download the placeholder stays.
      auto a = weakArrival.lock();
      auto view = weak.lock();
      if (!a || !view || a->download.hasError()) return;
      // Set before the notice, so that the new layout finds the picture's path.
      view->imagePath = a->download.get();
      a->arrived();
    });
  }
  // Describes the picture for selection and for the secondary press. Missing chat values are
  // written as null, and w and h are the shown size, not the one in the attributes.
  json record{{"type", "image"},  {"md5", md5},         {"ext", ext},
              {"chat_id", chatId ? json(*chatId) : json()},
              {"chat_type", chatType ? json(*chatType) : json()},
              {"s_basemsgid", baseMsgId ? json(*baseMsgId) : json()},
              {"w", shown.width}, {"h", shown.height}};
  DCInlinePiece piece;
  piece.view = image;
  piece.viewWidth = shown.width;
  piece.viewHeight = shown.height;
  piece.clickCursor = true;
  if (logic_ && logic_->isRichTextMsg) piece.selectionText = jsonInfoText(record);
  // The tap runs on this builder, which therefore has to live as long as the piece can be tapped.
  piece.onTap = [this, chatId, chatType, baseMsgId, md5, ext] {
    imagePreview(chatId, chatType, baseMsgId, md5, ext);
  };
  // Copied so that the handler below captures the card logic and not the builder.
  DynamicCardLogic* logic = logic_;
  piece.onSecondaryPress = [logic, record] {
    if (logic) logic->lastPressedTarget = record;
  };
  MdSpan span;
  span.inlineView = std::move(piece);
  return MdView::text(std::move(span));
}

void InlineHtmlTagsBuilder::imagePreview(std::optional<int64_t> chatId,
                                         std::optional<int64_t> chatType,
                                         std::optional<int64_t> baseMsgId, const std::string& md5,
                                         const std::string& ext) {
  // The preview needs the chat and the message; a card outside a chat has none.
  if (!logic_ || !chatId || !chatType || !baseMsgId) {
    LogUtil::waring(kTag, "imagePreview: the card has no chat information");
    return;
  }
  // The cache is asked at the time of the tap, since the picture may have arrived after the piece
  // was built. The key has to be formed as in processImgTag, or the lookup would miss.
  const auto path = ImageLoaderModule::instance().getPathFromCache(
      ImageLoaderModule::getKey(md5 + ext, *chatId, *chatType));
  DynamicEngineLogic::getInstance().imagePreview(*chatId, *chatType, *baseMsgId, md5, path,
                                                 *logic_);
}

// Builds a link's span in the link colour. For a recognised address, the text "release notes"
// keeps its words and gains an icon, while a text that is itself an address gives way to the
// page's title and opens rawSentence instead of href.
MdView getUrlTextLinkWidget(const MdNode& link, const std::string& href,
                            const std::optional<MdTextStyle>& style, DynamicCardLogic* logic) {
  MdTextStyle linkStyle = style.value_or(MdTextStyle{});
  linkStyle.color = kLinkColor;
  const std::string text = link.textContent();
  std::vector<Sentence> sentences{Sentence{href, true}};
  TextLinkPieces::loadTextLink(sentences);
  // Refers into the vector that loadTextLink filled in place, so the vector must not change while
  // known is in use.
  const Sentence& known = sentences.front();
  // A link whose visible text is an address of its own shows the page's
  // title in its place once known; a link with words keeps its words.
  const bool showsAddress = !TextLinkPieces::noLink(TextLinkUtil::instance().getLinkUrl(text));
  const bool titled = known.hasTransformed && showsAddress;
  const std::string target = titled ? known.rawSentence : href;
  const std::string shown = titled ? known.name.value_or("") : text;
  // Made here and not by createLink, so disposeRecognizers of the markdown state does not reach
  // it.
  auto recognizer = std::make_shared<MdTapRecognizer>();
  recognizer->onTap = [target, logic] {
    // A link of the text names no way to open it and no agent.
    IDCAbilityBrowserJump::jumpToBrowser(target, std::nullopt, std::nullopt,
                                         logic ? logic->chatInfo.get() : nullptr, logic);
  };
  MdSpan span;
  span.style = linkStyle;
  span.recognizer = recognizer;
  span.cursor = MdCursor::click;
  span.semanticsLabel = "url:" + target;
  // A recognised link keeps its icon's place also when the host gave no icon.
  if (known.hasTransformed) {
    MdSpan icon;
    icon.inlineView = linkIconPiece(known.icon.value_or(""), recognizer->onTap);
    span.children.push_back(std::move(icon));
    // A tap belongs to the run it lands on: the words need their own.
    MdSpan words;
    words.text = shown;
    words.recognizer = recognizer;
    words.cursor = MdCursor::click;
    words.semanticsLabel = span.semanticsLabel;
    span.children.push_back(std::move(words));
  } else {
    // An address that was not recognised has no icon, so the outer span carries the words itself.
    span.text = shown;
  }
  span.onSecondaryPress = [logic, target, shown] {
    if (logic) logic->lastPressedTarget = json{{"type", "url"}, {"url", target}, {"text", shown}};
  };
  // Runs after the children are added, because a secondary press also has to be found on the icon
  // and on the words.
  for (auto& child : span.children) child.onSecondaryPress = span.onSecondaryPress;
  return MdView::text(std::move(span));
}

// Takes only a elements that have an href, even an empty one. The parent style is ignored; without
// a preferred style the link starts from a default one.
std::optional<MdView> DCMdLinkBuilder::visitElementAfterWithContext(
    const MdNode& element, const std::optional<MdTextStyle>& preferred,
    const std::optional<MdTextStyle>&) {
  const std::string* href = element.attribute("href");
  if (element.tag != "a" || !href) return std::nullopt;
  return getUrlTextLinkWidget(element, *href, preferred, logic_);
}

// Ignores the styles around it, so a badge looks the same in a heading as in plain text.
std::optional<MdView> SuperscriptBuilder::visitElementAfter(const MdNode& element,
                                                            const std::optional<MdTextStyle>&,
                                                            const std::optional<MdTextStyle>&) {
  MdTextStyle style = mdBaseTextStyle();
  style.color = kBadgeColor;
  style.fontSize = 10;
  MdSpan text;
  text.text = element.textContent();
  text.style = style;
  auto label = MdView::text(std::move(text)).node();
  label->margins = DCMargins{2, 2, 2, 2};
  // The huge width keeps the text on one line, so the result is its natural size.
  const DCTextLayoutResult size = DCRichTextLayout::measure(*label->richText, 1e7);
  auto badge = std::make_shared<DCViewNode>();
  badge->kind = "column";
  // Adds the label's margins of 2 on each side: a text of 6 x 14 gives a badge of 10 x 18.
  badge->width = size.width + 4;
  badge->height = size.height + 4;
  badge->decoration = DCDecoration{};
  badge->decoration->fill = kBadgeFill;
  badge->decoration->radius = IDCAbilityImageLoader::Radii{2, 2, 2, 2};
  badge->children.push_back(label);
  // Drawn 5 above the line's middle and 5 in from each side of its room;
  // the raise is only drawn, so the line keeps the badge's own height.
  badge->margins = DCMargins{5, -5, 5, 5};
  // The outer box gives the badge's margins something to work in; the piece's size has to match
  // it.
  auto room = std::make_shared<DCViewNode>();
  room->kind = "column";
  room->children.push_back(badge);
  DCInlinePiece piece;
  piece.view = room;
  // The 10 is the two side margins of 5, so the badge of 10 x 18 takes 20 x 18 in the line. The
  // margins of -5 above and 5 below cancel out and add no height.
  piece.viewWidth = size.width + 4 + 10;
  piece.viewHeight = size.height + 4;
  MdSpan holder;
  MdSpan badgeSpan;
  badgeSpan.inlineView = std::move(piece);
  holder.children.push_back(std::move(badgeSpan));
  return MdView::text(std::move(holder));
}
