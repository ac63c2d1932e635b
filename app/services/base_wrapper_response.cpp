#include "app/services/base_wrapper_response.h"

#include <QString>

#include "app/services/convert_utils.h"

int64_t BaseWrapperResponse::stringToInt(const std::optional<std::string>& text) {
  return !text || text->empty() ? 0 : parseInt(*text);
}

bool BaseWrapperResponse::stringToBool(const std::optional<std::string>& text, bool defaultValue) {
  if (!text || text->empty()) return defaultValue;
  return parseInt(*text) >= 1;
}

std::optional<QDomDocument> BaseWrapperNotifyResponse::parse() const {
  if (!commandBody || commandBody->empty()) return std::nullopt;
  return parseContent(*commandBody);
}

std::optional<QDomDocument> BaseWrapperNotifyResponse::parseContent(const std::string& text) {
  if (text.empty()) return std::nullopt;
  QDomDocument document;
  QString error;
  int line = 0;
  int column = 0;
  if (!document.setContent(QString::fromStdString(text), &error, &line, &column)) {
    throw XmlParseError("XML at " + std::to_string(line) + ":" + std::to_string(column) + ": " +
                        error.toStdString());
  }
  return document;
}

int64_t BaseWrapperNotifyResponse::getHeadIntValue(const std::string& key,
                                                   int64_t defaultValue) const {
  const std::string* value = responseHead ? responseHead->find(key) : nullptr;
  return stringToInt(value ? std::optional<std::string>(*value) : std::nullopt, defaultValue);
}

int64_t BaseWrapperNotifyResponse::stringToInt(const std::optional<std::string>& text,
                                               int64_t defaultValue) {
  return !text || text->empty() ? defaultValue : parseInt(*text);
}

bool BaseWrapperNotifyResponse::stringToBool(const std::optional<std::string>& text) {
  return text && !text->empty() && parseInt(*text) > 0;
}

std::string BaseWrapperNotifyResponse::key() const {
  return superCommand.value_or("") + ":" + command.value_or("");
}
