/*
 * Builds a tool bar around a FakeWindow and turns what the bar sends to the host into JSON a case
 * can check. The constructor wires the engine state, the conference source and the minutes actions
 * before it creates the bar, then drains the clock and clears the recorded traffic, so a case
 * reads only what it caused itself. A case makes a conference with current(), drives the bar, and
 * then looks at the window's fields, the counters or the parsed host messages. FakeWindow answers
 * from plain fields that a case may set and that the bar's own calls overwrite.
 */
#pragma once
// The tool-bar state in the main meeting engine against the scenario world:
// the meeting services run, the window around the bar is a fake whose
// answers a case sets, and the bar's host traffic is read back as the
// layout switches, the usage reports and the dialogs it asked for.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/model/report/zelk_base_report.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/state/conf_engine_state_util.h"

namespace toolbar_testing {

using meeting_testing::Json;
using meeting_testing::kAlice;
using meeting_testing::kBob;
using meeting_testing::kSelf;

class FakeWindow : public ConfToolBarWindowPeer {
 public:
  bool idleShouldCancel() const override { return idle; }
  void showNoMicNotice(const std::string& source) override { noMicNotices.push_back(source); }
  // Both panel updates append to the one `reasons` list, so it keeps their call order across the
  // two panels but not which panel a reason came from.
  void updateInterviewSpace(bool show, int64_t reason) override {
    interviewShown = show;
    reasons.push_back(reason);
  }
  bool interviewSpaceShown() const override { return interviewShown; }
  void updateCodeAssetment(bool show, int64_t reason) override {
    codingShown = show;
    reasons.push_back(reason);
  }
  bool codeAssessmentShown() const override { return codingShown; }
  bool styleIsScreenShare() const override { return screenShare; }
  bool styleIsSmall() const override { return small; }
  void resizeWindowSize() override { ++resizes; }
  // Only the one conference id in howlingCid counts as suppressed; the starting -1 matches no
  // other id.
  bool howlingSuppressedWithToast(int64_t cid) const override { return howlingCid == cid; }
  bool showRecordBar() const override { return recordBar; }
  void setShowRecordBar(bool show) override { recordBar = show; }
  void startLumShareStream() override { ++lumShareStreamStarts; }
  void stopLumShareStream() override { ++lumShareStreamStops; }
  bool chatWindowShown() const override { return chatShown; }

  bool idle = false;
  bool interviewShown = false;
  bool codingShown = false;
  bool screenShare = false;
  bool small = false;
  int64_t howlingCid = -1;
  int resizes = 0;
  bool recordBar = false;
  bool chatShown = false;
  int lumShareStreamStarts = 0;
  int lumShareStreamStops = 0;
  std::vector<std::string> noMicNotices;
  std::vector<int64_t> reasons;
};

class ToolBarTest : public meeting_testing::MeetingWorldTest {
 protected:
  ToolBarTest() {
    // State left by an earlier case goes first. The host's answer to the register event is set
    // before init, so that it is already in place if init asks for it.
    ConfEngineStateUtil::resetForTest();
    host.answerHostEvent("engine_state_sync_register", Value(true));
    ConfEngineStateUtil::init(ConfFrontEngineType::voipMain);
    ConfEngineBase::setMainConferenceSource([this] { return service().currentConf.get(); });
    // The reports that read the service's conference find it as in the app.
    ZelkBaseReport::setConferenceServiceLookup([this] { return service().currentConf; });
    // Assigning an empty set drops every action an earlier case installed; only startAigc is then
    // filled in, as a counter. A derived fixture's constructor runs after this one and may replace
    // it, and then aigcStarts stays at 0.
    ConfToolBarMinutesActions::installed() = {};
    ConfToolBarMinutesActions::installed().startAigc = [this] { ++aigcStarts; };
    window = std::make_shared<FakeWindow>();
    bar = ConfToolBarStateChangeNotifier::create(window);
    bar->addListener([this] { ++notified; });
    // Work posted while the bar was created runs now, and its messages and logs are cleared after
    // it. Clearing first would let that start-up traffic show in a case's results. `notified` is
    // not reset here.
    clock.runUntilIdle();
    host.clearSent();
    sent.clear();
    logs.clear();
  }
  ~ToolBarTest() override {
    // The bar is disposed while the hooks still stand, and the clock then runs what disposal left
    // queued. Only after that are the actions, the report lookup and the engine state reset.
    bar->dispose();
    clock.runUntilIdle();
    ConfToolBarMinutesActions::installed() = {};
    ZelkBaseReport::setConferenceServiceLookup(nullptr);
    ConfEngineStateUtil::resetForTest();
  }

  // Makes a conference of `others` plus the user current in the service.
  std::shared_ptr<Conference> current(ConfClientStatus status, bool selfHost = false,
                                      bool meeting = true,
                                      std::vector<int64_t> others = {kAlice, kBob}) {
    // The call type follows from both arguments: meeting=false with one other member gives
    // double_, with two it gives multi, and a meeting is multi whatever its size.
    auto conference = meetingRecord();
    conference->isMeeting = meeting;
    conference->callType =
        meeting || others.size() > 1 ? ConferenceCallType::multi : ConferenceCallType::double_;
    const MemberPtr self = conference->currentMember();
    self->isHost = selfHost;
    conference->allMembersMap.put(kSelf, self);
    conference->joinedMembers.push_back(self);
    for (int64_t uid : others) {
      auto member = ConferenceMember::create(uid, std::nullopt, "Member " + std::to_string(uid));
      // Without selfHost the first of `others` becomes host, so the default list makes kAlice
      // host. With an empty list and selfHost false the loop marks nobody.
      if (!selfHost && uid == others.front()) member->isHost = true;
      conference->allMembersMap.put(uid, member);
      conference->joinedMembers.push_back(member);
    }
    conference->setClientStatus(status);
    service().currentConf = conference;
    return conference;
  }

  // The "conf_layout_switch" parameters the bar sent, oldest first.
  std::vector<Json> layoutSwitches() const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("conf_layout_switch"))
      out.push_back(m.params ? Json::parse(*m.params) : Json());
    return out;
  }
  // Every usage report as {"rep_id", "rep_params"}, oldest first, in either
  // form the host takes.
  std::vector<Json> reports() const {
    // A report may carry its fields directly or as a JSON string under "data"; the second form is
    // parsed once more, so callers see one shape. A message without parameters still yields an
    // empty object, which keeps the count equal to the messages sent.
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("local_report")) {
      Json params = Json::parse(m.params.value_or("{}"));
      if (params.contains("data")) params = Json::parse(params["data"].get<std::string>());
      out.push_back(params);
    }
    return out;
  }
  std::vector<Json> reportsOf(const std::string& id) const {
    std::vector<Json> out;
    for (const auto& r : reports())
      if (r.value("rep_id", "") == id) out.push_back(r["rep_params"]);
    return out;
  }
  std::vector<std::string> dialogTitles() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("event_show_native_dialog"))
      out.push_back(Json::parse(*m.params).value("title", ""));
    return out;
  }

  std::shared_ptr<FakeWindow> window;
  std::shared_ptr<ConfToolBarStateChangeNotifier> bar;
  int notified = 0;
  int aigcStarts = 0;
};

}  // namespace toolbar_testing
