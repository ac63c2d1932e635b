#include "app/meeting/channels/signalling_reader.h"

#include <charconv>

#include "app/meeting/model/data/model_errors.h"
#include "app/services/base64_text.h"
#include "platform/bounded_json/bounded_json.h"

int64_t decimalInteger(std::string_view text, std::string_view what) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int64_t value = 0;
  const char* end = digits.data() + digits.size();
  auto [ptr, ec] = std::from_chars(digits.data(), end, value);
  if (digits.empty() || ec != std::errc() || ptr != end || digits.front() == '+') {
    throw SignallingFormatError(std::string(what) + " is no decimal integer: '" +
                                std::string(text.substr(0, 64)) + "'");
  }
  return value;
}

void HeadReader::require(std::string_view record) const {
  if (!heads_) throw SignallingFormatError(std::string(record) + " without heads");
}

bool HeadReader::has(std::string_view key) const {
  return heads_ && heads_->find(std::string(key)) != nullptr;
}

std::optional<std::string> HeadReader::text(std::string_view key) const {
  const std::string* value = heads_ ? heads_->find(std::string(key)) : nullptr;
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

int64_t HeadReader::integer(std::string_view key, int64_t fallback) const {
  const auto value = text(key);
  if (!value || value->empty()) return fallback;
  return decimalInteger(*value, "head " + std::string(key));
}

bool HeadReader::flag(std::string_view key, bool fallback) const {
  const auto value = text(key);
  if (!value || value->empty()) return fallback;
  return decimalInteger(*value, "head " + std::string(key)) >= 1;
}

std::optional<int64_t> HeadReader::integerIfPresent(std::string_view key) const {
  if (!has(key)) return std::nullopt;
  return integer(key);
}

std::optional<bool> HeadReader::flagIfPresent(std::string_view key) const {
  if (!has(key)) return std::nullopt;
  return flag(key);
}

std::optional<Json> HeadReader::jsonObject(std::string_view key) const {
  const auto value = text(key);
  if (!value) return std::nullopt;
  return decodeJsonObject(*value, "head " + std::string(key));
}

Json decodeJsonObject(const std::string& base64, std::string_view what) {
  std::string decoded;
  try {
    decoded = base64_text::decodeQueryUtf8(base64);
  } catch (const base64_text::Base64FormatError& e) {
    throw SignallingFormatError(std::string(what) + ": " + e.what());
  }
  Json object = bounded_json::parse<Json>(decoded);
  if (object.is_discarded() || !object.is_object())
    throw SignallingFormatError(std::string(what) + " is no JSON object");
  return object;
}

namespace {

XmlElement parseBody(const std::string& text) {
  try {
    return XmlElement::parse(text);
  } catch (const MeetingFormatError& e) {
    throw SignallingFormatError(std::string("body: ") + e.what());
  }
}

}  // namespace

std::optional<XmlElement> bodyElement(const std::optional<std::string>& body) {
  if (!body || body->empty()) return std::nullopt;
  return parseBody(*body);
}

std::optional<XmlElement> bodyElementIfPresent(const std::optional<std::string>& body) {
  if (!body) return std::nullopt;
  return parseBody(*body);
}

int64_t attributeInteger(const XmlElement& element, std::string_view name, int64_t fallback) {
  const auto value = element.attribute(name);
  if (!value || value->empty()) return fallback;
  return decimalInteger(*value, "attribute " + std::string(name) + " of " + element.name);
}

bool attributeFlag(const XmlElement& element, std::string_view name) {
  return attributeInteger(element, name) > 0;
}
