/*
 * Sets up a running meeting and its member view model, puts row widgets on screen and drives them
 * with synthetic Qt events. A case builds a row from panel() and recorder(), hands it to place(),
 * then sends pointer events and reads back the row's child widgets or the recorded actions. Both
 * callbacks capture the fixture, so no row may outlive it. The event helpers drain the Qt queue
 * before returning, so posted updates have run when a case checks the result.
 */
#pragma once
// The member panel's rows in the main meeting engine: a current meeting of
// the user, Alice and Bob in the call, the panel's view model, and the
// pointer events a case sends to a row.
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>

#include "app/meeting/content/members/conf_member_rows.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/title/tests/main_window_states_fixture.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/model/config/voip_feature_config.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "app/shell/desktop_channel_manager.h"

namespace member_rows_testing {

using namespace main_window_testing;

struct Acted {
  int64_t uid;
  MemberItemAction action;
  std::optional<MemberMenuSource> source;
  bool operator==(const Acted&) const = default;
};

class MemberRowsTest : public MainWindowStatesTest {
 protected:
  MemberRowsTest() {
    ensureTestApplication();
    model = ConfMemberListViewModel::create();
    conference = current(ConfClientStatus::onGoing);
    for (const auto& m : conference->joinedMembers) m->setStatus(ConfMemberStatus::inCall);
    // These settings are static and would carry over into the next case, so the destructor resets
    // them.
    VoipMeetingRoomStatusConfig::checkOfflineRoomStatus = true;
    VoipABTestConfig::confMemberNameCardConfig = Json{{"enable", 1}};
    DesktopChannelManager::instance().lastShownFloatPage = "blank";
    DesktopChannelManager::instance().floatPageTag = "";
  }
  ~MemberRowsTest() override {
    // Rows go before the model is disposed. Left to member destruction, they would still be alive
    // during dispose().
    cells.clear();
    model->dispose();
    VoipMeetingRoomStatusConfig::checkOfflineRoomStatus = false;
    VoipABTestConfig::confMemberNameCardConfig.reset();
  }

  MemberPtr member(int64_t uid) { return conference->getMemberById(uid); }
  // Registers the member for lookup by uid only; a case that wants it in a list, such as
  // notJoinedMembers, must add it there itself.
  MemberPtr waitingMember(int64_t uid, ConfMemberStatus status) {
    auto m = ConferenceMember::create(uid, std::nullopt, "Carol");
    m->setStatus(status);
    conference->allMembersMap.put(uid, m);
    return m;
  }

  MemberActionCallback recorder() {
    return [this](const MemberPtr& who, MemberItemAction a, std::optional<MemberMenuSource> s) {
      // A null member is recorded as uid 0, which is how an action without a member, such as
      // inviteAll, appears.
      acted.push_back({who ? who->uid : 0, a, s});
    };
  }
  ConfMemberRowPanel panel() {
    // micError is read at each call, so a case can change it after the row is built.
    return ConfMemberRowPanel{model, [this] { return micError; }};
  }
  // Shows a row made by a case, kept until the case ends.
  template <class Row>
  Row& place(std::unique_ptr<Row> row) {
    // Taken before the move empties the pointer; the widget itself stays put when cells grows.
    auto& c = *row;
    cells.push_back(std::move(row));
    c.resize(320, c.height());
    // Away from the pointer, so only the events a case sends move it.
    c.move(900, 700);
    c.show();
    QApplication::processEvents();
    return c;
  }
  void hover(QWidget& w) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&w, &enter);
    QApplication::processEvents();
  }
  void unhover(QWidget& w) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&w, &leave);
    QApplication::processEvents();
  }
  // The hover buttons by name, left to right; "-" when the row has none.
  static std::string buttons(QWidget& row) {
    auto* box = row.findChild<QWidget*>("hoverButtons");
    if (!box) return "-";
    std::vector<std::pair<int, std::string>> found;
    // Hidden buttons are listed too, since visibility is not checked.
    for (auto* w : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      const std::string name = w->objectName().toStdString();
      if (!name.empty() && name != "hoverButtons") found.push_back({w->x(), name});
    }
    // Sorts by x, then name: (40, "b") and (8, "a") give "a b".
    std::sort(found.begin(), found.end());
    std::string out;
    for (const auto& [x, name] : found) out += (out.empty() ? "" : " ") + name;
    return out;
  }
  static void click(QWidget& w, Qt::MouseButton button = Qt::LeftButton) {
    const QPointF at(w.width() / 2.0, w.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    // The buttons state is empty because nothing is still held after the release.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
    QApplication::processEvents();
  }
  static std::string stateText(QWidget& row) {
    auto* label = row.findChild<QLabel*>("memberState");
    // A missing label and an empty one both give "".
    return label ? label->text().toStdString() : "";
  }

  std::shared_ptr<ConfMemberListViewModel> model;
  std::shared_ptr<Conference> conference;
  std::vector<std::unique_ptr<QWidget>> cells;
  std::vector<Acted> acted;
  bool micError = false;
};


}  // namespace member_rows_testing
