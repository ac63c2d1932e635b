#pragma once
// What the link module reports to the service's client-log endpoint: a
// record with the common head and a body of its owner's entries (alarms,
// click records of the data platform), and the in-meeting management
// operations the operation monitor collects. Only a pad client uploads; on
// this desktop client the records are built and logged, and the upload
// stops at the connect device type (the device information and the report
// cipher are not provided here).
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace device_link {

using Json = nlohmann::ordered_json;

// "NET" 1, "WIFI" 2, "2G" 3, "3G" 4, "4G" 5, "UNAVAILABLE" 0, else -1.
int64_t networkTypeCode(const std::optional<std::string>& name);

class LocalLog {
 public:
  // The module's values that go into every head; this client never sets them.
  static inline std::string clientVersion;
  static inline int64_t corpId = 0;
  static inline std::string meetingRoomName;

  LocalLog();
  virtual ~LocalLog() = default;

  // "common_alarm"; "datamere" for a data-platform record.
  virtual std::string action() const { return "common_alarm"; }
  void addBody(const std::string& key, Json value) { body_[key] = std::move(value); }
  // Fills the head (keys in their fixed order). std::invalid_argument
  // "action must not Empty" for a record without an action.
  virtual void prepareContent();
  // Prepares the report JSON once; fails with the device information's
  // failure (always on this client).
  QCoro::Task<void> prepare4Report();

  const Json& head() const { return head_; }
  const Json& body() const { return body_; }
  const std::string& reportJson() const { return reportJson_; }
  // The creation time in ms followed by a random number below 10000.
  const std::string& identity() const { return identity_; }
  virtual std::string toString() const;

  int64_t uid;
  int64_t networkType = -1;
  std::string visibleIp = "unknown";
  std::string vCode = "unknown";

 private:
  Json head_ = Json::object();
  Json body_ = Json::object();
  std::string reportJson_;
  std::string identity_;
};

// A click record of the data platform.
class DatamereReport : public LocalLog {
 public:
  DatamereReport(std::string repId, std::optional<Json> repParams)
      : repId(std::move(repId)), repParams(std::move(repParams)) {}
  std::string action() const override { return "datamere"; }
  // The head, and the body's "data" = {"rep_id", "rep_params", "rep_type": "click"}.
  void prepareContent() override;

  const std::string repId;
  const std::string repType = "click";
  const std::optional<Json> repParams;
};

class DatamereReportDataBuilder {
 public:
  explicit DatamereReportDataBuilder(std::string repId) : repId_(std::move(repId)) {}
  DatamereReportDataBuilder& param(const std::string& key, Json value);
  std::shared_ptr<DatamereReport> build() const;

 private:
  std::string repId_;
  Json params_ = Json::object();
};

// An alarm when a device event fails or a meeting start times out.
class P2pCmdAlarmReport : public LocalLog {
 public:
  std::optional<int64_t> respCode;
  std::string msg;
  // The alarm token of the device-link log, written as it is (null when none).
  std::optional<std::string> token;
  std::string request;
  // The head, "alarm_name" = "p2p_cmd_alarm" and "alarm_detail".
  void prepareContent() override;
};

// One management action in the meeting, as the operation monitor records it.
struct ConfManageOperation {
  std::string operationType;
  std::optional<int64_t> subType;
  int64_t trigTimeStamp = 0;
  std::optional<int64_t> funcSeq;
  std::optional<int64_t> respCode;
  std::optional<int64_t> respTime;
  std::optional<std::vector<int64_t>> members;
  // "operation_type", "trig_time_stamp", then the others only when present.
  Json toJson() const;
};

class LocalLogReporter {
 public:
  static LocalLogReporter& instance();
  // Prepares and uploads one record without keeping it; only a pad client
  // goes beyond the log line. Returns at once.
  void uploadReportWithoutSave(std::shared_ptr<LocalLog> report);
  // Told of every record handed over (the window's diagnostics and tests).
  using Observer = std::function<void(const LocalLog& report)>;
  void setObserver(Observer observer) { observer_ = std::move(observer); }

 private:
  Observer observer_;
};

class LocalLogReporterImpl {
 public:
  static constexpr char kPath[] = "/clientlog/stat";
  // The domain of the client-log endpoint; empty: the host's own address.
  static inline std::string reportDomain;

  static LocalLogReporterImpl& instance();
  // Uploads the last record of the list and takes it off. Every failure
  // ends in an error line and drops the record.
  QCoro::Task<void> uploadReport(std::vector<std::shared_ptr<LocalLog>>& reports);
};

}  // namespace device_link
