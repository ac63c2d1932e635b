#pragma once
// A meeting engine against the scripted host: each case starts without an
// identity, the host takes every meeting command, and the commands sent are
// read back as (command, JSON parameters).
#include <string>
#include <utility>
#include <vector>

#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "app/services/tests/services_fixture.h"

class EngineStateFixture : public ServicesTest {
 protected:
  EngineStateFixture() {
    ConfEngineStateUtil::resetForTest();
    ZelkMeetingChannel::instance().installHandlers();
    host.answer(kMeetingToHostCommand, [](const Value&) {
      return std::optional<Value>(channels::EncodableList{Value()});
    });
  }
  ~EngineStateFixture() override { ConfEngineStateUtil::resetForTest(); }

  // Starts this engine as `type` and forgets the start-up traffic.
  void become(ConfFrontEngineType type) {
    ConfEngineStateUtil::init(type);
    clock.runUntilIdle();
    host.clearSent();
  }
  ConfEngineStateUtil& util() { return ConfEngineStateUtil::instance(); }

  std::vector<std::pair<std::string, nlohmann::ordered_json>> hostCommands() {
    clock.runUntilIdle();
    std::vector<std::pair<std::string, nlohmann::ordered_json>> out;
    for (const auto& v : host.sentOn(kMeetingToHostCommand)) {
      const auto& args = v.as<channels::EncodableList>();
      out.emplace_back(args.at(0).as<std::string>(), fromEncodable(args.at(1)));
    }
    return out;
  }
};
