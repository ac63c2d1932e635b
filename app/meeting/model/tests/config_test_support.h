/*
 * Connects the preference client to a real store through in-process channel handlers, and gives
 * configuration tests a current user and tables of host answers. A message passes from the client
 * through the messenger to a handler in the registry, and its reply returns the same way, crossing
 * the event loop in both directions. The static preference pointer and the static user directory
 * refer to objects owned here, so they are cleared before those objects go.
 */
#pragma once
// The configuration and report tests: the services fixture (scripted host,
// virtual clock) with a current user, a dynamic configuration answered from
// a table, and the engine's preference store on a real SQLite file behind
// the host's own key-value channel handler.
#include <QTemporaryDir>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app/meeting/model/config/zelk_app_config_storage.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/services/json_params.h"
#include "app/services/tests/services_fixture.h"
#include "platform/engine/scheduler.h"
#include "platform/host/channel_registry.h"
#include "platform/host/host_paths.h"
#include "platform/host/host_services.h"
#include "platform/host/key_value_store.h"

// An engine messenger whose messages go to the host's channel handlers, the
// replies coming back on a later turn of the loop.
class RegistryMessenger : public channels::BinaryMessenger {
 public:
  // The registry is borrowed and has to outlive the messenger.
  explicit RegistryMessenger(devhost::ChannelRegistry& registry) : registry_(registry) {}
  void send(const std::string& channel, const uint8_t* message, size_t size,
            channels::BinaryReply reply) const override {
    // The caller's buffer need not last beyond this call, while the handler runs on a later turn,
    // so the bytes are copied. The queued work also holds this, so the messenger has to live until
    // it has run.
    std::vector<uint8_t> bytes(message, message + size);
    engine::Scheduler::current().singleShot(0, [this, channel, bytes, reply] {
      const devhost::HostChannelHandler* handler = registry_.find(channel);
      if (!handler) {
        // An empty reply ends the wait of a caller whose channel nobody handles.
        if (reply) reply(nullptr, 0);
        return;
      }
      (*handler)(1, bytes.data(), bytes.size(), [reply](const uint8_t* data, size_t n) {
        // Copied for the same reason: the handler's data may be gone when the reply runs on the
        // next turn.
        std::vector<uint8_t> answer(data, data + n);
        engine::Scheduler::current().singleShot(0, [reply, answer] {
          if (reply) reply(answer.data(), answer.size());
        });
      });
    });
  }
  void setMessageHandler(const std::string&, channels::BinaryMessageHandler) override {}

 private:
  devhost::ChannelRegistry& registry_;
};

// The host side of the preference store: one SQLite file, reopened by
// restart() as a new host process would.
class PreferenceHost {
 public:
  PreferenceHost() : paths_(devhost::HostPaths::resolve(dir_.path().toStdString())) { start(); }
  // Built from the store upwards, as each later object refers to earlier ones. The static pointer
  // is set last, when the client is ready.
  void start() {
    store_ = std::make_unique<devhost::KeyValueStore>(paths_.storeFile());
    registry_ = std::make_unique<devhost::ChannelRegistry>();
    devhost::installHostServices(*registry_, *store_, paths_);
    messenger_ = std::make_unique<RegistryMessenger>(*registry_);
    client_ = std::make_unique<KeyValuePreferences>(messenger_.get());
    ZelkAppConfigStorage::perference() = client_.get();
  }
  void restart() {
    // Taken down in reverse, pointer first, so that nothing refers to a destroyed object. The
    // directory stays, which lets the new store find the old file.
    ZelkAppConfigStorage::perference() = nullptr;
    client_.reset();
    messenger_.reset();
    registry_.reset();
    store_.reset();
    start();
  }
  ~PreferenceHost() { ZelkAppConfigStorage::perference() = nullptr; }
  devhost::KeyValueStore& store() { return *store_; }
  KeyValuePreferences& client() { return *client_; }

 private:
  // Declared first and so destroyed last: the temporary directory is removed after the store has
  // closed its file.
  QTemporaryDir dir_;
  devhost::HostPaths paths_;
  std::unique_ptr<devhost::KeyValueStore> store_;
  std::unique_ptr<devhost::ChannelRegistry> registry_;
  std::unique_ptr<RegistryMessenger> messenger_;
  std::unique_ptr<KeyValuePreferences> client_;
};

class ConfigTest : public ServicesTest {
 protected:
  using Json = nlohmann::ordered_json;

  // The answers look into the tables at the time of the request, so a test may fill or change them
  // after construction.
  ConfigTest() {
    User me;
    me.imid = 42;
    me.corpId = 7;
    directory.current_ = me;
    MeetingUserDirectory::setCurrent(&directory);
    host.answerHostEvent("front_call_native_qecore_dynaConfig", [this](const Front2NAMessage& m) {
      const Json ask = Json::parse(*m.params);
      // Repeated requests are kept in order, which lets a test tell a cached value from a second
      // question.
      asked.push_back(ask.at("qecoreKey").get<std::string>());
      auto it = dyna.find(ask.at("qecoreKey").get<std::string>());
      return it == dyna.end() ? fallback(ask.at("type").get<std::string>()) : it->second;
    });
    host.answerHostEvent("front_call_native_ABTest", [this](const Front2NAMessage& m) {
      const std::string key = Json::parse(*m.params).at("featureKey").get<std::string>();
      abAsked.push_back(key);
      auto it = ab.find(key);
      return it == ab.end() ? Value(std::string()) : it->second;
    });
  }
  // The directory is a member of this fixture, so the static pointer would dangle after it.
  ~ConfigTest() override { MeetingUserDirectory::setCurrent(nullptr); }

  // What the host answers for a key it has no value for.
  static Value fallback(const std::string& type) {
    if (type == "configMap") return Value(channels::EncodableMap{});
    if (type == "configInt64") return Value(int64_t{0});
    return Value(std::string());
  }
  // Stores the value as JSON text, while map() below stores it as a structured channel value, the
  // two forms in which a setting can arrive.
  void json(const std::string& key, const Json& value) { dyna[key] = Value(value.dump()); }
  void map(const std::string& key, const Json& value) { dyna[key] = toEncodable(value); }

  // Strips line ends at the end of the file, so "abc\r\n" is returned as "abc". A file that cannot
  // be opened fails the test but still returns an empty text.
  static std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VELACORD_TEST_DATA) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }

  // Errors of detached work surface when the loop runs, so it is run until idle before the list is
  // read.
  std::vector<std::string> uncaughtNow() {
    clock.runUntilIdle();
    return uncaught;
  }

  InMemoryUserDirectory directory;
  std::map<std::string, Value> dyna;
  std::map<std::string, Value> ab;
  std::vector<std::string> asked;
  std::vector<std::string> abAsked;
};
