/*
 * Turns cache reads and writes into custom messages for the host and computes the digest that such
 * a cache can hold for a card. A request is built as one JSON object by the chained setters,
 * dumped to text and sent through the host proxy; get and put then reduce the host's answer to an
 * optional text or a bool. The digest functions are pure and send nothing, so a caller combines
 * them with get and put itself.
 */
#include "app/im/cards/dynamic_card_cache.h"

#include <QByteArray>
#include <QCryptographicHash>

#include "app/im/cards/dc_report.h"
#include "app/services/api2_host_proxy.h"
#include "app/services/convert_utils.h"
#include "app/services/json_params.h"
#include "platform/bounded_json/bounded_json.h"

using json = nlohmann::ordered_json;

namespace {

// The change fields of the dynamic content, in the digest's key order.
constexpr const char* kDigestFields[] = {"personal_msg_content_changed", "dynamic_content",
                                         "personal_msg_content", "dynamic_content_changed_notify"};

}  // namespace

DcCacheBuilder& DcCacheBuilder::setCmd(const std::string& cmd) {
  params_["cmd"] = cmd;
  return *this;
}

DcCacheBuilder& DcCacheBuilder::setType(const std::string& type) {
  params_["type"] = type;
  return *this;
}

DcCacheBuilder& DcCacheBuilder::setData(json data) {
  params_["data"] = std::move(data);
  return *this;
}

// Setting cmd before type fixes their order in the dumped text, since the JSON object keeps
// insertion order; get and put add data last.
DcCacheBuilder DynamicCardCacheEvent::fromCmd(const std::string& cmd, const std::string& type) {
  DcCacheBuilder builder;
  builder.setCmd(cmd).setType(type);
  return builder;
}

QCoro::Task<channels::EncodableValue> DynamicCardCacheEvent::sendMessage(DcCacheBuilder builder) {
  // Through the monitored proxy, as long as the host takes; a refusal fails the future.
  Front2NAMessage message{std::string("front_msg_type_custom"), std::string("dc_cache"),
                          bounded_json::dump(builder.params())};
  co_return co_await Api2HostProxy::getInstance().toHostMessage(std::move(message));
}

QCoro::Task<std::optional<std::string>> DynamicCacheLogic::get(std::string key) {
  // Built step by step: g++ 12 miscompiles braced JSON in coroutines.
  json data = json::object();
  data["k"] = key;
  DcCacheBuilder builder = DynamicCardCacheEvent::fromCmd("get", "String");
  builder.setData(std::move(data));
  const auto answer = co_await DynamicCardCacheEvent::sendMessage(std::move(builder));
  auto text = hostAnswerText(answer);
  // An empty text counts as a miss, so a caller cannot tell a stored empty string from an absent
  // key.
  if (!text || text->empty()) co_return std::nullopt;
  co_return text;
}

QCoro::Task<bool> DynamicCacheLogic::put(std::string key, json value, std::string type) {
  json data = json::object();
  data["k"] = key;
  data["v"] = std::move(value);
  DcCacheBuilder builder = DynamicCardCacheEvent::fromCmd("put", type);
  builder.setData(std::move(data));
  const auto answer = co_await DynamicCardCacheEvent::sendMessage(std::move(builder));
  json reading;
  try {
    // Only the conversion is inside the try: a refused send has already thrown at the co_await
    // above and fails the task instead of giving false.
    reading = fromEncodable(answer);
  } catch (const HostMessageFormatError&) {
    // A value JSON cannot carry has no text form "1": it converts to false.
    co_return false;
  }
  co_return ConvertUtils::asT<bool>(reading).value_or(false);
}

std::string cardMsgXmlDigest(const std::optional<json>& dynamicContent,
                             const std::optional<std::string>& templateXml,
                             const std::optional<std::string>& msgXml) {
  json fields = json::object();
  for (const char* name : kDigestFields) {
    const bool has =
        dynamicContent && dynamicContent->is_object() && dynamicContent->contains(name);
    // The const operator[] needs an existing key, hence the check before it. An absent field is
    // written as null, so it digests the same as one that is present with null.
    fields[name] = has ? (*dynamicContent)[name] : json();
  }
  json whole = json::object();
  whole["dynamic_content"] = std::move(fields);
  // An absent template becomes null and an empty one "", so the two give different digests.
  whole["template"] = templateXml ? json(*templateXml) : json();
  whole["msg"] = msgXml ? json(*msgXml) : json();
  // Bytes that are no UTF-8 are replaced, so every message has a digest.
  const std::string text = bounded_json::dump(whole);
  // fromRawData does not copy, so text must stay alive and unchanged until the hash is computed.
  const QByteArray hash = QCryptographicHash::hash(
      QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())),
      QCryptographicHash::Md5);
  return hash.toHex().toStdString();
}

// For example, card "42" with message key "m7" gives "42_m7_xml_md5".
std::string cardMsgXmlDigestKey(const std::string& cardId, const std::string& msgUniqueKey) {
  return cardId + "_" + msgUniqueKey + "_xml_md5";
}
