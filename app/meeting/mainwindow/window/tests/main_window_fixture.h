#pragma once
// The main window's state holders joined as the main window page joins
// them (window state, main content and the real tool bar) in a meeting of
// the scenario world where Alice is the host.
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_window_seams.h"
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"

namespace window_testing {

class MainWindowTest : public WindowStateTest {
 protected:
  MainWindowTest() {
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    world.join(kMeetingCid, kBob);
    clock.runUntilIdle();
    bar = ConfToolBarStateChangeNotifier::create(
        std::make_shared<ConfToolBarWindowPeerAdapter>(window, content));
    seam = std::make_shared<ConfWindowToolBarAdapter>(bar);
    window->setToolBar(seam);
    content->setToolBar(bar);
  }
  ~MainWindowTest() override {
    bar->dispose();
    clock.runUntilIdle();
  }
  void joinMeeting() {
    run(service().joinConference(meetingRecord()));
    clock.runUntilIdle();
    clearTraffic();
  }
  Conference& conf() { return *service().currentConf; }
  int64_t sentCount(const std::string& key) const {
    int64_t n = 0;
    for (const auto& s : sent)
      if (s.key == key) ++n;
    return n;
  }
  // The "rep_id"s of the usage reports, oldest first.
  std::vector<std::string> reportIds() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report")) {
      Json params = Json::parse(m.params.value_or("{}"));
      if (params.contains("data")) params = Json::parse(params["data"].get<std::string>());
      out.push_back(params.value("rep_id", ""));
    }
    return out;
  }

  std::shared_ptr<ConfToolBarStateChangeNotifier> bar;
  std::shared_ptr<ConfWindowToolBarAdapter> seam;
};

}  // namespace window_testing
