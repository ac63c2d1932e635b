#pragma once
// The RTC and rezizodivi plugin stand-ins served by the dev host: both plugin
// channels of every engine reach the one stand-in, each engine is attached
// once it connects and detached when it is gone, and when the host runs on
// the scenario world the stand-in follows it.
#include <QMetaObject>
#include <memory>

#include "platform/host/rtc_standin.h"

namespace devhost {

class DevHost;
class RtcWorldLink;

class RtcStandinHost {
 public:
  explicit RtcStandinHost(DevHost& host);
  ~RtcStandinHost();
  RtcStandinHost(const RtcStandinHost&) = delete;
  RtcStandinHost& operator=(const RtcStandinHost&) = delete;

  RtcStandin& standin() { return *standin_; }

 private:
  DevHost& host_;
  std::unique_ptr<RtcStandin> standin_;
  std::shared_ptr<RtcWorldLink> link_;
  QMetaObject::Connection connected_;
  QMetaObject::Connection gone_;
};

}  // namespace devhost
