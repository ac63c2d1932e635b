/*
 * Checks the parameters that open the wireless page, the small records exchanged with the host,
 * and the elapsed-time text. A launch map is read leniently, turned into an InitParam by
 * trans2InitParam, and written by toBizMap with a combined user line. The host records are then
 * read and written back to show which keys survive. DeviceItem is the strict one among them and
 * throws where the others leave a member absent.
 */
#include "app/casting/model/launch_wireless_main_page_param.h"

#include <gtest/gtest.h>

#include "app/casting/model/casting_host_records.h"
#include "app/services/convert_utils.h"

namespace {

using Json = nlohmann::ordered_json;

TEST(LaunchWireLessMainPageParamTest, ReadsTheLaunchMapAndMakesThePluginsParameters) {
  const auto p = LaunchWireLessMainPageParam::fromJson(Json::parse(
      R"({"server_url":"10.0.0.1:80","user_name":"u","wireless_code":"888888","remote_count":"3",)"
      R"("imid":7,"lumshare":1,"apple_cpu":"1","net_status":{},"collection_share_audio":0})"));
  EXPECT_EQ(p.imid, "7") << "read as text";
  EXPECT_EQ(p.remoteCount, 3);
  EXPECT_FALSE(p.netStatus) << "a map is no integer";
  // Numbers given as text, such as remote_count "3", are written as integers, and the unreadable
  // net_status is left out.
  EXPECT_EQ(p.toJson().dump(),
            R"({"server_url":"10.0.0.1:80","user_name":"u","wireless_code":"888888","remote_count":3,)"
            R"("imid":"7","lumshare":1,"apple_cpu":1,"collection_share_audio":0})");
  const InitParam init = p.trans2InitParam();
  // The integers turn into text here. The wireless code and the remote count are not passed on,
  // and mivo_log_enable is "0" although the launch map did not have it.
  EXPECT_EQ(init.toString(),
            R"({"server_url":"10.0.0.1:80","user_name":"u","imid":"7","lumshare":"1","apple_cpu":"1",)"
            R"("mivo_log_enable":"0","collection_share_audio":"0"})");
  // Only user_name differs from the text above: the plain name is replaced by a line joining name,
  // imid and lumshare.
  EXPECT_EQ(init.toBizMap().dump(),
            R"({"server_url":"10.0.0.1:80","user_name":"username=u&imid=7&lumshare=1","imid":"7",)"
            R"("lumshare":"1","apple_cpu":"1","mivo_log_enable":"0","collection_share_audio":"0"})");

  // The user line names only what is present.
  struct Case {
    InitParam param;
    const char* line;
  } cases[] = {
      {{.userName = "u", .imid = "7"}, "username=u&imid=7"},
      {{.imid = "7", .lumshare = "0"}, "imid=7&lumshare=0"},
      {{}, ""},
  };
  // The third row shows that the biz map holds user_name even when there is nothing to name: an
  // absent key would give null, which does not equal an empty text.
  for (const auto& c : cases) EXPECT_EQ(c.param.toBizMap()["user_name"], c.line) << c.line;
  EXPECT_EQ(InitParam{}.toJson().dump(), "{}");

  // A list is not a map, so no member is read. The log switch still gets its default when the
  // parameters are made.
  const auto empty = LaunchWireLessMainPageParam::fromJson(Json::parse("[1]"));
  EXPECT_EQ(empty.toJson().dump(), "{}");
  EXPECT_EQ(empty.trans2InitParam().toString(), R"({"mivo_log_enable":"0"})");
  EXPECT_EQ(LaunchWireLessMainPageParam::fromJson(Json::parse(R"({"mivo_log_enable":1})"))
                .trans2InitParam()
                .mivoLogEnable,
            "1");
}

TEST(CastingHostRecordsTest, RecordsWriteOnlyWhatTheyHold) {
  EXPECT_EQ((StatusPollingResponse{"888888", 2}).toJson().dump(), R"({"cast_code":"888888","device_status":2})");
  EXPECT_EQ(AddDeviceRequest::fromJson(Json::parse(R"({"cast_code":"1","retry":true})")).toJson().dump(),
            R"({"cast_code":"1","retry":true})");
  // null counts as absent, not as false, so the key is not written back.
  EXPECT_EQ(AddDeviceRequest::fromJson(Json::parse(R"({"retry":null})")).toJson().dump(), "{}");
  // The text "1" becomes an integer, the unknown x is dropped, and the keys follow the record's
  // order, not the input's.
  EXPECT_EQ(QueryWirelessConfig::fromJson(Json::parse(R"({"user_name":"u","lum_share":"1","x":2})")).toJson().dump(),
            R"({"lum_share":1,"user_name":"u"})");

  const auto item = DeviceItem::fromMap(Json::parse(R"({"name":"TV","location":"3F","code":"888888"})"));
  EXPECT_EQ(item.toJson().dump(), R"({"code":"888888","location":"3F","name":"TV"})");
  // A missing code, a code that is a number and a value that is no map are all refused; the number
  // 8 is not turned into text here.
  for (const char* bad : {R"({"name":"TV","location":"3F"})", R"({"name":"TV","location":"3F","code":8})", "[]"})
    EXPECT_THROW(DeviceItem::fromMap(Json::parse(bad)), DeviceItemFormatError) << bad;

  const SearchLocationException e(-1, "日程会议室信息请求失败");
  EXPECT_EQ(e.toString(), "SearchLocationException{code: -1, message: 日程会议室信息请求失败}");
  EXPECT_EQ(e.code, -1);
}

TEST(DateUtilTest, ElapsedTimeShowsHoursOnlyFromAnHour) {
  // 3599 is the last value without hours and 3600 the first with them. Hours are not cut to two
  // digits (360000 / 3600 = 100), and a negative time shows as zero.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "00:00"}, {59, "00:59"}, {61, "01:01"}, {3599, "59:59"}, {3600, "01:00:00"},
      {36000, "10:00:00"}, {360000, "100:00:00"}, {-5, "00:00"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(DateUtil::formatElapsedTime(seconds), text) << seconds;
}

}  // namespace
