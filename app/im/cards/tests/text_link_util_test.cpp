#include "app/im/cards/text_link_util.h"

#include <QCoreApplication>
#include <QWidget>

#include "app/im/card_views/dc_card_view.h"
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

// A view's screen rectangle is where it is when asked: also after its window
// has moved, which its card view does not hear of.
TEST_F(TextLinkUtilTest, AViewsScreenRectangleFollowsItsWindow) {
  QWidget window;
  window.resize(300, 200);
  auto* card = new DCCardView(&window);
  card->setGeometry(10, 20, 200, 100);
  auto root = std::make_shared<DCViewNode>();
  root->kind = "column";
  auto box = std::make_shared<DCViewNode>();
  box->kind = "column";
  box->key = "picker";
  box->width = 80;
  box->height = 30;
  root->children.push_back(box);
  card->setRoot(root);
  window.move(100, 100);
  window.show();
  QCoreApplication::processEvents();
  QRectF placed;
  for (const auto& v : card->placedViews()) {
    if (v.node->key == "picker") placed = v.rect;
  }
  ASSERT_EQ(placed.size(), QSizeF(80, 30));
  for (const QPoint at : {QPoint(100, 100), QPoint(340, 260)}) {
    window.move(at);
    QCoreApplication::processEvents();
    const auto rect = DCUtils::getRect("picker");
    ASSERT_TRUE(rect);
    EXPECT_EQ(*rect, QRectF(card->mapToGlobal(placed.topLeft()), placed.size())) << at.x();
  }
  delete card;
  EXPECT_FALSE(DCUtils::getRect("picker"));
}

}  // namespace
