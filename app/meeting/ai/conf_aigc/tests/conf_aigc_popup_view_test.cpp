// The AI-minutes float pages as the floating panel builds them: the detail
// page's icon, label, time, tag and text by kind, its Detail link and its
// pointer rules; the More page's groups, header and scrolling; the rows'
// icon strips and clicks; and the avatar's sources.
#include "app/meeting/ai/conf_aigc/conf_aigc_popup_view.h"

#include <QFile>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/im/panels/global_floating_panel_routes.h"
#include "app/meeting/ai/conf_aigc/conf_popup_more_item.h"
#include "app/meeting/ai/conf_aigc/tests/aigc_fixture.h"
#include "app/meeting/ai/conf_aigc/zelk_person_avatar.h"
#include "app/meeting/model/data/model_errors.h"
#include "platform/engine/testing/window_events.h"

namespace {

using namespace aigc_testing;

class ConfAigcPopupViewTest : public AigcViewsTest {
 protected:
  ConfAigcPopupViewTest() { addAigcFloatPages(routes); }
  static Json param(const std::string& type, const Json& content, int64_t begin = 5000) {
    return Json{{"independent", true},
                {"type", type},
                {"jsonContent", content.dump()},
                {"confBeginTime", begin}};
  }
  template <typename View>
  View* open(const char* page, const Json& arguments) {
    auto* view = dynamic_cast<View*>(routes.build(page, arguments));
    EXPECT_NE(view, nullptr);
    if (!view) return nullptr;
    view->setParent(root.get());
    root->show();
    settle();
    host.clearSent();
    return view;
  }
  GlobalFloatingPanelRoutes routes;
};

TEST_F(ConfAigcPopupViewTest, DetailHeaderAndBodyByKind) {
  struct Case {
    std::string type;
    Json extra;
    std::string path, label, tag, body;
  };
  const Json summary = itemJson("summary", "all agreed");
  // Photos at an address, not a host name: a name lookup still running in Qt's
  // resolver when the page goes made the run fail under load.
  const std::vector<Case> cases{
      {"topic", Json{{"summary", summary}}, "images/meeting/aigc/conf_discuss_popup.svg", "Agenda",
       "", "Text-all agreed"},
      {"topic", Json::object(), "images/meeting/aigc/conf_discuss_popup.svg", "Agenda", "",
       "Text-"},
      {"qa", Json{{"question", "Why?"}, {"answerer", "Because"}},
       "images/meeting/aigc/conf_discuss_popup.svg", "Interview", "", "Why?-Because"},
      {"todo", Json::object(), "images/meeting/aigc/conf_at_popup.svg", "@Me", "", "Text"},
      {"point",
       Json{{"uname", "Li Na"}, {"is_boss", true}, {"headUrl", "http://127.0.0.1:9/a.png"}},
       "http://127.0.0.1:9/a.png", "Li Na", "Key role", "Text"},
      {"point", Json::object(), "images/head/default_headicon_online.svg", "", "Follow's opinion",
       "Text"},
      {"screen_share", Json::object(), "images/meeting/aigc/conf_share_popup.svg", "Share", "",
       "Text"},
      {"lum_share", Json::object(), "images/meeting/aigc/conf_share_popup.svg", "Share", "",
       "Text"},
      {"upvote", Json::object(), "images/meeting/aigc/conf_upvote_popup.svg", "Like", "", "Text"},
      {"flag", Json::object(), "images/meeting/aigc/conf_flag_popup.svg", "Mark", "", "Text"},
      {"screenShot", Json{{"summary", "slide"}}, "images/meeting/aigc/conf_clip_image.png",
       "Screenshot", "", "Text-slide"},
      {"midwaySummary", Json{{"status", 0}}, "images/meeting/aigc/conf_aigcbar_heart.png",
       "Welcome", "", "Summarizing pre-meeting content"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + c.extra.dump());
    auto* view = open<ConfAigcPopupView>("conf_aigc_detail",
                                         param(c.type, itemJson(c.type, "Text", c.extra)));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->item(), nullptr);
    EXPECT_EQ(view->_getPath().toStdString(), c.path);
    EXPECT_EQ(view->_getType().toStdString(), c.label);
    EXPECT_EQ(view->_getPointTag().toStdString(), c.tag);
    EXPECT_EQ(view->getContent().toStdString(), c.body);
    EXPECT_EQ(view->getTime(), "01:00");  // 65 s after a begin at 5 s
    EXPECT_EQ(view->width(), 247);
    delete view;
  }
  // An item the reader does not know leaves an empty page, not a failure.
  auto* unknown = open<ConfAigcPopupView>("conf_aigc_detail", param("x", Json{{"type", "x"}}));
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->item(), nullptr);
  EXPECT_EQ(unknown->getTime(), "");
  EXPECT_EQ(unknown->getContent(), "");
  delete unknown;
  EXPECT_THROW(routes.build("conf_aigc_detail", Json{{"type", "qa"}}), FloatingPanelRouteError);
  EXPECT_THROW(routes.build("conf_aigc_more", Json::array()), FloatingPanelRouteError);
  // Content that is no JSON, or an item of a known kind but the wrong shape,
  // fails the page's build instead of showing an empty page.
  Json notJson = param("qa", Json::object());
  notJson["jsonContent"] = "{\"type\":";
  EXPECT_THROW(routes.build("conf_aigc_detail", notJson), Json::parse_error);
  EXPECT_THROW(routes.build("conf_aigc_more", notJson), Json::parse_error);
  const Json badItem = itemJson("todo", "bad", Json{{"deleted", "no"}});
  EXPECT_THROW(routes.build("conf_aigc_detail", param("todo", badItem)), MeetingTypeError);
  for (const Json& content : {Json::array(), Json(5), Json("todo"), Json::array({badItem})}) {
    SCOPED_TRACE(content.dump());
    EXPECT_THROW(routes.build("conf_aigc_detail", param("todo", content)), MeetingTypeError);
  }
  EXPECT_THROW(routes.build("conf_aigc_more", param("0", Json::array({Json::array({badItem})}))),
               MeetingTypeError);
  // The More page's content is a list of groups, each a list of item maps.
  const Json todo = itemJson("todo", "t");
  for (const Json& content :
       {Json::object(), Json("groups"), Json::array({todo}), Json::array({Json::array({todo}), 7}),
        Json::array({Json::array({todo, Json()})}), Json::array({Json::array({"todo"})})}) {
    SCOPED_TRACE(content.dump());
    EXPECT_THROW(routes.build("conf_aigc_more", param("0", content)), MeetingTypeError);
  }
}

// A key point's header shows the speaker's photo in its round icon; the
// other kinds show their asset icon.
TEST_F(ConfAigcPopupViewTest, AKeyPointShowsTheSpeakersPhoto) {
  auto* point = open<ConfAigcPopupView>(
      "conf_aigc_detail",
      param("point", itemJson("point", "Text", Json{{"headUrl", "http://127.0.0.1:9/a.png"}})));
  ASSERT_NE(point, nullptr);
  auto* photo = dynamic_cast<ZelkPersonAvatar*>(point->photo());
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(photo->source(), ZelkPersonAvatar::Source::network);
  EXPECT_EQ(QRectF(photo->geometry()), point->iconRect());
  EXPECT_EQ(point->iconRect().size(), QSizeF(14, 14));
  delete point;
  auto* plain = open<ConfAigcPopupView>("conf_aigc_detail", param("point", itemJson("point", "T")));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->photo(), nullptr);
  delete plain;
  auto* todo = open<ConfAigcPopupView>("conf_aigc_detail", param("todo", itemJson("todo", "T")));
  ASSERT_NE(todo, nullptr);
  EXPECT_EQ(todo->photo(), nullptr);
  delete todo;
}

// A screenshot's thumbnail shows the placeholder when its picture cannot be
// had, not the loading sign for ever; nothing once the picture is there.
TEST_F(ConfAigcPopupViewTest, AScreenshotThatCannotLoadShowsThePlaceholder) {
  QTemporaryDir dir;
  const QString broken = dir.filePath("broken.png");
  {
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
  }
  const QString good = dir.filePath("good.png");
  QImage picture(8, 8, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(good));
  const QString placeholder = "images/meeting/aigc/conf_clip_placeholder.png";
  struct Case {
    Json extra;
    QString sign;
  };
  for (const Case& c : std::vector<Case>{{Json::object(), placeholder},
                                         {Json{{"fileUrl", broken.toStdString()}}, placeholder},
                                         {Json{{"fileUrl", good.toStdString()}}, QString()}}) {
    SCOPED_TRACE(c.extra.dump());
    auto* view = open<ConfAigcPopupView>(
        "conf_aigc_detail", param("screenShot", itemJson("screenShot", "Text", c.extra)));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->thumbnailSign(), c.sign);
    delete view;
  }
}

TEST_F(ConfAigcPopupViewTest, AScreenshotsTextIsCentredOnItsThumbnail) {
  // The body row lies 12 + 18 + 7 from the top; a line is 13 x 1.4 high;
  // the thumbnail is 57 high, 92 wide and 5 from the text.
  const double row = 12 + 18 + 7;
  const double line = 13 * 1.4;
  auto* shot = open<ConfAigcPopupView>("conf_aigc_detail",
                                       param("screenShot", itemJson("screenShot", "Text")));
  ASSERT_NE(shot, nullptr);
  EXPECT_DOUBLE_EQ(shot->bodyTextRect().top(), row + (57 - line) / 2);
  EXPECT_DOUBLE_EQ(shot->bodyTextRect().left(), 12 + 92 + 5);
  delete shot;
  auto* qa = open<ConfAigcPopupView>("conf_aigc_detail", param("qa", itemJson("qa", "q")));
  ASSERT_NE(qa, nullptr);
  EXPECT_DOUBLE_EQ(qa->bodyTextRect().top(), row);
  EXPECT_DOUBLE_EQ(qa->bodyTextRect().left(), 12);
  delete qa;
}

TEST_F(ConfAigcPopupViewTest, DetailLinkCallsTheOpenerAndLeavingCloses) {
  auto* view = open<ConfAigcPopupView>("conf_aigc_detail", param("qa", itemJson("qa", "q")));
  ASSERT_NE(view, nullptr);
  const QPoint link = view->detailRect().center().toPoint();
  QTest::mouseMove(view, link);
  EXPECT_TRUE(view->detailHovered());
  QTest::mouseMove(view, QPoint(20, 50));
  EXPECT_FALSE(view->detailHovered());
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 50));
  settle();
  EXPECT_TRUE(parentCalls().empty());
  // A tap is a press and a release on the link: pressing it and letting go
  // elsewhere does nothing, nor does the press alone.
  QTest::mousePress(view, Qt::LeftButton, {}, link);
  settle();
  EXPECT_TRUE(parentCalls().empty());
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(20, 50));
  settle();
  EXPECT_TRUE(parentCalls().empty());
  QTest::mouseClick(view, Qt::LeftButton, {}, link);
  settle();
  EXPECT_EQ(parentCalls(), (std::vector<std::string>{"aigc_detail \"\""}));

  // Entering marks the page as this engine's own, so that leaving closes it.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(view, &enter);
  EXPECT_EQ(DesktopChannelManager::instance().lastShownFloatPage, "conf_aigc_detail");
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(view, &leave);
  settle();
  EXPECT_EQ(closes(), 1u);
}

// The Detail link in the page's own window: a tap is a press on the link
// that stays within 18 of where it went down, wherever it is let go.
TEST_F(ConfAigcPopupViewTest, TheDetailLinkTakesATapThatStaysNearItsPress) {
  auto* view = open<ConfAigcPopupView>("conf_aigc_detail", param("qa", itemJson("qa", "q")));
  ASSERT_NE(view, nullptr);
  // As the float page shows it: the page fills its window.
  root->resize(view->size());
  view->move(0, 0);
  settle();
  const QPointF link = view->detailRect().center();
  const QPointF belowLink = link + QPointF(0, view->detailRect().height() / 2 + 6);
  ASSERT_FALSE(view->detailRect().contains(belowLink));
  const window_events::TapStroke cases[] = {
      {"press and release on it", link, {}, link, true},
      {"let go just off it", link, {}, belowLink, true},
      {"dragged off and back", link, {link - QPointF(30, 0)}, link, false},
      {"let go far off it", link, {}, QPointF(20, 50), false},
      {"pressed off it, let go on it", QPointF(20, 50), {}, link, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.clearSent();
    window_events::Pointer pointer(*view);
    pointer.stroke(*view, c);
    settle();
    EXPECT_EQ(parentCalls(),
              c.taps ? std::vector<std::string>{"aigc_detail \"\""} : std::vector<std::string>{});
  }
}

// The page goes as soon as the pointer leaves it, also with a button held.
TEST_F(ConfAigcPopupViewTest, TheDetailPageClosesAsThePointerLeavesItHoldingAButton) {
  auto* view = open<ConfAigcPopupView>("conf_aigc_detail", param("qa", itemJson("qa", "q")));
  ASSERT_NE(view, nullptr);
  root->resize(view->size());
  view->move(0, 0);
  settle();
  DesktopChannelManager::instance().lastShownFloatPage = "blank";
  window_events::Pointer pointer(*view);
  pointer.leave();
  const QPointF link = view->detailRect().center();
  pointer.enter(*view, link);
  EXPECT_EQ(DesktopChannelManager::instance().lastShownFloatPage, "conf_aigc_detail");
  pointer.press(*view, link);
  pointer.dragTo(*view, link, QPointF(-30, link.y()));
  settle();
  EXPECT_EQ(closes(), 1u);
  EXPECT_FALSE(view->detailHovered());
  // Let go outside: the page has gone already, once.
  pointer.release(*view, QPointF(-30, link.y()));
  settle();
  EXPECT_EQ(closes(), 1u);
  EXPECT_TRUE(parentCalls().empty());
}

TEST_F(ConfAigcPopupViewTest, MorePageReadsGroupsAndScrollsToTheLast) {
  Json groups = Json::array();
  for (int i = 0; i < 12; ++i)
    groups.push_back(Json::array(
        {itemJson("todo", "t" + std::to_string(i)), itemJson("point", "p" + std::to_string(i))}));
  // A group of unknown items only: empty, with an empty type.
  groups.push_back(Json::array({Json{{"type", "odd"}}, Json{{"content", "no type"}}}));
  auto* view = open<ConfAigcPopupMoreView>("conf_aigc_more", param("0", groups, 0));
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->groups().size(), 13u);
  EXPECT_EQ(view->groupTypes()[0], "point");
  EXPECT_TRUE(view->groups()[12].empty());
  EXPECT_EQ(view->groupTypes()[12], "");
  EXPECT_EQ(view->height(), 364);
  EXPECT_EQ(viewsOf<ConfPopupMoreItem>(view->list()).size(), 13u);
  QScrollBar* bar = view->list()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), 0);
  settle(100 + 200);
  EXPECT_EQ(bar->value(), bar->maximum());
  delete view;
}

// The strip's pictures lie one over the other as the strip orders them: the
// at sign over the avatar before it, the people count over the second face.
TEST_F(ConfAigcPopupViewTest, RowStripPicturesOverlapInTheirOrder) {
  auto point = [](int uid) {
    return item("point", "p", Json{{"uid", uid}, {"headUrl", "h" + std::to_string(uid)}});
  };
  // The view on top at a point of the row: the last child that covers it.
  auto topAt = [](ConfPopupMoreItem& row, QPoint at) -> QWidget* {
    QWidget* top = nullptr;
    for (QObject* child : row.children()) {
      auto* view = qobject_cast<QWidget*>(child);
      if (view && view->geometry().contains(at)) top = view;
    }
    return top;
  };
  root->show();
  ConfPopupMoreItem few({point(1), point(2), item("todo", "t")}, "point", 0, root.get());
  few.show();
  few.resize(280, 32);
  settle();
  ASSERT_EQ(few.iconViews().size(), 3u);
  const int left = 280 - 10 - static_cast<int>(few.strip().width);
  // The second avatar spans 11 to 27 of the strip, the at sign 22 to 38.
  QWidget* over = topAt(few, QPoint(left + 24, 16));
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(over, few.iconViews()[2]);
  EXPECT_EQ(over->objectName(), "ConfPopupMoreItemPicture");

  std::vector<AigcContentPtr> six;
  for (int i = 1; i <= 6; ++i) six.push_back(point(i));
  ConfPopupMoreItem many(six, "topic", 0, root.get());
  many.show();
  many.resize(280, 32);
  settle();
  const int manyLeft = 280 - 10 - 38;
  EXPECT_EQ(topAt(many, QPoint(manyLeft + 24, 16)), many.iconViews()[2]);
}

TEST_F(ConfAigcPopupViewTest, RowStripsByKindAndPeople) {
  auto point = [](int uid, const std::string& head) {
    return item("point", "p", Json{{"uid", uid}, {"headUrl", head}});
  };
  std::vector<AigcContentPtr> fivePeople;
  for (int i = 1; i <= 5; ++i) fivePeople.push_back(point(i, "h" + std::to_string(i)));
  fivePeople.push_back(item("todo", "t"));
  MoreItemStrip strip = ConfPopupMoreItem::buildIcons(fivePeople, "point");
  ASSERT_EQ(strip.icons.size(), 6u);
  EXPECT_EQ(strip.width, 71);
  EXPECT_EQ(strip.icons[5].x, 55);
  EXPECT_EQ(strip.icons[5].path, "images/meeting/aigc/conf_aigc_at_color.png");

  std::vector<AigcContentPtr> sixPeople;
  for (int i = 1; i <= 6; ++i) sixPeople.push_back(point(i, "h" + std::to_string(i)));
  strip = ConfPopupMoreItem::buildIcons(sixPeople, "topic");
  ASSERT_EQ(strip.icons.size(), 3u);
  EXPECT_EQ(strip.width, 38);
  EXPECT_EQ(strip.icons[2].kind, MoreItemIcon::Kind::count);
  EXPECT_EQ(strip.icons[2].count, 6);
  EXPECT_EQ(strip.icons[2].x, 22);

  // The same person twice counts once, at the first place, with the last record.
  strip = ConfPopupMoreItem::buildIcons({point(1, "old"), point(2, "b"), point(1, "new")}, "point");
  ASSERT_EQ(strip.icons.size(), 2u);
  EXPECT_EQ(strip.icons[0].path, "new");
  EXPECT_EQ(strip.width, 27);

  struct Case {
    const char* type;
    const char* path;  // "" for no icon
  };
  for (const Case& c :
       std::vector<Case>{{"lum_share", "images/meeting/aigc/conf_aigc_share_color.svg"},
                         {"screen_share", "images/meeting/aigc/conf_aigc_share_color.svg"},
                         {"flag", "images/meeting/aigc/conf_aigc_flag_color.svg"},
                         {"upvote", "images/meeting/aigc/conf_aigc_at_color.svg"},
                         {"screenShot", "images/meeting/aigc/conf_aigc_clip_image_color.svg"},
                         {"midwaySummary", "images/meeting/aigc/conf_aigcbar_heart.png"},
                         {"qa", ""}}) {
    strip = ConfPopupMoreItem::buildIcons({item(c.type, "x")}, c.type);
    if (*c.path == 0) {
      EXPECT_TRUE(strip.icons.empty()) << c.type;
      EXPECT_EQ(strip.width, 0) << c.type;
      continue;
    }
    ASSERT_EQ(strip.icons.size(), 1u) << c.type;
    EXPECT_EQ(strip.icons[0].path, c.path);
    EXPECT_EQ(strip.width, 16);
  }
}

TEST_F(ConfAigcPopupViewTest, RowShowsItsItemAndSendsItWhenPressed) {
  ConfPopupMoreItem topicRow({item("point", "said"), item("topic", "Budget")}, "topic", 5000);
  EXPECT_EQ(topicRow.getContent(), "Budget");
  EXPECT_EQ(topicRow.getTime(), "01:00");
  // A topic group without a topic stands on an empty item.
  ConfPopupMoreItem bare({item("point", "said")}, "topic", 0);
  ASSERT_NE(bare.shownItem(), nullptr);
  EXPECT_EQ(bare.getContent(), "");
  EXPECT_TRUE(bare.shownItem()->uuid.has_value());
  ConfPopupMoreItem shot({item("screenShot", "Slide", Json{{"summary", "chart"}})}, "screenShot",
                         0);
  EXPECT_EQ(shot.getContent(), "Slide-chart");

  topicRow.setParent(root.get());
  topicRow.resize(276, 32);
  root->show();
  settle();
  host.clearSent();
  QTest::mousePress(&topicRow, Qt::LeftButton, {}, QPoint(30, 16));
  settle();
  EXPECT_TRUE(topicRow.pressed());
  ASSERT_EQ(parentCalls().size(), 1u);
  const std::string call = parentCalls()[0];
  EXPECT_EQ(call.rfind("aicg_click_item ", 0), 0u);
  EXPECT_EQ(Json::parse(call.substr(16))["content"], "Budget");
  QTest::mouseRelease(&topicRow, Qt::LeftButton, {}, QPoint(30, 16));
  EXPECT_FALSE(topicRow.pressed());
  topicRow.setParent(nullptr);
}

TEST_F(ConfAigcPopupViewTest, AvatarSources) {
  QTemporaryDir dir;
  const QString file = dir.filePath("me.png");
  QImage(4, 4, QImage::Format_ARGB32).save(file);
  using Source = ZelkPersonAvatar::Source;
  struct Case {
    QString path;
    Source source;
  };
  for (const Case& c : std::vector<Case>{{"", Source::defaultHead},
                                         {file, Source::file},
                                         {"https://x/y.png", Source::network},
                                         {dir.filePath("gone.png"), Source::defaultHead},
                                         {"images/head/me.png", Source::defaultHead}}) {
    EXPECT_EQ(ZelkPersonAvatar::sourceOf(c.path), c.source) << c.path.toStdString();
  }
}

}  // namespace
