/*
 * Answers the window, page and meeting requests that engines send to the host, and remembers per
 * engine what they reported: ready page, shown page, type code and float regions. Requests come in
 * two ways: named events on the API service, which finish through a completion, and raw channels,
 * whose bytes are decoded and answered here. A registered type code is what later lets one
 * engine's state sync reach others. The constructor installs every handler and the destructor
 * clears them, so the host and the API service must both outlive this object. An engine's records
 * are dropped when the host reports it gone.
 */
#include "platform/host/window_events.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <cmath>
#include <variant>

#include "app/services/host_api/host_api_codec.h"
#include "platform/engine/window_shown.h"
#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/host_api_service.h"
#include "platform/host/kept_events.h"
#include "platform/host/log_excerpt.h"
#include "platform/service/scenario_world.h"

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace devhost {
namespace {

using channels::EncodableList;
using channels::EncodableValue;

// Missing, malformed or non-object parameters all give an empty object, so callers see absent
// fields instead of an error. A page_ready without parameters is recorded with an empty page name.
QJsonObject objectOf(const std::optional<std::string>& params) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(params.value_or(""))).object();
}

// A hit-test message read whole: whether it adds, and the region; or what
// is wrong with it. A removal needs only its tag.
std::variant<std::pair<bool, WindowEvents::FloatRegion>, std::string> floatRegionOf(
    const std::optional<std::string>& params) {
  QJsonParseError error;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(params.value_or("")), &error);
  if (!document.isObject()) return std::string("the parameters are no JSON object");
  const QJsonObject map = document.object();
  const QJsonValue tag = map.value(QStringLiteral("tag"));
  const QJsonValue add = map.value(QStringLiteral("add"));
  if (!tag.isString() || tag.toString().isEmpty()) return std::string("\"tag\" is no text");
  WindowEvents::FloatRegion region;
  region.tag = tag.toString().toStdString();
  // The limit counts UTF-8 bytes, not characters: "é" takes two.
  if (region.tag.size() > WindowEvents::kMaxTagBytes) return std::string("\"tag\" is too long");
  if (!add.isBool()) return std::string("\"add\" is not true or false");
  // A removal leaves here, before the rectangle is read, so a missing or wrong "rect" does not
  // matter to it.
  if (!add.toBool()) return std::make_pair(false, region);
  const QJsonObject rect = map.value(QStringLiteral("rect")).toObject();
  double* fields[] = {&region.x, &region.y, &region.w, &region.h};
  const char* keys[] = {"x", "y", "w", "h"};
  // A missing "rect" has become an empty object, so it fails on the first key, "x". The fields are
  // filled in the order of the keys, and both arrays must stay in step.
  for (size_t i = 0; i < 4; ++i) {
    const QJsonValue v = rect.value(QLatin1String(keys[i]));
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
      return std::string("\"rect\" has no number \"") + keys[i] + "\"";
    *fields[i] = v.toDouble();
  }
  // Zero width or height is accepted. Since the hit test counts the edges, such a region still
  // matches points lying exactly on it.
  if (region.w < 0 || region.h < 0) return std::string("\"rect\" has a negative size");
  return std::make_pair(true, region);
}

// Encodes the list as the whole answer. Its length tells the outcome: one value is a success,
// three are an error.
void reply(const channels::BinaryReply& reply, EncodableList envelope) {
  const auto bytes = host_api::codec().encode(EncodableValue(std::move(envelope)));
  reply(bytes.data(), bytes.size());
}

// The error form is code, message and details, with the details left null.
void replyError(const channels::BinaryReply& r, const std::string& code, const std::string& why) {
  reply(r, {EncodableValue(code), EncodableValue(why), EncodableValue()});
}

// The service's clock: the scenario world's when the host runs on it.
int64_t serverTimeMs(DevHost& host) {
  // When the backend is a scenario world its clock wins over the machine's, so times handed to
  // pages agree with the scenario's own events.
  if (auto* world = dynamic_cast<service::ScenarioWorld*>(&host.backend())) return world->now();
  return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace

User developmentUser() {
  User user;
  user.imid = 10001;
  user.account = "developer";
  user.displayName = "Velacord Developer";
  user.nickName = "developer";
  user.staffName = "Velacord Developer";
  user.corpId = 1;
  user.isAnonymous = false;
  return user;
}

// Nearly all handlers capture this object. An event name added here must also reach the
// destructor, through events_ or its fixed list, or the service would keep a handler to a
// destroyed object.
WindowEvents::WindowEvents(DevHost& host, HostApiService& api, User currentUser)
    : host_(host), api_(api) {
  // The user is captured by value, so each request gets the one given at construction.
  api_.setEventHandler("event_get_cur_user", [currentUser](EngineId, const Front2NAMessage&,
                                                           HostApiService::Completion done) {
    done(host_api::wrap(currentUser), std::nullopt);
  });
  api_.setEventHandler("page_ready", [this](EngineId engine, const Front2NAMessage& message,
                                            HostApiService::Completion done) {
    const QString page = objectOf(message.params).value(QStringLiteral("pageName")).toString();
    // Recorded before the signal goes out, so a directly connected slot already finds the page. A
    // later page_ready from the same engine replaces the name.
    readyPages_[engine] = page.toStdString();
    qCInfo(lcHost) << "engine" << engine << "page ready:" << page;
    done({}, std::nullopt);
    emit pageReady(engine, page);
  });
  api_.setEventHandler("front_crash_report", [this](EngineId engine, const Front2NAMessage& message,
                                                    HostApiService::Completion done) {
    // The report is passed on as received. Only the log line needs it to be JSON, so an unreadable
    // report still reaches the signal, and the log shows empty fields.
    const QString report = QString::fromStdString(message.params.value_or(""));
    const QJsonObject map = objectOf(message.params);
    // The engine's catcher sends every error that nothing in the page handled,
    // a page's missing or wrong data among them; the engine goes on. An engine
    // that dies is told as a crash by the host itself.
    qCWarning(lcHost).noquote() << QStringLiteral("engine %1 unhandled error on page %2: %3")
                                       .arg(engine)
                                       .arg(map.value(QStringLiteral("page")).toString(),
                                            map.value(QStringLiteral("message")).toString());
    done({}, std::nullopt);
    emit crashReported(engine, report);
  });
  api_.setEventHandler(
      "engine_state_sync_register",
      [this](EngineId engine, const Front2NAMessage& message, HostApiService::Completion done) {
        const QJsonValue type = objectOf(message.params).value("type");
        if (!type.isDouble()) {
          done({}, HostApiError{"bad_args", "\"type\" is not an integer", {}});
          return;
        }
        // An engine has one type at a time and registering again replaces it, while several
        // engines may share a type. State sync picks its targets from this map.
        engineTypes_[engine] = type.toInteger();
        done({}, std::nullopt);
      });

  // The channel manager's requests that no window owns (the window's own
  // frames, screen and closing are the multi-window service's).
  using Answer = std::function<EncodableValue(EngineId, const QJsonObject&)>;
  // These requests are answered at once from a return value, so the loop below can wrap them all
  // in the same completion call.
  const std::vector<std::pair<const char*, Answer>> windowRequests = {
      {"get_mouse_location",
       [this](EngineId, const QJsonObject&) {
         return EncodableValue(channels::EncodableMap{{"x", mouse_.first}, {"y", mouse_.second}});
       }},
      {"app_online_status", [](EngineId, const QJsonObject&) { return EncodableValue(true); }},
      // Online, as the loopback service always is: 1 to 4 are the reachable kinds.
      {"network_reachability_status",
       [](EngineId, const QJsonObject&) { return EncodableValue(int64_t{1}); }},
  };
  for (const auto& [event, answer] : windowRequests) {
    // The handler outlives this local table, so it takes its own copy of the answer function.
    api_.setEventHandler(event, [answer = answer](EngineId engine, const Front2NAMessage& message,
                                                  HostApiService::Completion done) {
      done(answer(engine, objectOf(message.params)), std::nullopt);
    });
    events_.push_back(event);
  }
  // Tooltips, hit-test regions and window drags are kept for tests and
  // scenarios to check what the host would have done.
  keepEvents(api_, {"show_tooltip", "hide_tooltip", "start_drag_window"}, windowRequests_,
             kMaxKept, kMaxParamsBytes);
  api_.setEventHandler("float_widget_hit_test", [this](EngineId engine,
                                                       const Front2NAMessage& message,
                                                       HostApiService::Completion done) {
    // Checked whole before the engine's regions change.
    const auto region = floatRegionOf(message.params);
    if (const auto* error = std::get_if<std::string>(&region)) {
      done({}, HostApiError{"bad_args", "float_widget_hit_test: " + *error, {}});
      return;
    }
    const bool add = std::get<std::pair<bool, FloatRegion>>(region).first;
    const FloatRegion& given = std::get<std::pair<bool, FloatRegion>>(region).second;
    std::vector<FloatRegion>& regions = floatRegions_[engine];
    // The old region of the same tag goes first, so adding a known tag replaces it and moves it to
    // the end, on top for the hit test. It also keeps a replacement within the limit: a full list
    // drops to one below it and takes the new region, while an unknown tag is refused with the
    // list unchanged.
    std::erase_if(regions, [&given](const FloatRegion& r) { return r.tag == given.tag; });
    if (add) {
      if (regions.size() >= kMaxFloatRegions) {
        done({}, HostApiError{"too_many_regions",
                              "float_widget_hit_test: an engine holds at most " +
                                  std::to_string(kMaxFloatRegions) + " regions",
                              {}});
        return;
      }
      regions.push_back(given);
    }
    // An engine without regions keeps no entry. The reference to its list is invalid from here on.
    if (regions.empty()) floatRegions_.erase(engine);
    // Kept only once accepted; a refused message leaves no trace among the window requests.
    keepEvent(windowRequests_, engine, "float_widget_hit_test", message.params.value_or(""),
              kMaxKept, kMaxParamsBytes);
    done({}, std::nullopt);
  });
  // These names were registered outside the loop above, so they are added here for the destructor
  // to clear.
  for (const char* event :
       {"show_tooltip", "hide_tooltip", "float_widget_hit_test", "start_drag_window"})
    events_.push_back(event);
  // Requests whose effect belongs to the host's windows (float pages, the
  // cursor, the browser): taken and logged.
  for (const char* event :
       {"show_global_float_page", "close_global_float_page", "call_float_page_parent_method",
        "call_global_float_page_method", "active_global_float_page", "show_cursor", "hide_cursor",
        "active_current_app", "open_url"}) {
    api_.setEventHandler(event, [event](EngineId engine, const Front2NAMessage& message,
                                        HostApiService::Completion done) {
      // Name and excerpt go in with one call, so a "%1" or "%2" inside the parameters is printed
      // as it is and not taken for a placeholder.
      qCInfo(lcHost).noquote() << QStringLiteral("engine %1 %2 %3")
                                      .arg(engine)
                                      .arg(event, logExcerpt(QString::fromStdString(
                                                      message.params.value_or(""))));
      done({}, std::nullopt);
    });
    events_.push_back(event);
  }

  ChannelRegistry& registry = host_.channels();
  registry.setHandler(engine::kWindowShownChannel,
                      [this](EngineId engine, const uint8_t*, size_t, channels::BinaryReply r) {
                        // The notice is answered before the checks, so the sender gets its empty
                        // reply even when the notice is ignored.
                        if (r) r(nullptr, 0);
                        const EngineLink* link = host_.engine(engine);
                        // Only an engine's first notice counts; repeats neither change the path
                        // nor raise the signal again.
                        if (!link || shownPages_.count(engine)) return;
                        // The window shows the page it was opened on.
                        const std::string& page = link->info().page;
                        // The query is cut off: "/room?id=7" becomes "/room". Without a "?" the
                        // whole route stays.
                        const std::string path = page.substr(0, page.find('?'));
                        shownPages_[engine] = path;
                        qCInfo(lcHost) << "engine" << engine << "window shown:" << path.c_str();
                        emit windowShown(engine, QString::fromStdString(path));
                      });
  registry.setHandler(kMeetingToHostCommandChannel, [this](EngineId engine, const uint8_t* m,
                                                           size_t n, channels::BinaryReply r) {
    EncodableValue decoded;
    try {
      decoded = host_api::codec().decode(m, n);
    } catch (const std::exception& e) {
      // Bytes that do not decode, or need more memory than there is.
      replyError(r, "bad_args", e.what());
      return;
    }
    const auto* args = decoded.getIf<EncodableList>();
    // Exactly two elements are required here, even when the parameters are null.
    if (!args || args->size() != 2 || !(*args)[0].is<std::string>()) {
      replyError(r, "bad_args", "expected [command, params]");
      return;
    }
    const std::string& command = (*args)[0].as<std::string>();
    // Every other command is acknowledged with null first, and then handed to the single command
    // handler, if set, and to the observers in their order.
    if (command != "engine_state_sync") {
      qCInfo(lcHost) << "engine" << engine << "meeting command" << command.c_str();
      reply(r, {EncodableValue()});
      if (meetingCommands_) meetingCommands_(engine, command, (*args)[1]);
      for (const auto& observer : meetingObservers_) observer(engine, command, (*args)[1]);
      return;
    }
    const auto* record = (*args)[1].getIf<channels::EncodableMap>();
    // A value that is no map leaves all three pointers null and is refused below. Only callParams
    // may be missing; it is then passed on as null.
    const EncodableValue* method = record ? record->find(EncodableValue("callMethod")) : nullptr;
    const EncodableValue* types = record ? record->find(EncodableValue("engineTypes")) : nullptr;
    const EncodableValue* params = record ? record->find(EncodableValue("callParams")) : nullptr;
    if (!method || !method->is<std::string>() || !types || !types->is<EncodableList>()) {
      replyError(r, "bad_args", "engine_state_sync needs callMethod and engineTypes");
      return;
    }
    std::vector<int64_t> codes;
    // All codes are read before anything is answered or relayed, so one bad code rejects the whole
    // request and no target gets a part of it.
    for (const auto& code : types->as<EncodableList>()) {
      if (!code.is<int32_t>() && !code.is<int64_t>()) {
        replyError(r, "bad_args", "engine type codes must be integers");
        return;
      }
      codes.push_back(code.longValue());
    }
    reply(r, {EncodableValue()});
    emit relayRequested(engine, QString::fromStdString(method->as<std::string>()),
                        QList<qint64>(codes.begin(), codes.end()));
    for (const auto& observer : relayObservers_)
      observer(engine, method->as<std::string>(), codes, params ? *params : EncodableValue());
    // Iterates over a copy, because a delivery raises a signal whose slots may change the map, for
    // instance when an engine goes.
    const auto targets = engineTypes_;
    for (const auto& [target, type] : targets) {
      // Each engine is visited once, so a repeated code does not deliver twice. With engines 1, 2
      // and 3 of types 10, 20 and 20, the codes [20, 20] reach 2 and 3 once each. The sender is
      // not left out if its own type is named.
      if (std::find(codes.begin(), codes.end(), type) == codes.end()) continue;
      deliverMeetingCommand(target, method->as<std::string>(), params ? *params : EncodableValue());
    }
  });
  // Of the meeting requests the host answers the server clock and those a
  // responder serves; the others get no answer map.
  registry.setHandler(kMeetingToHostWithResponseChannel, [this](EngineId engine, const uint8_t* m,
                                                                size_t n, channels::BinaryReply r) {
    EncodableValue decoded;
    try {
      decoded = host_api::codec().decode(m, n);
    } catch (const std::exception& e) {
      // Bytes that do not decode, or need more memory than there is.
      replyError(r, "bad_args", e.what());
      return;
    }
    const auto* args = decoded.getIf<EncodableList>();
    if (!args || args->empty() || !(*args)[0].is<std::string>()) {
      replyError(r, "bad_args", "expected [command, params]");
      return;
    }
    // Checked before the responders, so one registered under this name is not asked.
    if ((*args)[0].as<std::string>() == "getServerTime") {
      reply(r, {EncodableValue(channels::EncodableMap{
                   {"server_time", EncodableValue(serverTimeMs(host_))}})});
      return;
    }
    auto responder = meetingResponders_.find((*args)[0].as<std::string>());
    // An empty responder counts as none and falls through to the null answer. Parameters left out
    // of the request reach a responder as null.
    if (responder != meetingResponders_.end() && responder->second) {
      reply(r, {responder->second(engine, args->size() > 1 ? (*args)[1] : EncodableValue())});
      return;
    }
    reply(r, {EncodableValue()});
  });
  api_.setEventHandler("get_server_time", [this](EngineId, const Front2NAMessage&,
                                                 HostApiService::Completion done) {
    done(EncodableValue(serverTimeMs(host_)), std::nullopt);
  });
  // Drops everything kept for the engine, so a relay no longer picks it by type and a hit test
  // finds no regions for it.
  connect(&host_, &DevHost::engineGone, this, [this](qint64 engine) {
    readyPages_.erase(engine);
    shownPages_.erase(engine);
    engineTypes_.erase(engine);
    floatRegions_.erase(engine);
  });
}

std::vector<WindowEvents::FloatRegion> WindowEvents::floatRegions(EngineId engine) const {
  const auto it = floatRegions_.find(engine);
  return it == floatRegions_.end() ? std::vector<FloatRegion>() : it->second;
}

std::optional<std::string> WindowEvents::floatWidgetAt(EngineId engine, double x, double y) const {
  const auto it = floatRegions_.find(engine);
  if (it == floatRegions_.end()) return std::nullopt;
  // Searched from the newest region back, so where two overlap the one added last wins. Both edges
  // count: x 10 with width 5 covers 10 to 15 inclusive.
  for (auto r = it->second.rbegin(); r != it->second.rend(); ++r)
    if (x >= r->x && x <= r->x + r->w && y >= r->y && y <= r->y + r->h) return r->tag;
  return std::nullopt;
}

void WindowEvents::deliverMeetingCommand(EngineId target, const std::string& command,
                                         const channels::EncodableValue& params) {
  // The target may have gone since the relay copied its list; then nothing is sent and no signal
  // is raised.
  if (!host_.engine(target)) return;
  api_.toFrontCommand(target, command, params);
  emit meetingCommandRelayed(target, QString::fromStdString(command));
}

WindowEvents::~WindowEvents() {
  // These names are not in events_, so they are listed by hand and must match the constructor's.
  for (const char* event : {"event_get_cur_user", "page_ready", "front_crash_report",
                            "engine_state_sync_register", "get_server_time"})
    api_.setEventHandler(event, nullptr);
  for (const auto& event : events_) api_.setEventHandler(event, nullptr);
  host_.channels().setHandler(engine::kWindowShownChannel, nullptr);
  host_.channels().setHandler(kMeetingToHostCommandChannel, nullptr);
  host_.channels().setHandler(kMeetingToHostWithResponseChannel, nullptr);
}

}  // namespace devhost
