// The AI-minutes records: the JSON forms of the content items and of the
// service's replies against fixed texts (key order, nulls, dropped keys),
// the readers' failures, the related reply's id sets, and the conversion
// and ordering of items.
#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>

#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/zelk_meeting_record_response.h"
#include "app/meeting/model/data/zelk_smart_record_desk_json.h"
#include "app/meeting/service/conf_aigc_data_convert.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"

namespace {

Json parse(const char* text) { return Json::parse(text); }

class AigcRecordsTest : public ::testing::Test {
 protected:
  // The user directory and the related id sets are static state that outlives a test, so each test
  // starts by installing its own directory and clearing the sets. The current user is 10001;
  // conversions that keep just the user's own to-dos compare against this id.
  AigcRecordsTest() {
    User me;
    me.imid = 10001;
    directory.current_ = me;
    MeetingUserDirectory::setCurrent(&directory);
    AigcRelatedIds::reset();
  }
  ~AigcRecordsTest() override {
    // The body of the destructor runs before the member directory is destroyed, so the static
    // pointer is cleared while its target still exists. Without this a later test could reach a
    // dead directory.
    MeetingUserDirectory::setCurrent(nullptr);
    AigcRelatedIds::reset();
  }
  InMemoryUserDirectory directory;
};

TEST_F(AigcRecordsTest, ContentItemsWriteEveryKeyInOrderAbsentAsNull) {
  // Each case pairs an item with its exact text, so a new, dropped or moved key fails the
  // comparison. Keys of unset fields must still appear with null.
  struct Case {
    const char* name;
    AigcContentPtr item;
    const char* json;
  };
  auto point = std::make_shared<QeBMConfAIGCPoint>();
  point->type = "point";
  // The follower flag is written twice, as "is_follower" and as "isAtMe". With uid 7, which is not
  // the current user, "isAtMe" is still true, so it does not depend on whose point it is.
  point->isFollower = true;
  point->uid = 7;
  auto join = std::make_shared<QeBMConfAIGCJoinMidWay>();
  join->type = "midwaySummary";
  // Zero is a set value: it must be written as 0, whereas the unset fields beside it become null.
  join->status = 0;
  auto topic = std::make_shared<QeBMConfAIGCTopic>();
  topic->type = "topic";
  // The nested summary is written in full with its own nulls and its own "deleted" key. Its type
  // is left unset here and so appears as null, not as "summary".
  topic->summary = std::make_shared<QeBMConfAIGCSummary>();
  topic->summary->content = "sum";
  const std::vector<Case> cases = {
      {"point", point,
       R"({"segId":null,"type":"point","content":null,"sortTime":null,"isLatest":null,"aigcId":null,"segmentId":null,"segStartTime":null,"segEndTime":null,"aigcTime":null,"contentId":null,"speakerIds":null,"picId":null,"uid":7,"is_boss":null,"is_follower":true,"isAtMe":true,"uname":null,"headUrl":null,"deleted":false})"},
      {"join", join,
       R"({"segId":null,"type":"midwaySummary","content":null,"sortTime":null,"isLatest":null,"deleted":false,"aigcNo":null,"recentTopics":null,"currentTopics":null,"mentions":null,"relatedUserList":null,"segStartTime":null,"segEndTime":null,"status":0})"},
      {"topic", topic,
       R"({"segId":null,"type":"topic","content":null,"sortTime":null,"isLatest":null,"aigcId":null,"segmentId":null,"segStartTime":null,"segEndTime":null,"aigcTime":null,"contentId":null,"speakerIds":null,"picId":null,"summary":{"segId":null,"type":null,"content":"sum","sortTime":null,"isLatest":null,"aigcId":null,"segmentId":null,"segStartTime":null,"segEndTime":null,"aigcTime":null,"contentId":null,"speakerIds":null,"picId":null,"deleted":false},"deleted":false})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.item->toJson().dump(), c.json) << c.name;
  // The base class contributes no keys of its own; the derived kinds write the complete form.
  EXPECT_EQ(QeBMConfAIGCContentBase().toJson().dump(), "{}");
}

TEST_F(AigcRecordsTest, TheFactoryRebuildsKnownKindsAndLosesWhatNeverTravels) {
  auto qa = QeBMConfAIGCContentBase::getAigcItemByJson(
      parse(R"({"type":"qa","content":"ignored","answer":"yes","deleted":false})"));
  ASSERT_TRUE(qa);
  EXPECT_EQ(dynamic_cast<QeBMConfAIGCQa&>(*qa).answerer, "yes");
  EXPECT_EQ(qa->content, "");  // no question: empty, whatever "content" said
  // Three inputs give a null item instead of an exception: a summary on its own, a missing type
  // and an unknown type. Callers have to check the pointer.
  for (const char* unknown : {R"({"type":"summary","deleted":false})", R"({"deleted":false})",
                              R"({"type":"video","deleted":false})"})
    EXPECT_FALSE(QeBMConfAIGCContentBase::getAigcItemByJson(parse(unknown))) << unknown;
  // Once the type is known, reading is strict. A missing "deleted", a text in its place, or a uid
  // given as the text "7" instead of a number throws.
  for (const char* bad : {R"({"type":"topic"})", R"({"type":"topic","deleted":"no"})",
                          R"({"type":"todo","uid":"7","deleted":false})"})
    EXPECT_THROW(QeBMConfAIGCContentBase::getAigcItemByJson(parse(bad)), MeetingTypeError) << bad;
  // Point: "isAtMe" is written from the follower flag and never read.
  auto point = QeBMConfAIGCContentBase::getAigcItemByJson(
      parse(R"({"type":"point","is_follower":false,"isAtMe":true,"deleted":true})"));
  EXPECT_EQ(point->toJson()["isAtMe"], false);
  EXPECT_TRUE(point->deleted);
  auto shot = ConfAigcDataConvert::convertScreenShotItem(
      ScreenShotSingleResData::fromMap(parse(R"({"aigcScreenshotNo":"9","screenshotTime":5})")));
  // The width is set so that its loss is visible: after the round trip it is back at 0. The uuid,
  // sort weight and related id are likewise not part of the written form, so code that needs them
  // after a transfer has to set them again.
  shot->showWidth = 80;
  auto back = QeBMConfAIGCContentBase::getAigcItemByJson(shot->toJson());
  EXPECT_FALSE(back->uuid);
  EXPECT_FALSE(back->sortWeight);
  EXPECT_FALSE(back->relatedId);
  EXPECT_EQ(back->showWidth, 0);
  EXPECT_EQ(back->sortTime, 5);  // no segment start: the screenshot's time
}

TEST_F(AigcRecordsTest, ShowTimeAndLocateDescriptors) {
  QeBMConfAIGCContentBase item;
  // The differences are in milliseconds. 307000 is 307 seconds, thus 5 minutes and 7 seconds;
  // 59999 is cut down to 59 seconds, not rounded to a minute; from 3600000 on the hours field
  // appears.
  const std::vector<std::pair<int64_t, const char*>> times = {
      {307000, "05:07"}, {3907000, "01:05:07"}, {59999, "00:59"}, {3600000, "01:00:00"}};
  for (const auto& [d, text] : times) {
    item.sortTime = 1000000 + d;
    EXPECT_EQ(item.getShowTime(1000000), text);
    item.sortTime = 1000000 - d;  // begin after the item: the distance
    EXPECT_EQ(item.getShowTime(1000000), text);
  }
  QeBMConfAIGCRecordMessage upvote;
  upvote.type = "upvote";
  // The descriptor uses other names than the item's type: "upvote" becomes "like" and "flag"
  // becomes "tag". Absent ids and times are written as an empty text or 0, not as null, unlike in
  // toJson.
  EXPECT_EQ(upvote.getAIGCDictByAIGCModel().dump(), R"({"type":"like","textId":""})");
  upvote.type = "flag";
  EXPECT_EQ(upvote.getAIGCDictByAIGCModel()["type"], "tag");
  QeBMConfShareEvent share;
  EXPECT_EQ(share.getAIGCDictByAIGCModel().dump(), R"({"type":"","time":0,"event_flow_no":""})");
}

TEST_F(AigcRecordsTest, RepliesReadStrictlyAndWriteWithoutNulls) {
  const Json text = parse(R"({"more":"1","max_segment_id":"1200","event_time":5,
    "user_list":[{"uid":"7","name":"A"}],"aigc_pic_list":[],
    "aigc_list":[{"aigc_id":"a","segment_id":"1","content":[
       {"type":"topic","id":3,"value":"T"},{"type":"video"},
       {"type":"qa","value":[{"id":1,"question":"Q?","answer":"A!"}]}]}],
    "sharing_event":[]})");
  const AigcResponseData data = AigcResponseData::fromMap(text);
  // The cursor travels as text and is converted on request: "1200" gives 1200.
  EXPECT_EQ(data.lastSegIdToInt(), 1200);
  ASSERT_EQ(data.aigcList->front().content->size(), 2u);  // the unknown element is skipped
  // The writer uses its own key order, so "id" comes before "type" although the input had them the
  // other way round. A question read from "question" is written under both "questioner" and
  // "question", and the answer likewise under two names.
  EXPECT_EQ(
      data.aigcList->front().toJson().dump(),
      R"({"aigc_id":"a","segment_id":"1","content":[{"id":3,"type":"topic","value":"T"},{"type":"qa","value":[{"id":1,"questioner":"Q?","answerer":"A!","question":"Q?","answer":"A!"}]}]})");
  EXPECT_EQ(
      data.toJson().dump(),
      R"({"more":"1","max_segment_id":"1200","event_time":5,"user_list":[{"uid":"7","name":"A"}],"aigc_pic_list":[],"aigc_list":[{"aigc_id":"a","segment_id":"1","content":[{"id":3,"type":"topic","value":"T"},{"type":"qa","value":[{"id":1,"questioner":"Q?","answerer":"A!","question":"Q?","answer":"A!"}]}]}],"sharing_event":[]})");
  // An absent cursor means 0 and is no error.
  EXPECT_EQ(AigcResponseData{}.lastSegIdToInt(), 0);
  AigcResponseData badCursor;
  // Conversion takes the whole text or nothing: "12a" throws and is not read as 12.
  badCursor.maxSegmentId = "12a";
  EXPECT_THROW(badCursor.lastSegIdToInt(), MeetingFormatError);
  // Each text breaks one rule: a required list is missing, a content element has no type, or a uid
  // is a number where text is expected. An unknown type is skipped, but a missing type fails the
  // reply.
  for (
      const char* bad : {
          R"({"user_list":[],"aigc_pic_list":[],"aigc_list":[]})",  // no sharing_event
          R"({"user_list":[],"aigc_pic_list":[],"aigc_list":[{"content":[{"value":"x"}]}],"sharing_event":[]})",
          R"({"user_list":[{"uid":7}],"aigc_pic_list":[],"aigc_list":[],"sharing_event":[]})",
      })
    EXPECT_THROW(AigcResponseData::fromMap(parse(bad)), MeetingTypeError) << bad;
  EXPECT_THROW(ScreenShotSingleResData::fromMap(parse(R"({"file":"f"})")), MeetingTypeError);
  // The file map passes through unchanged, including the numeric id inside it, and fields absent
  // from the input are absent from the output.
  EXPECT_EQ(ScreenShotSingleResData::fromMap(
                parse(R"({"aigcScreenshotNo":"2","file":{"fileId":4},"speakers":[{"uid":"1"}]})"))
                .toJson()
                .dump(),
            R"({"aigcScreenshotNo":"2","file":{"fileId":4},"speakers":[{"uid":"1"}]})");
}

TEST_F(AigcRecordsTest, TheRelatedReplyPublishesEachKindsIdsOnceItsListIsRead) {
  using Ids = std::set<std::string>;
  // Before any reply reached a kind, its set is unknown; a reply that fails
  // in its points has published its to-dos already.
  EXPECT_THROW(AigcRelatedResponseData::fromMap(parse(
                   R"({"todos":[{"resultId":10,"aigcNo":"n","aigcSegNo":1}],"points":[{}],
                       "aigcScreenshots":[]})")),
               MeetingTypeError);
  // To-dos are read before points, and points before screenshots. The failing point therefore
  // leaves the to-do set filled with "10" while the two later sets are still unset, which is
  // different from empty.
  ASSERT_TRUE(AigcRelatedIds::relatedTodoIds);
  EXPECT_EQ(*AigcRelatedIds::relatedTodoIds, (Ids{"10"}));
  EXPECT_FALSE(AigcRelatedIds::relatedPointIds);
  EXPECT_FALSE(AigcRelatedIds::relatedScreenshotIds);

  const Json first = parse(R"({
    "todos":[{"resultId":11,"aigcNo":"n1","aigcSegNo":3,"value":"do it"},
             {"resultId":12,"aigcNo":"n1","value":"no segment: skipped"}],
    "points":[{"resultId":21,"aigcNo":"n2","value":"p","relatedUserList":[{"uid":"7"}],"ifBoss":true}],
    "aigcScreenshots":[{"aigcScreenshotNo":"s1"}]})");
  const auto data = AigcRelatedResponseData::fromMap(first);
  // Of two to-dos and one point, the to-do without "aigcSegNo" is skipped, which leaves one to-do
  // and one point.
  ASSERT_EQ(data.aigcList.size(), 2u);  // the to-do without segment goes
  EXPECT_EQ(data.aigcList[0].segmentId, "3");
  // A point without a segment number is kept, unlike such a to-do, and its segment id is the text
  // "null". Code that compares segment ids must expect this literal text.
  EXPECT_EQ(data.aigcList[1].segmentId, "null");
  EXPECT_EQ(*AigcRelatedIds::relatedTodoIds, (Ids{"11"}));  // 10 was only in the reply before
  // Numeric result ids are stored as text, so 21 is looked up as "21".
  EXPECT_EQ(*AigcRelatedIds::relatedPointIds, (Ids{"21"}));
  EXPECT_EQ(*AigcRelatedIds::relatedScreenshotIds, (Ids{"s1"}));
  EXPECT_TRUE(data.midwaySummaryList.empty());
  // A reply that fails half-way leaves what it read so far: the sets were
  // emptied when it started and hold its to-dos and points.
  EXPECT_THROW(
      AigcRelatedResponseData::fromMap(parse(
          R"({"todos":[{"resultId":13,"aigcNo":"n","aigcSegNo":1}],"points":[],"aigcScreenshots":[{}]})")),
      MeetingTypeError);
  // The sets now describe the failed reply and not the good one before it: "11" and "21" are gone,
  // "13" is in. Callers that catch the exception cannot count on the previous ids being still
  // there.
  EXPECT_EQ(*AigcRelatedIds::relatedTodoIds, (Ids{"13"}));
  EXPECT_TRUE(AigcRelatedIds::relatedPointIds->empty());
  EXPECT_TRUE(AigcRelatedIds::relatedScreenshotIds->empty());
  // A point that names no member makes the whole reply unreadable.
  for (const char* users : {R"("relatedUserList":[],)", ""}) {
    SCOPED_TRACE(users);
    // Reading the good reply first fills all three sets. Finding them empty afterwards then proves
    // that the failing reply cleared them, and not that they were empty from the start.
    AigcRelatedResponseData::fromMap(first);
    const std::string reply =
        std::string(R"({"todos":[],"points":[{"resultId":22,"aigcNo":"n2",)") + users +
        R"("value":"nobody"}],"aigcScreenshots":[]})";
    EXPECT_THROW(AigcRelatedResponseData::fromMap(parse(reply.c_str())), MeetingTypeError);
    EXPECT_TRUE(AigcRelatedIds::relatedTodoIds->empty());
    EXPECT_TRUE(AigcRelatedIds::relatedPointIds->empty());
    EXPECT_TRUE(AigcRelatedIds::relatedScreenshotIds->empty());
  }
  // A summary list that holds anything but summary maps cannot be read.
  EXPECT_THROW(AigcRelatedResponseData::fromMap(parse(
                   R"({"todos":[],"points":[],"aigcScreenshots":[],"midwaySummaryList":[{},3]})")),
               MeetingTypeError);
  // The next whole reply replaces the sets.
  AigcRelatedResponseData::fromMap(first);
  AigcRelatedResponseData::fromMap(parse(R"({"todos":[],"points":[],"aigcScreenshots":[]})"));
  EXPECT_TRUE(AigcRelatedIds::relatedTodoIds->empty());
  EXPECT_TRUE(AigcRelatedIds::relatedPointIds->empty());
  EXPECT_TRUE(AigcRelatedIds::relatedScreenshotIds->empty());
}

// Only what is absent stays out: an empty name and an empty mark list are
// written as they are.
TEST_F(AigcRecordsTest, TagRecordsLeaveOutWhatIsAbsent) {
  // The body holds a mark with an empty user name, no text and no infos, and a second tag without
  // items, so that empty and absent values meet in one reply.
  const auto response = ZelkMeetingTagResponse::fromBody(parse(R"({"code":200,"message":"ok",
    "data":{"cid":1,"eventId":"e","version":2,"tags":[{"tag":2,"items":[{"text_id":"5",
      "user":{"uid":"7","name":""},"start_timestamp":9}]},{"tag":1}]}})"));
  ASSERT_TRUE(response.data && response.data->tags);
  const auto& tags = *response.data->tags;
  // The empty name stays, the absent text is left out, and the absent infos list is written as an
  // empty array. Lists are thus the exception: they appear even when the input had none.
  EXPECT_EQ(tags[0].toJson().dump(),
            R"({"tag":2,"items":[{"text_id":"5","start_timestamp":9,"user":{"uid":"7","name":""},)"
            R"("infos":[]}]})");
  EXPECT_EQ(tags[1].toJson().dump(), R"({"tag":1,"items":[]})");
  EXPECT_THROW(ZelkMeetingTagResponse::fromBody(
                   parse(R"({"data":{"tags":[{"tag":2,"items":[{"user":"7"}]}]}})")),
               MeetingTypeError);
  // A body that is not a map gives a response without a code instead of throwing, so callers must
  // check the code before they use it.
  EXPECT_FALSE(ZelkMeetingTagResponse::fromBody(Json("no map")).code);
}

// ---- conversion and ordering --------------------------------------------------

AigcItem segment(const char* json) { return AigcItem::fromMap(Json::parse(json)); }

// Reduces a list to its kinds in order, with "-" for an item without a type, so that a test can
// compare content and order at once.
std::vector<std::string> kinds(const AigcContentList& list) {
  std::vector<std::string> out;
  for (const auto& item : list) out.push_back(item->type.value_or("-"));
  return out;
}

TEST_F(AigcRecordsTest, TheLiveRecordReplyKeepsItsCodeMessageAndPushAddress) {
  auto read = [](const char* text) {
    return ZelkMeetingRecordResponse::fromMap(Json::parse(text));
  };
  const auto full = read(R"({"code":200,"msg":"ok","en_msg":"fine",
    "data":{"push_url":"rtmp://live/1","live_id":"9","conf_id":"770001"}})");
  EXPECT_EQ(full.code, 200);
  EXPECT_EQ(full.enMsg, "fine");
  EXPECT_EQ(full.data.pushUrl, "rtmp://live/1");
  // An empty map is readable: a missing code is 0, missing texts are empty, and the missing "data"
  // map gives an empty push address.
  const auto bare = read("{}");
  EXPECT_EQ(bare.code, 0);
  EXPECT_EQ(bare.enMsg, "");
  EXPECT_EQ(bare.data.pushUrl, "");
  // The texts it does not keep must still be texts.
  for (const char* wrong :
       {R"({"msg":5})", R"({"data":{"live_id":9}})", R"({"data":{"conf_id":9}})"})
    EXPECT_THROW(read(wrong), MeetingTypeError) << wrong;
}

TEST_F(AigcRecordsTest, ASegmentGivesTopicsOwnTodosAndFollowedPoints) {
  // The current user is 10001, so to-dos 4 and 7 stay while 5, with another uid, and 6, with an
  // empty one, are dropped. Point 8 has no flag and is dropped, point 9 is kept for its boss flag.
  // The summary gives no item of its own.
  const auto items =
      ConfAigcDataConvert::convertAigcItem(segment(R"({"aigc_id":"a","segment_id":"1",
    "seg_start_time":100,"content":[
      {"type":"topic","id":1,"value":"first"},{"type":"summary","id":2,"value":"S"},
      {"type":"topic","id":3,"value":"second"},
      {"type":"todo","value":[{"id":4,"uid":"10001","text":"mine"},{"id":5,"uid":"10002"},
                             {"id":6,"uid":""},{"id":7,"uid":"10001","text":"again"}]},
      {"type":"point","value":[{"id":8,"text":"no flags"},{"id":9,"uid":"","isBoss":true,"is_boss":true}]}]})"));
  EXPECT_EQ(kinds(items), (std::vector<std::string>{"topic", "topic", "todo", "todo", "point"}));
  auto* first = dynamic_cast<QeBMConfAIGCTopic*>(items[0].get());
  auto* second = dynamic_cast<QeBMConfAIGCTopic*>(items[1].get());
  EXPECT_TRUE(first->summary);  // the summary reaches the topics before it
  // The second topic comes after the summary in the content and so gets none. The order of the
  // elements in a segment matters.
  EXPECT_FALSE(second->summary);
  EXPECT_EQ(items[2]->relatedId, "4");
  // An empty uid text reads as 0 and is no error, in contrast to a text such as "x1".
  EXPECT_EQ(dynamic_cast<QeBMConfAIGCPoint&>(*items[4]).uid, 0);
  for (const auto& item : items) {
    // The segment key joins both ids with an underscore: "a" and "1" give "a_1". Sorting uses it
    // to recognise items of the same segment.
    EXPECT_EQ(item->segId, "a_1");
    EXPECT_EQ(item->sortTime, 100);
    EXPECT_TRUE(item->uuid);
  }
  // Items of one kind and segment merge into the later one: two topics, two to-dos.
  const auto merged = ConfAigcDataConvert::sortAigcData({}, AigcSortInputs{.aigcList = items});
  EXPECT_EQ(kinds(merged), (std::vector<std::string>{"topic", "todo", "point"}));
  EXPECT_EQ(merged[0]->content, "second");
  EXPECT_EQ(merged[1]->content, "again");
  EXPECT_TRUE(merged[0]->isLatest.value_or(false));
}

// A uid text that is no decimal integer fails the whole segment, in each
// kind that reads one.
TEST_F(AigcRecordsTest, AUidThatIsNoNumberFailsTheSegment) {
  // The first case starts with a valid to-do of the current user, which shows that one bad uid
  // discards the good entries too. The two question cases put the bad text on either side, as both
  // uids are read.
  const char* const contents[] = {
      R"({"type":"todo","value":[{"id":4,"uid":"10001"},{"id":6,"uid":"x1"}]})",
      R"({"type":"point","value":[{"id":9,"uid":"10x","is_boss":true}]})",
      R"({"type":"qa","value":[{"id":3,"questioner_uid":"q","answerer_uid":"10001"}]})",
      R"({"type":"qa","value":[{"id":3,"questioner_uid":"10001","answerer_uid":"1.5"}]})",
  };
  for (const char* content : contents) {
    SCOPED_TRACE(content);
    const std::string json =
        std::string(R"({"aigc_id":"a","segment_id":"1","content":[)") + content + "]}";
    EXPECT_THROW(ConfAigcDataConvert::convertAigcItem(segment(json.c_str())), MeetingFormatError);
  }
}

TEST_F(AigcRecordsTest, EqualTimesOrderByKindAndLatestMarksFollowTheTopic) {
  // Builds an item of the class that fits its type, since the topic and the join-midway kinds have
  // their own. The type doubles as the segment id, so no two items share a segment and none are
  // merged.
  auto make = [](const char* type, int64_t weight, std::optional<int64_t> time) {
    AigcContentPtr item = std::string(type) == "midwaySummary"
                              ? AigcContentPtr(std::make_shared<QeBMConfAIGCJoinMidWay>())
                          : std::string(type) == "topic"
                              ? AigcContentPtr(std::make_shared<QeBMConfAIGCTopic>())
                              : AigcContentPtr(std::make_shared<QeBMConfAIGCContent>());
    item->type = type;
    item->segId = std::string(type);
    item->sortWeight = weight;
    item->sortTime = time;
    return item;
  };
  // Nine items share the time 50 and stand in falling order of weight, so the sort has to turn
  // them round completely. The last has no time at all, which counts as 0 and puts it first.
  AigcContentList items = {make("midwaySummary", 15, 50), make("screenShot", 13, 50),
                           make("upvote", 11, 50),        make("flag", 9, 50),
                           make("screen_share", 7, 50),   make("qa", 6, 50),
                           make("point", 5, 50),          make("todo", 3, 50),
                           make("topic", 1, 50),          make("none", 0, std::nullopt)};
  const auto sorted = ConfAigcDataConvert::sortAigcData({}, AigcSortInputs{.aigcList = items});
  EXPECT_EQ(kinds(sorted),
            (std::vector<std::string>{"none", "topic", "todo", "point", "qa", "screen_share",
                                      "flag", "upvote", "screenShot", "midwaySummary"}));
  EXPECT_TRUE(sorted[1]->isLatest.value_or(false));
  EXPECT_TRUE(sorted.back()->isLatest.value_or(false));  // not earlier than the topic
  // An empty record list removes every record message.
  AigcContentList withRecords = {std::make_shared<QeBMConfAIGCRecordMessage>(), make("qa", 6, 1)};
  EXPECT_EQ(kinds(ConfAigcDataConvert::sortAigcData(
                withRecords, AigcSortInputs{.recordList = AigcContentList{}})),
            (std::vector<std::string>{"qa"}));
}

TEST_F(AigcRecordsTest, RelatedCheckedItemsStayUnlessTheRelatedQueryBringsThem) {
  auto old = std::make_shared<QeBMConfAIGCTodo>();
  old->type = "todo";
  old->segId = "a_1";
  old->content = "old";
  // The mark protects the old to-do. Both items share kind and segment, so without it the new one
  // would replace the old, as for any repeated segment.
  old->relatedChecked = true;
  auto fresh = std::make_shared<QeBMConfAIGCTodo>();
  fresh->type = "todo";
  fresh->segId = "a_1";
  fresh->content = "new";
  EXPECT_EQ(
      ConfAigcDataConvert::sortAigcData({old}, AigcSortInputs{.aigcList = AigcContentList{fresh}})
          .front()
          ->content,
      "old");
  // With fromNew set the protection no longer holds, and the same pair of items gives the opposite
  // result.
  EXPECT_EQ(ConfAigcDataConvert::sortAigcData(
                {old}, AigcSortInputs{.fromNew = true, .aigcList = AigcContentList{fresh}})
                .front()
                ->content,
            "new");
}

TEST_F(AigcRecordsTest, MarksOfOneLineBecomeOneRecordMessage) {
  const auto flagged = ZelkMeetingTagItem::fromMap(Json::parse(
      R"({"text_id":"5","start_timestamp":70,"text":"t","infos":[{"uid":"1"},{"uid":"2"},{"uid":"3"}]})"));
  const auto liked = ZelkMeetingTagItem::fromMap(Json::parse(
      R"({"text_id":"5","start_timestamp":70,"text":"t","refined_text":"T","infos":[{"uid":"4"}]})"));
  AigcContentList records;
  // Conversion gets the list it will be added to. The second call finds the message for text id 5,
  // takes it out and returns it with the new counts, and push_back puts it in again. This is why
  // two calls leave one entry.
  records.push_back(ConfAigcDataConvert::convertRecordItem(flagged, 2, records));
  records.push_back(ConfAigcDataConvert::convertRecordItem(liked, 1, records));
  ASSERT_EQ(records.size(), 1u);
  auto& message = dynamic_cast<QeBMConfAIGCRecordMessage&>(*records[0]);
  // The counts come from the number of infos: three for tag 2, the manual mark, and one for tag 1,
  // the thumbs-up.
  EXPECT_EQ(message.manualMarkTagsCount, 3);
  EXPECT_EQ(message.thumbsupTagsCount, 1);
  // The merged message keeps the type of the first mark but takes the weight 11, which goes with
  // upvotes in the ordering test above; a flag has 9 there. Its content becomes the refined text
  // "T" instead of "t".
  EXPECT_EQ(message.type, "flag");
  EXPECT_EQ(message.sortWeight, 11);
  EXPECT_EQ(message.content, "T");
}

TEST_F(AigcRecordsTest, JoinMidWayConversionFailsForBadLists) {
  // The segment with the latest end is chosen. The ends are 20, 30 and 30, so the second wins the
  // tie over the third and supplies the number and the start time 15. Of its two mentions, the
  // user list of the second ends up in the item.
  const auto item = ConfAigcDataConvert::convertJoinMidWayItem(Json::parse(R"([
    {"aigcNo":"1","segStartTime":10,"segEndTime":20},
    {"aigcNo":"2","segStartTime":15,"segEndTime":30,"mentions":[{"relatedUserList":[1]},{"relatedUserList":[2]}]},
    {"aigcNo":"3","segStartTime":16,"segEndTime":30}])"));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->aigcNo, "2");  // the first of equal maxima
  EXPECT_EQ(item->sortTime, 15);
  EXPECT_EQ(item->relatedUserList, Json::parse("[2]"));
  // A single end time of 0, a missing end time, one given as text, and a map in place of the list
  // all fail. The check accepts any standard exception, so it does not fix which kind each input
  // raises.
  for (const char* bad : {R"([{"aigcNo":"1","segEndTime":0,"segStartTime":1}])",
                          R"([{"aigcNo":"1","segStartTime":1}])", R"([{"segEndTime":"5"}])", "{}"})
    EXPECT_THROW(ConfAigcDataConvert::convertJoinMidWayItem(Json::parse(bad)), std::exception)
        << bad;
}

TEST_F(AigcRecordsTest, SortingManyItemsWithAbsentTimesIsStable) {
  AigcContentList items;
  // Every third item has no time and every fifth no weight. Item 1 gets 7919 % 113 = 9 as its time
  // and 1 as its weight. With at most 113 times and four weights for 5000 items, equal keys are
  // plentiful, which is what a stability check needs.
  for (int i = 0; i < 5000; ++i) {
    auto item = std::make_shared<QeBMConfAIGCContent>();
    item->type = "qa";
    // Distinct segment ids keep the items from being merged, so the size stays at 5000, and they
    // record the original position for the check below.
    item->segId = std::to_string(i);
    if (i % 3) item->sortTime = (i * 7919) % 113;
    if (i % 5) item->sortWeight = i % 4;
    items.push_back(item);
  }
  const auto sorted = ConfAigcDataConvert::sortAigcData({}, AigcSortInputs{.aigcList = items});
  ASSERT_EQ(sorted.size(), items.size());
  // Absent values count as 0, in the same way for time and weight. Comparing absent values
  // differently in different places would break the strict ordering that a sort requires.
  auto key = [](const AigcContentPtr& x) {
    return std::pair(x->sortTime.value_or(0), x->sortWeight.value_or(0));
  };
  for (size_t i = 1; i < sorted.size(); ++i) {
    ASSERT_LE(key(sorted[i - 1]), key(sorted[i])) << i;
    // Items with equal keys must keep their input order. Items 0 and 15, for example, have neither
    // time nor weight, so 0 must come before 15. The ids are compared as numbers because "15"
    // sorts before "2" as text.
    if (key(sorted[i - 1]) == key(sorted[i]))
      ASSERT_LT(std::stoi(*sorted[i - 1]->segId), std::stoi(*sorted[i]->segId)) << i;
  }
}

TEST_F(AigcRecordsTest, CaptionsAreOneLinePerTextIdAndTheManualMarkIsTwo) {
  struct Case {
    int64_t leftId;
    const char* leftText;
    int64_t rightId;
    const char* rightText;
    bool equal;
  };
  // Only the text id decides equality: different texts under id 7 are one line, equal texts under
  // 7 and 8 are two. The id 0 gets no special treatment, and the mark set on the right side does
  // not matter either.
  const Case cases[] = {
      {7, "hello", 7, "hello there", true},
      {7, "same", 8, "same", false},
      {0, "", 0, "x", true},
  };
  for (const Case& c : cases) {
    ZelkSmartRecordMessage left, right;
    left.textId = c.leftId;
    left.asrText = c.leftText;
    right.textId = c.rightId;
    right.asrText = c.rightText;
    right.selfMarkTag = true;
    EXPECT_EQ(left == right, c.equal) << c.leftId << " " << c.rightId;
    // The set checks that the hash agrees with the equality: equal captions with different hashes
    // could both end up in it.
    std::unordered_set<ZelkSmartRecordMessage> lines{left, right};
    EXPECT_EQ(lines.size(), c.equal ? 1u : 2u) << c.leftId << " " << c.rightId;
  }
  // A caption without a speaker travels with a null member.
  ZelkSmartRecordMessage alone;
  alone.textId = 3;
  EXPECT_TRUE(smart_record_desk_json::toDeskJson(&alone).at("member").is_null());
  // The number is part of the data format: the tag replies in this test carry the manual mark as
  // 2.
  EXPECT_EQ(static_cast<int>(ZelkSmartRecordTagType::manualMark), 2);
}

// A point's speaker comes from the meeting's member for the uid; a uid the
// meeting does not hold yet is registered from the user cache.
class AigcPointSpeakerTest : public meeting_testing::MeetingWorldTest {};

TEST_F(AigcPointSpeakerTest, APointShowsItsSpeakerAlsoWhenTheMeetingHoldsNoRecordOfHim) {
  auto conference = meetingRecord();
  service().currentConf = conference;
  // Makes sure the member is really unknown, as otherwise the test would pass without the user
  // cache being used.
  ASSERT_FALSE(conference->getMemberById(meeting_testing::kBob));
  directory.users_[meeting_testing::kBob].head = "https://heads/bob";
  const auto items = ConfAigcDataConvert::convertAigcItem(AigcItem::fromMap(Json::parse(
      R"({"aigc_id":"a","segment_id":"1","content":[
        {"type":"point","value":[{"id":9,"uid":"10003","text":"p","is_follower":true}]}]})")));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(dynamic_cast<QeBMConfAIGCPoint&>(*items[0]).headUrl, "https://heads/bob");
  // Converting has a side effect: the speaker is now a member record of the conference, so a
  // conversion changes more than the list it returns.
  EXPECT_TRUE(conference->getMemberById(meeting_testing::kBob));
  service().currentConf = nullptr;
}

}  // namespace

// How new join-midway items, share events and screenshots replace the ones
// in the list.
TEST_F(AigcRecordsTest, JoinMidWayShareAndScreenshotItemsReplaceTheirOldOnes) {
  // Number and segment id are set to the same text, so the expected lists below can name items by
  // segment id.
  auto join = [](const char* aigcNo, int64_t time) {
    auto item = std::make_shared<QeBMConfAIGCJoinMidWay>();
    item->type = "midwaySummary";
    item->aigcNo = item->segId = aigcNo;
    item->sortTime = time;
    item->sortWeight = 15;
    return AigcContentPtr(item);
  };
  auto segIds = [](const AigcContentList& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item->segId.value_or("-"));
    return out;
  };
  const AigcContentPtr old = join("a", 100);
  struct Case {
    AigcContentPtr fresh;
    std::vector<std::string> expected;
  };
  // The old item has the time 100. A new one at 100 counts as not earlier and replaces it,
  // although the number differs; one at 50 with another number is sorted in front of it.
  for (const Case& c : {Case{join("b", 100), {"b"}},    // not earlier: replaces it
                        Case{join("c", 50), {"c", "a"}},  // earlier, another one: beside it
                        Case{join("a", 50), {"a"}}}) {    // earlier, the same: a duplicate
    SCOPED_TRACE(*c.fresh->segId);
    // The old item is shared by all cases and sorting writes the mark into it, so the mark of the
    // previous case has to be cleared first.
    old->isLatest = false;
    const auto merged =
        ConfAigcDataConvert::sortAigcData({old}, AigcSortInputs{.aigcList = AigcContentList{c.fresh}});
    EXPECT_EQ(segIds(merged), c.expected);
    // Without a topic the last join-midway item is the latest.
    EXPECT_TRUE(merged.back()->isLatest.value_or(false));
  }

  auto share = [](std::optional<std::string> type, const char* flow, int64_t time) {
    SharingEventItem event;
    event.type = std::move(type);
    event.eventFlowNo = flow;
    event.eventTime = time;
    return AigcContentPtr(ConfAigcDataConvert::convertShareEventItem(event));
  };
  const AigcContentPtr shared = share("screen_share", "f1", 10);
  const AigcContentPtr again = share("screen_share", "f1", 20);
  const AigcContentPtr other = share("whiteboard", "f1", 30);
  // A whiteboard event gets no type on conversion.
  EXPECT_FALSE(other->type);
  // The repeated screen share replaces the first one. The third event has the same flow number
  // "f1" but no type, and stays beside it, so the flow number alone does not make two events the
  // same.
  const auto events = ConfAigcDataConvert::sortAigcData(
      {shared}, AigcSortInputs{.shareEvent = AigcContentList{again, other}});
  // The lists hold shared pointers, so this compares the identity of the items and not their
  // content. The same holds for the screenshot checks below.
  EXPECT_EQ(events, (AigcContentList{again, other}));

  auto shot = [](const char* number, bool checked) {
    ScreenShotSingleResData record;
    record.aigcScreenshotNo = number;
    record.screenshotTime = 5;  // no start time: it sorts by when it was taken
    auto item = ConfAigcDataConvert::convertScreenShotItem(record);
    item->relatedChecked = checked;
    return AigcContentPtr(item);
  };
  const AigcContentPtr checked = shot("s1", true);
  EXPECT_EQ(checked->sortTime, 5);
  const AigcContentPtr newer = shot("s1", false);
  // Both screenshots have the number "s1" and the time 5 and differ in the checked mark, so it
  // takes the pointer to tell which one was kept. Without fromNew the checked one stays.
  EXPECT_EQ(ConfAigcDataConvert::sortAigcData(
                {checked}, AigcSortInputs{.screenshotList = AigcContentList{newer}}),
            (AigcContentList{checked}));
  EXPECT_EQ(ConfAigcDataConvert::sortAigcData(
                {checked}, AigcSortInputs{.fromNew = true, .screenshotList = AigcContentList{newer}}),
            (AigcContentList{newer}));
}
