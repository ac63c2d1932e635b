// The host's request for everything the AI minutes hold, answered by the
// main meeting engine's conference service.
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/shell/desktop_channel_manager.h"

namespace {

using namespace meeting_testing;

class AigcDataMapTest : public MeetingWorldTest {
 protected:
  // Sends the request through the desktop channel's own receiver, so the test covers the routing
  // as well as the answer. The name "getAllAIGCList" selects the handler and the argument map
  // stays empty.
  Json ask() {
    const auto answer = DesktopChannelManager::instance().onDeskEventReceiver(
        NA2FrontMessage{"getAllAIGCList", {}});
    // An answer that holds nothing becomes a null Json, which keeps "no answer" apart from an
    // answer with empty lists.
    return answer.isNull() ? Json() : fromEncodable(answer);
  }
  ZelkMeetingAigcService& minutes() {
    return *ZelkMeetingModuleCenter::shared().read<ZelkMeetingAigcService>();
  }
};

TEST_F(AigcDataMapTest, TheHostGetsTheMinutesListsInOrder) {
  auto conference = meetingRecord();
  conference->beginTime = 1766000000;
  service().currentConf = conference;
  auto& m = minutes();
  m.userList = {UserItem::fromMap(Json{{"uid", "10002"}, {"name", "Alice"}})};
  m.feAigcList = {AigcItem::fromMap(Json{{"aigc_id", "a1"}, {"content", Json::array()}})};
  // The service holds two segment lists and the answer must come from feAigcList. The id
  // "not-sent" would show up in the dump if the other list were read.
  m.aigcList = {AigcItem::fromMap(Json{{"aigc_id", "not-sent"}, {"content", Json::array()}})};
  m.shareEventList = {
      SharingEventItem::fromMap(Json{{"type", "screen_share"}, {"event_flow_no", "f1"}})};
  m.feScreenShotList = {ScreenShotSingleResData::fromMap(Json{{"aigcScreenshotNo", "s1"}})};
  m.aigcPicList = {AigcPicItem::fromMap(Json{{"pic_id", "p1"}, {"pic_url", "https://pic/p1"}})};
  m.tagList = {ZelkMeetingTag::fromMap(Json::parse(
      R"({"tag": 2, "items": [{"text_id": "77", "start_timestamp": 1500, "text": "ship it",
          "refined_text": "Ship it.", "infos": [{"uid": "10002", "timestamp": 9}]}]})"))};
  const Json expected = Json::parse(R"({
    "meetingStartTime": 1766000000,
    "user_list": [{"uid": "10002", "name": "Alice"}],
    "aigc_list": [{"aigc_id": "a1", "content": []}],
    "sharing_event": [{"type": "screen_share", "event_flow_no": "f1"}],
    "tag_list": [{"tag": 2, "items": [{"text_id": "77", "start_timestamp": 1500,
                                       "text": "ship it", "refined_text": "Ship it.",
                                       "infos": [{"uid": "10002", "timestamp": 9}]}]}],
    "aigc_screenshot_list": [{"aigcScreenshotNo": "s1"}],
    "aigcPicList": [{"pic_id": "p1", "pic_url": "https://pic/p1"}]
  })");
  // Comparing the dumped texts also pins the order of the keys, not just their values.
  EXPECT_EQ(ask().dump(), expected.dump());
}

TEST_F(AigcDataMapTest, EmptyMinutesAndNoConferenceGiveNullAndEmptyLists) {
  // A placeholder conference is still an object in currentConf, but it counts as no conference:
  // its begin time must not be sent.
  service().currentConf->isPlaceholderConf = true;
  const Json answer = ask();
  EXPECT_TRUE(answer["meetingStartTime"].is_null());
  // Each list must be present as an empty array. A missing key or a null would fail here.
  for (const char* key : {"user_list", "aigc_list", "sharing_event", "tag_list",
                          "aigc_screenshot_list", "aigcPicList"})
    EXPECT_EQ(answer[key], Json::array()) << key;
}

TEST_F(AigcDataMapTest, WithoutTheMeetingServicesTheHostGetsNothing) {
  // With the module center emptied there is no conference service to answer, so the whole reply is
  // null rather than a map of empty lists.
  ZelkMeetingModuleCenter::resetForTest();
  EXPECT_TRUE(ask().is_null());
}

}  // namespace
