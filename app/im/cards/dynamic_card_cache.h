#pragma once
// The host's card cache ("dc_cache"): small values that outlive the app's
// own memory, such as the digest of the last shown version of each card.
#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/channels/encodable_value.h"

class DynamicCardEngine;
class DynamicCardLogic;

// One cache request; "cmd", "type" and "data" in the order they are set.
class DcCacheBuilder {
 public:
  DcCacheBuilder& setCmd(const std::string& cmd);
  DcCacheBuilder& setType(const std::string& type);
  DcCacheBuilder& setData(nlohmann::ordered_json data);
  const nlohmann::ordered_json& params() const { return params_; }

 private:
  nlohmann::ordered_json params_ = nlohmann::ordered_json::object();
};

class DynamicCardCacheEvent {
 public:
  static DcCacheBuilder fromCmd(const std::string& cmd, const std::string& type);
  // The host's answer, as long as the host takes; a refusal fails the task.
  static QCoro::Task<channels::EncodableValue> sendMessage(DcCacheBuilder builder);
};

class DynamicCacheLogic {
 public:
  // The stored text of `key`; none when nothing is stored. A refusal fails
  // the task.
  static QCoro::Task<std::optional<std::string>> get(std::string key);
  // Whether the host says it stored the value; false without an answer.
  static QCoro::Task<bool> put(std::string key, nlohmann::ordered_json value, std::string type);
};

// The digest that tells whether a card's message changed since it was last
// shown: lowercase hexadecimal MD5 of the compact JSON text of the change
// fields of the dynamic content, the template and the message.
std::string cardMsgXmlDigest(const std::optional<nlohmann::ordered_json>& dynamicContent,
                             const std::optional<std::string>& templateXml,
                             const std::optional<std::string>& msgXml);
// The host cache key of that digest.
std::string cardMsgXmlDigestKey(const std::string& cardId, const std::string& msgUniqueKey);
