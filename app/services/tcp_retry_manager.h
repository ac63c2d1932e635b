#pragma once
// Time-out retries of a few named command families: at most one command
// retries under each tag at a time.
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/services/base_wrapper_command.h"
#include "app/services/host_api/host_api_records.h"

class RetryTag {
 public:
  static const std::set<std::string>& validRetryTags();
  static bool isValidRetryTag(const std::string& tag);
};

class TCPRetryManager {
 public:
  using Tasks = std::vector<std::pair<std::string, std::shared_ptr<CommonRetryInfo>>>;

  // The retries the command may make: its info's count when the tag is
  // valid, else 0.
  static int64_t parseRetryCount(const BaseWrapperCommand& command);
  // Registers `info` under its tag with `count` retries; a command already
  // registered there retries no more. A count below 1 clears the tag instead.
  static void insertRetryTask(const std::shared_ptr<CommonRetryInfo>& info, int64_t count);
  // Notes the attempt now running: the command's seq and its remaining count.
  static void updateRetryTask(const BaseWrapperCommand& command, int64_t count);
  // Ends the task the reply answers; after at least one retry, reports it.
  static void reportRetrySuccess(const BaseResponse& reply);
  static void clear(const std::string& retryTag);
  // Clears the tag only while `info` is the task registered under it, so a
  // command that lost its tag cannot end the retries of the one that took it.
  static void clearOwn(const std::shared_ptr<CommonRetryInfo>& info);

  // In order of registration.
  static Tasks& tasks();
};
