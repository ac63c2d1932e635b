/*
 * Keeps the list of commands that may be sent again after a time-out, one entry for each tag. The
 * entries share their CommonRetryInfo with the sending loop in TcpChannel::sendCommand, so setting
 * retryCount to 0 here is how a running loop is told to stop. A reply is matched to its entry by
 * seq, which updateRetryTask notes at each try.
 */
#include "app/services/tcp_retry_manager.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/services/qe_log_type.h"
#include "app/services/settings_util.h"
#include "platform/engine/uncaught_errors.h"

namespace {

TCPRetryManager::Tasks::iterator findTag(const std::string& tag) {
  auto& tasks = TCPRetryManager::tasks();
  return std::find_if(tasks.begin(), tasks.end(), [&](const auto& t) { return t.first == tag; });
}

}  // namespace

const std::set<std::string>& RetryTag::validRetryTags() {
  static const std::set<std::string> tags = {"getGroupMembers", "GetBookingMembers",
                                             "getNormalMembers", "updateOfflineMember"};
  return tags;
}

bool RetryTag::isValidRetryTag(const std::string& tag) { return validRetryTags().count(tag) != 0; }

TCPRetryManager::Tasks& TCPRetryManager::tasks() {
  static Tasks registered;
  return registered;
}

int64_t TCPRetryManager::parseRetryCount(const BaseWrapperCommand& command) {
  const auto& info = command.timeoutRetryInfo;
  if (!info || !RetryTag::isValidRetryTag(info->retryTag)) return 0;
  return info->retryCount;
}

void TCPRetryManager::insertRetryTask(const std::shared_ptr<CommonRetryInfo>& info, int64_t count) {
  if (count < 1) {
    clear(info->retryTag);
    return;
  }
  auto it = findTag(info->retryTag);
  if (it != tasks().end()) {
    // The displaced task is zeroed before the new count is written below. In this order it also
    // works when the same info is registered again: it ends with count, not 0.
    it->second->retryCount = 0;
    it->second = info;
  } else {
    tasks().emplace_back(info->retryTag, info);
  }
  info->retryCount = count;
}

void TCPRetryManager::updateRetryTask(const BaseWrapperCommand& command, int64_t count) {
  if (!command.timeoutRetryInfo) return;
  command.timeoutRetryInfo->seq = command.seq;
  command.timeoutRetryInfo->retryCount = count;
}

void TCPRetryManager::clear(const std::string& retryTag) {
  auto it = findTag(retryTag);
  if (it == tasks().end()) return;
  // Erasing alone would not stop the sender, which holds the same info and reads its count after a
  // time-out.
  it->second->retryCount = 0;
  tasks().erase(it);
}

void TCPRetryManager::clearOwn(const std::shared_ptr<CommonRetryInfo>& info) {
  auto it = findTag(info->retryTag);
  if (it != tasks().end() && it->second == info) clear(info->retryTag);
}

void TCPRetryManager::reportRetrySuccess(const BaseResponse& reply) {
  std::shared_ptr<CommonRetryInfo> found;
  for (const auto& [tag, info] : tasks()) {
    // An entry whose seq is not yet noted, or a reply without one, matches nothing.
    if (info->seq && reply.seq && *info->seq == *reply.seq) found = info;
  }
  if (!found) return;
  const std::optional<int64_t> initial = found->initalRetryCount;
  // Read before clear, which sets the count to 0. The local shared pointer keeps the info, and the
  // tag passed by reference, alive past the erase.
  const int64_t remaining = found->retryCount;
  clear(found->retryTag);
  // Nothing is reported when no retry was used up. With 3 at first and 1 remaining, the report
  // gives a retryCount of 2.
  if (!initial || remaining >= *initial) return;
  engine::detach(SettingsUtil::logUpload(QELogType::commonEvent,
                                         {{"cid", 0},
                                          {"command", found->command},
                                          {"retryTag", found->retryTag},
                                          {"initalRetryCount", *initial},
                                          {"retryCount", *initial - remaining},
                                          {"seq", *reply.seq},
                                          {"result", true}},
                                         "tcp_retry"));
}
