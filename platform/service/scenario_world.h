#pragma once
// The embedded service as a small world: users, conferences and their
// members, held here. It answers the meeting and light-message commands of
// the host's user with the replies the service gives, and pushes each notify
// to the users it concerns: the host's user receives them on the connection,
// every other user's are kept in that user's outbox. Notifies about a user's
// own action carry that user's platform ("mac" for the host's user), as the
// service echoes them to the user's other clients.
//
// Tests and the dev host drive it with scenario scripts (see run()); an
// observer hears what happens in the world, so that stand-ins of other
// plugins (the media engine) can follow the scripted members.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/service/room_device_service.h"
#include "platform/service/scripted_service.h"
#include "platform/service/work_status_service.h"

namespace service {

// A scenario line that does not parse or names what the world lacks.
class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command of the host's user that the service turns down with `code`.
class CommandRefused : public ScenarioError {
 public:
  CommandRefused(int64_t code, const std::string& why) : ScenarioError(why), code(code) {}
  int64_t code;
};

struct WorldUser {
  int64_t uid = 0;
  std::string name;
  // The name English windows show; empty where the person's name is one
  // that reads the same in both languages.
  std::string englishName;
  std::string account;
  std::string plat = "mac";
  // The mobile number a call is forwarded to; none when empty.
  std::string phone;
  // Whether the person's mobile client is online, which the host tells a
  // caller deciding to forward an unanswered call to the phone.
  bool mobileOnline = false;
  // The client's version, also named in the user's member elements; a host
  // below 8.4 cannot take AI-minutes or recording requests (412).
  std::string version = "9.8";

  // The name a window in `lang` ("zh" or "en") shows.
  const std::string& nameIn(std::string_view lang) const {
    return lang == "en" && !englishName.empty() ? englishName : name;
  }
};

enum class MemberState { invited, joined, rejected, left };

struct WorldMember {
  int64_t uid = 0;
  MemberState state = MemberState::invited;
  bool muted = false;
  bool videoMuted = false;
  int64_t statusSeq = 0;
  // What the member shares, as a member list reports it: "share_mode" ("1"
  // sharing, "2" paused; empty for none), "share_status" (the share's kind)
  // and "share_data" (the share's text as the member sent it).
  std::string shareMode;
  std::string shareKind;
  std::string shareData;
  // The platform of the client the member joined on; empty for the user's own.
  std::string client;
  bool removed = false;
};

struct WorldConference {
  int64_t cid = 0;
  std::string sid;
  std::string name;
  // The title English windows show; empty where it reads the same in both
  // languages (as a title the host's user gave it does).
  std::string englishName;
  int64_t creator = 0;
  int64_t id = 0;       // the meeting number; 0 for a call
  bool meeting = false;
  int64_t callType = 0;   // 1 two-party call, 0 meeting
  int64_t mediaType = 2;  // 0 audio, 2 video
  bool encrypt = false;
  // The media key (Base64 text) that the clients of the members who joined
  // hold: generated for the meeting by its creator's client. Empty when none
  // of them holds one, as when the host's user created it (its own client
  // holds the key).
  std::string mediaKey;
  bool ended = false;
  bool locked = false;
  bool muteOnJoin = false;  // the host has members join with the microphone off
  int64_t beginTime = 0;  // ms
  int64_t bookedStart = 0;  // s, the start the booking names; 0 without one
  int64_t relayId = 0;
  int64_t statusSeq = 0;
  // How it ended, as the service's conference status: 4 cancelled by the
  // caller, 5 rejected by the callee, 6 left by all, 0 otherwise.
  int64_t endStatus = 0;
  std::vector<WorldMember> members;
  bool aigc = false;       // AI minutes on
  bool recording = false;  // smart recording runs
  // The service's scene of the conference ("live", "prepare_live"); none when empty.
  std::string scene;

  WorldMember* member(int64_t uid);
  const WorldMember* member(int64_t uid) const;
  size_t joinedCount() const;
  // The title a window in `lang` ("zh" or "en") shows.
  const std::string& nameIn(std::string_view lang) const {
    return lang == "en" && !englishName.empty() ? englishName : name;
  }
};

// What happened in the world, in the order it happened.
struct WorldEvent {
  enum class Kind {
    conferenceCreated,
    memberInvited,
    memberJoined,
    memberRejected,
    memberLeft,
    callCancelled,
    conferenceEnded,
    statusChanged,
    // `uid` spoke: caption `textId` of `text`, final or still growing.
    captionSpoken,
    // The media engine hears `uid` speaking now; 0 when nobody speaks.
    speakerChanged,
  };
  Kind kind;
  int64_t cid = 0;
  int64_t uid = 0;
  int64_t textId = 0;
  std::string text;
  bool final = false;
};

class WorldObserver {
 public:
  virtual ~WorldObserver() = default;
  virtual void onWorldEvent(const WorldEvent& event, const WorldConference& conference) = 0;
};

class ScenarioWorld : public ScriptedService {
 public:
  static constexpr size_t kMaxOutbox = 256;
  static constexpr size_t kMaxMessagesPerRoom = 200;
  static constexpr size_t kMaxMembers = 1000;
  static constexpr size_t kMaxScriptBytes = 64 * 1024;

  // `hostUid` is the user whose connection this is.
  explicit ScenarioWorld(int64_t hostUid = 10001);

  // The world of the dev host: a few colleagues and a scheduled meeting that
  // one of them has opened.
  static std::unique_ptr<ScenarioWorld> withDefaultScenario(int64_t hostUid = 10001);
  static const char* defaultScenario();

  // Runs a scenario script, one statement a line ("#" starts a comment):
  //   user UID NAME [en=NAME] [plat=PLAT]  en: the name English windows show;
  //                                        "_" in a name stands for a blank
  //   user ... phone=NUMBER mobile=online|offline  the mobile a forwarded call
  //                                        rings, and whether its client is online
  //   meeting CID NAME [en=NAME] creator=UID [id=N] [members=UID,UID] [audio|video] [encrypt]
  //   call CID FROM TO [audio|video] [encrypt]   FROM rings TO in a two-party call
  //                                        encrypt: the creator's client makes a key
  //   join CID UID [plat=PLAT]            PLAT: the client UID joins on
  //   leave CID UID | reject CID UID
  //   cancel CID UID [reason=N]            the caller UID calls it off
  //   invite CID UID [by=UID]              adds UID to a running conference
  //   status CID UID HEAD=VALUE ...        UID reports a change of its state
  //   message CID UID TEXT...              UID posts in the meeting chat
  //   manage CID BY ACTION [UID,UID]       BY manages the members or the meeting
  //   code KEY CODE | code KEY -           answer KEY with CODE, or normally again
  //   event CID UID TYPE [HEAD=VALUE ...]  a media event of TYPE naming UID
  //   idle CID WAIT IDLE                   the meeting idled IDLE s: hang up in WAIT s
  //   user ... version=V                   the client version of UID
  //   refuse-name WORD                     meeting names holding WORD get 401
  // Throws ScenarioError naming the line.
  void run(std::string_view script);

  void send(const TcpCommand& command) override;

  // The scenario's actions, also callable directly.
  WorldUser& addUser(int64_t uid, std::string name, std::string plat = "mac");
  WorldConference& scheduleMeeting(int64_t cid, std::string name, int64_t creator, int64_t id,
                                   std::vector<int64_t> members, int64_t mediaType = 2,
                                   bool encrypt = false);
  WorldConference& startCall(int64_t cid, int64_t from, int64_t to, int64_t mediaType = 2,
                             bool encrypt = false);
  // `plat` names the client the member joins on (the user's own when empty).
  void join(int64_t cid, int64_t uid, const std::string& plat = "");
  void leave(int64_t cid, int64_t uid, int64_t reason = 0);
  void reject(int64_t cid, int64_t uid, int64_t reason = 0);
  // The caller `by` calls off a call or meeting before the others answer.
  void cancel(int64_t cid, int64_t by, int64_t reason = 1);
  void invite(int64_t cid, int64_t uid, int64_t by);
  void reportStatus(int64_t cid, int64_t uid, const Heads& heads);
  void postMessage(int64_t cid, int64_t uid, const std::string& text);
  // A host or co-host `by` manages `uids` (or the meeting): every member
  // hears the manage notify.
  void manage(int64_t cid, int64_t by, const std::string& action,
              const std::vector<int64_t>& uids = {});
  // UID marks a caption line of a recorded meeting: a "tag" media event to
  // every member (tag 1 thumbs-up, 2 manual mark; action 1 add, 0 remove).
  // `line`, when given, is the marked line as the service describes it.
  struct TaggedLine {
    int64_t startTimestamp = 0;
    std::string text;
    int64_t speakerUid = 0;
    std::string speakerName, speakerAccount;
  };
  void tagCaption(int64_t cid, int64_t uid, int64_t textId, int64_t tag, int64_t action,
                  int64_t count, const std::optional<TaggedLine>& line = std::nullopt);
  // `uid` speaks in the meeting: the media stand-in hears caption `textId`
  // (it reaches the members whose media engines subscribed to captions).
  void speak(int64_t cid, int64_t uid, int64_t textId, const std::string& text, bool final);
  // `uid` is the one the media engines hear speaking in the meeting from now
  // on; 0 for nobody.
  void setSpeaker(int64_t cid, int64_t uid);
  // A media event ("multimedia:event" of `eventType`) that names `uid`, with
  // the service's time as "ctime", to every member.
  void mediaEvent(int64_t cid, int64_t uid, const std::string& eventType, const Heads& extra = {},
                  const std::string& body = {});
  // The service finds the meeting idle for `idleSeconds` and will end it in
  // `waitSeconds` unless someone keeps it: "idle_notify_cancel" naming the
  // creator, to every member.
  void idleNotify(int64_t cid, int64_t waitSeconds, int64_t idleSeconds);
  // From now on every command of `key` gets `code` and changes nothing; none
  // restores the normal answer.
  void setReplyCode(const std::string& key, std::optional<int64_t> code);
  // How the next batch calls ("add_member" with the scene "batch_call") are
  // answered: the code and the "scene_info" head (none leaves it out).
  void setBatchCallAnswer(int64_t code, std::optional<std::string> sceneInfo);
  // From now on a meeting name ("customize_name") holding `word` is refused
  // as not compliant (401), as the service's word check would.
  void refuseNamesWith(std::string word);

  // The host's user's work status and its "contact:state_set" answers.
  WorkStatusService& workStatus() { return *workStatus_; }
  const WorkStatusService& workStatus() const { return *workStatus_; }
  // The meeting-room device and its "device:event" answers.
  RoomDeviceService& roomDevice() { return *roomDevice_; }

  const WorldConference* conference(int64_t cid) const;
  // The service loses its record of what a member shares (as after its own
  // restart) without telling anybody: the next member list names no share.
  void forgetShare(int64_t cid, int64_t uid);
  const std::map<int64_t, WorldConference>& conferences() const { return conferences_; }
  const WorldUser* user(int64_t uid) const;
  int64_t hostUid() const { return hostUid_; }
  // The language of the host's windows ("zh" unless set): the names of
  // people and meetings that the world's answers and notifies carry are the
  // ones they have in it, as every window of one host speaks one language.
  void setLanguage(std::string lang) {
    roomDevice_->setLanguage(lang);
    language_ = std::move(lang);
  }
  const std::string& language() const { return language_; }
  // `uid`'s name in the world's language; the uid's digits for nobody known.
  std::string nameOf(int64_t uid) const;
  // Notifies pushed to a user other than the host's, oldest first.
  const std::deque<TcpPacket>& outbox(int64_t uid) const;

  // Held weakly; called after each change, in registration order.
  void addObserver(std::weak_ptr<WorldObserver> observer);
  // The service's clock in ms since the epoch; the system clock unless set.
  void setClock(std::function<int64_t()> now) { now_ = std::move(now); }
  int64_t now() const { return now_(); }

 private:
  struct RoomMessage {
    int64_t msgId = 0;
    int64_t baseMsgId = 0;
    int64_t uid = 0;
    int64_t time = 0;
    std::string body;
  };

  void installAnswers();
  // Runs a handler; a refusal becomes the reply with its code.
  void answerWith(const TcpCommand& c, void (ScenarioWorld::*handler)(const TcpCommand&));
  void answer(const std::string& command, void (ScenarioWorld::*handler)(const TcpCommand&));
  void answerLight(const std::string& command,
                   void (ScenarioWorld::*handler)(const TcpCommand&));

  void onCreate(const TcpCommand& c);
  void onJoin(const TcpCommand& c);
  void onLeave(const TcpCommand& c);
  void onReject(const TcpCommand& c);
  void onCancel(const TcpCommand& c);
  // Tells the members still ringing and lets everyone go.
  void cancelledBy(WorldConference& conf, int64_t by, int64_t reason);
  void onAddMember(const TcpCommand& c);
  void onGetMember(const TcpCommand& c);
  void onManage(const TcpCommand& c);
  void onStatus(const TcpCommand& c);
  // The AI-minutes and recording actions (scenario_world_minutes.cpp);
  // false for every other command.
  bool answerMinutesManage(const TcpCommand& c);
  bool answerMinutesStatus(const TcpCommand& c);
  // A meeting room's devices invited from the casting side
  // (scenario_world_casting.cpp).
  void onInvite(const TcpCommand& c);
  // The managed members' new states and the notify's member set.
  std::string manageMembers(WorldConference& conf, const std::string& action,
                            const std::vector<int64_t>& uids);
  void pushManage(WorldConference& conf, int64_t by, const std::string& action,
                  const std::string& memberSet);
  void onQueryUsrConf(const TcpCommand& c);
  void onQueryConfList(const TcpCommand& c);
  void onQueryConfSta(const TcpCommand& c);
  void onIdAlloc(const TcpCommand& c);
  void onTimer(const TcpCommand& c);
  void onSyncKey(const TcpCommand& c);
  // The key exchange of an encrypted conference (scenario_world_keys.cpp):
  // the host's user's ask reaches the members, and one whose client holds
  // the key answers it; the user's answer reaches the member who asked.
  void answerKeyAsk(const TcpCommand& c);
  void forwardKeyAck(const TcpCommand& c);
  // A fresh media key, as a client's security module makes one.
  static std::string makeMediaKey();
  void onPlainOk(const TcpCommand& c);
  void onReport(const TcpCommand& c);
  void onLightRequest(const TcpCommand& c);
  void onLightDiff(const TcpCommand& c);
  void onLightAck(const TcpCommand& c);
  void onStateSet(const TcpCommand& c);
  void onDeviceEvent(const TcpCommand& c);

  WorldConference& requireConference(int64_t cid);
  const WorldUser& requireUser(int64_t uid) const;
  std::string platOf(int64_t uid) const;
  std::string memberPlat(const WorldMember& m) const;
  // The conference's status as the host's user sees it.
  std::string serverStatus(const WorldConference& conf) const;
  // A notify of "multimedia" to every member of the conference that has not
  // rejected or left, and to `also` when given.
  void pushToMembers(const WorldConference& conf, const std::string& command, const Heads& heads,
                     const std::string& body, std::optional<int64_t> also = std::nullopt);
  void pushTo(int64_t uid, TcpPacket packet);
  void tell(WorldEvent::Kind kind, const WorldConference& conf, int64_t uid);
  // A two-party call ends with its first leave or rejection, a meeting when
  // its last joined member leaves.
  void endAfterLeave(WorldConference& conf);
  void endConference(WorldConference& conf);

  void recordShare(WorldMember& m, const Heads& heads);
  std::string memberElement(const std::string& tag, const WorldConference& conf,
                            const WorldMember& m) const;
  std::string confElement(const WorldConference& conf) const;
  std::string createNotifyBody(const WorldConference& conf) const;
  Heads createNotifyHeads(const WorldConference& conf) const;
  Heads addMemberNotifyHeads(const WorldConference& conf, int64_t by) const;
  std::string addMemberBody(const WorldConference& conf, int64_t by,
                            const std::vector<int64_t>& added) const;

  int64_t hostUid_;
  std::string language_ = "zh";
  std::map<int64_t, WorldUser> users_;
  std::map<int64_t, WorldConference> conferences_;
  std::map<int64_t, std::deque<TcpPacket>> outboxes_;
  std::map<std::string, int64_t> replyCodes_;
  int64_t batchCallCode_ = 200;
  std::optional<std::string> batchCallSceneInfo_;
  std::vector<std::string> refusedNameWords_;
  std::map<int64_t, std::vector<RoomMessage>> rooms_;
  std::vector<std::weak_ptr<WorldObserver>> observers_;
  std::function<int64_t()> now_;
  // While a command is answered, the host's notifies wait for its reply.
  bool holdPushes_ = false;
  std::vector<TcpPacket> heldPushes_;
  int64_t nextCid_ = 700001;
  int64_t nextBaseMsgId_ = 1;
  int64_t nextMsgId_ = 1;
  struct Timer {
    std::string action = "cancel";
    int64_t expiry = 0;
    int64_t ringing = 0;
    int64_t opUser = 0;
    int64_t opTimestamp = 0;
    int64_t seq = 0;
  };
  std::map<int64_t, Timer> timers_;
  std::unique_ptr<WorkStatusService> workStatus_;
  std::unique_ptr<RoomDeviceService> roomDevice_;
};

// The text forms the service writes.
namespace world_text {
// A head of a command, if it has it; textHead gives the empty text when not.
std::optional<std::string> headOf(const Heads& heads, std::string_view key);
std::string textHead(const TcpCommand& c, std::string_view key);
// A whole decimal integer; none for anything else (the empty text included).
std::optional<int64_t> decimal(std::string_view text);
std::string escapeAttribute(std::string_view value);
std::string base64(std::string_view bytes);
// Standard Base64 with padding, as the client writes it; none otherwise.
std::optional<std::string> fromBase64(std::string_view text);
// The attributes of every element named `name` in a flat request body.
using Attributes = std::vector<std::pair<std::string, std::string>>;
std::vector<Attributes> elementsOf(std::string_view body, std::string_view name);
}  // namespace world_text

}  // namespace service
