#pragma once
// The user's work status as the embedded service keeps it: the statuses, the
// current one and the system-sync switches. It answers "contact:state_set"
// (version "4.0") of the host's user and pushes "contact:state_set_notify"
// with the same req_type/op_type and the changed entries to the user's
// clients; an added status gets a fresh statusId. A scenario may make it
// answer with a code instead (changing nothing), or not answer at all.
//
// Request kinds: 1/3 make current, 1/2 clear current, 2/1 add, 2/2 delete,
// 2/3 change, 3/3 sync switches. Statuses travel as Base64 of their JSON in
// the "data" attribute of <contact>.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/service/tcp_message.h"

namespace service {

inline constexpr char kStateSetKey[] = "contact:state_set";

class WorkStatusService {
 public:
  using Json = nlohmann::ordered_json;
  using Reply = std::function<void(const TcpCommand& command, int64_t code, std::string body)>;
  using Push = std::function<void(TcpPacket packet)>;

  static constexpr int64_t kFirstStatusId = 1001;
  static constexpr size_t kMaxStatuses = 200;

  // `reply` answers a command; `push` hands a notify to the host's user;
  // `now` is the service's clock (ms since the epoch).
  WorkStatusService(int64_t hostUid, Reply reply, Push push, std::function<int64_t()> now);

  void send(const TcpCommand& command);

  // A few predefined statuses and two of the user's own, the first current.
  void seedDefaults();
  // From now on every command gets `code` and changes nothing; none: the
  // normal answer again.
  void answerWithCode(std::optional<int64_t> code) { code_ = code; }
  // From now on commands get no reply at all (and change nothing).
  void answerNothing(bool silent) { silent_ = silent; }

  // Another client made `status` the current one.
  void makeCurrent(const Json& status) { current_ = started(status); }

  // The status data object the host hands the work-status window:
  // {"source", "onlineStatus", "items", "choicedItem"}.
  Json statusData() const;
  const std::vector<Json>& statuses() const { return statuses_; }
  const std::optional<Json>& current() const { return current_; }
  // The notifies pushed so far, oldest first.
  size_t pushedCount() const { return pushed_; }

 private:
  void apply(const TcpCommand& command, int64_t reqType, int64_t opType);
  std::string contactOf(const Json& status) const;
  void pushNotify(int64_t reqType, int64_t opType, const std::string& contacts);
  Json* find(const std::string& statusId);
  // The status made current, with the end the service works out ("endTime", seconds).
  Json started(Json status) const;

  int64_t hostUid_;
  Reply reply_;
  Push push_;
  std::function<int64_t()> now_;
  std::vector<Json> statuses_;
  std::optional<Json> current_;
  std::optional<int64_t> code_;
  bool silent_ = false;
  int64_t nextId_ = kFirstStatusId;
  size_t pushed_ = 0;
};

}  // namespace service
