#pragma once
// The replies of the AI-minutes HTTP service: the text minutes (segments,
// users, pictures, sharing events), the screenshot records and the items
// of the meeting that concern the current user. Each record reads itself
// from the decoded JSON body (fromMap) and writes itself back (toJson) in
// the key order the AI-minutes front end reads.
//
// Readers are strict: a key of the wrong JSON kind, a required list that is
// absent, a screenshot "file" or "aigcContent" that is no map all raise
// MeetingTypeError, which the caller treats as a failed request.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/meeting/model/data/model_json.h"

struct UserItem {
  std::optional<std::string> uid;
  std::optional<std::string> name;
  std::optional<std::string> account;
  std::optional<std::string> avatar;
  std::optional<int64_t> role;
  std::optional<int64_t> type;
  static UserItem fromMap(const Json& map);
  Json toJson() const;
};

struct AigcPicItem {
  std::optional<std::string> picId;
  std::optional<std::string> picUrl;
  static AigcPicItem fromMap(const Json& map);
  Json toJson() const;
};

struct SharingEventItem {
  std::optional<std::string> type;  // "screen_share" or "lum_share"
  std::optional<std::string> value;
  std::optional<std::string> file;
  std::optional<std::string> fileName;
  std::optional<int64_t> eventTime;
  std::optional<std::string> uid;
  std::optional<int64_t> endTime;
  std::optional<std::string> eventFlowNo;
  static SharingEventItem fromMap(const Json& map);
  Json toJson() const;
};

// One element of a segment's "content": a topic or summary, or a list of
// to-dos, key points or questions.
struct AigcContentItemBase {
  virtual ~AigcContentItemBase() = default;
  std::optional<std::string> type;
  virtual Json toJson() const = 0;
};
using AigcContentItemPtr = std::shared_ptr<AigcContentItemBase>;

struct AigcContentTopicItem : AigcContentItemBase {
  std::optional<int64_t> id;
  std::optional<std::string> value;
  static std::shared_ptr<AigcContentTopicItem> fromMap(const Json& map);
  Json toJson() const override;
};

struct AigcContentTodoValueItem {
  std::optional<int64_t> id;
  std::optional<std::string> text;
  std::optional<std::string> uid;  // the member the to-do is for
  static AigcContentTodoValueItem fromMap(const Json& map);
  Json toJson() const;
};

struct AigcContentPointValueItem {
  std::optional<int64_t> id;
  std::optional<std::string> uid;  // the member the point comes from
  std::optional<std::string> text;
  std::optional<bool> isBoss;
  std::optional<bool> isFollower;
  static AigcContentPointValueItem fromMap(const Json& map);
  Json toJson() const;
};

struct AigcContentQaValueItem {
  std::optional<int64_t> id;
  std::optional<std::string> questionerUid;
  std::optional<std::string> question;
  std::optional<std::string> answererUid;
  std::optional<std::string> answer;
  static AigcContentQaValueItem fromMap(const Json& map);
  Json toJson() const;
};

// The three list elements; their related-reply readers add the decimal id
// of what they read to `ids`.
struct AigcContentTodoItem : AigcContentItemBase {
  std::optional<std::vector<AigcContentTodoValueItem>> value;
  static std::shared_ptr<AigcContentTodoItem> fromMap(const Json& map);
  // None unless "resultId", "aigcNo" and "aigcSegNo" are all set.
  static std::shared_ptr<AigcContentTodoItem> fromRelatedMap(const Json& entry,
                                                             std::set<std::string>& ids);
  Json toJson() const override;
};

struct AigcContentPointItem : AigcContentItemBase {
  std::optional<std::vector<AigcContentPointValueItem>> value;
  static std::shared_ptr<AigcContentPointItem> fromMap(const Json& map);
  // An entry without a non-empty "relatedUserList" is unreadable
  // (MeetingTypeError): a related point always names its member.
  static std::shared_ptr<AigcContentPointItem> fromRelatedMap(const Json& entry,
                                                              std::set<std::string>& ids);
  Json toJson() const override;
};

struct AigcContentQaItem : AigcContentItemBase {
  std::optional<std::vector<AigcContentQaValueItem>> value;
  static std::shared_ptr<AigcContentQaItem> fromMap(const Json& map);
  Json toJson() const override;
};

// One segment of the AI minutes.
struct AigcItem {
  std::optional<std::string> aigcId;
  std::optional<std::string> segmentId;
  std::optional<int64_t> segStartTime;
  std::optional<int64_t> segEndTime;
  std::optional<int64_t> aigcTime;
  std::optional<Json> speakers;
  std::optional<std::string> picId;
  std::optional<std::vector<AigcContentItemPtr>> content;
  // Elements of an unknown type are skipped.
  static AigcItem fromMap(const Json& map);
  // A related to-do or point wrapped as a segment of its own.
  static AigcItem fromRelatedEntry(const Json& entry, AigcContentItemPtr element);
  Json toJson() const;
};

struct AigcResponseData {
  std::optional<int64_t> type;
  std::optional<std::string> more;  // "1": more data waits
  std::optional<std::string> maxSegmentId;
  std::optional<int64_t> eventTime;
  std::optional<std::string> cid;
  std::optional<int64_t> pageIdx;
  std::optional<int64_t> pageSize;
  std::optional<std::string> count;
  std::optional<std::vector<UserItem>> userList;
  std::optional<std::vector<AigcPicItem>> aigcPicList;
  std::optional<std::vector<AigcItem>> aigcList;
  std::optional<std::vector<SharingEventItem>> sharingEvent;
  static AigcResponseData fromMap(const Json& map);
  Json toJson() const;
  // maxSegmentId as a number, 0 when absent; MeetingFormatError for a text
  // that is no decimal integer.
  int64_t lastSegIdToInt() const;
};

struct UploadResData {
  std::optional<int64_t> fileId;
  std::optional<std::string> fileMd5;
  std::optional<std::string> fileUrl;
  static UploadResData fromMap(const Json& map);
  Json toJson() const;
};

struct AigcContent {
  std::optional<std::string> topic;
  std::optional<std::string> summary;
  static AigcContent fromMap(const Json& map);
  Json toJson() const;
};

struct ScreenShotSingleResData {
  std::optional<std::string> aigcScreenshotNo;
  std::optional<int64_t> segStartTime;
  std::optional<int64_t> segEndTime;
  std::optional<int64_t> screenshotTime;
  std::optional<UploadResData> file;
  std::optional<AigcContent> aigcContent;
  std::optional<std::vector<UserItem>> speakers;
  static ScreenShotSingleResData fromMap(const Json& map);
  // fromMap, and the number joins `ids`; an entry without it is unreadable.
  static ScreenShotSingleResData fromRelatedMap(const Json& map, std::set<std::string>& ids);
  Json toJson() const;
};

struct ScreenShotListResData {
  std::optional<std::vector<ScreenShotSingleResData>> list;
  // An absent or empty array gives no list.
  static ScreenShotListResData fromList(const Json* array);
};

struct ScreenShotCreateResData {
  std::optional<std::string> aigcScreenshotNo;
  static ScreenShotCreateResData fromMap(const Json& map);
};

// The ids seen while the last related reply was read (one set per kind,
// emptied when the next reply starts), and the sets the deletion pass
// consults. A consulted set is none until the first related reply reached its
// kind, and is then the very set its kind fills: a reply that fails half-way
// leaves what it read so far.
struct AigcRelatedIds {
  using IdSet = std::shared_ptr<std::set<std::string>>;
  static inline const IdSet todoIdSet = std::make_shared<std::set<std::string>>();
  static inline const IdSet pointIdSet = std::make_shared<std::set<std::string>>();
  static inline const IdSet screenshotIdSet = std::make_shared<std::set<std::string>>();
  static inline IdSet relatedTodoIds;
  static inline IdSet relatedPointIds;
  static inline IdSet relatedScreenshotIds;
  // Unpublishes the three sets and empties them.
  static void reset();
};

struct AigcRelatedResponseData {
  std::vector<ScreenShotSingleResData> screenshots;
  std::vector<AigcItem> aigcList;  // the to-dos, then the points
  Json midwaySummaryList = Json::array();
  // Empties the id sets, then reads "todos", "points" and "aigcScreenshots"
  // (required lists), publishing each kind's id set once its list is read,
  // and last "midwaySummaryList".
  static AigcRelatedResponseData fromMap(const Json& map);
};

// The {"code", "message", "data"} answer of a text or related query; a body
// that is no map sets nothing.
template <typename Data>
struct AigcAnswer {
  std::optional<int64_t> code;
  std::optional<std::string> message;
  std::optional<Data> data;
  static AigcAnswer fromBody(const Json& body) {
    AigcAnswer out;
    if (!body.is_object()) return out;
    out.code = model_json::optInt(body, "code");
    out.message = model_json::optString(body, "message");
    if (const Json* data = model_json::setValue(body, "data")) out.data = Data::fromMap(*data);
    return out;
  }
};
using AigcResponse = AigcAnswer<AigcResponseData>;
using AigcRelatedResponse = AigcAnswer<AigcRelatedResponseData>;

// The JSON of each record, in order (an absent list gives an empty one).
template <typename T>
Json recordsToJson(const std::vector<T>& records) {
  Json list = Json::array();
  for (const auto& record : records) list.push_back(record.toJson());
  return list;
}
