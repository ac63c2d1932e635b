#include "app/meeting/model/data/meeting_feedback_data.h"

using namespace model_json;

Json FeedbackReportPart::toJson() const {
  Json j = Json::object();
  for (auto it = map_.begin(); it != map_.end(); ++it) {
    if (!it->is_null()) j[it.key()] = *it;
  }
  return j;
}

MeetingFeedbackData MeetingFeedbackData::fromMap(const Json& map) {
  asMap(map, "meeting_end_meeting_info");
  MeetingFeedbackData d;
  if (const Json* b = setValue(map, "body")) d.body = BodyBean::fromMap(asMap(*b, "body"));
  if (const Json* h = setValue(map, "head")) d.head = HeadBean::fromMap(asMap(*h, "head"));
  return d;
}

Json MeetingFeedbackData::toJson() const {
  Json j = Json::object();
  if (body) j["body"] = body->toJson();
  if (head) j["head"] = head->toJson();
  return j;
}
