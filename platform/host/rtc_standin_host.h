#pragma once
// The RTC and rezizodivi plugins served by the dev host: the media engine's
// channel of every engine reaches the RTC stand-in, the board channel the
// board stand-in over the board library (in a build with the native
// libraries); each engine is attached once it connects and detached when it
// is gone, and when the host runs on the scenario world the RTC stand-in
// follows it.
#include <QMetaObject>
#include <memory>

#include "platform/host/rtc_standin.h"

namespace devhost {

class BoardStandin;
class DevHost;
class RtcWorldLink;
class SessionEvents;

class RtcStandinHost {
 public:
  explicit RtcStandinHost(DevHost& host);
  ~RtcStandinHost();
  RtcStandinHost(const RtcStandinHost&) = delete;
  RtcStandinHost& operator=(const RtcStandinHost&) = delete;

  RtcStandin& standin() { return *standin_; }
  // The media engine's servers are those the host names to the engines
  // ("fetch_dns_service_hosts"): the QUIC signalling service (voipV2), whose
  // host carries the boards' message bus too, the media service (voipV3) and
  // the WebSocket signalling service (voipV4), as they are now.
  void useServiceHosts(const SessionEvents& session);
  // Null in a build without the board library.
  BoardStandin* board() { return board_.get(); }

 private:
  DevHost& host_;
  std::unique_ptr<RtcStandin> standin_;
  std::unique_ptr<BoardStandin> board_;
  std::shared_ptr<RtcWorldLink> link_;
  QMetaObject::Connection connected_;
  QMetaObject::Connection gone_;
};

}  // namespace devhost
