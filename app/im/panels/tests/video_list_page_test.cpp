#include "app/im/panels/video_list_page.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/im/panels/tests/im_panels_fixture.h"
#include "app/l10n/s.h"
#include "app/services/testing/page_ready_check.h"
#include "app/shell/app_runtime.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/engine/testing/window_events.h"

namespace {

using im_testing::Json;

constexpr int64_t kLimit = 2147483648;

Json video(const std::string& file, int64_t size, int64_t duration, const std::string& thumb = "") {
  return Json{{"name", file},
              {"duration", duration},
              {"size", size},
              {"imagePath", thumb},
              {"filePath", "/videos/" + file}};
}

class VideoListPageTest : public im_testing::IMPanelsTest {
 protected:
  VideoListPageTest() {
    S::load(Locale{"en", {}, {}});
    host.answerHostEvent(
        "get_view_frame_on_screen",
        channels::EncodableValue(R"({"left":300.0,"top":200.0,"width":10.0,"height":10.0})"));
  }

  Json data(Json items, std::optional<int> originVideo = std::nullopt) const {
    Json out{{"displayName", "Design group"},
             {"largeFileSize", kLimit},
             {"chatType", 2},
             {"chatId", 30001}};
    if (originVideo) out["originVideo"] = *originVideo;
    out["items"] = std::move(items);
    return out;
  }

  Json videos(int count) const {
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
      items.push_back(video("clip" + std::to_string(i) + ".mp4", 1024 * (i + 1), 10));
    return items;
  }

  VideoListPage* open(const Json& routeData) {
    auto* page = new VideoListPage(routeData, root.get());
    root->show();
    settle();
    return page;
  }

  std::vector<Json> sent(const std::string& event) const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages(event))
      out.push_back(Json::parse(m.params.value_or("null")));
    return out;
  }

  std::vector<std::string> reportCodes() const {
    std::vector<std::string> codes;
    for (const Json& report : sent("local_report")) {
      if (report.value("rep_id", "") != "10002.6.20") continue;
      EXPECT_EQ(report["rep_type"], "click");
      codes.push_back(report["rep_params"].value("name", "?"));
    }
    return codes;
  }
};

TEST_F(VideoListPageTest, TheRouteBuildsThePageWithItsRowsTextsAndWarnings) {
  QTemporaryDir dir;
  const QString thumb = dir.filePath("thumb.png");
  QImage picture(80, 60, QImage::Format_RGB32);
  picture.fill(QColor(40, 120, 200));
  ASSERT_TRUE(picture.save(thumb));

  Json routed;
  DesktopSovikRouter::setPageBuilder("VideoListPage", [&routed](const Json& arguments) {
    routed = arguments;
    return std::unique_ptr<QWidget>(new VideoListPage(arguments));
  });
  const Json routeData =
      data(Json::array({video("a.mp4", 1536, 59, thumb.toStdString()), video("b.mov", kLimit, 3600),
                        video("c.mkv", kLimit - 1, 0),
                        video("d.mp4", 10, 75, dir.filePath("missing.png").toStdString())}));
  auto built = DesktopSovikRouter::generateRoute(nav::RouteSettings{
      "/VideoListPage?data=" + QByteArray::fromStdString(routeData.dump()).toBase64().toStdString(),
      {}});
  DesktopSovikRouter::setPageBuilder("VideoListPage", nullptr);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(routed, routeData);
  built.reset();
  settle();
  host.clearSent();

  VideoListPage* page = open(routeData);
  EXPECT_EQ(page->title(), "Send to Design group");
  EXPECT_TRUE(page->model().isChecked());  // no "originVideo"
  ASSERT_EQ(page->rows().size(), 4u);
  const VideoRow& a = *page->rows()[0];
  const VideoRow& b = *page->rows()[1];
  const VideoRow& c = *page->rows()[2];
  const VideoRow& d = *page->rows()[3];
  EXPECT_TRUE(a.showsThumbnail());
  EXPECT_FALSE(d.showsThumbnail());  // its thumbnail file is missing: the type icon
  // The thumbnail fills the whole square, to its corners.
  QImage drawnA(a.size(), QImage::Format_ARGB32);
  drawnA.fill(Qt::transparent);
  page->rows()[0]->render(&drawnA, QPoint(), QRegion(), {});
  EXPECT_EQ(drawnA.pixelColor(0, 0), QColor(40, 120, 200));
  EXPECT_EQ(drawnA.pixelColor(VideoRow::kHeight - 1, 0), QColor(40, 120, 200));
  EXPECT_EQ(a.sizeText(), "1.5 KB");
  EXPECT_EQ(a.durationText(), "00:59");
  EXPECT_EQ(a.limitText(), "");
  // At the limit a video is too large: the warning replaces the duration.
  EXPECT_TRUE(b.tooLarge());
  EXPECT_EQ(b.durationText(), "");
  EXPECT_EQ(b.limitText(), "Vids >2GB can't sent in group-chat");
  // One byte below is not; a duration of 0 shows none.
  EXPECT_FALSE(c.tooLarge());
  EXPECT_EQ(c.durationText(), "");
  EXPECT_EQ(c.limitText(), "");
  for (VideoRow* row : page->rows()) EXPECT_NE(row->deleteButton(), nullptr);
  EXPECT_EQ(page->rows()[1]->y() - page->rows()[0]->y(),
            VideoRow::kHeight + VideoListPage::kRowSpacing);
  EXPECT_EQ(page->card()->width(), VideoListPage::kCardWidth);
  // The measuring wrapper holds the whole card, or the card would be cut.
  EXPECT_EQ(page->card()->parentWidget()->size(), page->card()->size());

  // The page announces itself after its first frame, once.
  EXPECT_EQ(sent("page_ready").size(), 1u);
}

TEST_F(VideoListPageTest, ThePageTellsTheHostItIsReadyOnceAfterItsFirstFrame) {
  currentPagePath() = "/VideoListPage";
  new VideoListPage(data(Json::array({video("a.mp4", 100, 5)})), root.get());
  app_testing::expectReadyOnceAfterFirstFrame(
      host, *root, R"({"pageName":"/VideoListPage"})", [&] { settle(); }, false);
  currentPagePath().reset();
}

TEST_F(VideoListPageTest, ButtonsRemoveSendCancelAndToggleTheOriginalVideo) {
  VideoListPage* page = open(data(
      Json::array({video("a.mp4", 100, 5), video("b.mp4", kLimit + 1, 6), video("c.mp4", 300, 7)}),
      0));
  EXPECT_FALSE(page->model().isChecked());
  EXPECT_FALSE(page->checkBox()->property("checked").toBool());
  host.clearSent();

  // The page's buttons and the caption keep the plain cursor.
  for (QWidget* control : {page->rows()[0]->deleteButton(), page->checkBox(), page->checkText(),
                           page->cancelButton(), page->sendButton()})
    EXPECT_EQ(control->cursor().shape(), Qt::ArrowCursor) << control->objectName().toStdString();

  // Halves of a click, on a delete button or the buttons, take nothing.
  page->resize(page->card()->size());
  settle();
  window_events::Pointer pointer(*page);
  pointer.press(*page->rows()[0]->deleteButton());
  pointer.release(*page->rows()[0], {100, 10});
  pointer.press(*page->rows()[0], {100, 10});
  pointer.release(*page->rows()[0]->deleteButton());
  pointer.press(*page->sendButton());
  pointer.release(*page->checkText());
  pointer.press(*page->checkText());
  pointer.release(*page->cancelButton());
  settle();
  ASSERT_EQ(page->rows().size(), 3u);
  EXPECT_FALSE(page->model().isChecked());
  EXPECT_TRUE(sent("send_video_list").empty());
  EXPECT_TRUE(host.sentMessages("cancel_send_video").empty());

  // Remove the first, then the last: one video is left and it has no delete button.
  pointer.click(*page->rows()[0]->deleteButton());
  settle();
  ASSERT_EQ(page->rows().size(), 2u);
  EXPECT_EQ(page->rows()[0]->item().name, "b.mp4");
  pointer.click(*page->rows()[1]->deleteButton());
  settle();
  ASSERT_EQ(page->rows().size(), 1u);
  EXPECT_EQ(page->rows()[0]->deleteButton(), nullptr);
  page->removeRow(0);  // the model holds to it too
  settle();
  EXPECT_EQ(page->model().items().size(), 1u);

  // The box and its caption both toggle; only turning it on is reported.
  pointer.click(*page->checkBox());
  settle();
  EXPECT_TRUE(page->model().isChecked());
  EXPECT_TRUE(page->checkBox()->property("checked").toBool());
  pointer.click(*page->checkText());
  settle();
  EXPECT_FALSE(page->model().isChecked());
  pointer.click(*page->checkText());
  settle();

  pointer.click(*page->sendButton());
  pointer.click(*page->cancelButton());
  settle();
  const auto sends = sent("send_video_list");
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(
      sends[0].dump(),
      R"({"originVideo":true,"chatType":2,"chatId":30001,"items":[{"name":"b.mp4","size":2147483649,)"
      R"("duration":6,"imagePath":"","filePath":"/videos/b.mp4"}]})");
  EXPECT_EQ(host.sentMessages("cancel_send_video").size(), 1u);
  EXPECT_EQ(reportCodes(), (std::vector<std::string>{"4", "4", "3", "3", "1", "2"}));
}

TEST_F(VideoListPageTest, TheFadingBandCoversAScrollingListUntilItsEnd) {
  VideoListPage* five = open(data(videos(5)));
  settle(VideoListPage::kBottomDelayMs);
  EXPECT_EQ(five->list()->height(), VideoListPage::kListMaxHeight);  // five rows fill it exactly
  EXPECT_EQ(five->list()->verticalScrollBar()->maximum(), 0);
  EXPECT_TRUE(five->model().isAtBottom());
  EXPECT_FALSE(five->bandShown());
  delete five;

  VideoListPage* six = open(data(videos(6)));
  settle(VideoListPage::kBottomDelayMs);
  QScrollBar* bar = six->list()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(six->list()->height(), VideoListPage::kListMaxHeight);
  EXPECT_FALSE(six->model().isAtBottom());
  EXPECT_TRUE(six->bandShown());

  // The end is taken 150 ms later, not at once.
  bar->setValue(bar->maximum());
  settle();
  EXPECT_TRUE(six->bandShown());
  settle(VideoListPage::kBottomDelayMs);
  EXPECT_TRUE(six->model().isAtBottom());
  EXPECT_FALSE(six->bandShown());
  // Between the ends it is cleared at once.
  bar->setValue(bar->maximum() / 2);
  settle();
  EXPECT_FALSE(six->model().isAtBottom());
  EXPECT_TRUE(six->bandShown());
}

// The bar is always there while the list has more than it shows, and only then.
// The list's scroll bar always shows, a thin handle, also when everything
// fits; each row's size is followed by the separator, with or without a
// duration after it; the card is white to its rounded corners, with a
// shadow round it.
TEST_F(VideoListPageTest, TheScrollBarAlwaysShowsAndEveryRowHasItsSeparator) {
  for (int count : {1, 5, 6}) {
    SCOPED_TRACE(count);
    VideoListPage* page = open(data(videos(count)));
    // A page made after the window is shown shows when told to.
    page->show();
    settle(VideoListPage::kBottomDelayMs);
    QScrollBar* bar = page->list()->verticalScrollBar();
    EXPECT_TRUE(bar->isVisibleTo(page->list()));
    EXPECT_LE(bar->width(), 6);
    delete page;
  }

  VideoListPage* page = open(data(Json::array({video("a.mp4", 1536, 0)})));
  page->show();
  settle();
  VideoRow* row = page->rows().at(0);
  ASSERT_EQ(row->durationText(), "");
  ASSERT_EQ(row->limitText(), "");
  QFont small;
  small.setPixelSize(12);
  const int spacer = 56 + 12 + QFontMetrics(small).horizontalAdvance(row->sizeText()) + 6;
  QImage drawn(row->size(), QImage::Format_ARGB32);
  drawn.fill(Qt::transparent);
  row->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
  int ink = 0;
  for (int y = 36; y < 46; ++y) ink += qAlpha(drawn.pixel(spacer, y)) > 0;
  EXPECT_GT(ink, 5) << "the separator after the size";

  QImage card(page->card()->size(), QImage::Format_ARGB32);
  card.fill(Qt::transparent);
  page->card()->render(&card, QPoint(), QRegion(), {});
  EXPECT_EQ(card.pixelColor(0, card.height() / 2), QColor(Qt::white)) << "no border";
  EXPECT_EQ(card.pixelColor(0, 0).alpha(), 0) << "a rounded corner";
  // Round the card, on a page with room for it, the shadow darkens.
  page->setFixedSize(page->card()->width() + 40, page->card()->height() + 40);
  page->card()->parentWidget()->move(20, 20);
  QImage around(page->size(), QImage::Format_ARGB32);
  around.fill(Qt::white);
  page->render(&around, QPoint(), QRegion(), {});
  EXPECT_LT(around.pixelColor(page->width() / 2, 20 + page->card()->height() + 3).red(), 250);
  EXPECT_EQ(around.pixelColor(2, 2), QColor(Qt::white)) << "far from the card";
}

TEST_F(VideoListPageTest, TheWindowIsFittedOnlyWhenTheCardsHeightChanges) {
  VideoListPage* page = open(data(videos(7)));
  settle();
  auto frames = sent("set_window_frame_on_screen");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]["left"], 300.0);
  EXPECT_EQ(frames[0]["top"], 200.0);
  EXPECT_EQ(frames[0]["width"], VideoListPage::kCardWidth);
  EXPECT_EQ(frames[0]["height"], page->card()->height());
  // Rounded up to whole points, sent as whole numbers.
  EXPECT_TRUE(frames[0]["width"].is_number_integer());
  EXPECT_TRUE(frames[0]["height"].is_number_integer());
  EXPECT_EQ(frames[0]["animate"], false);
  EXPECT_EQ(frames[0]["page"], "/VideoListPage");
  EXPECT_EQ(page->requestedHeight(), page->card()->height());
  const int full = page->card()->height();

  // Six and then five rows still fill the list: the card keeps its height.
  page->removeRow(0);
  settle();
  page->removeRow(0);
  settle();
  EXPECT_EQ(page->card()->height(), full);
  EXPECT_EQ(sent("set_window_frame_on_screen").size(), 1u);
  // Four rows make it shorter: one new request.
  page->removeRow(0);
  settle();
  frames = sent("set_window_frame_on_screen");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_LT(frames[1]["height"].get<double>(), full);
  EXPECT_EQ(frames[1]["height"], page->card()->height());
}

TEST_F(VideoListPageTest, RouteDataThatDoesNotReadBuildsNoPage) {
  Json noItems = data(videos(1));
  noItems.erase("items");
  EXPECT_THROW(VideoListPage page(noItems), VideoListFormatError);
}

}  // namespace
