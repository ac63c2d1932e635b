#pragma once
// The meeting commands the host acts on besides the relay: it fans the main
// engine's "update_conference_info" out to the other meeting engines, opens
// the incoming-call window, shows and hides the main meeting window, and
// closes the prepare and incoming-call windows when they ask.
#include <QObject>
#include <QString>
#include <string>

#include "platform/channels/encodable_value.h"
#include "platform/host/engine_id.h"

namespace devhost {

class DevHost;
class WindowEvents;

inline constexpr const char* kMainMeetingPage = "/ConfMainWindow";
inline constexpr const char* kIncomingCallPage = "CalledMainWindow";

class MeetingWindowCommands : public QObject {
  Q_OBJECT

 public:
  MeetingWindowCommands(DevHost& host, WindowEvents& events);
  ~MeetingWindowCommands() override;

  // Whether the main meeting window is shown.
  bool mainPageVisible() const { return mainPageVisible_; }

 signals:
  void mainPageVisibilityChanged(bool visible);
  void incomingCallWindowOpened(qint64 engine);

 private:
  void onCommand(EngineId sender, const std::string& command,
                 const channels::EncodableValue& params);
  void fanOut(EngineId sender, const std::string& command, const channels::EncodableValue& params);
  void closeOwnWindow(EngineId sender, int64_t type, const std::string& command);
  EngineId engineOfType(int64_t type) const;

  DevHost& host_;
  WindowEvents& events_;
  bool mainPageVisible_ = false;
};

}  // namespace devhost
