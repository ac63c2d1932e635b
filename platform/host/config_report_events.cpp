/*
 * Registers handlers on HostApiService that parse a message's params as JSON, look the asked key
 * up in DynamicConfig and pass the result to the completion as an EncodableValue. Unreadable
 * params and unset keys end in empty values, not errors. Reports take another path: a shortened
 * line goes to the log, the sender is answered, then the optional listener gets the full text. The
 * handlers share no state but the configuration, which they hold by reference.
 */
#include "platform/host/config_report_events.h"

#include <QLoggingCategory>
#include <QStringList>
#include <nlohmann/json.hpp>

#include "platform/bounded_json/bounded_json.h"
#include "platform/host/log_excerpt.h"

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace devhost {
namespace {

using channels::EncodableValue;
using Json = nlohmann::ordered_json;

// Recursion rebuilds nested arrays and objects. Members are appended in document order, as Json is
// the ordered variant.
EncodableValue toEncodable(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_boolean()) return EncodableValue(value.get<bool>());
  // is_number() is true for integers too, so this test has to come first: 3 goes out as an int64,
  // 3.0 as a double.
  if (value.is_number_integer()) return EncodableValue(value.get<int64_t>());
  if (value.is_number()) return EncodableValue(value.get<double>());
  if (value.is_string()) return EncodableValue(value.get<std::string>());
  if (value.is_array()) {
    channels::EncodableList list;
    for (const auto& item : value) list.push_back(toEncodable(item));
    return EncodableValue(std::move(list));
  }
  channels::EncodableMap map;
  for (const auto& [key, item] : value.items()) map.append(EncodableValue(key), toEncodable(item));
  return EncodableValue(std::move(map));
}

// The parameters of a message as a JSON object; anything else is empty.
Json params(const Front2NAMessage& message) {
  // Absent params count as "{}". Text that does not parse ends in the catch, and valid JSON of
  // another kind, such as [1], falls past the if; both reach the empty object below.
  try {
    Json json = Json::parse(message.params.value_or("{}"));
    if (json.is_object()) return json;
  } catch (const nlohmann::json::exception&) {
  }
  return Json::object();
}

// A missing key and a value of another kind look the same to the caller: {"type": 3} gives "" for
// "type".
std::string textAt(const Json& json, const char* key) {
  auto it = json.find(key);
  return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Each kind of value is answered in its own form; a key the service does not
// set gets the empty form the app falls back on.
EncodableValue configAnswer(const service::DynamicConfig& config, const std::string& key,
                            const std::string& type) {
  const std::optional<Json> value = config.value(key);
  // dump() keeps JSON syntax: a stored text comes back in quotes here, while the last branches
  // return it without them.
  if (type == "configJson") return EncodableValue(value ? value->dump() : std::string());
  if (type == "configMap")
    return value && value->is_object() ? toEncodable(*value)
                                       : EncodableValue(channels::EncodableMap{});
  // Nothing is converted: 2.5 and the text "5" both answer 0, the same as an unset key.
  if (type == "configInt64")
    return EncodableValue(value && value->is_number_integer() ? value->get<int64_t>() : 0);
  // A type that matches none of the names above, an absent one included, lands here.
  if (value && value->is_string()) return EncodableValue(value->get<std::string>());
  return EncodableValue(value ? value->dump() : std::string());
}

// A report by its head: its members, with the values of the short plain ones.
// The engine logs the whole report as it sends it; the host names the one it
// received.
QString reportHead(const std::string& params) {
  const Json report = bounded_json::parse<Json>(params);
  if (!report.is_object()) {
    const QString text = QString::fromStdString(params);
    return text.size() <= 200 ? text : text.left(200) + QStringLiteral("…");
  }
  QStringList members;
  for (const auto& [key, value] : report.items()) {
    // A plain value over 64 bytes is replaced whole, not cut, so no UTF-8 character is split.
    // {"a": 1, "b": [2]} gives {a: 1, b: …}.
    const std::string shown = value.is_primitive() ? (value.is_string() ? value.get<std::string>()
                                                                         : value.dump())
                                                   : std::string("…");
    members << QString::fromStdString(key + ": " + (shown.size() <= 64 ? shown : "…"));
  }
  return "{" + members.join(QStringLiteral(", ")) + "}";
}

void logReportReceived(EngineId engine, const Front2NAMessage& message) {
  qCInfo(lcHost).noquote() << QStringLiteral("engine %1 %2: %3")
                                  .arg(engine)
                                  .arg(QString::fromStdString(message.event.value_or("")))
                                  .arg(reportHead(message.params.value_or("")));
}

void logReceived(EngineId engine, const Front2NAMessage& message) {
  qCInfo(lcHost).noquote() << QStringLiteral("engine %1 %2: %3")
                                  .arg(engine)
                                  .arg(QString::fromStdString(message.event.value_or("")))
                                  .arg(logExcerpt(
                                      QString::fromStdString(message.params.value_or(""))));
}

}  // namespace

void installConfigAndReportEvents(HostApiService& api, const service::DynamicConfig& config,
                                  ReportHeard heard) {
  api.setEventHandler(
      "front_call_native_qecore_dynaConfig",
      [&config](EngineId, const Front2NAMessage& message, HostApiService::Completion done) {
        const Json ask = params(message);
        done(configAnswer(config, textAt(ask, "qecoreKey"), textAt(ask, "type")), std::nullopt);
      });
  api.setEventHandler(
      "front_call_native_ABTest",
      [&config](EngineId, const Front2NAMessage& message, HostApiService::Completion done) {
        done(EncodableValue(config.abTest(textAt(params(message), "featureKey")).value_or("")),
             std::nullopt);
      });
  // Both events get the same handler with its own copy of `heard`, which may be empty and is
  // tested before the call.
  for (const char* event : {"local_report", "local_report_others"}) {
    api.setEventHandler(event, [heard](EngineId engine, const Front2NAMessage& message,
                                       HostApiService::Completion done) {
      logReportReceived(engine, message);
      // The sender is answered first, so its reply does not wait for what the listener does.
      done({}, std::nullopt);
      if (heard) heard(engine, message.params.value_or(""));
    });
  }
  api.setEventHandler("event_log_upload", [](EngineId engine, const Front2NAMessage& message,
                                             HostApiService::Completion done) {
    logReceived(engine, message);
    // The log line above is all this handler does with the upload before it answers true.
    done(EncodableValue(true), std::nullopt);
  });
}

}  // namespace devhost
