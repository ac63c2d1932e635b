#pragma once
// The head and body of the feedback report the host hands over when a
// meeting ends.
#include <optional>

#include "app/meeting/model/data/model_json.h"

// A report part kept as the map it came in; written without its null keys.
class FeedbackReportPart {
 public:
  explicit FeedbackReportPart(Json map) : map_(std::move(map)) {}
  Json toJson() const;
  const Json& map() const { return map_; }

 private:
  Json map_;
};

class HeadBean : public FeedbackReportPart {
 public:
  using FeedbackReportPart::FeedbackReportPart;
  static HeadBean fromMap(const Json& map) { return HeadBean(map); }
};

class BodyBean : public FeedbackReportPart {
 public:
  using FeedbackReportPart::FeedbackReportPart;
  static BodyBean fromMap(const Json& map) { return BodyBean(map); }
};

class MeetingFeedbackData {
 public:
  std::optional<BodyBean> body;
  std::optional<HeadBean> head;

  // A type error when "body" or "head" holds something other than a map.
  static MeetingFeedbackData fromMap(const Json& map);
  Json toJson() const;
};
