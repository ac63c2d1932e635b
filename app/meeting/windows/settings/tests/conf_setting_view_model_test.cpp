// The settings window's state: the host's two messages, the main engine's
// relay and the window's own operations.
#include "app/meeting/windows/settings/conf_setting_view_model.h"

#include <QWidget>

#include "app/meeting/extras/conf_setting/zelk_ar_setting_view_model.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/windows/settings/conf_setting_channel.h"
#include "app/meeting/windows/settings/tests/settings_engine_fixture.h"
#include "app/services/api2_front_impl.h"

namespace {

using namespace settings_testing;
using Tab = VideoSettingTabIndex;
using Stage = AudioDeviceTestStage;

// Each test gets one AR holder and one view model joined to it, on top of the settings engine set
// up by the base fixture. The listener counts notifications, so a test saves the count before a
// step and compares it afterwards.
class ConfSettingModelTest : public SettingsEngineTest {
 protected:
  ConfSettingModelTest() {
    ar = std::make_shared<ZelkArSettingViewModel>();
    model = ConfSettingViewModel::create(ar);
    model->addListener([this] { ++notified; });
  }
  // A complete message that the view model accepts: four tabs, the first one current, and a name
  // for every device. Tests copy it and change single keys, so an expected value not set by a test
  // comes from here. The microphone volume is a whole number on purpose of the read: 1 arrives as
  // 1.0.
  Json snapshot() const {
    return Json{{"tab_kind_list", {0, 1, 2, 3}},
                {"cur_tab", 0},
                {"speaker", {{"device_name", "Desk speaker"}, {"volume", 0.5}}},
                {"microphone", {{"device_name", "Desk mic"}, {"volume", 1}, {"test_stage", 0}}},
                {"video", {{"device_id", "cam-1"}, {"device_name", "Front camera"}}},
                {"confId", "9001"},
                {"isVideoConf", true},
                {"isSupportBeauty", true},
                {"isLive", false}};
  }
  std::shared_ptr<ZelkArSettingViewModel> ar;
  std::shared_ptr<ConfSettingViewModel> model;
  int notified = 0;
  QWidget view;
};

TEST_F(ConfSettingModelTest, BeforeTheSnapshotItShowsOneAudioTabAndNoDevices) {
  EXPECT_EQ(model->tabKindList, std::vector<Tab>{Tab::tabIndexAudio});
  EXPECT_EQ(model->speakerName, "No available device");
  EXPECT_EQ(model->cameraName, "No available device");
  // The link back from the AR holder exists as soon as the view model is created, before any
  // message arrives.
  EXPECT_EQ(ar->confSettingViewModel, model.get());
}

TEST_F(ConfSettingModelTest, TheSnapshotSetsTabsDevicesAndTheArHolder) {
  Json map = snapshot();
  map["tab_kind_list"] = {0, 2};
  map["cur_tab"] = 2;
  // The render comes first and its calls are then cleared, so the RTC counts below belong to the
  // snapshot alone.
  run(ar->createRender());
  host.rtcCalls.clear();
  model->syncNativeDataFromNA(map);
  clock.runUntilIdle();
  // The position is an index into the tab list, not the tab's own number: tab 2 stands second in
  // {0, 2}, which gives 1.
  EXPECT_EQ(model->selectedTabPosition, 1);
  EXPECT_EQ(model->speakerName, "Desk speaker");
  EXPECT_DOUBLE_EQ(model->speakerVolume, 0.5);
  EXPECT_DOUBLE_EQ(model->microphoneVolume, 1.0);
  EXPECT_EQ(model->cameraName, "Front camera");
  EXPECT_EQ(ar->confId, "9001");
  EXPECT_EQ(ar->cameraState.value().cameraIndex, "cam-1");
  EXPECT_EQ(rtcCount("startAR"), 1);
  EXPECT_EQ(rtcCount("videoStopDeviceTest"), 1) << "the watermark tab stops the preview";
  map["cur_tab"] = 1;
  // The list is still {0, 2}, so tab 1 is a valid tab with no place in it. That gives position -1
  // and no error.
  model->syncNativeDataFromNA(map);
  EXPECT_EQ(model->selectedTabPosition, -1) << "video is not listed";
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// The same message picks the beauty side and names a camera, and the camera starts an
// initialisation that finishes later. Running the clock until idle lets that work end before the
// index is read, so a reset by it would show here.
TEST_F(ConfSettingModelTest, LocatingTheBeautySideSurvivesTheCameraInit) {
  Json map = snapshot();
  map["cur_tab"] = 3;
  map["isLocateBeauty"] = true;
  model->syncNativeDataFromNA(map);
  clock.runUntilIdle();
  EXPECT_EQ(ar->currentTab.index, 1) << "the init started for the camera keeps it";
  EXPECT_EQ(ar->cameraState.value().cameraIndex, "cam-1");
}

// Messages are applied field by field with no rollback, so a refusal leaves the earlier fields
// changed and the later ones as they were. The cases fix the reading order as well as the error
// texts, and moving a read in the view model changes what they expect.
TEST_F(ConfSettingModelTest, ABadValueStopsTheMessageWithWhatCameBeforeItApplied) {
  // What a message leaves, read after it: tab count, current tab, speaker,
  // microphone and its volume, camera.
  struct Left {
    // The defaults are the values of snapshot(), so a case names only the fields that its message
    // managed to change.
    size_t tabs = 4;
    int curTab = 0;
    std::string speaker = "Desk speaker";
    std::string microphone = "Desk mic";
    double microphoneVolume = 1.0;
    std::string camera = "Front camera";
  };
  struct Case {
    const char* what;
    Json message;
    bool snapshot;
    std::string error;  // empty: accepted
    Left left;
  };
  // Keys are set first and dropped afterwards, each time on a fresh copy of the full snapshot.
  auto snapshotWith = [&](std::initializer_list<std::pair<const char*, Json>> set,
                          std::initializer_list<const char*> drop = {}) {
    Json map = snapshot();
    for (const auto& [key, value] : set) map[key] = value;
    for (const char* key : drop) map.erase(key);
    return map;
  };
  // A snapshot reads its tabs before the devices: without "cur_tab" the list shrinks to two tabs,
  // but the speaker "New" is not taken. A change reads the devices first: the bad stage 9 stops it
  // after the new microphone name and volume, and its one-tab list is not applied. The current tab
  // is stored as a number before it is converted, so 4 stays in curTab although it is refused.
  const std::vector<Case> cases = {
      {"tab out of range",
       snapshotWith({{"tab_kind_list", {0, 7}}}),
       true,
       "Unknown integer value: 7",
       {}},
      {"no tab list",
       snapshotWith({}, {"tab_kind_list"}),
       true,
       "\"tab_kind_list\" is missing",
       {}},
      {"no current tab, after the tabs",
       snapshotWith({{"tab_kind_list", {0, 2}}, {"speaker", {{"device_name", "New"}}}},
                    {"cur_tab"}),
       true,
       "\"cur_tab\" is missing",
       {.tabs = 2}},
      {"current tab out of range, after the tabs and the number",
       snapshotWith({{"tab_kind_list", {0, 2}}, {"cur_tab", 4}}),
       true,
       "Unknown integer value: 4",
       {.tabs = 2, .curTab = 4}},
      {"stage out of range, after the speaker and the microphone's name and volume",
       Json{{"speaker", {{"device_name", "New"}}},
            {"microphone", {{"device_name", "New mic"}, {"volume", 0.25}, {"test_stage", 9}}},
            {"tab_kind_list", {0}}},
       false,
       "Invalid enum value",
       {.speaker = "New", .microphone = "New mic", .microphoneVolume = 0.25}},
      {"camera name without its id, after the name",
       Json{{"speaker", {{"device_name", "New"}}},
            {"video", {{"device_name", "Cam"}}},
            {"cur_tab", 2}},
       false,
       "\"device_name\" without \"device_id\"",
       {.speaker = "New", .camera = "Cam"}},
      {"volume not a number, after the name",
       Json{{"speaker", {{"device_name", "Loud one"}, {"volume", "loud"}}}},
       false,
       "\"volume\" is not a number",
       {.speaker = "Loud one"}},
      {"not a map", Json::array({1}), false, "settings message is not a map", {}},
      {"beauty side not read without beauty support",
       snapshotWith({{"isSupportBeauty", false}, {"isLocateBeauty", "yes"}}),
       true,
       "",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every round starts again from the good snapshot, because the round before may have left half
    // a message behind.
    model->syncNativeDataFromNA(snapshot());
    // Taken after the good snapshot, so only notifications from the message under test are
    // compared.
    const int before = notified;
    try {
      if (c.snapshot) {
        model->syncNativeDataFromNA(c.message);
      } else {
        model->onReceivdChangeEventFromNA(c.message);
      }
      // Reached only when nothing was thrown, so a case that expects an error fails here with its
      // text.
      EXPECT_EQ(c.error, "") << "accepted";
      EXPECT_GT(notified, before);
    } catch (const SettingMessageError& e) {
      EXPECT_EQ(e.what(), c.error);
      EXPECT_EQ(notified, before) << "listeners hear nothing of a refused message";
    }
    EXPECT_EQ(model->tabKindList.size(), c.left.tabs);
    EXPECT_EQ(model->curTab, c.left.curTab);
    EXPECT_EQ(model->speakerName, c.left.speaker);
    EXPECT_EQ(model->microphoneName, c.left.microphone);
    EXPECT_DOUBLE_EQ(model->microphoneVolume, c.left.microphoneVolume);
    // Holds for all cases, including stage 9: a stage that cannot be converted is not stored.
    EXPECT_EQ(model->microphoneTestStage, Stage::stageNone);
    EXPECT_EQ(model->cameraName, c.left.camera);
  }
}

// A change message may carry any part of the state. What it leaves out keeps its value, as the
// speaker and the current tab do after the first message here.
TEST_F(ConfSettingModelTest, ChangesApplyOnlyWhatTheyCarry) {
  Json map = snapshot();
  map["cur_tab"] = 1;
  model->syncNativeDataFromNA(map);
  // Creates the render on the video tab, then forgets its calls, so the stop counted below comes
  // from the panel closing.
  run(ar->createRender());
  host.rtcCalls.clear();
  model->onReceivdChangeEventFromNA(Json{{"closePannel", 1}});
  clock.runUntilIdle();
  EXPECT_EQ(rtcCount("videoStopDeviceTest"), 1);
  EXPECT_EQ(model->speakerName, "Desk speaker");
  EXPECT_EQ(model->curTab, 1);
  // An empty device name is shown as the text for no device, not as a blank. Stage 3 is the last
  // value in the stage table.
  model->onReceivdChangeEventFromNA(Json{{"speaker", {{"device_name", ""}}},
                                         {"microphone", {{"test_stage", 3}}},
                                         {"auto_mic_volume", {{"auto_mic_volume_on", false}}}});
  EXPECT_EQ(model->speakerName, "No available device");
  EXPECT_EQ(model->microphoneTestStage, Stage::stageNoDevice);
  EXPECT_FALSE(model->autoMicVolumeOn);
}

TEST_F(ConfSettingModelTest, LevelsComeFromTheMainEngineRelay) {
  struct Case {
    int64_t type, value;
    double microphone;
  };
  // Type 9 is the microphone level, scaled so that 120 is full: 60 gives 0.5. The result is held
  // between 0 and 1, so 240, which would be 2.0, gives 1.0, and -5 gives 0.
  for (const Case& c : std::vector<Case>{{9, 60, 0.5}, {9, 240, 1.0}, {9, -5, 0.0}}) {
    // These values take the whole way through the main engine's relay, while the calls further
    // down go to the view model directly.
    ConfEngineStateUtil::instance().videoSetting->toFrontCommand(
        "teklSDKAudioMediaStateChanged",
        channels::EncodableMap{{"mediaEventType", c.type}, {"value", c.value}});
    EXPECT_DOUBLE_EQ(model->microphoneLevel, c.microphone) << c.value;
  }
  model->startAudioInputRecordingTest();
  // Type 10 reports the end of playback. It must leave a running recording alone, and it resets
  // the stage only when the playing test is on.
  model->teklSDKAudioMediaStateChanged(10, 0);
  EXPECT_EQ(model->microphoneTestStage, Stage::stageRecording) << "10 ends only playback";
  model->startAudioInputPlayingTest();
  model->teklSDKAudioMediaStateChanged(10, 0);
  EXPECT_EQ(model->microphoneTestStage, Stage::stageNone);
  // Type 8 is the speaker level on the same scale: 12 of 120 is 0.1.
  model->teklSDKAudioMediaStateChanged(8, 12);
  EXPECT_DOUBLE_EQ(model->speakerLevel, 0.1);
}

TEST_F(ConfSettingModelTest, TabSwitchesCheckBeautyAndStopTests) {
  model->syncNativeDataFromNA(snapshot());
  model->isSupportBeauty = false;
  // Gives the refused switch below a running test to stop.
  model->startAudioInputRecordingTest();
  host.rtcCalls.clear();
  // The running test is stopped before beauty support is checked, so a refused switch keeps the
  // tab but still ends the recording.
  EXPECT_FALSE(model->changeSelectTab(Tab::tabIndexBeauty, &view));
  EXPECT_EQ(takeToast(), S::current().VideoConf_Not_Support_Beauty());
  EXPECT_EQ(model->curTab, 0);
  EXPECT_EQ(model->microphoneTestStage, Stage::stageNone) << "stopped before the refusal";
  EXPECT_EQ(rtcCount("audioStopRecordingDeviceTest"), 1);

  model->isSupportBeauty = true;
  // The camera name alone decides: when it equals the text for no device, the beauty tab is
  // refused with a toast of its own.
  model->cameraName = ConfSettingViewModel::noDeviceText();
  EXPECT_FALSE(model->changeSelectTab(Tab::tabIndexBeauty, &view));
  EXPECT_EQ(takeToast(), S::current().conf_tool_bar_menu_no_camera_detected());
  model->cameraName = "Front camera";
  EXPECT_TRUE(model->changeSelectTab(Tab::tabIndexBeauty, &view));
  EXPECT_EQ(model->selectedTabPosition, 3);
  EXPECT_EQ(reports("20006.3.1").size(), 1u);
  // Choosing the tab that is already current returns false, so false does not always mean a
  // refusal.
  EXPECT_FALSE(model->changeSelectTab(Tab::tabIndexBeauty, &view)) << "already there";

  EXPECT_TRUE(model->changeSelectTab(Tab::tabIndexWatermark, &view));
  const auto watermark = reports("20003.11.9");
  ASSERT_EQ(watermark.size(), 1u);
  EXPECT_EQ(watermark[0]["rodezi"], "1");
  EXPECT_EQ(watermark[0]["switch"], "1");
}

TEST_F(ConfSettingModelTest, MirrorWatermarkAndNoiseReductionGoToTheMainEngine) {
  // Each click flips the mirror and sends the new state, so two clicks from off send true and then
  // false. The report uses the opposite sense: type 0 for on, 1 for off.
  model->clickMirror();
  model->clickMirror();
  std::vector<Json> mirrors = synced("set_mirror");
  EXPECT_EQ(mirrors, (std::vector<Json>{Json{{"on", true}}, Json{{"on", false}}}));
  const auto reported = reports("20003.9.25");
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0]["type"], 0);
  EXPECT_EQ(reported[1]["type"], 1);

  // Unlike the mirror, a click does not flip what the next click sends: both ask for on. The flag
  // shown by the window follows the conference copy, as the test of confEngineStateSyncEvent
  // shows.
  model->clickWatermark();
  model->clickWatermark();
  EXPECT_EQ(synced("set_share_water_mark"),
            (std::vector<Json>{Json{{"on", true}}, Json{{"on", true}}}));

  const int before = notified;
  // The command is sent even when the value is unchanged, but listeners are told only of a real
  // change. Two calls therefore give two commands and one notification.
  model->setOnNoiseReduction(true);
  EXPECT_EQ(notified, before) << "already advanced";
  model->setOnNoiseReduction(false);
  EXPECT_EQ(synced("set_noise_reduction").size(), 2u);
  EXPECT_EQ(notified, before + 1);

  // False selects the output side, and the percentage is sent as a fraction: 80 becomes 0.8.
  model->setVolume(false, 80);
  EXPECT_EQ(hostMessages("setOutputVolume").back(), (Json{{"volume", 0.8}}));
}

TEST_F(ConfSettingModelTest, TheConferenceCopyGivesWatermarkAndCamera) {
  ZelkTeklSdkWrapper::instance().currentCamera = CameraDeviceInfo{"USB camera", "usb-1", 0};
  ConfEngineBase::_currentConf().isOpenWatermark = true;
  model->confEngineStateSyncEvent();
  EXPECT_TRUE(model->watermarkOn);
  EXPECT_EQ(model->cameraName, "USB camera");
  // Without a current camera the next sync must replace the old name, or a removed device would
  // stay on show.
  ZelkTeklSdkWrapper::instance().currentCamera.reset();
  model->confEngineStateSyncEvent();
  EXPECT_EQ(model->cameraName, "No available device");
}

TEST_F(ConfSettingModelTest, TheChannelFiresTheTwoRecords) {
  ConfSettingChannel channel(Api2FrontImpl::getEventBus());
  std::vector<std::string> seen;
  auto sync = Api2FrontImpl::getEventBus().on<ConfSettingSyncEvent>(
      [&](const ConfSettingSyncEvent& e) { seen.push_back("sync " + e.map.dump()); });
  auto change = Api2FrontImpl::getEventBus().on<ConfSettingChangeEvent>(
      [&](const ConfSettingChangeEvent& e) { seen.push_back("change " + e.map.dump()); });
  channel.onReceiveNativeMsg("conf_setting_sync_event", std::string(R"({"cur_tab":1})"));
  // A message that is no JSON text, or none, fails and fires nothing.
  EXPECT_ANY_THROW(
      channel.onReceiveNativeMsg("conf_setting_change_event", std::string("[broken")));
  EXPECT_ANY_THROW(channel.onReceiveNativeMsg("conf_setting_sync_event", std::nullopt));
  channel.onReceiveNativeMsg("conf_setting_change_event", std::string(R"({"closePannel":0})"));
  clock.runUntilIdle();
  // Both good messages arrive in order, so the two failures between them neither fired an event
  // nor blocked the channel.
  EXPECT_EQ(seen,
            (std::vector<std::string>{R"(sync {"cur_tab":1})", R"(change {"closePannel":0})"}));
}

}  // namespace
