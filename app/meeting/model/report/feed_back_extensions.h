#pragma once
// Quality feedback on a conference: the trace ids under which a report and
// the matching logs are filed, the feedback body, the questionnaire gate and
// three diagnostic uploads.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/model_json.h"

class Conference;

class FeedBackExtensions {
 public:
  // uid "_" cid (live meetings "0") "_" milliseconds now.
  static std::string generateTraceId(const Conference& conference);
  static QCoro::Task<void> refreshCurrentTraceID(std::shared_ptr<Conference> conference);
  static void unvalidCurrentTraceID(Conference& conference);
  static void addTraceID(Conference& conference, const std::optional<std::string>& traceId,
                         const std::vector<int64_t>& relatedUids);
  // True when the id was known and not yet confirmed.
  static bool addValidTraceID(Conference& conference, const std::string& traceId);
  static std::vector<std::string> validTraceIDArray(const Conference& conference);
  static std::vector<int64_t> relatedUidsWithTraceID(const Conference& conference,
                                                     const std::string& traceId);

  static QCoro::Task<Json> confFeedbackBodyWithQuestionnaireInfo(
      std::shared_ptr<Conference> conference, Json extra);
  static QCoro::Task<Json> _confFeedbackSystemInfo(std::shared_ptr<Conference> conference);
  static QCoro::Task<Json> _clientInfo();
  static Json _userInfo(const Conference& conference);
  static Json _confInfo(const Conference& conference);
  static int64_t getMeetingSource(const Conference& conference);

  static QCoro::Task<void> screenShareTimeCostReport(std::shared_ptr<Conference> conference,
                                                     LogShareScreenReasonType reason);
  static void startPerformReport(const std::shared_ptr<Conference>& conference);
  static void cancelPerformReport(Conference& conference);
  static void p_timeoutReport(const std::shared_ptr<Conference>& conference);

  static QCoro::Task<void> teklSDKVideoStateReport(std::shared_ptr<Conference> conference,
                                                   std::string json, int64_t traceType);
  // A format error for a loss-rate sample that is not a decimal text.
  static QCoro::Task<Json> confNetTrace(std::shared_ptr<Conference> conference);

  // Always false: no questionnaire is offered. With a non-zero cid it reads
  // the questionnaire settings first, whose format error reaches the caller.
  static bool canEvaluate(const Conference& conference);
};
