/*
 * Pins how a video's size, length and file name are written, how the over-limit message is worded,
 * and how the model loads, edits and sends its list. The model tests pass route data through
 * initData, then read the getters or, after settle(), the messages recorded by the fixture's host.
 */
#include <gtest/gtest.h>

#include "app/im/panels/tests/im_panels_fixture.h"
#include "app/im/panels/video_view_model.h"
#include "app/l10n/s.h"

namespace {

using im_testing::Json;

// b is exactly at the limit of 2147483648 bytes and c one byte below it. originVideo is absent; a
// test that needs it adds it to its copy.
Json routeData() {
  return Json::parse(R"({"displayName":"设计组","largeFileSize":2147483648,"chatType":2,"chatId":30001,
    "items":[
      {"name":"a","duration":59,"size":1536,"imagePath":"","filePath":"/v/a.mp4"},
      {"name":"b","duration":3600,"size":2147483648,"imagePath":"/t/b.jpg","filePath":"/v/b.mov"},
      {"name":"c","duration":0,"size":2147483647,"imagePath":"","filePath":"/v/c.mkv"}]})");
}

VideoItem sized(int64_t size) {
  VideoItem item;
  item.size = size;
  return item;
}

TEST(VideoItemTest, SizesDurationsAndNamesAreWrittenByTheirRules) {
  // A remainder rounds up to the next whole unit: 1025 bytes is just over 1 KB and gives 2KB.
  const std::pair<int64_t, const char*> shortForms[] = {
      {0, "0 B"},           {1023, "1023 B"},       {1024, "1KB"},
      {1025, "2KB"},        {1048576, "1MB"},       {4294967296, "4GB"},
      {2147483648, "2GB"},  {2147483649, "3GB"},    {1099511627776, "1TB"}};
  for (const auto& [bytes, shown] : shortForms) EXPECT_EQ(shortFileSize(bytes), shown) << bytes;
  // One decimal is kept and the unit is chosen before rounding: 1048575 / 1024 = 1023.999 stays in
  // KB and shows 1024.0.
  const std::pair<int64_t, const char*> rowForms[] = {
      {512, "512 B"}, {1536, "1.5 KB"}, {1048575, "1024.0 KB"}, {1048576, "1.0 MB"},
      {3221225472, "3.0 GB"}, {1649267441664, "1.5 TB"}};
  for (const auto& [bytes, shown] : rowForms) EXPECT_EQ(sized(bytes).formatFileSize(), shown) << bytes;

  // Minutes do not roll into hours and stop at 999, while the seconds still come from the full
  // value: 60000 s is 1000 min 0 s and shows 999:00.
  const std::pair<int64_t, const char*> durations[] = {
      {-5, "00:00"}, {0, "00:00"}, {59, "00:59"}, {61, "01:01"}, {3600, "60:00"}, {60000, "999:00"},
      {59999, "999:59"}, {59939, "998:59"}};
  for (const auto& [seconds, shown] : durations) {
    VideoItem item;
    item.duration = seconds;
    EXPECT_EQ(item.formatDuration(), shown) << seconds;
  }

  // Lengths count characters, not bytes: the 18 before .mp4 in the last name are cut like the 26
  // Latin letters, to the first 13, three dots and the last 2.
  const std::pair<const char*, const char*> names[] = {
      {"/v/abcdefghijklmnopqrstuvwxyz.mp4", "abcdefghijklm...yz.mp4"},   // n 26, e 4
      {"/v/short.mp4", "short.mp4"},
      {"/v/abcdefghij.extensionabc", "abcdefghij.ex...bc"},             // n 10, e 13
      {"/v/abcdefghijklmnop.extensionabc", "abcdefghijklmn...ionabc"},  // n 16, e 13
      {"/v/abcdefghijklmno.mp4", "abcdefghijklmno.mp4"},                // n 15
      {"/v/abc.mp4.mp4", "abc.mp4"},                                    // every ext removed
      {"C:\\v\\无扩展名的视频文件名字很长很长很长很长", "无扩展名的视频文件名字很长...很长"},
      {"/v/会议录像二零二四年十二月二十八日上午.mp4", "会议录像二零二四年十二月二...上午.mp4"},
  };
  for (const auto& [path, shown] : names) {
    VideoItem item;
    item.filePath = path;
    EXPECT_EQ(item.formatFileName(), shown) << path;
  }
  VideoItem item;
  item.filePath = "/v/dir/clip.mp4";
  EXPECT_EQ(item.getFileName(), "clip.mp4");
}

TEST(VideoItemTest, TheLimitMessageFollowsTheChatType) {
  S::load(Locale{"en", {}, {}});
  const S s = S::current();
  // Types 2 and 3 share a wording; 5 has none of its own and gets a text without the size.
  EXPECT_EQ(videoLimitMessage(s, 2147483648, 1),
            "Vids >2GB can't sent in single-chat");
  EXPECT_EQ(videoLimitMessage(s, 2147483648, 2), "Vids >2GB can't sent in group-chat");
  EXPECT_EQ(videoLimitMessage(s, 2147483648, 3), "Vids >2GB can't sent in group-chat");
  EXPECT_EQ(videoLimitMessage(s, 2147483648, 7),
            "Vids >2GB can't sent in service accts");
  EXPECT_EQ(videoLimitMessage(s, 2147483648, 5), "Vids Size Over Limit");
}

class VideoViewModelTest : public im_testing::IMPanelsTest {};

TEST_F(VideoViewModelTest, TheRouteDataIsReadWholeOrNotAtAll) {
  VideoViewModel model;
  EXPECT_EQ(model.largeFileSize(), VideoViewModel::kDefaultLargeFileSize);
  EXPECT_FALSE(model.isChecked());
  int notified = 0;
  QObject::connect(&model, &VideoViewModel::changed, [&] { ++notified; });
  model.initData(routeData());
  EXPECT_EQ(notified, 6);
  EXPECT_TRUE(model.isChecked());  // no "originVideo"
  EXPECT_EQ(model.displayName(), "设计组");
  EXPECT_EQ(model.chatId(), 30001);
  ASSERT_EQ(model.items().size(), 3u);
  EXPECT_TRUE(model.tooLarge(model.items()[1]));   // equal to the limit
  EXPECT_FALSE(model.tooLarge(model.items()[2]));  // one byte less

  // Of these values 0 alone clears the box, 2 checks it like 1, and a later load replaces the
  // state of the earlier one.
  const std::pair<Json, bool> origins[] = {{0, false}, {1, true}, {2, true}};
  for (const auto& [origin, checked] : origins) {
    Json data = routeData();
    data["originVideo"] = origin;
    model.initData(data);
    EXPECT_EQ(model.isChecked(), checked) << origin;
  }

  // No load of this model succeeds, so the empty name and list at the end show that a bad field in
  // an item also keeps the valid displayName out.
  VideoViewModel fresh;
  const char* broken[] = {"/displayName", "/largeFileSize", "/items/1/size", "/items/0/filePath"};
  for (const char* pointer : broken) {
    Json data = routeData();
    data[Json::json_pointer(pointer)] = Json::array();  // a value of another type
    EXPECT_THROW(fresh.initData(data), VideoListFormatError) << pointer;
    Json missing = routeData();
    const Json::json_pointer at(pointer);
    missing[at.parent_pointer()].erase(at.back());
    EXPECT_THROW(fresh.initData(missing), VideoListFormatError) << pointer;
  }
  Json badOrigin = routeData();
  badOrigin["originVideo"] = "0";
  EXPECT_THROW(fresh.initData(badOrigin), VideoListFormatError);
  EXPECT_EQ(fresh.displayName(), "");
  EXPECT_TRUE(fresh.items().empty());
}

TEST_F(VideoViewModelTest, SendTakesTheVideosLeftAndTheLastOneStays) {
  VideoViewModel model;
  Json data = routeData();
  data["originVideo"] = 0;
  model.initData(data);
  // Takes out a; 5 and -1 lie outside the list and are ignored.
  model.removeVideo(0);
  model.removeVideo(5);
  model.removeVideo(-1);
  ASSERT_EQ(model.items().size(), 2u);
  host.clearSent();
  model.onClickSend();
  model.onClickCancel();
  VideoViewModel::reportClick("1");
  settle();
  const auto sent = host.sentMessages("send_video_list");
  ASSERT_EQ(sent.size(), 1u);
  // Compared as text, so key order counts. b is at the limit and still goes out: onClickSend does
  // not drop videos by size.
  EXPECT_EQ(*sent[0].params,
            R"({"originVideo":false,"chatType":2,"chatId":30001,"items":[)"
            R"({"name":"b","size":2147483648,"duration":3600,"imagePath":"/t/b.jpg","filePath":"/v/b.mov"},)"
            R"({"name":"c","size":2147483647,"duration":0,"imagePath":"","filePath":"/v/c.mkv"}]})");
  EXPECT_EQ(host.sentMessages("cancel_send_video").size(), 1u);
  const auto reports = host.sentMessages("local_report");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].params->find("10002.6.20"), std::string::npos);

  // The first call takes c; the second would empty the list and is ignored.
  model.removeVideo(1);
  model.removeVideo(0);
  ASSERT_EQ(model.items().size(), 1u);
  EXPECT_EQ(model.items()[0].name, "b");
}

}  // namespace
