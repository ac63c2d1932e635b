#include "app/shell/device_manager.h"

#include "app/services/tests/services_fixture.h"

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using Json = nlohmann::ordered_json;

class DeviceManagerTest : public ServicesTest {
 protected:
  DeviceManager& devices = DeviceManager::instance();
};

TEST_F(DeviceManagerTest, ListsDevicesFromTheHostsAnswer) {
  struct Case {
    Value answer;
    std::vector<std::pair<std::string, Json>> devices;
    bool fails;
  };
  const Case cases[] = {
      {Value(EncodableList{Value(EncodableMap{{Value("name"), Value("Mic")}, {Value("id"), Value(int64_t{3})}}),
                           Value(EncodableMap{{Value("id"), Value("usb-1")}})}),
       {{"Mic", 3}, {"", "usb-1"}}, false},
      {Value(EncodableList{}), {}, false},
      {Value("none"), {}, true},
      {Value(EncodableList{Value(EncodableMap{{Value("name"), Value(int64_t{1})}})}), {}, true},
  };
  for (const auto& c : cases) {
    host.answerHostEvent("getAllAudioInputList", c.answer);
    host.answerHostEvent("getAllAudioOutputList", c.answer);
    auto in = engine::toFuture(devices.getAllAudioInputList());
    auto out = engine::toFuture(devices.getAllAudioOutputList());
    clock.flush();
    ASSERT_EQ(in.hasError(), c.fails) << hostValueText(c.answer);
    ASSERT_EQ(out.hasError(), c.fails);
    if (c.fails) continue;
    std::vector<std::pair<std::string, Json>> got;
    for (const auto& d : in.get()) got.emplace_back(d.name, d.id);
    EXPECT_EQ(got, c.devices);
  }
  EXPECT_FALSE(host.sentMessages("getAllAudioInputList")[0].msgType);
}

TEST_F(DeviceManagerTest, SettersSendAndDoNotWait) {
  host.failHostEvent("setInputVolume", "E", "no device");
  devices.setAudioInputDefaultDeviceId("mic-2");
  devices.setAudioOutputDefaultDeviceId(7);
  devices.setInputVolume(0.5);
  devices.setOutputVolume(1);
  devices.setSpeakerMute();
  devices.setMicrophoneMute(std::nullopt);
  devices.setMicrophoneUnmute("c-9");
  devices.openSystemSoundPanel();
  clock.flush();
  std::vector<std::pair<std::string, std::string>> sent;
  for (const auto& m : host.sentMessages()) {
    if (m.event == "log_event") continue;
    sent.emplace_back(*m.event, m.params.value_or("<none>"));
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"setAudioInputDefaultDeviceId", R"({"deviceId":"mic-2"})"},
      {"setAudioOutputDefaultDeviceId", R"({"deviceId":7})"},
      {"setInputVolume", R"({"volume":0.5})"},
      {"setOutputVolume", R"({"volume":1.0})"},
      {"setOutputMute", R"({"mute":true})"},
      {"setMicrophoneMute", R"({"conferenceId":null})"},
      {"setMicrophoneUnmute", R"({"conferenceId":"c-9"})"},
      {"openSystemSoundPanel", "<none>"}};
  EXPECT_EQ(sent, expected);
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(DeviceManagerTest, QuestionsCheckTheirAnswersKind) {
  host.answerHostEvent("getOutputVolume", Value(0.25));
  host.answerHostEvent("getOutputMute", Value(true));
  host.answerHostEvent("is_support_beauty", Value(int64_t{1}));
  host.answerHostEvent("getDefaultInputAudioDeviceID", Value("dev"));
  auto volume = engine::toFuture(devices.getOutputVolume());
  auto mute = engine::toFuture(devices.isSpeakerMute());
  auto beauty = engine::toFuture(devices.getIsSupportBeauty());
  auto id = engine::toFuture(devices.getDefaultInputAudioDeviceID());
  clock.flush();
  EXPECT_EQ(volume.get(), 0.25);
  EXPECT_TRUE(mute.get());
  EXPECT_THROW(beauty.get(), HostAnswerTypeError);
  EXPECT_EQ(id.get(), Value("dev"));
}

}  // namespace
