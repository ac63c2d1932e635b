// A meeting window engine for the multi-engine test: it connects like App,
// takes its meeting identity from its page and, on the test's requests over
// "test/engine", pushes a conference (as the main engine), reports the copy
// it keeps (as any other engine) or asks the main engine to start or stop a
// ring.
#include <QCoreApplication>
#include <map>
#include <memory>
#include <string>

#include "app/meeting/model/data/conference.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "platform/channels/method_channel.h"
#include "platform/engine/default_messenger.h"
#include "platform/engine/engine_start.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using channels::EncodableMap;
using channels::EncodableValue;

// Shared by the three sync objects it is registered on in main, so the total is the sum of their
// events.
class CountingListener : public ConfEngineEventListener {
 public:
  void confEngineStateSyncEvent() override { ++events; }
  int64_t events = 0;
};

// The match is exact, leading slash included where the table has one. An unknown or empty page
// gives nullopt, which main turns into exit code 2.
std::optional<ConfFrontEngineType> typeOfPage(const std::string& page) {
  static const std::map<std::string, ConfFrontEngineType> pages = {
      {"/ConfMainWindow", ConfFrontEngineType::voipMain},
      {"/DeskTopBar", ConfFrontEngineType::deskTopBar},
      {"ConfPreparePage", ConfFrontEngineType::enterPrepare},
      {"/ConfSettingPage", ConfFrontEngineType::videoSetting},
      {"CalledMainWindow", ConfFrontEngineType::calledWindow},
  };
  auto it = pages.find(page);
  if (it == pages.end()) return std::nullopt;
  return it->second;
}

// Arguments that are no map, a missing key and a value that is no integer all give the fallback. A
// boolean is no integer here: "incoming" sent as true reads as 0, so the test has to send 1.
int64_t intArg(const EncodableValue& args, const char* key, int64_t fallback) {
  const auto* map = args.getIf<EncodableMap>();
  const EncodableValue* v = map ? map->find(EncodableValue(key)) : nullptr;
  return v && (v->is<int32_t>() || v->is<int64_t>()) ? v->longValue() : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  engine::EngineStart start = engine::startEngine(app.arguments(), "conf sync engine");
  if (!start.connection) return start.failureExitCode;
  engine::setDefaultMessenger(&start.connection->messenger());
  const auto type = typeOfPage(start.args.page.value_or(""));
  if (!type) return 2;

  ZelkMeetingChannel::instance();
  ConfEngineStateUtil& util = ConfEngineStateUtil::init(*type);
  auto listener = std::make_shared<CountingListener>();
  util.voipMain->registerListener(listener);
  util.deskTopBar->registerListener(listener);
  util.calledWindow->registerListener(listener);

  auto conference = std::make_unique<Conference>();
  // The lambda holds the unique_ptr by reference, so after a push has replaced the conference it
  // hands out the new one. A pointer taken from it earlier dangles from then on.
  ConfEngineBase::setMainConferenceSource([&] { return conference.get(); });

  channels::MethodChannel control(&start.connection->messenger(), "test/engine");
  control.setMethodCallHandler([&](const channels::MethodCall& call,
                                   std::unique_ptr<channels::MethodResult> result) {
    const EncodableValue& a = call.arguments;
    if (call.method == "push") {
      // A fresh conference: cid, member count and whether it still rings.
      conference = std::make_unique<Conference>();
      conference->cid = intArg(a, "cid", 0);
      conference->confName = "conference " + std::to_string(conference->cid);
      conference->setClientStatus(intArg(a, "incoming", 0) ? ConfClientStatus::incoming
                                                           : ConfClientStatus::onGoing);
      // Uids run up from 20000: "members" 3 adds 20000, 20001 and 20002. A missing or negative
      // count adds none.
      for (int64_t i = 0; i < intArg(a, "members", 0); ++i)
        conference->addConfAllMember(ConferenceMember::create(20000 + i, std::nullopt, "m"));
      util.voipMain->updateConference(*conference, true);
      result->success();
    } else if (call.method == "sync") {
      // Sends the current state again without changing it. The reply tells only that the call
      // returned; whether the other engine has the state shows in that engine's "copy" reply.
      util.voipMain->syncConfToSubEngine({ConfFrontStateType::fullUpdate},
                                         {ConfFrontEngineType::deskTopBar});
      result->success();
    } else if (call.method == "relay") {
      ConfEngineStateUtil::callMeetingMethod(
          nlohmann::ordered_json::object(),
          {ConfFrontEngineType::videoSetting, ConfFrontEngineType::enterPrepare,
           ConfFrontEngineType::deskTopBar},
          "relay_probe");
      result->success();
    } else if (call.method == "ring") {
      // Another window starts or stops the callee ring in the main engine.
      ConfEngineStateUtil::callMeetingMethod(nlohmann::ordered_json{{"type", 1}},
                                             {ConfFrontEngineType::voipMain},
                                             intArg(a, "start", 0) ? "start_ring" : "stop_ring");
      result->success();
    } else if (call.method == "closeCalled") {
      util.calledWindow->closeCalledPage(*conference);
      result->success();
    } else if (call.method == "hostCommand") {
      // Here the argument is the bare command name, not a map as in the other requests.
      const auto* name = a.getIf<std::string>();
      if (!name) return result->error("bad_args", "a command name");
      // Detached, so success is answered without waiting for the host's reply.
      engine::detach(ZelkMeetingChannel::toHostCommand(*name, EncodableMap{}));
      result->success();
    } else if (call.method == "copy") {
      // An engine without a copy answers cid -1, an empty name and 0 members, which keeps it apart
      // from a copy whose cid is 0. The event and ring counts are sent either way.
      Conference* copy = ConfEngineBase::_getCurrentConf();
      result->success(
          EncodableMap{{"cid", copy ? copy->cid : int64_t{-1}},
                       {"name", copy && copy->confName ? *copy->confName : std::string()},
                       {"members", static_cast<int64_t>(copy ? copy->allMembersMap.size() : 0)},
                       {"events", listener->events},
                       {"rings", util.voipMain->ringCount}});
    } else {
      result->notImplemented();
    }
  });
  // The handler refers to locals of main by reference, which holds because main stays in exec
  // while requests come in.
  const int status = app.exec();
  // Cleared while the connection still exists, since the messenger belongs to it and both go when
  // main returns.
  engine::setDefaultMessenger(nullptr);
  return status;
}
