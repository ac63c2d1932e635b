// Opening the AI-minutes pop-ups: where the pages stand and how high they
// are, what they are given, when another float page keeps them shut, what
// their calls back do, and the texts they measure.
#include "app/meeting/ai/conf_aigc/conf_aigc_popup.h"

#include <QDateTime>

#include "app/meeting/ai/conf_aigc/tests/aigc_fixture.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using namespace aigc_testing;

// Opens the two pop-ups through a recording host and checks the page requests that reach it. The
// helpers start the show task detached and settle, after which a test reads the pages from
// shownPages() or plays a page's call back with receive(). The pop-ups and the channel manager
// keep static state, such as the last shown float page, which decides whether a pop-up may open or
// close. The remaining tests call the measuring, parameter and summary functions directly, without
// a page.
class ConfAigcPopupTest : public AigcViewsTest {
 protected:
  // The 1000 is the conference's begin time, which comes back out of the page's parameter as
  // confBeginTime. An empty onDetail is enough for tests that never send the detail call.
  void showDetail(QRectF anchor, AigcContentPtr shown, std::string type,
                  std::function<void()> onDetail = {}) {
    engine::detach(ConfAigcPopup::show(anchor, std::move(onDetail), 1000, root.get(),
                                       std::move(shown), std::move(type)));
    settle();
  }
  void showMore(QRectF anchor, AigcGroups groups,
                std::function<void(AigcContentPtr)> onClick = {}) {
    engine::detach(ConfAigcMorePopup::show(anchor, std::move(onClick), 1000, std::move(groups)));
    settle();
  }
};

TEST_F(ConfAigcPopupTest, HeightFollowsTheTextLines) {
  struct Case {
    double text;
    bool screenshot;
    double expected;
  };
  // Lines are 18 high and each limit belongs to the lower step: 18 still gives 73, 18.5 gives 91,
  // and 40 to 54 give 112. Above 54, or for NaN, the height passed as the last argument is kept,
  // here 50. A screenshot is 112 high whatever its text measures.
  const std::vector<Case> cases{
      {0, false, 73},   {18, false, 73}, {18.5, false, 91}, {36, false, 91}, {40, false, 112},
      {54, false, 112}, {60, false, 50}, {NAN, false, 50},  {10, true, 112}, {60, true, 112},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ConfAigcPopup::heightForText(c.text, c.screenshot, 50), c.expected);
  }
  // A one-line text measures within one line; a long one stops at three.
  const double one = ConfAigcPopup::_calcTextHeight(*item("point", "ok"));
  // 600 letters would need many more lines than three, so the measured height shows the cut; the
  // tolerance of 3 allows for rounding between one line and three.
  const double three = ConfAigcPopup::_calcTextHeight(*item("point", std::string(600, 'w')));
  EXPECT_GT(one, 0);
  EXPECT_LE(one, 18);
  EXPECT_NEAR(three, 3 * one, 3);
}

// The pop-up is as high as its body's lines, whichever script they are in.
TEST_F(ConfAigcPopupTest, ChineseAndEnglishBodiesOfOneLengthGetOneHeight) {
  struct Case {
    const char* body;
    double expected;
  };
  // The first two bodies fit one line, the third needs two and the last fills three, so the
  // expected heights are the steps for one, two and three lines.
  const std::vector<Case> cases{
      {"第三季度预算评审-投入保持不变", 73},
      {"Q3 budget review-Spend flat", 73},
      {"第三季度预算评审投入保持不变，第四季度另议", 91},
      {"第三季度预算评审投入保持不变，第四季度的市场活动预算另行讨论并确认，"
       "第一季度的招聘计划与办公室搬迁的费用也在会后由财务部门整理成表格发给大家",
       112},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const double text = ConfAigcPopup::_calcTextHeight(*item("point", c.body));
    // A text measured above 54 would fall back to 50 and fail here, so this also holds the measure
    // within three lines.
    EXPECT_EQ(ConfAigcPopup::heightForText(text, false, 50), c.expected);
  }
}

TEST_F(ConfAigcPopupTest, DetailStandsAboveTheAnchorCentredWhenThereIsRoom) {
  struct Case {
    QRectF anchor;
    double left;
  };
  // Centre at 100: aligned with the anchor's left; centre at 200: centred.
  const std::vector<Case> cases{{QRectF(50, 600, 100, 40), 1920 + 50},
                                {QRectF(150, 600, 100, 40), 1920 + 200 - 123.5}};
  for (const Case& c : cases) {
    // Drops the pages of the previous pass, so that exactly one is expected below.
    host.clearSent();
    showDetail(c.anchor, item("topic", "Budget"), "topic");
    ASSERT_EQ(shownPages().size(), 1u);
    const Json page = shownPages()[0];
    EXPECT_EQ(page["page"], "conf_aigc_detail");
    EXPECT_EQ(page["keyWindow"], false);
    EXPECT_DOUBLE_EQ(page["rect"]["left"].get<double>(), c.left);
    // The window's top of 100 plus the anchor's top of 600, less the page's height, puts the
    // bottom edge of the page on the anchor's top: 627 + 73 = 700.
    EXPECT_DOUBLE_EQ(page["rect"]["top"].get<double>(), 100 + 600 - 73);
    EXPECT_EQ(page["rect"]["width"], 247);
    EXPECT_EQ(page["rect"]["height"], 73);
    EXPECT_EQ(ConfAigcPopup::panelRect, QRectF(c.left, 627, 247, 73));
    const ConfAigcPopParam param = ConfAigcPopParam::fromJson(page["param"]);
    EXPECT_TRUE(param.independent);
    EXPECT_EQ(param.type, "topic");
    EXPECT_EQ(param.confBeginTime, 1000);
    EXPECT_EQ(Json::parse(param.jsonContent)["content"], "Budget");
  }
  showDetail(QRectF(150, 600, 100, 40), item("screenShot", "x"), "screenShot");
  // One letter would measure as a single line and give 73; the screenshot type fixes the height
  // instead.
  EXPECT_EQ(ConfAigcPopup::currentHeight, 112);
}

TEST_F(ConfAigcPopupTest, AnotherFloatPageKeepsBothPopupsShut) {
  // This name belongs to neither pop-up, so both must leave the open page alone and send nothing.
  DesktopChannelManager::instance().lastShownFloatPage = "conf_audio_menu";
  showDetail(QRectF(0, 600, 100, 40), item("topic", "t"), "topic");
  showMore(QRectF(0, 600, 54, 40), {{item("point", "p")}});
  EXPECT_TRUE(shownPages().empty());
  // The pages of the AI minutes replace each other.
  for (const char* open : {"conf_aigc_detail", "conf_aigc_more", "blank"}) {
    DesktopChannelManager::instance().lastShownFloatPage = open;
    host.clearSent();
    showMore(QRectF(0, 600, 54, 40), {{item("point", "p")}});
    EXPECT_EQ(shownPages().size(), 1u) << open;
  }
}

TEST_F(ConfAigcPopupTest, DetailCallbackRunsClosesAndReports) {
  int details = 0;
  showDetail(QRectF(150, 600, 100, 40), item("qa", "q"), "qa", [&] { ++details; });
  // Stands for the page reporting a click: the callback runs once, the page is closed and one
  // panel click is reported.
  receive("aigc_detail", Json(""));
  EXPECT_EQ(details, 1);
  EXPECT_EQ(closes(), 1u);
  EXPECT_EQ(panelClicks(), (std::vector<std::string>{"3"}));
  // Only this engine's own detail page is closed.
  DesktopChannelManager::instance().lastShownFloatPage = "conf_audio_menu";
  ConfAigcPopup::close();
  settle();
  EXPECT_EQ(closes(), 1u);
}

TEST_F(ConfAigcPopupTest, MoreListIsAsHighAsItsRowsUpToTen) {
  struct Case {
    size_t groups;
    double height;
  };
  // The height is 44 plus 32 for each row: 3 rows give 44 + 96 = 140 and 10 give 364. Twelve rows
  // keep the height of ten.
  for (const Case& c : std::vector<Case>{{0, 44}, {3, 140}, {10, 364}, {12, 364}}) {
    host.clearSent();
    AigcGroups groups(c.groups, std::vector<AigcContentPtr>{item("todo", "t")});
    showMore(QRectF(300, 600, 54, 40), groups);
    ASSERT_EQ(shownPages().size(), 1u);
    const Json page = shownPages()[0];
    EXPECT_EQ(page["page"], "conf_aigc_more");
    EXPECT_EQ(page["rect"]["width"], 280);
    EXPECT_EQ(page["rect"]["height"].get<double>(), c.height);
    // Unlike the detail page this one keeps the anchor's left even where there is room to centre
    // it: the centre is at 327 and half the width is 140.
    EXPECT_EQ(page["rect"]["left"].get<double>(), 1920 + 300);
    EXPECT_EQ(page["rect"]["top"].get<double>(), 700 - c.height);
    EXPECT_EQ(page["param"]["type"], "0");
    // The height is capped but the data is not: with 12 groups the page still gets all 12.
    EXPECT_EQ(Json::parse(page["param"]["jsonContent"].get<std::string>()).size(), c.groups);
  }
}

TEST_F(ConfAigcPopupTest, MoreClickRebuildsTheItem) {
  std::vector<AigcContentPtr> clicked;
  showMore(QRectF(0, 600, 54, 40), {{item("flag", "f")}},
           [&](AigcContentPtr picked) { clicked.push_back(std::move(picked)); });
  receive("aicg_click_item", itemJson("flag", "marked"));
  // An unknown type is no error: the handler still runs, with a null item, so a handler has to
  // check for null.
  receive("aicg_click_item", Json{{"type", "nothing-known"}});
  ASSERT_EQ(clicked.size(), 2u);
  ASSERT_NE(clicked[0], nullptr);
  EXPECT_EQ(clicked[0]->content, "marked");
  EXPECT_EQ(clicked[1], nullptr);
  // Checked before the broken calls, so that the errors counted below can only come from them.
  EXPECT_TRUE(uncaught.empty());
  // An item of a known kind but the wrong shape fails the call: no click, and
  // the engine's report gets the reader's error.
  receive("aicg_click_item", itemJson("flag", "bad", Json{{"deleted", "no"}}));
  EXPECT_EQ(clicked.size(), 2u);
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("deleted"), std::string::npos) << uncaught[0];
  // So does a text that is no item map.
  receive("aicg_click_item", Json::array({itemJson("flag", "in a list")}));
  EXPECT_EQ(clicked.size(), 2u);
  ASSERT_EQ(uncaught.size(), 2u);
  EXPECT_NE(uncaught[1].find("not a map"), std::string::npos) << uncaught[1];
}

// The pick is logged once it has reached its handler; one that cannot be read
// fails before that, unlogged.
TEST_F(ConfAigcPopupTest, MoreClickIsLoggedAfterItsHandler) {
  // Counts the matching log lines at the moment of the call, so it can be used inside the handler
  // as well as after it.
  auto logged = [this] {
    size_t n = 0;
    for (const std::string& line : logLines())
      n += line.find("=====> METHOD_AIGC_CLICK_ITEM") != std::string::npos;
    return n;
  };
  std::vector<size_t> loggedBefore;
  showMore(QRectF(0, 600, 54, 40), {{item("flag", "f")}},
           [&](AigcContentPtr) { loggedBefore.push_back(logged()); });
  receive("aicg_click_item", itemJson("flag", "marked"));
  // The handler saw no line yet and one is there after it, which fixes the order: handler first,
  // log second.
  EXPECT_EQ(loggedBefore, std::vector<size_t>{0});
  EXPECT_EQ(logged(), 1u);
  receive("aicg_click_item", itemJson("flag", "bad", Json{{"deleted", "no"}}));
  EXPECT_EQ(logged(), 1u);
}

TEST_F(ConfAigcPopupTest, PopParamNeedsEveryKeyOfItsKind) {
  // Holds each key with a value of its right kind; a case below spoils just one of them, so the
  // message can only be about that key.
  const Json good{
      {"independent", true}, {"type", "qa"}, {"jsonContent", "{}"}, {"confBeginTime", 5}};
  const ConfAigcPopParam param = ConfAigcPopParam::fromJson(good);
  EXPECT_EQ(param.toJson(), good);
  struct Case {
    const char* key;
    Json value;  // null: removed
    const char* message;
  };
  const std::vector<Case> cases{
      {"independent", nullptr, "\"independent\" is missing"},
      {"independent", "yes", "\"independent\" is not a truth value"},
      {"type", 3, "\"type\" is not a text"},
      {"jsonContent", Json::object(), "\"jsonContent\" is not a text"},
      {"confBeginTime", 1.5, "\"confBeginTime\" is not an integer"},
      {"confBeginTime", nullptr, "\"confBeginTime\" is missing"},
  };
  for (const Case& c : cases) {
    Json map = good;
    // A null in the table means the key is taken out, not set to null, which is what the "is
    // missing" messages are about.
    if (c.value.is_null()) {
      map.erase(c.key);
    } else {
      map[c.key] = c.value;
    }
    try {
      ConfAigcPopParam::fromJson(map);
      // Reached only when the broken map was accepted without an exception.
      ADD_FAILURE() << c.key;
    } catch (const ConfAigcPopParamError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // A parameter that is no map at all fails with the same error type, so a caller needs one catch
  // for both.
  EXPECT_THROW(ConfAigcPopParam::fromJson(Json::array()), ConfAigcPopParamError);
}

TEST_F(ConfAigcPopupTest, JoinMidWaySummaryText) {
  // Built in local time, so the hours expected in the text hold in whichever time zone the test
  // runs.
  const int64_t start = QDateTime(QDate(2026, 3, 2), QTime(9, 5)).toMSecsSinceEpoch();
  const int64_t end = QDateTime(QDate(2026, 3, 2), QTime(10, 30)).toMSecsSinceEpoch();
  // Builds the item through the same reader as real data, then casts it by reference, so an item
  // of another type throws instead of being read wrongly.
  auto joined = [&](Json status, Json recent, Json current) {
    Json map{{"type", "midwaySummary"}, {"deleted", false},  {"status", status},
             {"segStartTime", start},   {"segEndTime", end}, {"recentTopics", recent},
             {"currentTopics", current}};
    auto built = QeBMConfAIGCContentBase::getAigcItemByJson(map);
    return ConfAigcPopup::getJoinMidWaySummaryContent(
               dynamic_cast<const QeBMConfAIGCJoinMidWay&>(*built))
        .toStdString();
  };
  const Json recent = Json::array({Json{{"topic", "Plan"}, {"summary", "agreed"}}});
  const Json current = Json::array({Json{{"topic", "Cost"}, {"summary", "open"}}});
  // Status 1 gives the full text: recent topics before current ones, each as topic, dash and
  // summary, with nothing between two topics. Hours and minutes are not padded, so 9:05 reads 9:5.
  EXPECT_EQ(joined(1, recent, current),
            "Discussed before you join 9:5-10:30:\nPlan-agreedCost-open");
  EXPECT_EQ(joined(0, recent, current), "Summarizing pre-meeting content");
  EXPECT_EQ(joined(2, recent, current), "AI insight generation of meeting summary timeout.");
  // A status outside the known ones reads as a timeout, and null topic lists do no harm.
  EXPECT_EQ(joined(7, nullptr, nullptr), "AI insight generation of meeting summary timeout.");
  // Topics with missing parts or of another kind do not break the text.
  EXPECT_EQ(joined(1, Json::array({Json{{"topic", "Plan"}}, 5, Json{{"summary", 3}}}), nullptr),
            "Discussed before you join 9:5-10:30:\nPlan--");
}

}  // namespace
