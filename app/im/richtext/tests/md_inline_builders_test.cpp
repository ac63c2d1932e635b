#include "app/im/richtext/md_inline_builders.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/cards/card_prepare.h"
#include "app/im/cards/dynamic_card.h"
#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/richtext/markdown_parser.h"
#include "app/im/richtext/rich_text.h"
#include "app/services/image_loader_module.h"
#include "app/shell/controls/json_info_extend_text.h"
#include "card_fixture.h"
#include "md_views.h"
#include "platform/engine/testing/window_events.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELACORD_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELACORD_LEAK_CHECK 1
#endif
#endif
#ifdef VELACORD_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

class MdInlineBuildersTest : public CardTest {
 protected:
  MdInlineBuildersTest() { ImageLoaderModule::instance().resetForTest(); }
  ~MdInlineBuildersTest() override { ImageLoaderModule::instance().resetForTest(); }

  std::vector<DCViewPtr> build(const std::string& markdown) {
    MarkdownBuilderSettings s;
    s.styleSheet = MarkdownStyleSheet::fromTheme();
    for (const char* tag : {"font", "at", "vcImg"})
      s.builders[tag] = std::make_shared<InlineHtmlTagsBuilder>(&logic);
    s.logic = &logic;
    MarkdownBuilder builder(std::move(s));
    return builder.build(parseMarkdown(markdown, CardExtensionSet::create()));
  }

  // The host has recognised `kRecognisedAddress`: its title and icon are known.
  static constexpr char kRecognisedAddress[] = "https://docs.example.com/a";
  static void recogniseAddress() {
    DynamicEngineLogic::getInstance().saveOrUpdateCache(
        kRecognisedAddress, nlohmann::ordered_json{{"rawSentence", kRecognisedAddress},
                                                   {"isUrl", true},
                                                   {"hasTransformed", true},
                                                   {"icon", "https://docs.example.com/i.png"},
                                                   {"name", "Design notes"}});
  }

  // Recognised with a title and no icon.
  static constexpr char kIconlessAddress[] = "https://docs.example.com/plain";
  static void recogniseIconlessAddress() {
    DynamicEngineLogic::getInstance().saveOrUpdateCache(
        kIconlessAddress, nlohmann::ordered_json{{"rawSentence", kIconlessAddress},
                                                 {"isUrl", false},
                                                 {"hasTransformed", true},
                                                 {"icon", ""},
                                                 {"name", "Plain page"}});
  }

  DynamicCardLogic logic;
};

// A chat image whose download never ends, torn down as the process's exit tears the loader
// down with its downloads pending: nothing of the download may stay behind.
TEST_F(MdInlineBuildersTest, APendingImageDownloadLeavesNothingWhenTornDown) {
#ifndef VELACORD_LEAK_CHECK
  GTEST_SKIP() << "needs LeakSanitizer";
#else
  logic.chatInfo = std::make_shared<ChatInfo>();
  logic.chatInfo->chatId = 5;
  logic.chatInfo->chatType = 2;
  const char* const images[] = {
      R"(<vcImg md5="ab" w="10" h="20">rt_img</vcImg>)",
      // Two pictures of one download.
      R"(<vcImg md5="cd" t="png" w="300" h="200">rt_img</vcImg> and )"
      R"(<vcImg md5="cd" t="png" w="3" h="2">rt_img</vcImg>)",
  };
  for (const char* markdown : images) {
    SCOPED_TRACE(markdown);
    ASSERT_EQ(__lsan_do_recoverable_leak_check(), 0) << "a leak before the case";
    {
      const std::vector<DCViewPtr> views = build(markdown);
      ASSERT_FALSE(views.empty());
      ASSERT_EQ(ImageLoaderModule::instance().pendingCount(), 1u) << "the download is pending";
    }
    ImageLoaderModule::instance().resetForTest();
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the pending download leaked";
  }
#endif
}

TEST_F(MdInlineBuildersTest, ALinkKeepsItsWordsAndAnAddressTakesThePagesTitle) {
  const std::string address = kRecognisedAddress;
  const std::string iconless = kIconlessAddress;
  recogniseAddress();
  recogniseIconlessAddress();
  struct Case {
    const char* name;
    std::string visible;
    std::string href;
    std::string shown;
    bool icon;
  };
  const Case cases[] = {
      {"words, recognised", "Read this", address, "Read this", true},
      {"the address itself, recognised", address, address, "Design notes", true},
      // The icon's place stays when the host gave no icon.
      {"words, recognised without an icon", "Read this", iconless, "Read this", true},
      {"the address itself, recognised without an icon", iconless, iconless, "Plain page", true},
      {"words, not recognised", "Other", "https://other.example.com/b", "Other", false},
      {"an address, not recognised", "https://other.example.com/b", "https://other.example.com/b",
       "https://other.example.com/b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto link = MdNode::element("a", MdNodeList{MdNode::textNode(c.visible)});
    link->setAttribute("href", c.href);
    const MdView view = getUrlTextLinkWidget(*link, c.href, std::nullopt, &logic);
    ASSERT_TRUE(view.span);
    const MdSpan& span = *view.span;
    EXPECT_EQ(span.semanticsLabel, "url:" + c.href);
    std::string words;
    bool icon = false;
    if (span.children.empty()) {
      words = span.text.value_or("");
    } else {
      for (const MdSpan& child : span.children) {
        if (child.inlineView)
          icon = true;
        else
          words += child.text.value_or("");
      }
    }
    EXPECT_EQ(words, c.shown);
    EXPECT_EQ(icon, c.icon);
    logic.lastPressedTarget.reset();
    ASSERT_TRUE(span.onSecondaryPress);
    span.onSecondaryPress();
    ASSERT_TRUE(logic.lastPressedTarget);
    EXPECT_EQ(*logic.lastPressedTarget,
              (nlohmann::ordered_json{{"type", "url"}, {"url", c.href}, {"text", c.shown}}));
  }
}

// A recognised link as the card view draws it: a 16 x 16 icon 1 below the top
// of its box, then the words; a tap on either, the icon or the words, opens
// the address, and the pointer shows the hand over both.
TEST_F(MdInlineBuildersTest, ARecognisedLinksIconAndWordsBothOpenTheAddress) {
  const std::string address = kRecognisedAddress;
  recogniseAddress();
  logic.msgUniqueKey = "m1";
  struct Case {
    const char* name;
    std::string visible;
    std::string words;
  };
  const Case cases[] = {
      {"words", "Read this", "Read this"},
      {"the address itself", address, "Design notes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto link = MdNode::element("a", MdNodeList{MdNode::textNode(c.visible)});
    link->setAttribute("href", address);
    const DCViewPtr node = getUrlTextLinkWidget(*link, address, std::nullopt, &logic).node();
    ASSERT_TRUE(node->richText);
    const auto& pieces = node->richText->pieces;
    ASSERT_EQ(pieces.size(), 2u);
    const DCInlinePiece& icon = pieces[0];
    const DCInlinePiece& words = pieces[1];
    ASSERT_FALSE(icon.isText());
    EXPECT_EQ(words.text, c.words);
    EXPECT_EQ(words.style.color, 0xFF3377FFu);

    // The icon's box, laid out as the card view paints an inline view.
    EXPECT_EQ(icon.viewWidth, 16);
    EXPECT_EQ(icon.viewHeight, 17);
    DCViewNode box = *icon.view;
    box.width = icon.viewWidth;
    box.height = icon.viewHeight;
    bool drawn = false;
    for (const DCPlacedView& placed : layoutCardView(box, icon.viewWidth)) {
      if (placed.node->kind != "image") continue;
      drawn = true;
      EXPECT_EQ(placed.node->imageUrl, "https://docs.example.com/i.png");
      EXPECT_EQ(placed.rect, QRectF(0, 1, 16, 16));
    }
    EXPECT_TRUE(drawn);

    const size_t before = host.sentMessages("dc_action").size();
    for (const DCInlinePiece* piece : {&icon, &words}) {
      EXPECT_TRUE(piece->clickCursor);
      ASSERT_TRUE(piece->onTap);
      piece->onTap();
    }
    clock.flush();
    const auto sent = host.sentMessages("dc_action");
    ASSERT_EQ(sent.size(), before + 2);
    for (size_t i = before; i < sent.size(); ++i) {
      const auto request = nlohmann::ordered_json::parse(*sent[i].params);
      EXPECT_EQ(request["action"], "open_browser");
      EXPECT_EQ(request["action_data"]["url"], address);
      EXPECT_TRUE(request["action_data"]["open_type"].is_null());
      EXPECT_TRUE(request["action_data"]["agent_id"].is_null());
    }
  }
}

// A chat picture is shown at half its pixel size, fitted into 300 high and
// the card's width, with its ratio kept; its record is what a secondary
// press selects.
TEST_F(MdInlineBuildersTest, AChatPictureIsHalvedAndFittedIntoTheCard) {
  logic.chatInfo = std::make_shared<ChatInfo>();
  logic.chatInfo->chatId = 5;
  logic.chatInfo->chatType = 2;
  logic.chatInfo->sBasemsgid = 9;
  logic.cardMaxWidth = 560.8;
  struct Case {
    const char* name;
    const char* attributes;
    double width, height;
    const char* ext;
  };
  const Case cases[] = {
      {"height bound first", R"(md5="m" w="1200" h="800")", 450, 300, ".jpg"},
      {"halved only", R"(md5="m" t="png" w="400" h="200")", 200, 100, ".png"},
      {"width bound", R"(md5="m" t=".gif" w="2400" h="200")", 560, 100 * 560.0 / 1200, ".gif"},
      {"both bounds", R"(md5="m" w="4000" h="1000")", 560, 300 * 560.0 / 1200, ".jpg"},
      {"zero takes the originals", R"(md5="" o_md5="m" o_t="webp" w="0" h="0" o_w="800" o_h="400")",
       400, 200, ".webp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto views = build(std::string("<vcImg ") + c.attributes + ">rt_img</vcImg>");
    const auto images = mdViewsOf(views, "image");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_DOUBLE_EQ(images[0]->width.value_or(-1), c.width);
    EXPECT_DOUBLE_EQ(images[0]->height.value_or(-1), c.height);
    const DCInlinePiece* picture = nullptr;
    for (const auto* text : mdViewsOf(views, "richtext"))
      for (const auto& piece : text->richText->pieces)
        if (piece.view && piece.view->kind == "image") picture = &piece;
    ASSERT_TRUE(picture);
    ASSERT_TRUE(picture->onSecondaryPress);
    logic.lastPressedTarget.reset();
    picture->onSecondaryPress();
    ASSERT_TRUE(logic.lastPressedTarget);
    EXPECT_EQ(*logic.lastPressedTarget,
              (json{{"type", "image"}, {"md5", "m"}, {"ext", c.ext}, {"chat_id", 5},
                    {"chat_type", 2}, {"s_basemsgid", 9}, {"w", c.width}, {"h", c.height}}));
  }
}

// A tag the builder cannot render shows no view of its own and says why.
TEST_F(MdInlineBuildersTest, ATagWithoutWhatItNeedsShowsNoViewAndLogsWhy) {
  const struct {
    const char* markdown;
    const char* line;
  } cases[] = {
      {R"(<vcImg w="10" h="20">rt_img</vcImg>)", "[InlineHtmlTagsBuilder]--Bad imgMd5: "},
      {R"(<vcImg md5="m" w="1x" h="20">rt_img</vcImg>)",
       "[InlineHtmlTagsBuilder]--Bad imgW or imgH parse error: 1x, 20"},
      {R"(<vcImg md5="m" w="0" h="0" o_w="8">rt_img</vcImg>)",
       "[InlineHtmlTagsBuilder]--Bad imgW or imgH parse error: 8, "},
      {R"(<at imid="">@Li</at>)", "[InlineHtmlTagsBuilder]--Bad imid: "},
      {R"(<font imid="" color="red">@Li</font>)", "[InlineHtmlTagsBuilder]--Bad imid: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markdown);
    host.clearSent();
    const auto views = build(c.markdown);
    EXPECT_TRUE(mdViewsOf(views, "image").empty());
    clock.runUntilIdle();
    std::vector<std::string> lines;
    for (const auto& m : host.sentMessages("log_event"))
      lines.push_back(json::parse(m.params.value_or("{}")).value("msg", ""));
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end());
  }
}

// A mention is one space before the mention chip, labelled by a count that
// grows by one per mention; "all" mentions everybody, any other imid the user
// of that id, named by the content without its "@".
TEST_F(MdInlineBuildersTest, AMentionIsASpaceBeforeItsChipAndNamesItsUser) {
  logic.isRichTextMsg = true;
  InlineHtmlTagsBuilder builder(&logic);
  struct Case {
    const char* tag;
    const char* imid;
    const char* content;
    json record;
  };
  const Case cases[] = {
      {"at", "all", "", json{{"type", "at"}, {"atId", nullptr}, {"atAll", true}, {"name", nullptr}}},
      {"at", "42", "@Li Lei", json{{"type", "at"}, {"atId", 42}, {"atAll", false}, {"name", "Li Lei"}}},
      {"font", "7x", "Wu", json{{"type", "at"}, {"atId", nullptr}, {"atAll", false}, {"name", "Wu"}}},
  };
  std::optional<uint64_t> lastLabel;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.imid);
    auto element = MdNode::element(c.tag, MdNodeList{MdNode::textNode(c.content)});
    element->setAttribute("imid", c.imid);
    const auto view = builder.visitElementAfterWithContext(*element, std::nullopt, std::nullopt);
    ASSERT_TRUE(view && view->span);
    EXPECT_EQ(view->span->text, " ");
    ASSERT_EQ(view->span->children.size(), 1u);
    ASSERT_TRUE(view->span->children[0].inlineView);
    EXPECT_EQ(view->span->children[0].inlineView->selectionText, jsonInfoText(c.record));
    const std::string prefix = "atSpanSemantics-";
    ASSERT_EQ(view->span->semanticsLabel.value_or("").rfind(prefix, 0), 0u);
    const uint64_t label = std::stoull(view->span->semanticsLabel->substr(prefix.size()));
    if (lastLabel) EXPECT_EQ(label, *lastLabel + 1);
    lastLabel = label;
  }

  // Its style: the parent's, else the preferred one, else the default at 15.
  MdTextStyle parent, preferred;
  parent.fontSize = 20;
  preferred.fontSize = 12;
  const struct {
    std::optional<MdTextStyle> preferred, parent;
    double fontSize;
  } styles[] = {{preferred, parent, 20}, {preferred, std::nullopt, 12}, {std::nullopt, std::nullopt, 15}};
  auto element = MdNode::element("at", MdNodeList{MdNode::textNode("@Li")});
  element->setAttribute("imid", "42");
  for (const auto& c : styles) {
    const auto view = builder.visitElementAfterWithContext(*element, c.preferred, c.parent);
    ASSERT_TRUE(view && view->span && view->span->style);
    EXPECT_EQ(view->span->style->fontSize, c.fontSize);
  }
  clock.runUntilIdle();
}

// A font tag without an imid has no view of its own: its text stays.
TEST_F(MdInlineBuildersTest, AFontTagWithoutAnImidKeepsItsText) {
  const auto views = build(R"(a <font color="#FF0000">hot **b**</font> c)");
  EXPECT_EQ(mdTexts(views), std::vector<std::string>{"a hot b c"});
  EXPECT_TRUE(mdViewsOf(views, "image").empty());
}

}  // namespace

namespace {

// A rich-text markdown card with a chat image that is not downloaded yet, in a window.
class MdChatImageInACardTest : public CardTest {
 protected:
  MdChatImageInACardTest() {
    ImageLoaderModule::instance().resetForTest();
    cardUserReady() = [] { return []() -> QCoro::Task<void> { co_return; }(); };
    const std::string templ =
        "<template><engine n=\"md_image\" v=\"1\" t=\"vcengine\"><layout>"
        "<flexbox id=\"root\" direction=\"column\"><item id=\"i_md\" view=\"md\"/></flexbox>"
        "</layout><views><markdown id=\"md\" content=\"${md_text.content}\" "
        "md_style=\"richtext\"/></views><contents><text id=\"md_text\" c=\"see &lt;vcImg "
        "md5=&quot;m5&quot; t=&quot;png&quot; w=&quot;200&quot; h=&quot;100&quot;&gt;rt_img"
        "&lt;/vcImg&gt; here\"/></contents></engine></template>";
    card = std::make_unique<DynamicCard>(oneEngineCardMap("dev-md-image", "md_image", templ));
    card->resize(400, 300);
    card->show();
    settle();
  }
  ~MdChatImageInACardTest() override {
    card.reset();
    settle();
    ImageLoaderModule::instance().resetForTest();
  }
  void settle() {
    for (int i = 0; i < 10; ++i) {
      QCoreApplication::processEvents();
      clock.flush();
    }
  }
  DCCardView& view() {
    for (auto* child : card->findChildren<QWidget*>()) {
      if (auto* v = dynamic_cast<DCCardView*>(child)) return *v;
    }
    throw std::logic_error("the card shows no view");
  }
  // The middle of the shown image, and a point on the text before it.
  QPointF image() {
    for (const auto& v : view().placedViews()) {
      if (!v.text) continue;
      for (const auto& placed : DCRichTextLayout::inlineViews(*v.text, v.rect.width())) {
        const auto& piece = v.text->pieces[placed.piece];
        if (piece.view && piece.view->kind == "image")
          return v.rect.topLeft() + QPointF(placed.x + placed.w / 2, placed.y + placed.h / 2);
      }
    }
    throw std::logic_error("no image shown");
  }
  QPointF text() {
    for (const auto& v : view().placedViews())
      if (v.text) return v.rect.topLeft() + QPointF(4, v.rect.height() / 2);
    throw std::logic_error("no text shown");
  }
  std::vector<json> previews() const { return sent("dc_md5_image_preview"); }
  std::unique_ptr<DynamicCard> card;
};

// Only a press and a release on the image ask the host for its preview; the
// path of a picture not downloaded yet is none.
TEST_F(MdChatImageInACardTest, OnlyATapOnTheImageAsksForItsPreview) {
  window_events::Pointer pointer(view());
  DCCardView& v = view();
  pointer.press(v, image());
  pointer.release(v, text());
  pointer.press(v, text());
  pointer.release(v, image());
  settle();
  EXPECT_TRUE(previews().empty());

  pointer.click(v, image());
  settle();
  ASSERT_EQ(previews().size(), 1u);
  EXPECT_EQ(previews()[0], (json{{"action", "dc_img_preview"},
                                 {"msg_unique_key", "dev-md-image"},
                                 {"chat_id", 5},
                                 {"chat_type", 2},
                                 {"s_basemsgid", 9},
                                 {"md5", "m5"},
                                 {"src", nullptr}}));
}

}  // namespace
