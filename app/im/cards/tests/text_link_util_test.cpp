#include "app/im/cards/text_link_util.h"

#include "app/im/cards/tests/card_fixture.h"

namespace {

class TextLinkUtilTest : public CardTest {};

TEST_F(TextLinkUtilTest, TextIsCutAtItsAddresses) {
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, bool>> pieces;
  };
  const Case cases[] = {
      {"see https://a.example/x?y=1 now",
       {{"see ", false}, {"https://a.example/x?y=1", true}, {" now", false}}},
      {"https://a.example", {{"", false}, {"https://a.example", true}, {"", false}}},
      {"HTTPS://A.EXAMPLE/P.", {{"", false}, {"HTTPS://A.EXAMPLE/P", true}, {".", false}}},
      {"open velacord://card/1 或 ftp://fs",
       {{"open ", false},
        {"velacord://card/1", true},
        {" 或 ", false},
        {"ftp://fs", true},
        {"", false}}},
      {"no links here", {{"no links here", false}}},
      {"", {{"", false}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, bool>> got;
    for (const auto& s : TextLinkUtil::instance().getLinkUrl(c.text))
      got.emplace_back(s.rawSentence, s.isUrl);
    EXPECT_EQ(got, c.pieces) << c.text;
  }
}

TEST_F(TextLinkUtilTest, EachAddressIsAskedForOncePerEngine) {
  EXPECT_TRUE(TextLinkUtil::instance().askOnce("https://a.example"));
  EXPECT_FALSE(TextLinkUtil::instance().askOnce("https://a.example"));
  DynamicEngineLogic::getInstance().saveOrUpdateCache(
      "https://known.example",
      Sentence{"https://known.example", false, true, {}, "icon", "Known"}.toMap());
  EXPECT_FALSE(TextLinkUtil::instance().askOnce("https://known.example"));
  TextLinkUtil::instance().getUrlTextLinksNa({{"", false}, {"https://b.example", true}});
  TextLinkUtil::instance().getUrlTextLinksNa({{"", false}});
  clock.flush();
  const auto sent = host.sentMessages("identify_words_by_url");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(*sent[0].msgType, "front_msg_type_normal");
  EXPECT_EQ(*sent[0].params, R"({"url":["https://a.example"]})");
  EXPECT_EQ(*sent[1].params, R"({"url":["https://b.example"]})");
}

TEST_F(TextLinkUtilTest, CharacterEntitiesDecodeInOrder) {
  EXPECT_EQ(StringCodecUtil::decodeString("a&amp;b&#x0A;c&lt;d&gt;&apos;&quot;"), "a&b\nc<d>'\"");
  EXPECT_EQ(StringCodecUtil::decodeString("&amp;lt;"), "&lt;");
  EXPECT_EQ(StringCodecUtil::decodeString("&amp;#10;"), "\n");
  EXPECT_EQ(DCUtils::buildCookieValue("xyz"), "VCENGINE_AUTH=xyz;Secure=true;HttpOnly=true");
}

}  // namespace
