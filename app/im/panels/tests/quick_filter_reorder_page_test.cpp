/*
 * Covers reordering the message filters, from the records and the model to the page with its
 * draggable rows, and the panel that shows a filter card. A drop on the page becomes a gap, the
 * gap an index, and the model moves the entry, renumbers the list, reports it and sends it to the
 * host, keeping the former list. The host answers under the same event name, and its answer
 * confirms, replaces or restores the list. What was sent is read back from the scripted host.
 */
#include "app/im/panels/quick_filter_reorder_page.h"

#include <gtest/gtest.h>

#include <QTest>

#include "app/im/cards/dynamic_card.h"
#include "app/im/panels/im_app_router.h"
#include "app/im/panels/im_common_dc_view_model.h"
#include "app/im/panels/message_filter_model.h"
#include "app/im/panels/tests/im_panels_fixture.h"
#include "app/l10n/s.h"
#include "app/services/front_events.h"
#include "app/shell/desktop_sovik_router.h"

namespace {

using im_testing::Json;

// The rows differ where the tests look: unread counts of 2, 0, 1 and 0 decide the dots, the third
// has an empty en_name, and the first alone carries is_open.
Json filtersJson() {
  return Json::parse(R"([
    {"id":"atme","name":"@我","en_name":"@Me","order":1,"unread_count":2,"is_open":true},
    {"id":"follow","name":"特别关注","en_name":"Follow","order":2,"unread_count":0},
    {"id":"unread","name":"未读","en_name":"","order":3,"unread_count":1},
    {"id":"custom","name":"自定义","en_name":"Custom","order":4,"unread_count":0}])");
}

std::vector<std::string> idsOf(const std::vector<MessageFilterEntity>& list) {
  std::vector<std::string> ids;
  for (const auto& e : list) ids.push_back(e.id);
  return ids;
}

class QuickFilterReorderTest : public im_testing::IMRouterTest {
 protected:
  // The captions and the toast are checked in English, so the strings are loaded before a model or
  // page is made.
  QuickFilterReorderTest() { S::load(Locale{"en", {}, {}}); }

  std::vector<Json> sentParams(const std::string& event) const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages(event))
      out.push_back(Json::parse(m.params.value_or("null")));
    return out;
  }
  std::vector<Json> reports(const std::string& id) const {
    std::vector<Json> out;
    for (const Json& p : sentParams("local_report")) {
      // The report is JSON text inside the JSON params, hence the second parse. Params without
      // data give an empty report, which matches none of the ids asked for here.
      const Json report = Json::parse(p.value("data", "{}"));
      if (report.value("rep_id", "") == id) out.push_back(report);
    }
    return out;
  }
  // The host answers under the name the model sends with, so the two directions differ just in who
  // delivers the message.
  void answer(const Json& params) { receive("message_filter_change", params); }
};

TEST_F(QuickFilterReorderTest, TheRecordsReadTheirKeysAndRefuseOtherTypes) {
  const auto list = MessageFilterEntity::fromList(filtersJson());
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], (MessageFilterEntity{"atme", "@我", "@Me", 1, 2}));
  // is_open was in the input but is not written back, although a wrong type for it is refused
  // below.
  EXPECT_EQ(list[0].toJson().dump(),
            R"({"id":"atme","name":"@我","en_name":"@Me","order":1,"unread_count":2})");

  // In turn: no id, a numeric id, order as text, no unread_count, is_open as a number, and an
  // array in place of the record.
  const char* bad[] = {
      R"({"name":"a","en_name":"a","order":1,"unread_count":0})",
      R"({"id":1,"name":"a","en_name":"a","order":1,"unread_count":0})",
      R"({"id":"a","name":"a","en_name":"a","order":"1","unread_count":0})",
      R"({"id":"a","name":"a","en_name":"a","order":1})",
      R"({"id":"a","name":"a","en_name":"a","order":1,"unread_count":0,"is_open":1})",
      R"([])",
  };
  for (const char* text : bad)
    EXPECT_THROW(MessageFilterEntity::fromJson(Json::parse(text)), MessageFilterFormatError)
        << text;
  EXPECT_THROW(MessageFilterEntity::fromList(Json::object()), MessageFilterFormatError);

  // This record fills missing keys with 0 or an empty string, where the one above refuses a
  // missing id or unread_count. A key of the wrong type still throws.
  const auto menu =
      QuickFilterMenuEntity::fromMap(Json::parse(R"({"id":"undone","hover_tips":"t"})"));
  EXPECT_EQ(menu.id, "undone");
  EXPECT_EQ(menu.hoverTips, "t");
  EXPECT_EQ(menu.order, 0);
  EXPECT_EQ(menu.unreadCount, 0);
  EXPECT_EQ(menu.enHoverTips, "");
  EXPECT_THROW(QuickFilterMenuEntity::fromMap(Json::parse(R"({"order":"2"})")),
               MessageFilterFormatError);

  const std::pair<const char*, const char*> codes[] = {
      {"atme", "1"}, {"follow", "2"}, {"unread", "5"}, {"undone", "6"}, {"custom", ""}, {"", ""}};
  // An id without a code gives an empty string, which is what the click report of the custom
  // filter carries in a later test.
  for (const auto& [id, code] : codes) EXPECT_EQ(messageFilterReportCode(id), code) << id;
}

TEST_F(QuickFilterReorderTest, AReorderIsRenumberedReportedAndSent) {
  MessageFilterModel model(MessageFilterEntity::fromList(filtersJson()),
                           Api2FrontImpl::getEventBus());
  int notified = 0;
  QObject::connect(&model, &MessageFilterModel::changed, [&] { ++notified; });
  host.clearSent();
  // The second argument is the index after the move: atme leaves 0, the others shift up, and it
  // lands at 3, the last place.
  model.changeOrder(0, 3);
  settle();
  EXPECT_EQ(idsOf(model.filterList()),
            (std::vector<std::string>{"follow", "unread", "custom", "atme"}));
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(model.filterList()[i].order, static_cast<int64_t>(i) + 1);
  EXPECT_EQ(idsOf(model.previousList()),
            (std::vector<std::string>{"atme", "follow", "unread", "custom"}));
  EXPECT_EQ(notified, 1);

  const auto sent = host.sentMessages("message_filter_change");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].msgType.value_or(""), "front_msg_type_custom");
  const Json list = Json::parse(*sent[0].params);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[3].dump(),
            R"({"id":"atme","name":"@我","en_name":"@Me","order":4,"unread_count":2})");
  const auto shown = reports("10002.2.18");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["rep_type"], "show");
  // A comma follows each id, the last one too.
  EXPECT_EQ(shown[0]["rep_params"], (Json{{"indexList", "follow,unread,custom,atme,"}}));

  // Indices outside the list change nothing.
  host.clearSent();
  // 4 is one past the last index, so the page's gap 4 has to be turned into index 3 before it gets
  // here.
  model.changeOrder(0, 4);
  model.changeOrder(-1, 0);
  settle();
  EXPECT_TRUE(host.sentMessages("message_filter_change").empty());
}

TEST_F(QuickFilterReorderTest, TheHostsAnswerReplacesOrRestoresTheList) {
  MessageFilterModel model(MessageFilterEntity::fromList(filtersJson()),
                           Api2FrontImpl::getEventBus());
  const std::vector<std::string> start{"atme", "follow", "unread", "custom"};

  // Two reorders, then one failure: only the second is undone, with the toast.
  model.changeOrder(0, 1);  // follow atme unread custom
  model.changeOrder(3, 0);  // custom follow atme unread
  settle();
  host.clearSent();
  // previousList holds what was there before the latest reorder and nothing older: follow, atme,
  // unread, custom. The restore empties it, so the first reorder stays.
  answer(Json{{"result", 0}});
  EXPECT_EQ(idsOf(model.filterList()),
            (std::vector<std::string>{"follow", "atme", "unread", "custom"}));
  EXPECT_TRUE(model.previousList().empty());
  auto toasts = sentParams("show_native_toast");
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0]["message"], "Sorting failed, please try again later");
  EXPECT_EQ(toasts[0]["isToMainWinow"], true);
  // A second failure has nothing to restore but still tells the user.
  answer(Json{{"result", 0}});
  EXPECT_EQ(idsOf(model.filterList()),
            (std::vector<std::string>{"follow", "atme", "unread", "custom"}));
  EXPECT_EQ(sentParams("show_native_toast").size(), 2u);

  // Success without data keeps the user's order; result 1 with an empty
  // list too; a list that does not read is dropped whole.
  const Json keeps[] = {Json{{"result", 1}, {"data", Json::array()}}, Json{{"result", 1}},
                        Json{{"result", 1}, {"data", Json::parse(R"([{"id":"atme"}])")}}};
  for (const Json& k : keeps) {
    answer(k);
    EXPECT_EQ(idsOf(model.filterList()),
              (std::vector<std::string>{"follow", "atme", "unread", "custom"}))
        << k.dump();
  }

  // An answer without a result counts as success: the host's list is shown.
  Json data = filtersJson();
  data[0]["unread_count"] = 7;
  // previousList is empty by now, so the starting order can come from this answer alone, and the
  // count of 7 shows that the records are the host's.
  answer(Json{{"data", data}});
  EXPECT_EQ(idsOf(model.filterList()), start);
  EXPECT_EQ(model.filterList()[0].unreadCount, 7);
}

TEST_F(QuickFilterReorderTest, ClicksOpenTheFilterOrTheSettings) {
  MessageFilterModel model(MessageFilterEntity::fromList(filtersJson()),
                           Api2FrontImpl::getEventBus());
  host.clearSent();
  model.openFilterTab(model.filterList()[3]);
  model.openSettingPage();
  settle();
  const auto calls = sentParams("front_call_native_jssdk");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(
      calls[0].dump(),
      R"({"method":"QzQeJs.service.clientBot.pageRoute","data":{"key":"MessageFilterOpenTab","param":{"id":"custom"}}})");
  EXPECT_EQ(
      calls[1].dump(),
      R"({"method":"QzQeJs.service.clientBot.pageRoute","data":{"key":"GeneralSetting","param":{"type":"MsgFilter"}}})");
  const auto clicked = reports("10002.2.17");
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0]["rep_params"], (Json{{"name", ""}}));
  EXPECT_EQ(reports("10002.2.19").size(), 1u);
}

TEST_F(QuickFilterReorderTest, ThePageShowsTheRowsDragsThemAndFitsItsWindow) {
  // Scripted before the page exists: the page takes left 100 and top 50 from this answer, while
  // the 10 by 10 size gives way to the card's.
  host.answerHostEvent(
      "get_view_frame_on_screen",
      channels::EncodableValue(R"({"left":100.0,"top":50.0,"width":10.0,"height":10.0})"));
  QuickFilterReorderPage::registerPage();
  auto route = DesktopSovikRouter::generateRoute(nav::RouteSettings{
      "MessageFilterSortPage?data=" +
          QByteArray::fromStdString(filtersJson().dump()).toBase64().toStdString(),
      {}});
  ASSERT_NE(route, nullptr);
  // The builder is kept outside the fixture, so it is cleared once the route has been built; the
  // page below is made directly.
  DesktopSovikRouter::setPageBuilder("QuickFilterReorderPage", nullptr);

  host.clearSent();
  auto* page = new QuickFilterReorderPage(MessageFilterEntity::fromList(filtersJson()), root.get());
  root->show();
  settle();
  ASSERT_EQ(page->items().size(), 4u);
  EXPECT_EQ(page->items()[0]->caption(), "@Me");
  EXPECT_EQ(page->items()[2]->caption(), "");  // English with an empty en_name
  EXPECT_TRUE(page->items()[0]->showsDot());
  EXPECT_FALSE(page->items()[1]->showsDot());
  EXPECT_TRUE(page->items()[2]->showsDot());
  EXPECT_EQ(page->items()[1]->y() - page->items()[0]->y(), QuickFilterItem::kHeight);
  // The dot as drawn: 6 px, red, at the caption's upper right; none without unread.
  auto redBox = [](QWidget* row) {
    const QImage picture = row->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const QColor c = picture.pixelColor(x, y);
        // Unites the clearly red pixels into one box, which stays empty when there are none. Pale
        // pixels at the dot's edge can be missed, which the tolerance of 1 below allows for.
        if (c.red() > 200 && c.green() < 150 && c.blue() < 150) box |= QRect(x, y, 1, 1);
      }
    return box;
  };
  const QRect dot = redBox(page->items()[0]);
  EXPECT_NEAR(dot.width(), 6, 1);
  EXPECT_NEAR(dot.height(), 6, 1);
  EXPECT_LT(dot.center().y(), QuickFilterItem::kHeight / 2);
  // The caption starts 12 from the row's left edge, so the dot should begin near 12 plus the
  // text's width.
  const int captionEnd = 12 + QFontMetrics(page->items()[0]->font()).horizontalAdvance("@Me");
  EXPECT_NEAR(dot.left(), captionEnd, 4);
  EXPECT_TRUE(redBox(page->items()[1]).isEmpty());

  const auto frames = sentParams("set_window_frame_on_screen");
  ASSERT_FALSE(frames.empty());
  const QSize card = page->card()->size();
  EXPECT_EQ(frames.back()["left"], 100.0);
  EXPECT_EQ(frames.back()["top"], 50.0);
  EXPECT_EQ(frames.back()["width"], card.width());
  EXPECT_EQ(frames.back()["height"], card.height());
  // Rounded up to whole points, sent as whole numbers.
  EXPECT_TRUE(frames.back()["width"].is_number_integer());
  EXPECT_TRUE(frames.back()["height"].is_number_integer());
  EXPECT_EQ(frames.back()["page"], "QuickFilterReorderPage");
  EXPECT_EQ(frames.back()["animate"], true);
  // The window shows the white card inside a see-through 10-px margin, where
  // only its soft shadow falls.
  const QImage picture =
      page->grab(QRect(QPoint(), card)).toImage().convertToFormat(QImage::Format_ARGB32);
  // Just inside the margin's edge the card is opaque white; the points below lie in the margin,
  // where alpha must stay under 32 of 255.
  EXPECT_EQ(picture.pixelColor(card.width() / 2, QuickFilterReorderPage::kMargin + 1),
            QColor(Qt::white));
  for (const QPoint at : {QPoint(0, 0), QPoint(card.width() - 1, 0), QPoint(4, card.height() / 2),
                          QPoint(card.width() / 2, 1)})
    EXPECT_LT(qAlpha(picture.pixel(at)), 32) << at.x() << "," << at.y();

  // A row lands in the slot its centre lies in; gaps are counted before
  // removal: the first row dropped past the end reports gap 4 and lands at
  // index 3, the last one dropped at the top gap 0.
  const int h = QuickFilterItem::kHeight;
  EXPECT_EQ(page->gapAt(0, 4 * h + 40), 4);
  EXPECT_EQ(page->gapAt(3, -20), 0);
  EXPECT_EQ(page->gapAt(3, h / 2), 0);
  // A centre in slot 1 gives gap 2 for row 0 but gap 1 for row 2 below: a row moving down is
  // itself still counted above its target, so its gap is one higher. Both would land at index 1.
  EXPECT_EQ(page->gapAt(0, h + h / 2), 2);
  EXPECT_EQ(page->gapAt(0, h - 1), 0);
  EXPECT_EQ(page->gapAt(2, h + h / 2), 1);
  host.clearSent();
  QuickFilterItem* first = page->items()[0];
  const QPoint from = first->rect().center();
  QTest::mousePress(first, Qt::LeftButton, {}, from);
  // Built by hand so that the move carries the held left button along with its local and global
  // positions.
  QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, 200)),
                   QPointF(first->mapToGlobal(from + QPoint(0, 200))), Qt::NoButton, Qt::LeftButton,
                   {});
  QCoreApplication::sendEvent(first, &move);
  EXPECT_TRUE(first->dragging());
  // The release goes to the same screen point, mapped anew because the row may have moved with the
  // pointer.
  QTest::mouseRelease(first, Qt::LeftButton, {},
                      first->mapFromGlobal(move.globalPosition().toPoint()));
  settle();
  EXPECT_EQ(idsOf(page->model().filterList()),
            (std::vector<std::string>{"follow", "unread", "custom", "atme"}));
  ASSERT_EQ(page->items().size(), 4u);
  EXPECT_EQ(page->items()[3]->entity().id, "atme");
  EXPECT_EQ(host.sentMessages("message_filter_change").size(), 1u);
  // And back: the last row dragged up as far as it goes comes first.
  QuickFilterItem* last = page->items()[3];
  QTest::mousePress(last, Qt::LeftButton, {}, from);
  QMouseEvent up(QEvent::MouseMove, QPointF(from - QPoint(0, 200)),
                 QPointF(last->mapToGlobal(from - QPoint(0, 200))), Qt::NoButton, Qt::LeftButton,
                 {});
  QCoreApplication::sendEvent(last, &up);
  QTest::mouseRelease(last, Qt::LeftButton, {}, last->mapFromGlobal(up.globalPosition().toPoint()));
  settle();
  EXPECT_EQ(idsOf(page->model().filterList()),
            (std::vector<std::string>{"atme", "follow", "unread", "custom"}));

  // A click opens the filter; the header icon the settings.
  host.clearSent();
  // A press and release with no move between them count as a click, not a drag. Row 1 is follow
  // again after the two drags.
  QTest::mouseClick(page->items()[1], Qt::LeftButton);
  QTest::mouseClick(page->settingsIcon(), Qt::LeftButton);
  settle();
  const auto calls = sentParams("front_call_native_jssdk");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]["data"]["param"]["id"], "follow");
  EXPECT_EQ(calls[1]["data"]["key"], "GeneralSetting");
}

TEST_F(QuickFilterReorderTest, TheMessageFilterPanelShowsACardOnlyForData) {
  IMCommonDCViewModel& model = *IMAppRouter::providers().commonDC;
  // The model is shared through the providers, so the parameters are cleared to start without a
  // card.
  model.setMsgFilterParams(nullptr);
  auto* panel = new MsgFilterPanel(root.get());
  settle();
  EXPECT_EQ(panel->card(), nullptr);
  model.setMsgFilterParams(std::make_shared<const Json>(Json{{"business_type", 3}}));
  settle();
  QWidget* card = panel->card();
  ASSERT_NE(card, nullptr);
  EXPECT_NE(dynamic_cast<DynamicCard*>(card), nullptr);
  // The card pointer is not used past this point: with the parameters gone the panel gives the
  // card up, and settle() also runs deferred deletions.
  model.setMsgFilterParams(nullptr);
  settle();
  EXPECT_EQ(panel->card(), nullptr);
}

}  // namespace
