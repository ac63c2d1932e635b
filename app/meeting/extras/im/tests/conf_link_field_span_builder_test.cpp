// Meeting chat text through its span builders against the app's own emoji
// catalogue: emoji codes become pictures, web addresses links that open
// through the host, anything else stays as it was written.
#include <gtest/gtest.h>

#include "app/im/card_views/dc_view_node.h"
#include "app/meeting/extras/im/chat_message_text.h"
#include "app/meeting/extras/im/conf_link_field_span_builder.h"
#include "app/meeting/extras/im/emoji_text.h"
#include "app/meeting/extras/im/name_text.h"
#include "app/meeting/model/data/conference_message.h"
#include "app/services/emotions_manager.h"
#include "app/shell/tests/shell_test_support.h"

namespace {

using Json = nlohmann::ordered_json;

// Each test starts with a newly made emoji catalogue: the manager is reset and asked for again
// under the fixture's own clock, then reset once more at the end so that what one test loaded is
// not carried into the next.
class ChatTextTest : public ShellTest {
 protected:
  ChatTextTest() {
    EmotionsManager::resetForTest();
    EmotionsManager::instance();
    // The load runs as work on the clock. The tests look codes up at once, so that work has to be
    // run out before a test body begins.
    clock.runUntilIdle();
  }
  ~ChatTextTest() override { EmotionsManager::resetForTest(); }

  // Each piece as "text", "<link>" + text, or "{image}" + its code.
  static std::vector<std::string> shape(const std::vector<DCInlinePiece>& pieces) {
    std::vector<std::string> out;
    for (const auto& p : pieces) {
      if (!p.isText()) {
        out.push_back("{" + p.view->imagePath + "}" + p.selectionText);
      } else {
        out.push_back((p.onTap ? "<link>" : "") + p.text);
      }
    }
    return out;
  }
  // Reads back the "url" of each recorded open_url message. The host keeps collecting them, so a
  // test that looks twice has to call clearSent() in between.
  std::vector<std::string> openedUrls() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("open_url"))
      out.push_back(Json::parse(*m.params)["url"].get<std::string>());
    return out;
  }
  std::string smileIcon() const {
    // Dereferences both the item and its icon without a check, so the catalogue must be loaded and
    // hold this code.
    return *EmotionsManager::instance().fetchEmotionItemWithName("[微笑]")->iconPng;
  }
};

TEST_F(ChatTextTest, LinkFieldBuilderFindsEmojiAndAddresses) {
  ASSERT_TRUE(EmotionsManager::instance().isLoaded);
  const std::string smile = "{" + smileIcon() + "}[微笑]";
  struct Case {
    std::string text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"plain words", {"plain words"}},
      {"hi [微笑]!", {"hi ", smile, "!"}},
      {"[微笑][微笑]", {smile, smile}},
      {"[unknown] x", {"[unknown]", " x"}},
      {"see https://example.com/a?b=1    then", {"see ", "<link>https://example.com/a?b=1       ", "then"}},
      {"http://host.test    ", {"<link>http://host.test       "}},
      // "%", "&" and "#" of a peer's address stay links as they stand.
      {"http://a.test/100%    ", {"<link>http://a.test/100%       "}},
      {"https://a.test/?q=a&b=%zz#top    ", {"<link>https://a.test/?q=a&b=%zz#top       "}},
      // Under the web schemes every collected text is a link, as written.
      {"http:    ", {"<link>http:       "}},
      {"https:///path    ", {"<link>https:///path       "}},
      {"http://a b.com    ", {"<link>http://a b.com       "}},
      {"HTTPS://x.test    ", {"HTTPS://x.test    "}},
      // Another scheme, or none, opens no other handler: it stays text.
      {"httpx://evil    after", {"httpx://evil    ", "after"}},
      {"httpfoo/x    ", {"httpfoo/x    "}},
      // Unclosed elements show what they collected.
      {"open [微笑 no end", {"open ", "[微笑 no end"}},
      {"go http://x.test", {"go ", "http://x.test"}},
      // Inside an address, "[" does not start a code.
      {"http://x.test/[微笑]    ", {"<link>http://x.test/[微笑]       "}},
      {"", {}},
  };
  // One builder serves all rows of the table, so a row that ends in an unclosed element must leave
  // nothing behind for the row after it.
  ConfLinkFieldSpanBuilder builder;
  for (const auto& c : cases) {
    EXPECT_EQ(shape(builder.build(c.text, DCTextStyle{})), c.pieces) << c.text;
  }
}

// The base style differs from a link's in both size and colour, so the checks show that the link
// sets its own values while the plain piece keeps the base.
TEST_F(ChatTextTest, ALinkLooksLikeOneAndOpensWithoutItsBlanks) {
  DCTextStyle base;
  base.fontSize = 20;
  base.color = 0xFFFFFFFF;
  const auto pieces = ConfLinkFieldSpanBuilder().build("  https://example.com/x    ", base);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].text, "  ");
  EXPECT_EQ(pieces[0].style, base);
  const DCInlinePiece& link = pieces[1];
  EXPECT_EQ(link.style.fontSize, 13);
  EXPECT_EQ(link.style.color, 0xFF99BEFFu);
  EXPECT_TRUE(link.style.underline);
  EXPECT_TRUE(link.clickCursor);
  ASSERT_TRUE(link.onTap);
  link.onTap();
  // The tap's message goes out through work on the clock; without this run the list of opened
  // addresses could still be empty.
  clock.runUntilIdle();
  EXPECT_EQ(openedUrls(), std::vector<std::string>{"https://example.com/x"});
  // The host gets the address exactly as the text had it.
  host.clearSent();
  // A bare "%" and "%zz" are not valid percent escapes, so a step that parsed the address and
  // wrote it out again would be likely to change it.
  const auto odd = ConfLinkFieldSpanBuilder().build("https://a.test/100%?q=a&b=%zz#top    ", base);
  ASSERT_EQ(odd.size(), 1u);
  ASSERT_TRUE(odd[0].onTap);
  odd[0].onTap();
  clock.runUntilIdle();
  EXPECT_EQ(openedUrls(), std::vector<std::string>{"https://a.test/100%?q=a&b=%zz#top"});
}

// The address and its four blanks stay in one text piece with the blank before them, cut only
// where "[nope]" begins. An unknown code still gets a piece of its own, as text.
TEST_F(ChatTextTest, InputBuilderKnowsOnlyEmoji) {
  const auto pieces =
      MySpecialTextFieldSpanBuilder().build("[微笑] https://example.com    [nope]", DCTextStyle{});
  EXPECT_EQ(shape(pieces), (std::vector<std::string>{"{" + smileIcon() + "}[微笑]",
                                                     " https://example.com    ", "[nope]"}));
  ASSERT_FALSE(pieces[0].isText());
  // The gap beside a picture is part of its view's width but not of its height.
  EXPECT_EQ(pieces[0].viewWidth, EmojiText::kImageSize + EmojiText::kImageSpace);
  EXPECT_EQ(pieces[0].viewHeight, EmojiText::kImageSize);
}

// A face is looked up by its id first, which is why "ignored" never shows; without an id its name
// is used. A link part writes its address and four blanks, the same ending the link builder needs
// to close an address, and its second argument "r" does not appear in the text.
TEST_F(ChatTextTest, MessagePartsReadAsOneText) {
  const auto item = EmotionsManager::instance().fetchEmotionItemWithName("[微笑]");
  ASSERT_TRUE(item);
  using Parts = std::vector<std::shared_ptr<MessageContent>>;
  struct Case {
    std::optional<Parts> parts;
    std::string text;
  } cases[] = {
      {std::nullopt, ""},
      {Parts{}, ""},
      {Parts{std::make_shared<MessageContentText>("a"), std::make_shared<MessageContentText>()},
       "a"},
      {Parts{std::make_shared<MessageContentFace>(item->id, "ignored")}, "[微笑]"},
      {Parts{std::make_shared<MessageContentFace>(std::nullopt, "[微笑]")}, "[微笑]"},
      // Unknown faces: with or without the slash they read the same.
      {Parts{std::make_shared<MessageContentFace>("zz", "wave")}, "[/wave]"},
      {Parts{std::make_shared<MessageContentFace>("zz", "/wave")}, "[/wave]"},
      {Parts{std::make_shared<MessageContentFace>("/id", std::nullopt)}, "[/id]"},
      {Parts{std::make_shared<MessageContentFace>()}, "[/]"},
      {Parts{std::make_shared<MessageContentLink>("https://e.test", "r"),
             std::make_shared<MessageContentText>("next")},
       "https://e.test    next"},
      {Parts{std::make_shared<MessageContentLink>()}, "    "},
  };
  for (const auto& c : cases) {
    // Only the parts vary; the other arguments are fillers that the expected text does not depend
    // on.
    ConferenceMessage message(1, "n", std::nullopt, 1, 1, 0, "user", c.parts);
    EXPECT_EQ(chatMessageText(message), c.text) << c.text;
  }
}

}  // namespace
