#pragma once
// What the host answers each window engine beyond the host-API plumbing: the
// current user, the page-ready signal, crash reports, the engines' meeting
// registration and the meeting relay "engine_state_sync", which the host
// delivers to every engine registered with one of the listed types.
#include <QObject>
#include <QString>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/services/host_api/host_api_records.h"
#include "platform/host/engine_id.h"

namespace devhost {

class DevHost;
class HostApiService;

inline constexpr const char* kMeetingToHostCommandChannel =
    "dev.front.hostapi.ZelkMeetingMainHostApi.toHostCommand";
inline constexpr const char* kMeetingToHostWithResponseChannel =
    "dev.front.hostapi.ZelkMeetingMainHostApi.toHostWithResponse";
inline constexpr const char* kMeetingToFrontCommandChannel =
    "dev.front.hostapi.ZelkMeetingMainFrontApi.toFrontCommand";

// The signed-in user of the development host.
User developmentUser();

class WindowEvents : public QObject {
  Q_OBJECT

 public:
  WindowEvents(DevHost& host, HostApiService& api, User currentUser = developmentUser());
  ~WindowEvents() override;

  // The page each engine reported ready, by engine.
  const std::map<EngineId, std::string>& readyPages() const { return readyPages_; }
  // The meeting engine type code each engine registered.
  const std::map<EngineId, int64_t>& engineTypes() const { return engineTypes_; }

 signals:
  void pageReady(qint64 engine, const QString& pageName);
  // The report map as the engine sent it (JSON text).
  void crashReported(qint64 engine, const QString& report);
  // A meeting command the host relayed to an engine.
  void meetingCommandRelayed(qint64 engine, const QString& command);

 private:
  DevHost& host_;
  HostApiService& api_;
  std::map<EngineId, std::string> readyPages_;
  std::map<EngineId, int64_t> engineTypes_;
  std::vector<std::string> events_;
};

}  // namespace devhost
