#include "app/im/richtext/md_inline_builders.h"

#include <gtest/gtest.h>

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/richtext/markdown_parser.h"
#include "app/services/image_loader_module.h"
#include "card_fixture.h"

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
    s.builders["vcImg"] = std::make_shared<InlineHtmlTagsBuilder>(&logic);
    s.logic = &logic;
    MarkdownBuilder builder(std::move(s));
    return builder.build(parseMarkdown(markdown, CardExtensionSet::create()));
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
  const std::string address = "https://docs.example.com/a";
  // The host has recognised the address: its title and icon are known.
  DynamicEngineLogic::getInstance().saveOrUpdateCache(
      address, nlohmann::ordered_json{{"rawSentence", address},
                                      {"isUrl", true},
                                      {"hasTransformed", true},
                                      {"icon", "https://docs.example.com/i.png"},
                                      {"name", "Design notes"}});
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
      {"words, not recognised", "Other", "https://other.example.com/b", "Other", false},
      {"an address, not recognised", "https://other.example.com/b",
       "https://other.example.com/b", "https://other.example.com/b", false},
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
        if (child.inlineView) icon = true;
        else words += child.text.value_or("");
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

}  // namespace
