#pragma once
// The dev host with real App engines behind it, set up as the host program
// sets itself up, for the end-to-end tests here. In the order of the
// program's start-up: the host-API service with the configuration and report
// events; the meeting's events, the session's embedded services, the
// computer's output volume and the RTC stand-in; the tool bar; the window
// events; the meeting windows' commands; the main meeting engine; the
// multi-window service. `HostPieces` names the
// ones a test leaves out or adds. Every engine's window draws offscreen.
//
// A test's own handlers and observers go in after these, in its SetUp: a
// handler set then replaces the one a piece installed for the same event.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/channels/encodable_value.h"
#include "platform/host/engine_id.h"
#include "platform/service/dynamic_config.h"

namespace devhost {

class DevHost;
class HostApiService;
class MainMeetingEngine;
class MeetingWindowCommands;
class MultiWindowService;
class OutputVolumeEvents;
class RtcStandinHost;
class SessionEvents;
class ToolBarEvents;
class WindowEvents;

namespace testing {

struct HostPieces {
  // The meeting's events (with the conference states heard), the session's
  // services, the output volume, the RTC stand-in and the main meeting engine.
  bool meeting = true;
  // The tool bar's events; the screen being shared never blocks the main
  // window ("isShareScreenMsg" answers false).
  bool toolBar = false;
  bool meetingWindowCommands = false;
  bool multiWindow = false;
};

class DevHostEnginesTest : public ::testing::Test {
 protected:
  explicit DevHostEnginesTest(HostPieces pieces = {});
  ~DevHostEnginesTest() override;

  // Fails the test where the data folder cannot be made; a derived SetUp
  // calls it under ASSERT_NO_FATAL_FAILURE.
  void SetUp() override;
  // Takes the pieces down in the reverse order; a derived TearDown takes its
  // own pieces that use them down first.
  void TearDown() override;

  // The engines that are gone, and why, for a failure's message.
  std::string goneEngines() const;

  // Asks the main meeting engine to start a conference of the user alone,
  // as the prepare window does: `conferenceInfo` is that window's
  // conference, `extra` more parameters of the request (each replacing one
  // of the same name). Returns at once; the states arrive in `statuses_`.
  void startConference(const std::string& name, channels::EncodableMap conferenceInfo = {},
                       channels::EncodableMap extra = {});

  // Sends the host message `event` to engine `id` and waits up to 10 s for
  // its answer; none (and a failed check) when it never came.
  std::optional<channels::EncodableValue> toFront(EngineId id, const std::string& event,
                                                  std::optional<std::string> params = {});

  // Opens a page that shares a live broadcast's link (L1, "All hands") to
  // one chat, as the host asks it to, once the page shows; `answered` turns
  // true when the engine answers the host. Returns at once after the send.
  void shareLiveToChat(bool& answered);

  QTemporaryDir data_;  // the host's data is in its "data" folder
  service::DynamicConfig config_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
  std::unique_ptr<SessionEvents> session_;
  std::unique_ptr<OutputVolumeEvents> outputVolume_;
  std::unique_ptr<RtcStandinHost> rtc_;
  std::unique_ptr<ToolBarEvents> toolBar_;
  std::unique_ptr<WindowEvents> windows_;
  std::unique_ptr<MeetingWindowCommands> windowCommands_;
  std::unique_ptr<MainMeetingEngine> main_;
  std::unique_ptr<MultiWindowService> multiWindow_;
  // Why each engine that is gone went.
  std::map<EngineId, std::string> gone_;
  // Each conference state an engine told the host (the objects among them),
  // in order; how many were "onGoing", and the cid of the last of those.
  std::vector<nlohmann::ordered_json> statuses_;
  int inMeeting_ = 0;
  int64_t meeting_ = 0;

 private:
  const HostPieces pieces_;
};

}  // namespace testing
}  // namespace devhost
