/*
 * Plays the media engine for several app engines at once, each with its own record of calls,
 * textures and device state. A call comes in through serve, is decoded and answered by answerRtc,
 * and its reply goes out at once; the callbacks it causes are posted through later or toFront and
 * look the engine up again when they run. World events such as a member joining or a conference
 * ending change the same records and post the same callbacks. Boards, speakers and the frame timer
 * are shared by all engines. Posted work and timers check alive_ before touching the object.
 */
#include "platform/host/rtc_standin.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/channels/standard_codec.h"

namespace devhost {

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

// The meeting app API through which the host tells the main engine of the
// engine's status.
constexpr char kMeetingToFrontCommand[] =
    "dev.front.hostapi.ZelkMeetingMainFrontApi.toFrontCommand";
// Valid camera indexes are 0 and 1; describing and selecting a camera both check against this.
constexpr int64_t kCameraCount = 2;
// The device kind this client reports for its boards.
constexpr int64_t kBoardDeviceType = 1;

// The standard codec writes small integers as 32 bits and larger ones as 64, so both are accepted.
// Arguments that are no map, a missing key and a value of another type all give the fallback.
int64_t intArg(const EncodableValue& args, const char* key, int64_t fallback = 0) {
  const auto* map = args.getIf<EncodableMap>();
  const EncodableValue* v = map ? map->find(EncodableValue(key)) : nullptr;
  if (v && (v->is<int32_t>() || v->is<int64_t>())) return v->longValue();
  return fallback;
}

// Gives an empty text when the arguments are no map, the key is missing or the value is no text,
// so callers test for empty.
std::string textArg(const EncodableValue& args, const char* key) {
  const auto* map = args.getIf<EncodableMap>();
  const EncodableValue* v = map ? map->find(EncodableValue(key)) : nullptr;
  return v && v->is<std::string>() ? v->as<std::string>() : std::string();
}

// Ids count from one while indexes count from zero: index 0 gives "velacord-test-camera-1".
std::string cameraId(int64_t index) { return "velacord-test-camera-" + std::to_string(index + 1); }

// The user names of `uids`, as the engine names speakers.
EncodableList userNames(const std::vector<int64_t>& uids) {
  EncodableList names;
  for (const int64_t uid : uids) names.push_back(EncodableValue(std::to_string(uid)));
  return names;
}

}  // namespace

std::vector<uint8_t> testPatternFrame(int64_t textureId, int64_t frameIndex, int width,
                                      int height) {
  // Colour bars tinted per texture, with a line that sweeps across in each
  // bar's opposite colour, so that it shows on every bar: a new frame is
  // visibly not the old one. Every row is the same, so a tile shown cut
  // across or twice over is the drawing's fault, never the pattern's.
  static const uint8_t bars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                     {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {0, 0, 0}};
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
  // A zero width would make the remainder and the bar division below divide by zero.
  if (width <= 0 || height <= 0) return out;
  // The line moves 4 pixels a frame and wraps: at width 160, frame 39 puts it at 156 and frame 41
  // at 4.
  const int sweep = static_cast<int>(frameIndex * 4 % width);
  // Texture 1000 gets tint 8 (37000 modulo 64) and texture 1001 gets 45, so neighbouring tiles
  // differ.
  const int tint = static_cast<int>(textureId * 37 % 64);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Integer scaling splits the width into eight bars: at width 160 each is 20 pixels, and x =
      // 45 falls in bar 2.
      const uint8_t* rgb = bars[x * 8 / width];
      // The tint goes into blue and is capped at 255, as a plain sum could wrap in a byte. Bars
      // with full blue therefore look alike on all textures.
      uint8_t r = rgb[0], g = rgb[1], b = static_cast<uint8_t>(std::min(255, rgb[2] + tint));
      // The line covers five pixels, two on either side of its centre, and fewer where it touches
      // the frame's edge.
      if (std::abs(x - sweep) < 3) {
        r = static_cast<uint8_t>(255 - r);
        g = static_cast<uint8_t>(255 - g);
        b = static_cast<uint8_t>(255 - b);
      }
      uint8_t* px = &out[(static_cast<size_t>(y) * width + x) * 4];
      px[0] = b;
      px[1] = g;
      px[2] = r;
      px[3] = 255;
    }
  }
  return out;
}

RtcStandin::RtcStandin(int64_t hostUid) : hostUid_(hostUid) {}

// The timers' callbacks hold a bare pointer to this object, so they are cancelled here; clearing
// the flag turns callbacks already posted into no-ops.
RtcStandin::~RtcStandin() {
  *alive_ = false;
  if (frameTimer_) engine::Scheduler::current().cancel(frameTimer_);
  if (speakerTimer_) engine::Scheduler::current().cancel(speakerTimer_);
  if (statisticsTimer_) engine::Scheduler::current().cancel(statisticsTimer_);
}

// Attaching an id again replaces its link and channel but keeps its calls and settings. The first
// attachment starts the one frame timer that serves all engines, unless the rate is 0.
void RtcStandin::attachEngine(EngineId id, channels::BinaryMessenger* toEngine) {
  Engine& e = engines_[id];
  e.link = toEngine;
  e.rtc = std::make_unique<channels::MethodChannel>(toEngine, kRtcEngineChannel);
  if (!frameTimer_ && fps_ > 0) {
    std::weak_ptr<bool> alive = alive_;
    frameTimer_ = engine::Scheduler::current().repeating(1000 / fps_, [this, alive] {
      if (alive.lock() && *alive.lock()) tick();
    });
  }
}

// The record goes first, so that the statistics timer is judged by the engines that remain.
// Callbacks still posted for this id find no engine and are dropped.
void RtcStandin::detachEngine(EngineId id) {
  engines_.erase(id);
  updateStatisticsTimer();
}

// The pointer holds until this engine is detached, since map entries do not move when others come
// and go.
RtcStandin::Engine* RtcStandin::find(EngineId id) {
  auto it = engines_.find(id);
  return it == engines_.end() ? nullptr : &it->second;
}

// A timer's interval is fixed when it starts, so a new rate needs a new timer: 10 frames a second
// gives 100 ms, 60 gives 16 ms. Without engines no timer starts here; attachEngine starts it later
// with the stored rate.
void RtcStandin::setFrameRate(int fps) {
  fps_ = std::clamp(fps, 0, 60);
  if (frameTimer_) engine::Scheduler::current().cancel(frameTimer_);
  frameTimer_ = 0;
  if (fps_ == 0 || engines_.empty()) return;
  std::weak_ptr<bool> alive = alive_;
  frameTimer_ = engine::Scheduler::current().repeating(1000 / fps_, [this, alive] {
    if (alive.lock() && *alive.lock()) tick();
  });
}

// Undecodable messages, unattached engines and foreign channels all become an error envelope, so
// the caller gets one reply in each case and no standard exception escapes into the messenger.
void RtcStandin::serve(EngineId id, const std::string& channel, const uint8_t* message,
                       size_t size, channels::BinaryReply reply) {
  const channels::StandardMethodCodec codec;
  Engine* e = find(id);
  channels::ByteBuffer out;
  try {
    const channels::MethodCall call = codec.decodeMethodCall(message, size);
    if (!e) throw std::logic_error("engine " + std::to_string(id) + " is not attached");
    if (channel != kRtcEngineChannel) throw std::logic_error("channel " + channel + " is not served here");
    const EncodableValue result = answerRtc(id, *e, call);
    out = codec.encodeSuccessEnvelope(result);
  } catch (const std::exception& ex) {
    out = codec.encodeErrorEnvelope({"standin-failed", std::string(ex.what()), EncodableValue()});
  }
  if (reply) reply(out.data(), out.size());
}

// Carries the engine's id rather than a pointer, because the engine may be detached before the
// task runs.
void RtcStandin::later(EngineId id, const std::string& channel, std::string method,
                       EncodableValue args) {
  std::weak_ptr<bool> alive = alive_;
  engine::Scheduler::current().post([this, alive, id, channel, method = std::move(method),
                                     args = std::move(args)] {
    auto a = alive.lock();
    if (!a || !*a) return;
    Engine* e = find(id);
    if (!e) return;
    // Checked on delivery, not when posting: until the app has called "createNativeCallback",
    // callbacks on this channel are dropped, not queued.
    if (channel == kRtcEngineChannel && !e->callbacks) return;
    e->rtc->invokeMethod(method, args);
  });
}

// The message is a list of command name and payload. The registration state is read now, so two
// quick changes send two different statuses.
void RtcStandin::statusUpdate(EngineId id) {
  Engine* e = find(id);
  if (!e) return;
  const EncodableMap status{{"sdkCreated", true},
                            {"sdkARCreated", false},
                            {"sdkRegisterState", e->regState},
                            {"startFrontRender", true}};
  toFront(id, EncodableList{EncodableValue("zelk_tekl_sdk_status_update"), EncodableValue(status)});
}

// Unlike later, this does not wait for "createNativeCallback": it uses the app API's own message
// channel, and the engine's reply is ignored.
void RtcStandin::toFront(EngineId id, EncodableValue message) {
  std::weak_ptr<bool> alive = alive_;
  engine::Scheduler::current().post([this, alive, id, message = std::move(message)] {
    auto a = alive.lock();
    if (!a || !*a) return;
    Engine* engine = find(id);
    if (!engine) return;
    const auto bytes = channels::StandardMessageCodec().encode(message);
    engine->link->send(kMeetingToFrontCommand, bytes.data(), bytes.size(),
                       [](const uint8_t*, size_t) {});
  });
}

void RtcStandin::contentPicked(EngineId id, int64_t ret, int64_t op) {
  later(id, kRtcEngineChannel, "onVideoMediaContentStateCallback",
        EncodableMap{{"ret", ret}, {"op", op}, {"userName", std::to_string(hostUid_)}});
}

bool RtcStandin::contentRunning(EngineId id) const {
  auto it = engines_.find(id);
  return it != engines_.end() && it->second.content;
}

void RtcStandin::shareBarStatus(EngineId id, int64_t recordStatus) {
  toFront(id, EncodableList{EncodableValue("share_screen_extension"),
                            EncodableValue(EncodableMap{{"record_status", recordStatus}})});
}

// Every change of a call's state here passes through this method. An unknown index is ignored, so
// a call that has ended is not reported as ended twice.
void RtcStandin::setCallState(EngineId id, int64_t callIndex, int64_t state, int64_t reason) {
  Engine* e = find(id);
  if (!e) return;
  auto it = e->calls.find(callIndex);
  if (it == e->calls.end()) return;
  it->second.state = state;
  // The call's media runs through the media server by the time it connects.
  if (state == 3) connectMedia(id);
  later(id, kRtcEngineChannel, "onCallState",
        EncodableMap{{"callIndex", callIndex},
                     {"roomId", it->second.cid},
                     {"callState", state},
                     {"callStateReason", reason}});
  // Erased only after the callback has copied the conference id from it, and before the timer
  // update, which must no longer count this call. Loops over e.calls must therefore collect
  // indexes before ending calls.
  if (state == 4) e->calls.erase(it);
  updateStatisticsTimer();
}

// Answers by method name; what matches no case is offered to answerMinutes and then answered 0. An
// exception thrown here reaches the app as an error envelope through serve.
EncodableValue RtcStandin::answerRtc(EngineId id, Engine& e, const channels::MethodCall& call) {
  const std::string& m = call.method;
  const EncodableValue& a = call.arguments;
  if (m == "createNativeCallback") {
    // From here on later delivers to this engine, and invited rings it.
    e.callbacks = true;
    statusUpdate(id);
    return int64_t{0};
  }
  if (m == "regist" || m == "unregist") {
    // State 1 is registered and 3 is not. Both the callback and the front status report the
    // change, and a repeated "regist" reports again.
    e.regState = m == "regist" ? 1 : 3;
    later(id, kRtcEngineChannel, "onRegistState", EncodableMap{{"regState", e.regState}});
    statusUpdate(id);
    if (e.regState == 1) connectSignal(id);
    return int64_t{0};
  }
  if (m == "getVersion") return EncodableValue("velacord-dev-rtc 1.0");
  if (m == "joinConf" || m == "makeCall") {
    // Refused until the engine has registered; no call index is used up.
    if (e.regState != 1) return int64_t{-4};
    const int64_t cid = intArg(a, "roomId");
    // Indexes count up from 0, so negative answers stay free for refusals.
    const int64_t index = e.nextCall++;
    // A meeting that others are in connects at once; a call rings until
    // the callee joins.
    const auto members = joinedMembers ? joinedMembers(cid) : std::vector<int64_t>{};
    // The host's own user does not count: with only that user in the conference, "makeCall" keeps
    // ringing in state 0 until memberJoined brings someone else.
    const bool others = std::any_of(members.begin(), members.end(),
                                    [this](int64_t uid) { return uid != hostUid_; });
    // Must be stored before setCallState, which ignores an index it does not know.
    e.calls[index] = Call{cid, 0};
    const bool connected = m == "joinConf" || others;
    setCallState(id, index, connected ? 3 : 0, 0);
    // Posted after the connected state, so the app knows the call before it hears who speaks in
    // it.
    if (const auto heard = speakers_.find(cid);
        connected && heard != speakers_.end() && !heard->second.empty()) {
      later(id, kRtcEngineChannel, "onActiveSpeakerChanged", userNames(heard->second));
    }
    return index;
  }
  if (m == "hangupCall" || m == "cancelCall" || m == "rejectCall" || m == "releaseConf") {
    // A missing index reads as -1, which no call has, and is refused like an ended one.
    const int64_t index = intArg(a, "callIndex", -1);
    if (!e.calls.count(index)) return int64_t{-1};
    // The end reason depends on the method: 0 for a hang-up, 2 for a rejection, 16 for a cancelled
    // call or a released conference.
    setCallState(id, index, 4, m == "hangupCall" ? 0 : (m == "rejectCall" ? 2 : 16));
    return int64_t{0};
  }
  // One counter serves all engines, so a texture id belongs to one engine only.
  if (m == "createTexture") return nextTexture_++;
  if (m == "videoGetCameraDevNum") return kCameraCount;
  if (m == "videoGetCameraDevInfo") {
    const int64_t index = intArg(a, "devIndex", -1);
    if (index < 0 || index >= kCameraCount) return EncodableValue();
    return EncodableMap{{"devName", "Velacord Test Camera " + std::to_string(index + 1)},
                        {"devUniqueId", cameraId(index)}};
  }
  if (m == "videoGetCurrentCameraDevId") return EncodableValue(cameraId(e.camera));
  if (m == "videoSetCameraDev") {
    const int64_t index = intArg(a, "devIndex", -1);
    if (index < 0 || index >= kCameraCount) return int64_t{-1};
    e.camera = index;
    return int64_t{0};
  }
  if (m == "videoSetUnmute" || m == "videoStartDeviceTest") {
    const int64_t texture = intArg(a, "textureId", -1);
    e.streaming.insert(texture);
    if (m == "videoSetUnmute") {
      // Only unmuting records the local texture; a device test streams without it, so
      // "videoSetMute" leaves the test picture running.
      e.localTexture = texture;
      later(id, kRtcEngineChannel, "onVideoMediaLocalRenderStart",
            EncodableMap{{"width", int64_t{kFrameWidth}}, {"height", int64_t{kFrameHeight}}});
    }
    later(id, kRtcEngineChannel, "onFrameResolutionChanged",
          EncodableMap{{"width", int64_t{kFrameWidth}},
                       {"height", int64_t{kFrameHeight}},
                       {"textureId", texture}});
    return int64_t{0};
  }
  if (m == "videoSetMute") {
    if (e.localTexture) e.streaming.erase(*e.localTexture);
    return int64_t{0};
  }
  if (m == "videoSetLayout") {
    const auto* map = a.getIf<EncodableMap>();
    const EncodableValue* params = map ? map->find(EncodableValue("videoLayoutParam")) : nullptr;
    if (params && params->is<EncodableList>()) {
      for (const auto& p : params->as<EncodableList>()) {
        const int64_t texture = intArg(p, "textureId", -1);
        const std::string user = textArg(p, "userName");
        // Entries without a texture or a user are passed over and the rest of the layout still
        // applies.
        if (texture < 0 || user.empty()) continue;
        e.streaming.insert(texture);
        later(id, kRtcEngineChannel, "onVideoMediaRemoteRenderState",
              EncodableMap{{"textureId", texture},
                           {"videoWidth", int64_t{kFrameWidth}},
                           {"userName", user},
                           {"videoHeight", int64_t{kFrameHeight}},
                           {"type", intArg(p, "type")},
                           {"startOrStop", true}});
      }
    }
    return int64_t{0};
  }
  if (m == "getVideoConfPartySequence") {
    EncodableList parties;
    for (const auto& [index, c] : e.calls) {
      for (int64_t uid : joinedMembers ? joinedMembers(c.cid) : std::vector<int64_t>{}) {
        parties.push_back(EncodableMap{{"userName", std::to_string(uid)},
                                       {"audioFlag", int64_t{1}},
                                       {"videoFlag", int64_t{1}}});
      }
      break;
    }
    return parties;
  }
  if (m == "querySdkState") {
    // Only boards are kept in the media room here; one runs once its sponsor
    // started it and until it is stopped.
    const auto board = boards_.find(textArg(a, "rezizodiviId"));
    const bool exists = board != boards_.end();
    // The direct answer says only that the query was taken; the result comes in this callback,
    // with an empty ccInfo when the board is not running.
    later(id, kRtcEngineChannel, "onQueryStateCb",
          EncodableMap{{"callIndex", intArg(a, "callIndex")},
                       {"queryType", intArg(a, "queryType")},
                       {"isExist", exists},
                       {"ccInfo", exists ? boardInfo(board->first, board->second) : ""}});
    return int64_t{0};
  }
  // An empty result also compares unequal to 0, so it lands here and gives a null answer.
  // Returning early leaves the board unrecorded and sends no event.
  if (m == "startRezizodivi" && startBoardResult_ != 0) {
    return startBoardResult_ ? EncodableValue(*startBoardResult_) : EncodableValue();
  }
  if (m == "startRezizodivi" || m == "stopRezizodivi") {
    const int64_t index = intArg(a, "callIndex", -1);
    auto it = e.calls.find(index);
    const int64_t cid = it == e.calls.end() ? 0 : it->second.cid;
    const std::string board = textArg(a, "rezizodiviId");
    const bool start = m == "startRezizodivi";
    // The user's own start makes the user its sponsor; a stop reports the
    // sponsor the board had.
    Board running{cid, hostUid_};
    // A board already running keeps its conference and sponsor, even on a start: one sponsored by
    // another user is reported with that sponsor and startService false. The copy is also what a
    // stop reports after the entry is erased.
    if (auto known = boards_.find(board); known != boards_.end()) running = known->second;
    if (start) {
      boards_[board] = running;
    } else {
      boards_.erase(board);
    }
    later(id, kRtcEngineChannel, "onRezizodiviEventCb",
          EncodableMap{{"callIndex", index},
                       {"isStart", start},
                       {"ccInfo", boardInfo(board, running)}});
    return int64_t{0};
  }
  if (m == "videoStartContent") {
    // Content counts as running only when the configured answer is 0, so contentRunning agrees
    // with what the app was told.
    if (startContentResult_ == 0) e.content = true;
    return startContentResult_ ? EncodableValue(*startContentResult_) : EncodableValue();
  }
  if (m == "videoStopContent") {
    e.content = false;
    return int64_t{0};
  }
  if (m == "audioSetMute") {
    // A missing flag reads as unmuted. tellSpeakers uses this to decide on the
    // speaking-while-muted notice.
    e.microphoneMuted = intArg(a, "muteFlag") != 0;
    return int64_t{0};
  }
  if (m == "writeLogToSdk") return EncodableValue();
  if (auto answer = answerMinutes(id, e, call)) return *answer;
  // Every other call succeeds: devices, content, recording, AR and the rest.
  return int64_t{0};
}

// Shared by the start and stop events, the query and boardInfoOf, so all describe a board alike.
std::string RtcStandin::boardInfo(const std::string& board, const Board& b) const {
  // Ids and numbers as decimal texts, as the board library reads them; the
  // user starts the service only for a board of the user's own.
  const nlohmann::ordered_json info{{"rezizodiviId", board},
                                    {"error_code", 0},
                                    {"error_desc", ""},
                                    {"sponsorUserName", std::to_string(b.sponsor)},
                                    {"localUserName", std::to_string(hostUid_)},
                                    {"roomId", std::to_string(b.cid)},
                                    {"confId", std::to_string(b.cid)},
                                    {"confUserId", std::to_string(hostUid_)},
                                    {"devType", std::to_string(kBoardDeviceType)},
                                    {"startService", b.sponsor == hostUid_}};
  return info.dump();
}

// Replaces any entry of the same board and sends no event; engines learn of it when they query.
void RtcStandin::boardStarted(int64_t cid, const std::string& board, int64_t sponsor) {
  boards_[board] = Board{cid, sponsor};
}

void RtcStandin::boardStopped(const std::string& board) { boards_.erase(board); }

std::optional<std::pair<int64_t, std::string>> RtcStandin::boardInfoOf(
    const std::string& board) const {
  const auto running = boards_.find(board);
  if (running == boards_.end()) return std::nullopt;
  return std::pair{running->second.cid, boardInfo(board, running->second)};
}

void RtcStandin::memberJoined(int64_t cid, int64_t uid) {
  for (auto& [id, e] : engines_) {
    std::vector<int64_t> ringing;
    for (const auto& [index, c] : e.calls) {
      // The host's own joining connects nothing, and calls already connected are left out so they
      // do not report state 3 again.
      if (c.cid == cid && uid != hostUid_ && c.state != 3) ringing.push_back(index);
    }
    // The call connects first; the party joins it.
    for (int64_t index : ringing) setCallState(id, index, 3, 0);
  }
  // Sent to calls that were connected before as well, whoever joined.
  tellParty(cid, uid, 3);
}

void RtcStandin::memberLeft(int64_t cid, int64_t uid) { tellParty(cid, uid, 4); }

void RtcStandin::activeSpeakers(int64_t cid, const std::vector<int64_t>& uids) {
  speakers_[cid] = uids;
  // The empty list is removed but still told below, so that the engines clear their marks.
  if (uids.empty()) speakers_.erase(cid);
  tellSpeakers(cid, uids);
  // One timer repeats the reports for all conferences: it starts when the first has speakers and
  // stops when the last falls silent.
  if (speakers_.empty() && speakerTimer_) {
    engine::Scheduler::current().cancel(speakerTimer_);
    speakerTimer_ = 0;
  } else if (!speakers_.empty() && !speakerTimer_) {
    std::weak_ptr<bool> alive = alive_;
    speakerTimer_ = engine::Scheduler::current().repeating(kSpeakerReportMs, [this, alive] {
      if (!alive.lock() || !*alive.lock()) return;
      for (const auto& [conference, speaking] : speakers_) tellSpeakers(conference, speaking);
    });
  }
}

void RtcStandin::tellSpeakers(int64_t cid, const std::vector<int64_t>& uids) {
  const bool userSpeaks = std::find(uids.begin(), uids.end(), hostUid_) != uids.end();
  for (auto& [id, e] : engines_) {
    // Collected over all calls first, so an engine with two calls in the conference gets the muted
    // notice once per report, not twice.
    bool inConference = false;
    for (const auto& [index, c] : e.calls) {
      if (c.cid != cid) continue;
      inConference = true;
      later(id, kRtcEngineChannel, "onActiveSpeakerChanged", userNames(uids));
    }
    // The engine hears its own user through the muted microphone.
    if (inConference && userSpeaks && e.microphoneMuted)
      later(id, kRtcEngineChannel, "onAudioLocalSpeakInMute", EncodableValue());
  }
}

// Each matching call gets the member's state, 3 for joined and 4 for left, and then the order list
// change.
void RtcStandin::tellParty(int64_t cid, int64_t uid, int64_t state) {
  for (auto& [id, e] : engines_) {
    for (const auto& [index, c] : e.calls) {
      if (c.cid != cid) continue;
      later(id, kRtcEngineChannel, "onPartyState",
            EncodableMap{{"callIndex", index},
                         {"roomId", cid},
                         {"partUserName", std::to_string(uid)},
                         {"state", state}});
      later(id, kRtcEngineChannel, "onOrderListChanged", EncodableMap{{"callIndex", index}});
    }
  }
}

void RtcStandin::conferenceEnded(int64_t cid) {
  // Done while the calls still exist; once they are erased, the empty speaker list would reach no
  // one.
  if (speakers_.count(cid)) activeSpeakers(cid, {});
  for (auto& [id, e] : engines_) {
    // Ending a call erases it from e.calls, which would break a loop still walking that map, so
    // the indexes are collected first.
    std::vector<int64_t> ended;
    for (const auto& [index, c] : e.calls) {
      if (c.cid == cid) ended.push_back(index);
    }
    for (int64_t index : ended) setCallState(id, index, 4, 15);
  }
}

void RtcStandin::invited(int64_t cid, int64_t uid, int64_t by) {
  if (uid != hostUid_) return;
  for (auto& [id, e] : engines_) {
    // An engine without callbacks could not be told of the ringing, so no call is recorded for it.
    if (!e.callbacks) continue;
    const int64_t index = e.nextCall++;
    // Ringing in is state 1. It is set directly, so the app hears "onIncomingCall" and no
    // "onCallState".
    e.calls[index] = Call{cid, 1};
    later(id, kRtcEngineChannel, "onIncomingCall",
          EncodableMap{{"callIndex", index},
                       {"roomId", cid},
                       {"remoteUserName", std::to_string(by)}});
  }
}

void RtcStandin::tick() {
  // Advances even when a texture skips, so the pattern keeps pace with time: after two skipped
  // ticks the line jumps 12 pixels instead of 4.
  ++frameIndex_;
  for (auto& [id, e] : engines_) {
    for (int64_t texture : e.streaming) {
      // A texture whose last frame the engine has not taken skips this tick.
      if (!frames_.ready(id, texture)) continue;
      frames_.send(*e.link, id, texture, kFrameWidth, kFrameHeight,
                   testPatternFrame(texture, frameIndex_, kFrameWidth, kFrameHeight));
    }
  }
}

}  // namespace devhost
