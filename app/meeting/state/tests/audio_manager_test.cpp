// The audio session through the scripted host: the requests and their
// answers, and the session events that reach the listeners or are dropped.
#include "app/meeting/state/audio_manager.h"

#include <gtest/gtest.h>

#include "app/services/api2_front_impl.h"
#include "app/services/tests/services_fixture.h"
#include "platform/engine/testing/await_task.h"

namespace {

using Json = nlohmann::ordered_json;
using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

// Turns each callback into a word in one shared list, so a single vector comparison checks which
// events came, how often and in what order.
class RecordingListener : public AudioManagerListener {
 public:
  void audioSessionInterrupted(bool begin) override {
    events.push_back(begin ? "interrupt start" : "interrupt end");
  }
  void audioSessionPortDidChanged() override { events.push_back("port"); }
  void audioSessionModeChanged() override { events.push_back("mode"); }
  std::vector<std::string> events;
};

// Builds a device description in the host's map form. The name is derived from the id:
// route("headset-2", 4) is named "headset-2 name", and its port 4 is read back as headphones in
// the request test.
EncodableValue route(const std::string& id, int64_t port) {
  return EncodableValue(EncodableMap{{EncodableValue("deviceId"), EncodableValue(id)},
                                     {EncodableValue("deviceName"), EncodableValue(id + " name")},
                                     {EncodableValue("isValid"), EncodableValue(true)},
                                     {EncodableValue("portType"), EncodableValue(port)}});
}

class AudioManagerTest : public ServicesTest {
 protected:
  AudioManagerTest() {
    host.answerHostEvent("audio_session_manager_event", [this](const Front2NAMessage& m) {
      const Json body = Json::parse(*m.params);
      // Recorded before the answer is chosen, so asks holds every request in call order, whichever
      // branch answers it.
      asks.push_back(body);
      switch (body["actionIndex"].get<int64_t>()) {
        case static_cast<int64_t>(ZelkAudioSessionAction::currentOutput):
          return route("speaker-1", 3);
        case static_cast<int64_t>(ZelkAudioSessionAction::allAudioOutputs):
          return EncodableValue(EncodableList{route("speaker-1", 3), route("headset-2", 4)});
        // The mode and route changes land here, and true is what makes them report success.
        default:
          return EncodableValue(true);
      }
    });
  }
  template <typename T>
  T await(QCoro::Task<T> task) {
    return engine::testing::awaitTask(clock, std::move(task));
  }
  // A session event as the host sends it: the action inside "data" text.
  static NA2FrontMessage event(const std::string& data) {
    // The session action is encoded twice: event("[1, 2]") has the valid params {"data":"[1, 2]"},
    // so the outer text parses and it is the inner text that gets refused.
    return NA2FrontMessage{"audio_session_manager_event", Json{{"data", data}}.dump()};
  }
  bool logged(const std::string& text) const {
    for (const auto& line : logLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  std::vector<Json> asks;
};

TEST_F(AudioManagerTest, RequestsCarryTheActionAndReadTheAnswer) {
  const AudioDeviceInfo current = await(AudioManager::currentOutputRoute());
  EXPECT_EQ(current.deviceId, "speaker-1");
  EXPECT_EQ(current.portType, ZelkAudioSessionPort::speaker);
  const auto all = await(AudioManager::allAudiOutputs());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].deviceId, "headset-2");
  EXPECT_EQ(all[1].portType, ZelkAudioSessionPort::headphones);
  // Called without arguments, it must still send audioMode 2 and forceChange true, as asks[2]
  // shows.
  EXPECT_TRUE(await(AudioManager::changeMode()));
  EXPECT_TRUE(await(AudioManager::changeOutputRoute(all[1])));
  ASSERT_EQ(asks.size(), 4u);
  // Compares the whole request, including the empty object sent when an action has no parameters.
  // With ordered_json the order of the keys counts too, so actionIndex has to come first.
  EXPECT_EQ(asks[0], (Json{{"actionIndex", 3}, {"actionParams", Json::object()}}));
  EXPECT_EQ(asks[1]["actionIndex"], 10);
  EXPECT_EQ(asks[2], (Json{{"actionIndex", 5},
                           {"actionParams", {{"audioMode", 2}, {"forceChange", true}}}}));
  // The route change hands the host back its own description.
  EXPECT_EQ(asks[3]["actionIndex"], 7);
  EXPECT_EQ(asks[3]["actionParams"]["deviceId"], "headset-2");
  EXPECT_EQ(asks[3]["actionParams"]["portType"], 4);
}

TEST_F(AudioManagerTest, ARouteWithoutItsHostDescriptionIsNotAskedFor) {
  EXPECT_FALSE(await(AudioManager::changeOutputRoute(std::nullopt)));
  // An id alone is not enough: this info was not read from a host answer, so there is no
  // description to hand back.
  AudioDeviceInfo bare;
  bare.deviceId = "speaker-1";
  EXPECT_FALSE(await(AudioManager::changeOutputRoute(bare)));
  // The scripted host would have answered true, so the empty list shows that both refusals were
  // decided before asking.
  EXPECT_TRUE(asks.empty());
}

// Any engine's dispatcher, as the engine's start makes it, hands the host's
// session events to the engine's audio manager: no meeting start-up needed.
TEST_F(AudioManagerTest, EveryEnginesDispatcherHandsSessionEventsToItsAudioManager) {
  auto listener = std::make_shared<RecordingListener>();
  AudioManager::instance().registerListener(listener);
  Api2FrontImpl front;
  installAudioSessionHandler(front);
  front.toFrontMessageProc(event(Json{{"actionIndex", 12}}.dump()));
  EXPECT_EQ(listener->events, std::vector<std::string>{"port"});
}

TEST_F(AudioManagerTest, SessionEventsReachTheLiveListenersInOrder) {
  auto first = std::make_shared<RecordingListener>();
  auto second = std::make_shared<RecordingListener>();
  {
    // The test drops its pointer at the closing brace, before any event is sent. Dispatch has to
    // get past this registration and still reach the two listeners added after it.
    auto gone = std::make_shared<RecordingListener>();
    AudioManager::instance().registerListener(gone);
  }
  AudioManager::instance().registerListener(first);
  AudioManager::instance().registerListener(second);
  // Seven events go in and four words come out: 11 gives "mode", 12 "port", 13 "interrupt start"
  // and 14 "interrupt end", while 16, 15 and 99 notify nobody.
  for (int64_t action : {11, 12, 13, 14, 16, 15, 99}) {
    AudioManager::instance().handleReceiveMessage(event(Json{{"actionIndex", action}}.dump()));
  }
  const std::vector<std::string> expected{"mode", "port", "interrupt start", "interrupt end"};
  EXPECT_EQ(first->events, expected);
  EXPECT_EQ(second->events, expected);

  // Unreadable events are logged and dropped.
  struct Case {
    NA2FrontMessage message;
    // The start of the text names the layer that refused the event: params for the outer text,
    // data for the inner one, actionType for the index. The string "12" and the number 1.5 are
    // refused rather than converted, and a missing index is logged as null.
    const char* log;
  } cases[] = {
      {NA2FrontMessage{"audio_session_manager_event", "not json"}, "params异常 type:not json"},
      {event("[1, 2]"), "data异常 type:[1, 2]"},
      {event(Json{{"actionIndex", "12"}}.dump()), "actionType异常 type:12"},
      {event(Json{{"actionIndex", 1.5}}.dump()), "actionType异常 type:1.5"},
      {event(Json{{"mode", 2}}.dump()), "actionType异常 type:null"},
      {NA2FrontMessage{"audio_session_manager_event", std::nullopt}, "params异常 type:"},
  };
  for (const auto& c : cases) {
    AudioManager::instance().handleReceiveMessage(c.message);
    EXPECT_TRUE(logged(c.log)) << c.log;
  }
  // The params are a valid port event, so only the message name can keep it from the listeners.
  AudioManager::instance().handleReceiveMessage(
      NA2FrontMessage{"other_event", event(Json{{"actionIndex", 12}}.dump()).params});
  // Still the four words from the loop above, so neither the unreadable events nor the foreign one
  // added anything.
  EXPECT_EQ(first->events, expected);
}

}  // namespace
