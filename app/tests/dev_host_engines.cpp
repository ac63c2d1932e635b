/*
 * Builds a host with real engines behind it for each test, piece by piece, and takes it down
 * again. SetUp constructs the host and its API service first, since the later pieces are given
 * references or pointers to them, and the window events before the pieces that take those. Engine
 * messages come in through handlers that fill the shared `statuses_`, `inMeeting_`, `meeting_` and
 * `gone_`. The helpers send requests the other way, and tests wait on that shared state for the
 * outcome.
 */
#include "app/tests/dev_host_engines.h"

#include <QObject>
#include <QString>
#include <utility>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/config_report_events.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/main_meeting_engine.h"
#include "platform/host/meeting_events.h"
#include "platform/host/meeting_window_commands.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/output_volume_events.h"
#include "platform/host/rtc_standin_host.h"
#include "platform/host/session_events.h"
#include "platform/host/tool_bar_events.h"
#include "platform/host/window_events.h"

namespace devhost::testing {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using Json = nlohmann::ordered_json;

DevHostEnginesTest::DevHostEnginesTest(HostPieces pieces) : pieces_(pieces) {}

// Defaulted here, where the pieces' headers are included: the header only forward-declares them,
// and a unique_ptr needs the complete type to delete its object.
DevHostEnginesTest::~DevHostEnginesTest() = default;

void DevHostEnginesTest::SetUp() {
  engine::testing::qtApp();
  ASSERT_TRUE(data_.isValid());
  HostSettings settings;
  settings.engineProgram = VELACORD_APP_ENGINE;
  settings.dataDir = data_.filePath("data").toStdString();
  settings.engineEnvironment.emplace_back("QT_QPA_PLATFORM", "offscreen");
  host_ = std::make_unique<DevHost>(settings);
  api_ = std::make_unique<HostApiService>(*host_);
  installConfigAndReportEvents(*api_, config_);
  if (pieces_.meeting) {
    installMeetingEvents(*api_, *host_);
    // The meeting's state as the main engine tells the host.
    api_->setEventHandler("conference_status_changed", [this](EngineId, const Front2NAMessage& m,
                                                              HostApiService::Completion done) {
      // Parsing without exceptions turns missing or malformed params into a discarded value, which
      // is no object, so such a message is answered but not recorded.
      const Json state = Json::parse(m.params.value_or(""), nullptr, false);
      if (state.is_object()) {
        statuses_.push_back(state);
        // Counts notices, not meetings: two "onGoing" states for cid 7 leave `inMeeting_` at 2 and
        // `meeting_` at 7.
        if (state.value("status", "") == "onGoing") {
          ++inMeeting_;
          meeting_ = state.value("cid", int64_t{0});
        }
      }
      done({}, std::nullopt);
    });
    session_ = std::make_unique<SessionEvents>(*api_);
    outputVolume_ = std::make_unique<OutputVolumeEvents>(*host_, *api_);
    rtc_ = std::make_unique<RtcStandinHost>(*host_);
  }
  if (pieces_.toolBar) toolBar_ = std::make_unique<ToolBarEvents>(*api_, false);
  windows_ = std::make_unique<WindowEvents>(*host_, *api_);
  if (pieces_.meetingWindowCommands)
    windowCommands_ = std::make_unique<MeetingWindowCommands>(*host_, *windows_);
  if (pieces_.meeting) main_ = std::make_unique<MainMeetingEngine>(*host_, *windows_);
  if (pieces_.multiWindow) multiWindow_ = std::make_unique<MultiWindowService>(*host_, api_.get());
  // Keyed by engine id, so waits can stop early once an engine is gone.
  QObject::connect(host_.get(), &DevHost::engineGone,
                   [this](qint64 id, const QString& why) { gone_[id] = why.toStdString(); });
}

void DevHostEnginesTest::TearDown() {
  // Resetting an empty pointer does nothing, so pieces a test left out need no check here.
  multiWindow_.reset();
  main_.reset();
  windowCommands_.reset();
  windows_.reset();
  toolBar_.reset();
  rtc_.reset();
  outputVolume_.reset();
  session_.reset();
  api_.reset();
  host_.reset();
}

std::string DevHostEnginesTest::goneEngines() const {
  std::string out;
  // Each entry starts with a space, as in " engine 3: closed", so the result can follow a failure
  // message directly; it is empty while no engine is gone.
  for (const auto& [id, why] : gone_) out += " engine " + std::to_string(id) + ": " + why;
  return out;
}

void DevHostEnginesTest::startConference(const std::string& name, EncodableMap conferenceInfo,
                                         EncodableMap extra) {
  EncodableMap params{
      {"conf_name", name}, {"conf_info", std::move(conferenceInfo)}, {"members", EncodableList{}}};
  for (auto& [key, value] : extra) params[key] = std::move(value);
  // `main_` exists only with the `meeting` piece, so a test without it must not call this.
  main_->deliver("main_engine_start_conference", EncodableValue(std::move(params)), "en");
}

std::optional<EncodableValue> DevHostEnginesTest::toFront(EngineId id, const std::string& event,
                                                          std::optional<std::string> params) {
  std::optional<EncodableValue> answer;
  api_->toFrontMessage(id, NA2FrontMessage{event, std::move(params)},
                       [&](const EncodableValue& v) { answer = v; });
  EXPECT_TRUE(engine::testing::waitUntil([&] { return answer.has_value(); }, 10000)) << event;
  return answer;
}

void DevHostEnginesTest::shareLiveToChat(bool& answered) {
  const EngineId id = host_->openWindow("/PromptPanel", "en");
  // An engine that goes before showing its page also ends the wait, rather than using up the 20
  // seconds.
  ASSERT_TRUE(engine::testing::waitUntil(
      [&] { return windows_->shownPages().count(id) || gone_.count(id); }, 20000));
  // The callback holds the caller's flag by reference, so the flag must outlive the wait for the
  // answer.
  api_->toFrontMessage(
      id,
      NA2FrontMessage{
          "share_live_config_info_to_chat",
          R"({"liveId":"L1","liveUrl":"https://live/L1","subject":"All hands",)"
          R"("isAutoShare":"1","sharedUser":[{"chatId":5,"chatType":2,"chatName":"Team"}]})"},
      [&answered](const EncodableValue&) { answered = true; });
}

}  // namespace devhost::testing
