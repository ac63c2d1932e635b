#include "app/services/base_wrapper_command.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/redaction/log_redaction.h"

BaseWrapperCommand::BaseWrapperCommand(std::string command_, std::string superCommand_,
                                       std::string version_,
                                       std::shared_ptr<CommonRetryInfo> retryInfo)
    : timeoutRetryInfo(std::move(retryInfo)) {
  command = std::move(command_);
  superCommand = std::move(superCommand_);
  version = std::move(version_);
  commandHead = HeadMap{};
  delayInMillis = 0;
  timeoutInMillis = 5000;
}

void BaseWrapperCommand::addCommandHead(const std::string& key, const std::string& value) {
  if (!commandHead) commandHead = HeadMap{};
  commandHead->set(key, value);
}

std::string BaseWrapperCommand::key() const {
  return superCommand.value_or("") + ":" + command.value_or("");
}

std::string BaseWrapperCommand::toNetLog() const {
  return "{BaseWrapperCommand superCommand: {" + superCommand.value_or("null") +
         "} command: " + command.value_or("null") + " }";
}

std::string realText(double value) {
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e21) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
  }
  // Shortest text that reads back as the same number.
  char buffer[40];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

std::string BaseWrapperCommand::toString() const {
  std::string heads = "null";
  if (commandHead) {
    heads = "{";
    bool first = true;
    for (const auto& [k, v] : *commandHead) {
      if (!first) heads += ", ";
      first = false;
      // The text goes into log lines: a credential in a head stays out.
      heads += k + ": " + (isSecretName(k) ? "***" : v);
    }
    heads += "}";
  }
  auto real = [](const std::optional<double>& v) { return v ? realText(*v) : "null"; };
  return "BaseWrapperCommand{seq: " + (seq ? std::to_string(*seq) : "null") +
         ", command: " + command.value_or("null") + ", commandHead: " + heads +
         ", superCommand: " + superCommand.value_or("null") +
         ", version: " + version.value_or("null") + ", delayInMillis: " + real(delayInMillis) +
         ", timeoutInMillis: " + real(timeoutInMillis) +
         ", commandBody: " + commandBody.value_or("null") + "}";
}
