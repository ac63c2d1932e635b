// Cards whose rich text holds clocks that tick by themselves: each tick lays
// the card out again, which replaces the clocks it was called from.
#include <QApplication>
#include <cstdio>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/tests/card_fixture.h"

namespace {

class DCCardViewLiveTest : public CardTest {
 protected:
  DCCardViewLiveTest() {
    const std::string data = VELACORD_TEST_DATA;
    engine = DynamicCardEngine::buildEngine(data, readFile(data + "/live_message.xml"),
                                            readFile(data + "/live_template.xml"), json::object());
    chat.engine = engine;
    contents = engine->wholeContent;
    ViewBuildArgs args;
    args.contents = &contents;
    args.chatInfo = &chat;
    args.logic = &logic;
    view.setRoot(engine->rootGroup->getView(args));
    view.resize(360, view.heightForWidth(360));
    view.show();
  }

  // The texts on the card as it is laid out now, top to bottom.
  std::vector<std::string> shownTexts() {
    std::vector<std::string> out;
    for (const auto& v : view.placedViews()) {
      if (!v.text) continue;
      std::string text;
      for (const auto& piece : v.text->pieces)
        text += piece.live ? piece.live->content(v.rect.width()).plainText() : piece.text;
      out.push_back(text);
    }
    return out;
  }

  std::shared_ptr<DynamicCardEngine> engine;
  ChatInfo chat;
  DCContentMap contents;
  DynamicCardLogic logic;
  DCCardView view;
};

// "h:mm:ss" and "mm:ss" as the clocks write them.
std::string clockText(int64_t s) {
  char out[32];
  std::snprintf(out, sizeof out, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  return out;
}
std::string minutesText(int64_t s) { return clockText(s).substr(3); }

TEST_F(DCCardViewLiveTest, CountdownAndTimerTickForTenSecondsWithTheCardOpen) {
  ASSERT_EQ(shownTexts(), (std::vector<std::string>{"剩余 25:01:01", "已用 00:59"}));
  for (int second = 1; second <= 10; ++second) {
    clock.advance(1000);
    // Painted as the window would between ticks.
    view.repaint();
    QApplication::processEvents();
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"剩余 " + clockText(90061 - second),
                                                      "已用 " + minutesText(59 + second)}))
        << "after " << second << " s";
  }
  EXPECT_TRUE(uncaught.empty());
}

}  // namespace
