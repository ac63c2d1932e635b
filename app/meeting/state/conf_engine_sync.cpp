// How the conference travels between engines: the main engine's pushes, a
// copy's updates from them, and the notices to the windows that asked the
// main engine for a conference.
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/server_conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_base_report.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// State shared by the sync objects of this engine. The main engine reads its conference through
// mainConference, while the other engines work on copy, which is filled from the main engine's
// pushes.
struct Sources {
  std::function<Conference*()> mainConference;
  std::function<bool()> screenShareStyle;
  std::shared_ptr<Conference> copy;
};

Sources& sources() {
  static Sources s;
  return s;
}

Json membersJson(const Conference& conference) {
  Json list = Json::array();
  for (const auto& [uid, member] : conference.allMembersMap) list.push_back(member->toJson());
  return list;
}

// The names are picked by the enumerator's number, so they must stand in the enum's order and
// cover all of it; a new state type without a name would read past the array.
std::string stateTypeText(ConfFrontStateType type) {
  static const char* const names[] = {"confInfo", "selfMember", "members", "shareData",
                                      "fullUpdate"};
  return std::string("ConfFrontStateType.") + names[static_cast<size_t>(type)];
}

// A list as the log shows one: its values' text forms in brackets.
template <typename T, typename TextOf>
std::string listText(const std::vector<T>& values, TextOf textOf) {
  // Two values give "[a, b]", and an empty list gives "[]".
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ", ";
    out += textOf(values[i]);
  }
  return out + "]";
}

}  // namespace

void ConfEngineBase::setMainConferenceSource(std::function<Conference*()> source) {
  sources().mainConference = std::move(source);
}

void ConfEngineBase::setScreenShareStyleSource(std::function<bool()> source) {
  sources().screenShareStyle = std::move(source);
}

// Without a source the answer is false, so nothing meant for the share bar is sent until one is
// set.
bool ConfEngineBase::mainWindowInScreenShare() {
  return sources().screenShareStyle && sources().screenShareStyle();
}

void ConfEngineBase::resetForTest() {
  sources().mainConference = nullptr;
  sources().screenShareStyle = nullptr;
  auto& report = ZelkBaseReport::deskReport().conference;
  // The report's conference is cleared only when it is this engine's copy; one set from elsewhere
  // is left alone.
  if (report == sources().copy) report.reset();
  sources().copy.reset();
}

// Creates an empty conference on first use, so callers need no null check. The reference lasts
// only until updateConfFromVoipMain replaces the copy.
Conference& ConfEngineBase::_currentConf() {
  auto& copy = sources().copy;
  if (!copy) copy = std::make_shared<Conference>();
  return *copy;
}

// In the main engine the result may be null, when no source is set or the source has no
// conference. In other engines it is not null, but may be a copy that has received nothing yet.
Conference* ConfEngineBase::_getCurrentConf() {
  if (ConfEngineStateUtil::currentEngineType() == ConfFrontEngineType::voipMain) {
    return sources().mainConference ? sources().mainConference() : nullptr;
  }
  return &_currentConf();
}

void ConfEngineBase::syncConfToSubEngine(const std::vector<ConfFrontStateType>& stateTypes,
                                         const std::vector<ConfFrontEngineType>& engineTypes) {
  // Sync objects call this from supEngineInitComplete without knowing which engine they run in;
  // this check makes the main engine the only sender.
  if (ConfEngineStateUtil::currentEngineType() != ConfFrontEngineType::voipMain) return;
  MeetingLog::info("会议信息同步Start", MeetingContext::normal,
                   "syncConfToSubEngine:" + listText(stateTypes, stateTypeText) +
                       " engineTypes:" + listText(engineTypes, engineTypeText));
  const Conference* conference = _getCurrentConf();
  Json map = Json::object();
  // Without a conference the key is still sent, with null as its value. updateConfFromVoipMain
  // applies only objects and arrays, so null leaves the receiver's data as it was and does not
  // clear it.
  auto confInfo = [&] { map["conf_info"] = conference ? conference->toJson() : Json(); };
  auto shareData = [&] { map["shareData"] = conference ? conference->shareData.toJson() : Json(); };
  auto members = [&] { map["members"] = conference ? membersJson(*conference) : Json(); };
  for (ConfFrontStateType type : stateTypes) {
    switch (type) {
      case ConfFrontStateType::confInfo:
        confInfo();
        break;
      case ConfFrontStateType::selfMember:
        map["selfMember"] = conference && conference->currentMember()
                                ? conference->currentMember()->toJson()
                                : Json();
        break;
      case ConfFrontStateType::members:
        members();
        break;
      case ConfFrontStateType::shareData:
        shareData();
        break;
      // Covers conference, share data and members, but not "selfMember"; a caller that needs that
      // key lists it separately. A type listed twice just writes the same key again.
      case ConfFrontStateType::fullUpdate:
        confInfo();
        shareData();
        members();
        break;
    }
  }
  ConfEngineStateUtil::callMeetingMethod(std::move(map), engineTypes, "update_conference_info");
}

void ConfEngineBase::updateConfFromVoipMain(const Json& params) {
  const ConfFrontEngineType current = ConfEngineStateUtil::currentEngineType();
  // The main engine owns the conference that the copies follow, so it takes no update for itself.
  if (current == ConfFrontEngineType::voipMain) return;
  MeetingLog::info("会议信息同步End", MeetingContext::normal,
                   "updateConfFromVoipMain:" + engineTypeText(current));
  // Returns before the notice at the end, so an empty push does not wake the listeners.
  if (!params.is_object() || params.empty()) return;
  auto& copy = sources().copy;
  if (auto info = params.find("conf_info"); info != params.end() && info->is_object()) {
    // Only the same conference id keeps the copy; a missing one is another.
    const auto cid = info->find("cid");
    // With a copy of cid 7, an update with cid 7 is merged into it and keeps its members. An
    // update with cid 8, with none, or with "7" as text starts a new conference, so members of the
    // old one are not carried over.
    if (cid == info->end() || !cid->is_number_integer() ||
        cid->get<int64_t>() != _currentConf().cid) {
      copy = std::make_shared<Conference>();
      copy->updateCurrentMember();
    }
    // copy cannot be null here: either it was just replaced, or the comparison above called
    // _currentConf(), which creates it.
    copy->updateWithInfo(*info);
  }
  // Fetched only after the possible replacement; a reference taken earlier could point to the
  // discarded conference.
  Conference& conference = _currentConf();
  if (auto self = params.find("selfMember"); self != params.end() && self->is_object()) {
    // updateMembersWithInfo takes a list, so the single member is wrapped in an array of one.
    const Json one = Json::array({*self});
    conference.updateMembersWithInfo(&one);
  }
  if (auto members = params.find("members"); members != params.end() && members->is_array()) {
    conference.updateMembersWithInfo(&*members);
  }
  if (auto share = params.find("shareData"); share != params.end() && share->is_object()) {
    conference.shareData.updateWithJson(*share);
  }
  // This window's reports name the conference it was last told of.
  ZelkBaseReport::deskReport().conference = sources().copy;
  // Comes last, so that listeners find the conference, members, share data and report all up to
  // date.
  notifyListener();
}

Json ConfEngineVoipMain::_callParams(const Conference& conference, bool isAll) const {
  Json map = Json::object();
  map["conf_info"] = conference.toJson();
  // Uses the identity of the window that asked for the conference if there is one, otherwise this
  // engine's own. buildConference reads the same key back on the other side.
  map["engineJsonInfo"] = conference.engineJsonInfo
                              ? *conference.engineJsonInfo
                              : ConfEngineStateUtil::_currentEngineInfo().toJson();
  if (isAll) map["members"] = membersJson(conference);
  return map;
}

void ConfEngineVoipMain::updateConference(Conference& conference, bool isAll, bool syncDeskBar) {
  // An incoming conference has not been joined yet, so it must not replace the current conference
  // information.
  if (conference.clientStatus() == ConfClientStatus::incoming) {
    MeetingLog::info("voip_main_engine", MeetingContext::normal,
                     "未入会不更新当前会议信息conf: " + conference.toString());
    return;
  }
  if (!isFromSelfEngine()) return;
  const Json params = _callParams(conference, isAll);
  engine::detach(ZelkMeetingChannel::toHostCommand("update_conference_info", toEncodable(params)));
  // The command above goes straight to the host, so the share bar gets its own relayed copy, and
  // only while the main window is sharing.
  if (syncDeskBar && mainWindowInScreenShare()) {
    ConfEngineStateUtil::callMeetingMethod(params, {ConfFrontEngineType::deskTopBar},
                                           "update_conference_info");
  }
}

Json ConfEngineWindowSync::pageParams(const Conference& conference) {
  Json map = Json::object();
  map["conf_info"] = conference.toJson();
  // A missing identity becomes an empty string here, not this engine's own identity as in
  // _callParams. buildConference accepts only an object under this key, so the string sets nothing
  // there.
  map["engineJsonInfo"] = conference.engineJsonInfo ? *conference.engineJsonInfo : Json("");
  return map;
}

// Chooses the route by where the request came from: a request of this engine goes straight to its
// host, another window's is relayed to that window's engine type. On the relay path engineType()
// must hold a value, because it is dereferenced.
void ConfEngineWindowSync::send(const std::string& command, const Json& params) {
  if (isFromSelfEngine()) {
    engine::detach(ZelkMeetingChannel::toHostCommand(command, toEncodable(params)));
  } else {
    ConfEngineStateUtil::callMeetingMethod(params, {*engineType()}, command);
  }
}

void ConfEngineWindowSync::notifyConfRequestStatus(const Conference& conference,
                                                   bool isRequesting) {
  Json map = pageParams(conference);
  map["errorTips"] = "";
  map["isRequesting"] = isRequesting;
  send("notify_conf_request_status", map);
}

void ConfEngineWindowSync::closePage(const Conference& conference) {
  send(closeCommand_, pageParams(conference));
}

void ConfEngineWindowSync::notifyAcceptWithConfirm(const Conference& conference,
                                                   const ServerConference& server) {
  Json map = pageParams(conference);
  map["server_conf"] = server.toJson();
  send("notify_accept_with_confirm", map);
}

void ConfEngineWindowSync::confirmSwitchRemoteConferenceToLocal(const Conference& conference) {
  send("notify_switch_remote_to_Local", pageParams(conference));
}

void ConfEngineWindowSync::notifyConferenceEnded(const Conference& conference) {
  // The window's own spelling.
  send("notfiy_conf_ended", pageParams(conference));
}

void ConfEnginePrepare::confirmSwitchToConference(const Conference& conference) {
  send("notify_start_new_with_confirm", pageParams(conference));
}

// Second half of closePage for another window. send relays the close command to that window's
// engine, and this handler passes it on to the host there with its parameters unchanged.
void ConfEngineWindowSync::toFrontCommand(const std::string& command,
                                          const channels::EncodableValue& params) {
  if (command != closeCommand_) return;
  engine::detach(ZelkMeetingChannel::toHostCommand(command, params));
}

// Reads and checks the whole request before anything is sent, so one bad position stops it
// entirely. Positions run from 0 to that of fullUpdate; [0, -1] throws at -1 and pushes nothing.
void ConfEngineVoipMain::requestConferenceInfo(const Json& params) {
  std::vector<ConfFrontStateType> states;
  // A request without "engineType", or with null there, is answered to the engine type at position
  // 0.
  int64_t engine = 0;
  if (params.is_object()) {
    if (auto list = params.find("stateTypeList"); list != params.end() && !list->is_null()) {
      // get_ref throws if the value is not an array, so a wrong kind is an error and not an empty
      // request.
      for (const Json& position : list->get_ref<const Json::array_t&>()) {
        const int64_t at = integerOf(position, "stateTypeList");
        if (at < 0 || at > static_cast<int64_t>(ConfFrontStateType::fullUpdate)) {
          throw std::out_of_range("request_conference_info: no state type at " +
                                  std::to_string(at));
        }
        states.push_back(static_cast<ConfFrontStateType>(at));
      }
    }
    if (auto type = params.find("engineType"); type != params.end() && !type->is_null()) {
      engine = integerOf(*type, "engineType");
    }
  }
  const auto target = engineTypeAt(engine);
  if (!target)
    throw std::out_of_range("request_conference_info: no engine type at " + std::to_string(engine));
  syncConfToSubEngine(states, {*target});
}

// Needed only when the conference came from another window, whose engine must ask the main one to
// act. It sends members as well, so that buildConference can rebuild the conference there. The two
// methods below work the same way.
void ConfEngineVoipMain::switchRemoteConferenceToLocal(const Conference& conference) {
  if (isFromSelfEngine()) return;
  ConfEngineStateUtil::callMeetingMethod(_callParams(conference, true),
                                         {ConfFrontEngineType::voipMain},
                                         "main_engine_switch_remote_to_local_conference");
}

void ConfEngineVoipMain::switchToJoinConference(const Conference& conference) {
  if (isFromSelfEngine()) return;
  ConfEngineStateUtil::callMeetingMethod(_callParams(conference, true),
                                         {ConfFrontEngineType::voipMain},
                                         "main_engine_switch_to_join_conference");
}

void ConfEngineVoipMain::switchToStartNewConference(const Conference& conference) {
  if (isFromSelfEngine()) return;
  ConfEngineStateUtil::callMeetingMethod(_callParams(conference, true),
                                         {ConfFrontEngineType::voipMain},
                                         "main_engine_switch_to_start_new_conference");
}

// Counterpart of _callParams. Parameters that are not an object still give a usable conference
// that holds only what updateCurrentMember sets, and a part of the wrong kind is skipped without
// an error.
std::unique_ptr<Conference> ConfEngineVoipMain::buildConference(const Json& params,
                                                                bool prepareMembers) {
  auto conference = std::make_unique<Conference>();
  conference->updateCurrentMember();
  if (!params.is_object()) return conference;
  if (auto info = params.find("conf_info"); info != params.end() && info->is_object()) {
    conference->updateWithInfo(*info);
  }
  if (auto members = params.find("members"); members != params.end() && members->is_array()) {
    // The same "members" list goes through one of two updates, so the caller must say whether it
    // describes prepared members or actual ones.
    if (prepareMembers) {
      conference->updatePrepareMembersInfo(&*members);
    } else {
      conference->updateMembersWithInfo(&*members);
    }
  }
  // The asking window's identity, so that the answers find it again.
  auto engine = params.find("engineJsonInfo");
  // "engineInfo" is tried when "engineJsonInfo" is missing or null. An empty string under the
  // first key does not lead here, and then no identity is stored.
  if (engine == params.end() || engine->is_null()) engine = params.find("engineInfo");
  if (engine != params.end() && engine->is_object()) conference->engineJsonInfo = *engine;
  return conference;
}
