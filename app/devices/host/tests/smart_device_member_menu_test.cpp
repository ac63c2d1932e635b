// The member menu of the manage page against a meeting that the scripted
// room device hosts.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "app/devices/host/tests/smart_device_window_fixture.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/pages/smart_device_member_item.h"
#include "app/shell/controls/desktop_hover_button.h"

namespace {

using namespace window_testing;
using device_link::ConferenceMember;
using device_link::CurConfInfoModel;

class MemberMenuTest : public SmartDeviceWindowTest {
 protected:
  CurConfInfoModel& model() { return CurConfInfoModel::instance(); }
  // The open menu's rows, top to bottom; empty when no menu is open.
  std::vector<QWidget*> rows() {
    std::vector<QWidget*> out;
    const nav::Route* top = navigator().topRoute();
    if (!top || !top->isDialog()) return out;
    for (QWidget* w : top->view()->findChildren<QWidget*>(QStringLiteral("DeskMenuItemWidget")))
      out.push_back(w);
    std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) {
      return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
    });
    return out;
  }
  QString textOf(QWidget* row) {
    // The views declare no meta-object: findChild would take any widget.
    for (QWidget* w : row->findChildren<QWidget*>())
      if (auto* line = dynamic_cast<OneLineText*>(w); line && !line->text().isEmpty())
        return line->text();
    return {};
  }
  void tap(QWidget* row) {
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 10));
    frame();
  }
  size_t transfers() const {
    size_t n = 0;
    for (const Json& p : payloads(19))
      if (p["conf_manage_request"].value("action", std::string()) == "trans_admin") ++n;
    return n;
  }
};

TEST_F(MemberMenuTest, TheProfileComesFirstAndHandingTheHostOverAsks) {
  service::RoomMeeting meeting;
  meeting.members = {service::RoomMeetingMember{2001, "Lin Wei"}};
  world.roomDevice().startMeeting(meeting);
  ASSERT_NE(open("/SmartDeviceEntrancePage?linkCode=" + roomCode()), nullptr);
  ASSERT_TRUE(settle([&] { return model().confId != 0; }));
  // The meeting leaves the entrance page: the window holds the anchor.
  auto* page = new QWidget(&app());
  page->setGeometry(300, 200, 24, 24);
  ConferenceMember lin(2001);
  lin.inCallState = 4;
  lin.displayName = "Lin Wei";

  // The model not read yet: the profile alone.
  ASSERT_NE(device_link::showMemberMoreDialog(&navigator(), page, lin, nullptr), nullptr);
  frame();
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(textOf(rows()[0]), "查看资料");
  tap(rows()[0]);
  EXPECT_TRUE(rows().empty()) << "the menu stayed open";
  EXPECT_EQ(smartEvents("show_member_detail"), 1u);

  // The device hosts: its entries for the member follow, in the model's order.
  const auto items = model().getManageItemsList(lin);
  ASSERT_FALSE(items.empty());
  device_link::showMemberMoreDialog(&navigator(), page, lin, &model());
  frame();
  auto shown = rows();
  ASSERT_EQ(shown.size(), items.size() + 1);
  size_t transferRow = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(textOf(shown[i + 1]).toStdString(), items[i].title);
    if (items[i].title == "转移主持身份给TA") transferRow = i + 1;
  }
  ASSERT_NE(transferRow, 0u);
  // "取消" changes nothing.
  tap(shown[transferRow]);
  EXPECT_EQ(question(), "确定将主持人身份转让给Lin Wei?");
  answer("cancel");
  settle([] { return false; }, 50);
  EXPECT_EQ(transfers(), 0u);
  EXPECT_TRUE(question().isEmpty());

  device_link::showMemberMoreDialog(&navigator(), page, lin, &model());
  frame();
  tap(rows().at(transferRow));
  answer("confirm");
  EXPECT_TRUE(settle([&] { return transfers() == 1; }));
}

}  // namespace
