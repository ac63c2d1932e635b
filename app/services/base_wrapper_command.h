#pragma once
// The base of every signalling command: heads, an XML body built once, and
// the optional time-out retry settings.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/services/host_api/host_api_records.h"
#include "app/services/xml_builder.h"

// Time-out retry settings of one command. Shared between the command and the
// retry manager, which rewrites `retryCount` and `seq` as attempts go.
struct CommonRetryInfo {
  std::string command;
  std::string retryTag;
  int64_t retryCount = 0;
  int64_t retryInterval = 0;  // ms before a retry; 0 for none
  std::optional<int64_t> initalRetryCount;
  std::optional<int64_t> seq;
};

class BaseWrapperCommand : public BaseCommand {
 public:
  BaseWrapperCommand(std::string command, std::string superCommand, std::string version,
                     std::shared_ptr<CommonRetryInfo> timeoutRetryInfo = nullptr);
  virtual ~BaseWrapperCommand() = default;

  // Makes a command and computes its body once, as the last step of its
  // construction (a constructor cannot call the subclass's override).
  template <typename T, typename... Args>
  static std::shared_ptr<T> create(Args&&... args) {
    auto command = std::make_shared<T>(std::forward<Args>(args)...);
    command->commandBody = command->createCommandBody();
    return command;
  }

  // The body text, or null for none; subclasses write it with `xmlBuilder`.
  virtual std::optional<std::string> createCommandBody() = 0;

  // A later value for the same key replaces the earlier one.
  void addCommandHead(const std::string& key, const std::string& value);
  std::string toNetLog() const;
  std::string toString() const;
  // The record as it travels to the host.
  BaseCommand toRecord() const { return static_cast<const BaseCommand&>(*this); }
  // "superCommand:command", the key under which notifies are registered.
  std::string key() const;

  std::shared_ptr<CommonRetryInfo> timeoutRetryInfo;

 protected:
  XmlBuilder xmlBuilder;
};

// The text form of a real number as the command texts show it: "5000.0".
std::string realText(double value);
