#include "platform/host/window_notice.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/start_checks.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;
using Lines = std::vector<std::string>;

// The notice lies over the window it was given once that window's page is
// ready, and over no other.
TEST(DevHostWindowNoticeTest, TheNoticeFollowsItsWindowsPage) {
  qtApp();
  QTemporaryDir data;
  HostSettings settings;
  settings.dataDir = data.path().toStdString();
  DevHost host(settings);
  HostApiService api(host);
  WindowEvents windows(host, api);
  WindowNotice notice(
      host, windows,
      [](EngineId) {
        return std::pair{1360, 806};
      },
      [](bool english) {
        return english ? Lines{"Nothing"} : Lines{"没有", "第二行"};
      });
  const auto ready = [&](EngineId engine) {
    bool answered = false;
    api.toHostMessage(
        engine,
        Front2NAMessage{"front_msg_type_normal", "page_ready", R"({"pageName":"/ConfMainWindow"})"},
        [&answered](EncodableValue, std::optional<HostApiError>) { answered = true; });
    EXPECT_TRUE(waitUntil([&] { return answered; }));
  };

  notice.showOver(3);
  EXPECT_TRUE(notice.lines(3).empty()) << "before the page is ready";
  ready(4);
  EXPECT_TRUE(notice.lines(3).empty()) << "another window's page";
  EXPECT_TRUE(notice.lines(4).empty());
  ready(3);
  // A window the host has no link for counts as a Chinese one.
  EXPECT_EQ(notice.lines(3), (Lines{"没有", "第二行"}));
  EXPECT_TRUE(notice.lines(4).empty());
}

// Broken to fit, a notice lies whole inside a small window and covers it:
// no line wider than the card's text, no text lost, the card inside the window.
TEST(DevHostWindowNoticeTest, TheCardFitsTheWindowItLiesOver) {
  const Lines calledEn = startNotice("CalledMainWindow", true);
  const Lines calledZh = startNotice("CalledMainWindow", false);
  const Lines meeting = startNotice("/ConfMainWindow", true);
  const struct {
    const char* name;
    const Lines& lines;
    int width, height;
    int cardWidth, cardHeight;  // 0: only that it fits
  } cases[] = {
      // The main meeting window keeps the whole card, on one line each.
      {"meeting", meeting, 1280, 800, WindowNotice::kWidth, WindowNotice::kHeight},
      // A small window is covered whole, in both languages: nothing of the
      // page beside the notice (the shorter Chinese lines too).
      {"called en", calledEn, 360, 240, 344, 224},
      {"called zh", calledZh, 360, 240, 344, 224},
      {"one word wider than the window", Lines{"CalledMainWindowCalledMainWindow", "x"}, 120, 400,
       104, 0},
  };
  for (const auto& c : cases) {
    const WindowNotice::Card card = WindowNotice::layOut(c.lines, c.width, c.height);
    EXPECT_EQ(card.width, c.cardWidth) << c.name;
    if (c.cardHeight) EXPECT_EQ(card.height, c.cardHeight) << c.name;
    EXPECT_LE(card.height, c.height - 2 * WindowNotice::kWindowMargin) << c.name;
    EXPECT_LE(card.textLeft * 2 + card.textWidth, card.width) << c.name;
    std::string title, body;
    for (const std::string& line : card.title) {
      EXPECT_LE(WindowNotice::titleWidth(line), card.textWidth) << c.name << ": " << line;
      title += line;
    }
    for (const std::string& line : card.body) {
      EXPECT_LE(WindowNotice::bodyWidth(line), card.textWidth) << c.name << ": " << line;
      body += line;
    }
    // Broken between words the blank goes; nothing else is lost.
    const auto letters = [](std::string text) {
      text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
      return text;
    };
    EXPECT_EQ(letters(title), letters(c.lines[0])) << c.name;
    std::string given;
    for (size_t i = 1; i < c.lines.size(); ++i) given += c.lines[i];
    EXPECT_EQ(letters(body), letters(given)) << c.name;
    if (c.width < 400) EXPECT_GT(card.title.size() + card.body.size(), c.lines.size()) << c.name;
  }
}

// Over the part of the IM window the host draws, the card keeps clear of
// the pinned strip's column and stays inside the window, in both languages.
TEST(DevHostWindowNoticeTest, TheCardLiesInsideTheAreaItIsGiven) {
  const WindowNotice::Area im = startNoticeArea("/IMMainWindow");
  const struct {
    const char* name;
    Lines lines;
    int width, height;
    WindowNotice::Area area;
    int left, top;  // -1: only that it lies in the area
  } cases[] = {
      {"im en", startNotice("/IMMainWindow", true), 1024, 680, im, -1, -1},
      {"im zh", startNotice("/IMMainWindow", false), 1024, 680, im, -1, -1},
      // A card 640 wide and 52 + 36 + 36 high: 336 + (688 - 640) / 2 and
      // 44 + (636 - 124) / 2.
      {"two lines", Lines{"Title", "Body"}, 1024, 680, {336, 44}, 360, 300},
      // The whole window: centred in it.
      {"whole", Lines{"Title", "Body"}, 1280, 800, {}, 320, 338},
  };
  for (const auto& c : cases) {
    const WindowNotice::Card card =
        WindowNotice::layOut(c.lines, c.width - c.area.left, c.height - c.area.top);
    const auto [left, top] = WindowNotice::placed(card, c.width, c.height, c.area);
    if (c.left >= 0) {
      EXPECT_EQ(left, c.left) << c.name;
      EXPECT_EQ(top, c.top) << c.name;
    }
    EXPECT_GE(left, c.area.left + WindowNotice::kWindowMargin) << c.name;
    EXPECT_GE(top, c.area.top + WindowNotice::kWindowMargin) << c.name;
    EXPECT_LE(left + card.width, c.width - WindowNotice::kWindowMargin) << c.name;
    EXPECT_LE(top + card.height, c.height - WindowNotice::kWindowMargin) << c.name;
  }
}

}  // namespace
}  // namespace devhost
