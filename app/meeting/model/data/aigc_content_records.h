#pragma once
// One item of the AI-minutes list as every AI-minutes view shows it: a
// topic, to-do, key point, question, sharing event, screenshot, marked or
// liked caption, or the join-midway summary. Items travel between engines
// in their JSON form (toJson) and are rebuilt there with getAigcItemByJson.
//
// toJson writes every key in a fixed order, absent values as null. The
// local uuid, the sort weight, the bar's widths, the related id and the
// deletion check never travel: a rebuilt item has none of them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/meeting/model/data/model_json.h"

struct AigcItem;
class QeBMConfAIGCContentBase;
using AigcContentPtr = std::shared_ptr<QeBMConfAIGCContentBase>;

class QeBMConfAIGCContentBase {
 public:
  virtual ~QeBMConfAIGCContentBase() = default;

  std::optional<std::string> uuid;
  std::optional<std::string> segId;
  std::optional<std::string> type;
  std::optional<std::string> content;
  std::optional<int64_t> sortTime;
  std::optional<int64_t> sortWeight;
  double showWidth = 0;
  double fullWidth = 0;
  std::optional<bool> isLatest;
  std::optional<std::string> relatedId;
  bool relatedChecked = false;
  bool deleted = false;

  virtual Json toJson() const { return Json::object(); }
  // Reads the class's keys; MeetingTypeError for a key of another kind and
  // for a missing or non-boolean "deleted".
  virtual void fromJson(const Json& map);
  // The item of the map's "type", none for an unknown type ("summary" too).
  static AigcContentPtr getAigcItemByJson(const Json& map);

  // The item's time from the meeting's begin (ms) as "mm:ss", "hh:mm:ss"
  // from one hour on.
  std::string getShowTime(int64_t confBeginTime) const;
  // What the meeting window sends the host to open the notes at this item.
  virtual Json getAIGCDictByAIGCModel() const { return Json::object(); }

 protected:
  void writeBase(Json& map) const;
};

class QeBMConfAIGCContent : public QeBMConfAIGCContentBase {
 public:
  std::optional<std::string> aigcId;
  std::optional<std::string> segmentId;
  std::optional<int64_t> segStartTime;
  std::optional<int64_t> segEndTime;
  std::optional<int64_t> aigcTime;
  std::optional<int64_t> contentId;
  std::optional<Json> speakerIds;
  std::optional<std::string> picId;

  Json toJson() const override;
  void fromJson(const Json& map) override;
  // Copies one segment of the service: ids, times, speakers, picture; then
  // segId = aigcId "_" segmentId and sortTime = the segment's start.
  void processAigcItem(const AigcItem& item);
  Json getAIGCDictByAIGCModel() const override { return getBaseAigcModel(); }
  Json getBaseAigcModel() const;

 protected:
  // The content keys, then the kind's own, then "deleted".
  Json contentJson(const Json& own) const;
};

class QeBMConfAIGCSummary : public QeBMConfAIGCContent {};

class QeBMConfAIGCTopic : public QeBMConfAIGCContent {
 public:
  std::shared_ptr<QeBMConfAIGCSummary> summary;
  Json toJson() const override;
  void fromJson(const Json& map) override;
};

class QeBMConfAIGCTodo : public QeBMConfAIGCContent {
 public:
  std::optional<int64_t> uid;
  std::optional<bool> isAtMe;
  std::optional<std::string> uname;
  Json toJson() const override;
  void fromJson(const Json& map) override;
};

class QeBMConfAIGCPoint : public QeBMConfAIGCContent {
 public:
  std::optional<int64_t> uid;
  std::optional<bool> isBoss;
  std::optional<bool> isFollower;
  std::optional<std::string> uname;
  std::optional<std::string> headUrl;
  Json toJson() const override;
  void fromJson(const Json& map) override;
  Json getAIGCDictByAIGCModel() const override;
};

class QeBMConfAIGCQa : public QeBMConfAIGCContent {
 public:
  std::optional<int64_t> questionerUid;
  std::optional<int64_t> answererUid;
  std::optional<std::string> question;
  std::optional<std::string> answerer;  // the answer's text
  Json toJson() const override;
  void fromJson(const Json& map) override;
};

class QeBMConfShareEvent : public QeBMConfAIGCContent {
 public:
  std::optional<int64_t> eventTime;
  std::optional<int64_t> uid;
  std::optional<int64_t> endTime;
  std::optional<std::string> eventFlowNo;
  std::optional<std::string> file;
  std::optional<std::string> fileName;
  Json toJson() const override;
  void fromJson(const Json& map) override;
  Json getAIGCDictByAIGCModel() const override;
};

class QeBMConfAIGCScreenshot : public QeBMConfAIGCContent {
 public:
  std::optional<std::string> aigcScreenshotNo;
  std::optional<int64_t> screenshotTime;
  std::optional<int64_t> fileId;
  std::optional<std::string> fileMd5;
  std::optional<std::string> fileUrl;
  std::optional<std::string> fileUrlMd5;
  std::optional<std::string> topic;
  std::optional<std::string> summary;
  std::optional<Json> speakers;
  std::optional<bool> onlyRefreshForUI;
  Json toJson() const override;
  void fromJson(const Json& map) override;
  Json getAIGCDictByAIGCModel() const override;
};

class QeBMConfAIGCRecordMessage : public QeBMConfAIGCContent {
 public:
  std::optional<int64_t> thumbsupTagsCount;
  std::optional<int64_t> manualMarkTagsCount;
  std::optional<std::string> textId;
  Json toJson() const override;
  void fromJson(const Json& map) override;
  Json getAIGCDictByAIGCModel() const override;
};

class QeBMConfAIGCJoinMidWay : public QeBMConfAIGCContentBase {
 public:
  std::optional<std::string> aigcNo;
  std::optional<Json> recentTopics;
  std::optional<Json> currentTopics;
  std::optional<Json> mentions;
  std::optional<Json> relatedUserList;
  std::optional<int64_t> segStartTime;
  std::optional<int64_t> segEndTime;
  // 0 summarising, 1 ready, 2 timed out.
  std::optional<int64_t> status;
  Json toJson() const override;
  void fromJson(const Json& map) override;
  Json getAIGCDictByAIGCModel() const override;
};
