#pragma once
// What the host answers each window engine beyond the host-API plumbing: the
// current user, the page-ready signal, the window's first frame, crash
// reports, the engines' meeting registration and the meeting relay
// "engine_state_sync", which the host delivers to every engine registered
// with one of the listed types.
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/host_api/host_api_records.h"
#include "platform/channels/encodable_value.h"
#include "platform/host/engine_id.h"
#include "platform/host/kept_events.h"

namespace devhost {

class DevHost;
class HostApiService;

inline constexpr const char* kMeetingToHostCommandChannel =
    "dev.front.hostapi.ZelkMeetingMainHostApi.toHostCommand";
inline constexpr const char* kMeetingToHostWithResponseChannel =
    "dev.front.hostapi.ZelkMeetingMainHostApi.toHostWithResponse";

// The signed-in user of the development host.
User developmentUser();

class WindowEvents : public QObject {
  Q_OBJECT

 public:
  WindowEvents(DevHost& host, HostApiService& api, User currentUser = developmentUser());
  ~WindowEvents() override;

  // The tooltips, hit-test regions and drags kept; older ones are dropped.
  static constexpr size_t kMaxKept = 256;
  // Parameters longer than this are noted as too long, not kept.
  static constexpr size_t kMaxParamsBytes = 4096;

  // "show_tooltip", "hide_tooltip", "float_widget_hit_test" and
  // "start_drag_window" as the engines asked for them, oldest first.
  const std::vector<KeptEvent>& windowRequests() const { return windowRequests_; }
  // The page each engine reported ready last ("page_ready"), by engine; an
  // engine whose page sends no such report is never in it.
  const std::map<EngineId, std::string>& readyPages() const { return readyPages_; }
  // The route path of each engine whose window has drawn its first frame.
  const std::map<EngineId, std::string>& shownPages() const { return shownPages_; }
  // The meeting engine type code each engine registered.
  const std::map<EngineId, int64_t>& engineTypes() const { return engineTypes_; }
  // Takes the meeting commands other than the relay (null: logged only).
  using MeetingCommandHandler = std::function<void(EngineId, const std::string& command,
                                                   const channels::EncodableValue& params)>;
  void setMeetingCommandHandler(MeetingCommandHandler handler) {
    meetingCommands_ = std::move(handler);
  }
  // Also hear the meeting commands other than the relay, after the handler.
  void addMeetingCommandObserver(MeetingCommandHandler observer) {
    meetingObservers_.push_back(std::move(observer));
  }
  // Also hear every relay an engine asks for: the method, the type codes in
  // the caller's order and the parameters as sent (null when none).
  using RelayObserver =
      std::function<void(EngineId, const std::string& method, const std::vector<int64_t>& codes,
                         const channels::EncodableValue& params)>;
  void addRelayObserver(RelayObserver observer) { relayObservers_.push_back(std::move(observer)); }
  // Answers the meeting request `command`; without one the answer is null.
  using MeetingResponder =
      std::function<channels::EncodableValue(EngineId, const channels::EncodableValue& params)>;
  void setMeetingResponder(const std::string& command, MeetingResponder responder) {
    meetingResponders_[command] = std::move(responder);
  }
  // The regions of floating content that each engine registered with
  // "float_widget_hit_test" {"tag", "add", "rect": {"x", "y", "w", "h"}},
  // in that engine's own coordinates: add true sets the tag's region, add
  // false removes it. The host routes the pointer in a region to its
  // content; the newest region holding the point wins.
  struct FloatRegion {
    std::string tag;
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const FloatRegion&) const = default;
  };
  // Oldest first; none for an engine that registered none or is gone.
  std::vector<FloatRegion> floatRegions(EngineId engine) const;
  // The tag of the region holding (x, y), edges included.
  std::optional<std::string> floatWidgetAt(EngineId engine, double x, double y) const;
  // Tags an engine may hold at once, and the longest tag.
  static constexpr size_t kMaxFloatRegions = 64;
  static constexpr size_t kMaxTagBytes = 64;
  // The pointer's place on screen that "get_mouse_location" answers (the
  // host has no pointer of its own to read); (0, 0) until a scenario or a
  // test sets one.
  void setMouseLocation(double x, double y) { mouse_ = {x, y}; }
  std::pair<double, double> mouseLocation() const { return mouse_; }
  // Delivers a meeting command to one engine, as the relay does.
  void deliverMeetingCommand(EngineId target, const std::string& command,
                             const channels::EncodableValue& params);

 signals:
  // Each "page_ready" a page sent, with its "pageName" ("" without one).
  void pageReady(qint64 engine, const QString& pageName);
  // Once per engine, when its window has drawn its first frame: what the
  // host's own waits for a window (a picture, a scenario) start from, as
  // every page draws one and not every page reports ready.
  void windowShown(qint64 engine, const QString& pagePath);
  // The report map as the engine sent it (JSON text).
  void crashReported(qint64 engine, const QString& report);
  // A relay as an engine asked for it, the type codes in its order.
  void relayRequested(qint64 engine, const QString& command, const QList<qint64>& codes);
  // A meeting command the host relayed to an engine.
  void meetingCommandRelayed(qint64 engine, const QString& command);

 private:
  DevHost& host_;
  HostApiService& api_;
  std::map<EngineId, std::string> readyPages_;
  std::map<EngineId, std::string> shownPages_;
  std::pair<double, double> mouse_{0, 0};
  std::map<EngineId, int64_t> engineTypes_;
  std::vector<std::string> events_;
  std::vector<KeptEvent> windowRequests_;
  std::map<EngineId, std::vector<FloatRegion>> floatRegions_;
  MeetingCommandHandler meetingCommands_;
  std::vector<MeetingCommandHandler> meetingObservers_;
  std::vector<RelayObserver> relayObservers_;
  std::map<std::string, MeetingResponder> meetingResponders_;
};

}  // namespace devhost
