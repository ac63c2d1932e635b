#pragma once
// Stand-in of the RTC media engine ("front_zkrtc_engine"), a plugin that
// lives outside this system; the rezizodivi plugin's channel
// ("front_zkrtc_engine_rezizodivi") is served by the board stand-in over the
// board library (board_standin.h). Every call is answered with a value of
// the kind the app expects; the callbacks the app waits for follow the
// scenario world: a call connects once a scripted callee joins, every hang-up
// ends in a disconnected state, an invitation of the host's user rings as an
// incoming call. Textures in use carry a moving test pattern, sent to the
// engine as frames on "velacord_texture_frame", each as soon as the engine
// has taken the texture's last one.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/channels/binary_messenger.h"
#include "platform/channels/encodable_value.h"
#include "platform/channels/method_channel.h"
#include "platform/engine/scheduler.h"
#include "platform/host/engine_id.h"
#include "platform/host/texture_frame_pacer.h"

namespace devhost {

inline constexpr char kRtcEngineChannel[] = "front_zkrtc_engine";
inline constexpr char kRezizOdiviChannel[] = "front_zkrtc_engine_rezizodivi";

// The frame of a texture at a moment: BGRA, `width` by `height`.
std::vector<uint8_t> testPatternFrame(int64_t textureId, int64_t frameIndex, int width,
                                      int height);

class RtcStandin {
 public:
  explicit RtcStandin(int64_t hostUid);
  // The user the media engine serves.
  int64_t hostUid() const { return hostUid_; }
  ~RtcStandin();
  RtcStandin(const RtcStandin&) = delete;
  RtcStandin& operator=(const RtcStandin&) = delete;

  // The members of a conference who are in it now (the world answers).
  std::function<std::vector<int64_t>(int64_t cid)> joinedMembers;

  // An engine whose calls arrive through serve() and which callbacks reach
  // through `toEngine` (not owned; detach before it goes).
  void attachEngine(EngineId id, channels::BinaryMessenger* toEngine);
  void detachEngine(EngineId id);
  // One call of an engine on the media engine's channel.
  void serve(EngineId id, const std::string& channel, const uint8_t* message, size_t size,
             channels::BinaryReply reply);

  // What happens in the world.
  // A board runs in the conference's media room, sponsored by `sponsor`:
  // "querySdkState" finds it until it stops.
  void boardStarted(int64_t cid, const std::string& board, int64_t sponsor);
  void boardStopped(const std::string& board);
  // The board information of a running board as the engines hear it, with
  // the conference it runs in; none for a board that is not running.
  std::optional<std::pair<int64_t, std::string>> boardInfoOf(const std::string& board) const;
  void memberJoined(int64_t cid, int64_t uid);
  void memberLeft(int64_t cid, int64_t uid);
  // The engine's active-speaker detection marks `uids` in every call of the
  // conference ("onActiveSpeakerChanged" with their user names), in the calls
  // of it that connect later, and again every kSpeakerReportMs while they
  // speak, as the detection keeps reporting; none ends the reports. Each
  // report that hears the host's user in an engine whose microphone is muted
  // ("audioSetMute") tells that engine so ("onAudioLocalSpeakInMute").
  static constexpr int kSpeakerReportMs = 500;
  void activeSpeakers(int64_t cid, const std::vector<int64_t>& uids);
  void conferenceEnded(int64_t cid);
  void invited(int64_t cid, int64_t uid, int64_t by);

  // The user chose what to share in the host's share picker: the engine tells
  // the app the outcome ("onVideoMediaContentStateCallback"); ret 0 with op 4
  // grants the share, which the app then starts with "videoStartContent".
  void contentPicked(EngineId id, int64_t ret = 0, int64_t op = 4);
  // What "videoStartContent" and "startRezizodivi" answer from now on: 0
  // starts the content or the board (the board's start event follows), any
  // other code or none (a null answer) starts nothing.
  void setStartContentResult(std::optional<int64_t> result) { startContentResult_ = result; }
  void setStartBoardResult(std::optional<int64_t> result) { startBoardResult_ = result; }
  // Whether the engine's screen content runs (started and not stopped).
  bool contentRunning(EngineId id) const;
  // The host's screen-share bar reports its recording status (0 not
  // recording, 1 recording, 2 paused, 3 resumed) as "share_screen_extension".
  void shareBarStatus(EngineId id, int64_t recordStatus);

  // AI minutes, server recording and captions: "aigcToggle" reports
  // operation 7 (on) or 8 (off), "startServerRecord" 0 and
  // "stopServerRecord" 1, each with the state set here (0 success, 2
  // failed; success by default).
  void setOperationState(const std::string& method, int64_t state) {
    operationStates_[method] = state;
  }
  // A recognised sentence of `speaker` ("onAsrResultMsg") in every call of
  // the conference whose captions are subscribed; while the conference is
  // `recorded`, the recording's recognition reaches every call of it.
  void asrResult(int64_t cid, int64_t speaker, int64_t textId, const std::string& text,
                 bool final, const std::string& textFlag = "", bool recorded = false);

  // What the engine reports of its calls and media (rtc_standin_media.cpp):
  // the conference's calls end with the engine's reason code ("onCallState"
  // disconnected) or report connected again after a media reconnect; an
  // audio-media event ("onAudioMediaState"); audio statistics
  // ("onAudioMediaStatisticsInfo"); a media trace text of the audio or the
  // video ("onAudioMediaStatics", "onVideoMediaStatics").
  void dropCall(int64_t cid, int64_t reason);
  void reconnectCall(int64_t cid);
  void audioMediaState(int64_t eventType, int64_t value);
  void audioStatistics(double sendLostRate, double recvLostRate, int64_t delay);
  void mediaStatics(bool video, const std::string& text);
  // While an engine has a connected call, the media engine measures its audio
  // and reports the statistics every `ms` on its own, with the figures of the
  // last audioStatistics() (a clear line until then). 0, the default, stops
  // these reports, so that a test's virtual clock can run until idle; the dev
  // host's stand-in reports every kAudioStatisticsMs.
  static constexpr int kAudioStatisticsMs = 2000;
  void setAudioStatisticsInterval(int ms);

  // The servers the engine is given (rtc_standin_network.cpp): its
  // signalling servers over QUIC and over WebSocket and its media server.
  // Once an engine has registered ("regist") the media engine is connected
  // to the first signalling server, and once a call of it connects to the
  // media server, for audio and video; each server it connects to is
  // reported to the engine ("onNetworkStatus", status 0), and the host
  // tells the engine of the engine's addresses and statuses
  // ("zelk_tekl_sdk_network_status_update"). A server not given is not
  // connected to.
  struct Servers {
    std::vector<std::string> quicUrls;
    std::vector<std::string> wssUrls;
    std::string mediaUrl;
  };
  void setServers(Servers servers) { servers_ = std::move(servers); }

  // Frames per second of the test pattern; 0 stops it.
  void setFrameRate(int fps);
  static constexpr int kFrameWidth = 160;
  static constexpr int kFrameHeight = 90;

 private:
  struct Call {
    int64_t cid = 0;
    int64_t state = 0;  // the engine's call state positions: 0 calling .. 4 disconnected
  };
  struct Engine {
    channels::BinaryMessenger* link = nullptr;
    std::unique_ptr<channels::MethodChannel> rtc;
    bool callbacks = false;
    int64_t regState = 3;
    int64_t nextCall = 0;
    std::map<int64_t, Call> calls;
    int64_t camera = 0;
    std::set<int64_t> streaming;  // textures that get frames
    std::optional<int64_t> localTexture;
    bool content = false;
    std::set<int64_t> asrCalls;  // call indexes whose captions are subscribed
    bool microphoneMuted = false;
    // The servers connected to, by the engine's server kind, with the
    // network status last reported.
    std::map<int64_t, std::pair<std::string, int64_t>> network;
  };

  channels::EncodableValue answerRtc(EngineId id, Engine& e, const channels::MethodCall& call);
  // The AI-minutes, recording and caption calls; none for the others.
  std::optional<channels::EncodableValue> answerMinutes(EngineId id, Engine& e,
                                                        const channels::MethodCall& call);
  struct Board {
    int64_t cid = 0;
    int64_t sponsor = 0;
  };
  // The board's information as the engine reports it (start, stop, query).
  std::string boardInfo(const std::string& board, const Board& b) const;
  void later(EngineId id, const std::string& channel, std::string method,
             channels::EncodableValue args);
  void statusUpdate(EngineId id);
  // The engine's connections to its servers (rtc_standin_network.cpp): the
  // signalling server once registered, the media server once a call connects.
  void connectSignal(EngineId id);
  void connectMedia(EngineId id);
  void serverConnected(EngineId id, int64_t serverType, const std::string& url);
  void networkUpdate(EngineId id);
  // A command of the meeting app API to the engine, after the current call.
  void toFront(EngineId id, channels::EncodableValue message);
  void setCallState(EngineId id, int64_t callIndex, int64_t state, int64_t reason);
  // Every engine's calls of the conference.
  void setCallStates(int64_t cid, int64_t state, int64_t reason);
  // A member's party state in every call of the conference.
  void tellParty(int64_t cid, int64_t uid, int64_t state);
  void tick();
  // Starts the statistics reports while a call is connected, stops them after.
  void updateStatisticsTimer();
  void reportAudioStatistics(EngineId id);
  void tellSpeakers(int64_t cid, const std::vector<int64_t>& uids);
  Engine* find(EngineId id);

  int64_t hostUid_;
  int64_t nextTexture_ = 1000;
  int64_t frameIndex_ = 0;
  int fps_ = 10;
  std::optional<int64_t> startContentResult_ = 0;
  std::optional<int64_t> startBoardResult_ = 0;
  engine::TimerId frameTimer_ = 0;
  TextureFramePacer frames_;
  std::map<EngineId, Engine> engines_;
  std::map<std::string, int64_t> operationStates_;
  std::map<std::string, Board> boards_;  // by rezizodivi id
  // Who speaks in each conference now, told to calls that connect later.
  std::map<int64_t, std::vector<int64_t>> speakers_;
  engine::TimerId speakerTimer_ = 0;
  struct AudioFigures {
    double sendLostRate = 0;
    double recvLostRate = 0;
    int64_t delay = 40;
  };
  AudioFigures audio_;
  int audioStatisticsMs_ = 0;
  engine::TimerId statisticsTimer_ = 0;
  Servers servers_;
  // Guards timers and posted callbacks against a stand-in that is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace devhost
