#pragma once
// The meeting-room device of the scenario: a room TV that shows its room
// code. The device service finds it by that code ("/sdevice/get_device_id",
// device type 3) and authorises a client for it ("/gecs/auth/confirm"),
// which gives the client a token. Every device event ("device:event") of
// the host's user must carry the newest token in its head "auth_token":
// such an event gets the reply 200 and, once the device has done the
// function, the notify "device:event_notify" with the device's answer
// (function type 2, the request's func_seq, the token in the head). An
// older token gets 402 and no notify.
//
// Function 7 answers with the device's state and one "func" child per
// function it offers; every other function answers 200. Idle, the state is
// 200. In a meeting (startMeeting, or function 12 with members) it is 17001
// and the answer carries the meeting's information; the device then does
// the manage requests of function 19 (mute, camera, layout, pages, camera
// moves, recording, members, leave and end) and tells each change as a
// function-20 notify.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/service/tcp_message.h"

namespace service {

inline constexpr char kDeviceEventKey[] = "device:event";

struct RoomDevice {
  std::string roomCode = "731905";
  std::string deviceId = "qetv-5f3a9c21";
  int64_t agentId = 30017;
  // The device's own user id.
  int64_t deviceUid = 4200000101;
  std::string roomName = "星河会议室";
  // The name English windows show; empty where it reads the same in both.
  std::string englishRoomName = "Galaxy Room";
  std::vector<int64_t> functions = {4, 12, 13, 14, 18, 23, 24, 25, 26, 30, 31, 32};
};

// One member of the device's meeting.
struct RoomMeetingMember {
  int64_t imid = 0;
  std::string displayName;
  int64_t status = 4;  // 4 in the meeting, 1 being called
  int64_t mute = 0;    // 0 open, 1 muted
  int64_t videoMute = 0;
  std::string plat;    // "" leaves the key out; the device itself is "qetv"
};

struct RoomMeeting {
  std::string confId = "880021";
  int64_t connectTimeMs = 0;
  int64_t adminImid = 0;
  std::string mode = "local_gallery_mode";
  int64_t pageIndex = 1;
  int64_t pageCount = 1;
  int64_t recording = 0;
  double zoom = 100;
  std::vector<RoomMeetingMember> members;
};

class RoomDeviceService {
 public:
  using Reply = std::function<void(const TcpCommand& command, int64_t code, std::string body)>;
  using Push = std::function<void(TcpPacket packet)>;

  static constexpr int64_t kOk = 200;
  static constexpr int64_t kBadRequest = 400;
  static constexpr int64_t kStaleToken = 402;
  static constexpr size_t kMaxHeldAnswers = 64;

  // `reply` answers a command; `push` hands a notify to the host's user.
  RoomDeviceService(Reply reply, Push push);

  const RoomDevice& device() const { return device_; }
  void setDevice(RoomDevice device) { device_ = std::move(device); }
  // The language of the host's windows ("zh" unless set), in which the
  // room is named.
  void setLanguage(std::string lang) { language_ = std::move(lang); }
  // The room's name in that language.
  const std::string& roomName() const {
    return language_ == "en" && !device_.englishRoomName.empty() ? device_.englishRoomName
                                                                 : device_.roomName;
  }

  // The device for a room code, none for any other code or device type.
  std::optional<RoomDevice> lookUp(const std::string& roomCode, int64_t deviceType) const;
  // A fresh token for the device's agent id and device id (the older ones
  // go stale); none when they are not the device's.
  std::optional<std::string> authorise(int64_t agentId, const std::string& deviceId);
  // The service stops taking the current token (a client elsewhere took the
  // room, or it timed out): the next device event gets 402.
  void expireToken() { token_.reset(); }
  // A service that links without tokens: its authorisation hands out the
  // empty token (the answer has no "auth_token"), and the device takes, from
  // now on, the events whose head token is empty and answers them with it.
  void setTokenless(bool tokenless);
  const std::optional<std::string>& token() const { return token_; }

  void send(const TcpCommand& command);

  // The device takes the events and answers none of them.
  void answerNothing(bool silent) { silent_ = silent; }
  // Answers wait until released, newest first when `reversed`.
  void holdAnswers(bool hold) { hold_ = hold; }
  void releaseAnswers(bool reversed);
  // The device is in this meeting from now on (17001); the device itself is
  // added as a member when it is not there.
  void startMeeting(RoomMeeting meeting);
  const std::optional<RoomMeeting>& meeting() const { return meeting_; }
  // The meeting ends on the device: a "cancel" notify, and idle again.
  void endMeeting();
  // Function 21: the client is taken off the link for `reason`.
  void kickOut(int64_t reason);
  // A call rings on the device (17004), from `inviter` with `members`.
  void ring(RoomMeetingMember inviter, int64_t members);

  // The device events accepted so far, oldest first.
  const std::vector<TcpCommand>& events() const { return events_; }

 private:
  TcpPacket answerTo(const TcpCommand& command, int64_t funcId, int64_t funcSeq) const;
  // The device's own packet (function type 2) of `funcId`.
  TcpPacket packet(const std::string& version, int64_t funcId, int64_t funcSeq, int64_t code,
                   const std::string& data, const std::string& children) const;
  void notify(const std::string& notifyJson);
  // The device does a manage request; false for one it does not know.
  void manage(const std::string& requestJson);
  void startFromRequest(const std::string& requestJson);
  std::string meetingJson() const;

  Reply reply_;
  Push push_;
  RoomDevice device_;
  std::string language_ = "zh";
  std::optional<std::string> token_;
  bool tokenless_ = false;
  bool silent_ = false;
  bool hold_ = false;
  std::vector<TcpPacket> held_;
  std::vector<TcpCommand> events_;
  std::optional<RoomMeeting> meeting_;
  std::optional<RoomMeetingMember> ringing_;
  int64_t ringingMembers_ = 0;
  std::string lastVersion_ = "4.4";
};

}  // namespace service
