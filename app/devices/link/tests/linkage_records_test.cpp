// The JSON records of the device link: the envelope and its bodies, the
// member records with their lenient reading and exact forms, the member
// ordering, the payloads and small records, and the listener lists.
#include "app/devices/link/linkage_records.h"

#include <gtest/gtest.h>

#include "app/devices/link/all_conf_info_entity.h"
#include "app/devices/link/conference_member.h"
#include "app/devices/link/device_link_info.h"
#include "app/devices/link/device_linkage_logic.h"
#include "app/devices/link/global.h"
#include "app/devices/link/link_errors.h"
#include "app/devices/link/linkage_events.h"
#include "app/devices/link/member_entity.h"
#include "app/devices/link/query_booking_meeting_response_data.h"
#include "app/devices/link/smart_device_records.h"
#include "app/services/log_utils.h"

namespace {

using namespace device_link;

// Keys come back in the object's own iteration order. The exact dumps in these tests are not
// alphabetical, so Json keeps insertion order, and comparing this list checks the order in which a
// writer emits its keys as well as their presence.
std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : object.items()) keys.push_back(k);
  return keys;
}

// Collects log output for the lifetime of the object as "tag text" lines, dropping the level. The
// callback captures this, so the object has to stay where it was built; a copy would not receive
// anything, and its destructor would clear the callback for the first one.
class LogCapture {
 public:
  LogCapture() {
    LogUtils::setPrintCallback(
        [this](LogUtils::Level, const std::string& tag, const std::string& text) {
          lines.push_back(tag + " " + text);
        });
  }
  // Clearing the callback here keeps later log calls from writing into a destroyed vector, also
  // when an ASSERT leaves the test early.
  ~LogCapture() { LogUtils::setPrintCallback(nullptr); }
  std::vector<std::string> lines;
};

TEST(LinkageRecordsTest, TheEnvelopeHoldsOnlyWhatIsSet) {
  BaseJsonBean join;
  // Aggregate order is pin, mute, video_mute. The mute of 0 has to show up in the dump: zero is a
  // set value, and just an empty optional is left out.
  join.confBookingJoin = ConfBookingJoinRequestBean{"600123456", 0, 1};
  EXPECT_EQ(join.toJson().dump(),
            R"({"conf_booking_join":{"pin":"600123456","mute":0,"video_mute":1}})");

  BaseJsonBean manage;
  ConfManageRequestBean request;
  request.action = "gallery_page_set";
  request.pageIndex = 2;
  manage.confManageRequest = request;
  // The request leaves its unset fields out of the dump instead of writing them as null. The
  // member, media and conference records further down do the opposite.
  EXPECT_EQ(manage.toJson().dump(),
            R"({"conf_manage_request":{"action":"gallery_page_set","page_index":2}})");
  EXPECT_EQ(BaseJsonBean().toJson(), Json::object());

  // Every body reads back into the same form.
  const Json full = Json::parse(R"({
    "conf_create_request":{"media_type":2,"member_set":[{"imid":"10002"}]},
    "conf_manage_response":{"action":"mute","page_num":3,"size":30.5,"scene_info":2},
    "conf_manage_notify":{"action":"mute","inviter":{"imid":"10002"},"page_index":"1","x":0.25},
    "device_kickout":{"reason":3},
    "conf_booking_query":{"pin":"1"},
    "trace_id":"t-9",
    "device_projecting":{"action":"start"},
    "device_screen":{"enable":1}})");
  // One document with eight top-level keys, so a body missing from either the reader or the writer
  // tends to show in the checks below.
  const BaseJsonBean read = BaseJsonBean::fromJson(full);
  EXPECT_EQ(read.traceId, "t-9");
  EXPECT_EQ(read.confManageNotify->inviter->imid, "10002");
  EXPECT_EQ(read.confManageResponse->size, 30.5);
  // The comparison is between the first and second generation, not with the input. Reading
  // normalises: the member {"imid":"10002"} goes in with one key and comes out with 31, so the
  // input text could never match, while a second pass must change nothing.
  EXPECT_EQ(BaseJsonBean::fromJson(read.toJson()).toJson(), read.toJson());
  EXPECT_EQ(read.toJson()["conf_create_request"]["member_set"][0].size(), 31u);

  // A nested record that is no object, or no object at all, fails the read.
  for (const char* bad : {R"({"conf_manage_notify":"x"})", R"({"device_screen":[1]})", "[1]",
                          R"({"conf_manage_notify":{"inviter":7}})"}) {
    // Covers a string and an array in place of a body, an array as the whole document, and a
    // number two levels down as the inviter. The last shows that a failure inside a nested record
    // fails the whole envelope. The input is streamed so that a failing row can be identified.
    EXPECT_THROW(BaseJsonBean::fromJson(Json::parse(bad)), LinkRecordError) << bad;
  }
  // A null nested record is simply absent.
  EXPECT_FALSE(BaseJsonBean::fromJson(Json::parse(R"({"device_kickout":null})")).deviceKickout);
}

// Integer and text fields convert what they can and drop the rest, while a real that does not
// parse throws. Changing a field from one kind to another therefore also changes how bad input is
// handled.
TEST(LinkageRecordsTest, ValuesAreReadLenientlyButRealsStrictly) {
  // Traced by kind: the text "1" becomes the integer 1, the number 7 becomes the text "7", the
  // text "1.5" becomes the real 1.5, and "x" in an integer field becomes an absent value without
  // failing the record.
  const ConfMediaEntity media = ConfMediaEntity::fromJson(Json::parse(
      R"({"mute":"1","video_mute":2,"mode":7,"camera_zoom_size":"1.5","hide_info_bar":"x"})"));
  EXPECT_EQ(media.mute, 1);
  EXPECT_EQ(media.videoMute, 2);
  EXPECT_EQ(media.mode, "7");
  EXPECT_EQ(media.cameraZoomSize, 1.5);
  EXPECT_EQ(media.hideInfoBar, std::nullopt);
  // The same sort of unreadable text that hide_info_bar tolerated is an error here, because
  // camera_move_x is read as a real.
  EXPECT_THROW(ConfMediaEntity::fromJson(Json::parse(R"({"camera_move_x":"abc"})")),
               LinkRecordError);
  // An empty media record still writes its 26 keys; a field added to the record changes this
  // count.
  EXPECT_EQ(ConfMediaEntity().toJson().size(), 26u);

  // Written back, a conference record holds every key.
  const Json info = ConfInfoEntity::fromJson(Json::parse(R"({"uid":"7"})")).toJson();
  EXPECT_EQ(info.dump(),
            R"({"uid":"7","conf_id":null,"type":null,"conf_class":null,"lock_conf":null,)"
            R"("member_set":null,"encrypt":null,"conf_connect_time_stamp":null,"recording":null,)"
            R"("media_type":null})");
  const AllConfInfoEntity all = AllConfInfoEntity::fromJson(
      Json::parse(R"({"conf_info":{"lock_conf":"1"},"conf_media":{"mode":"local_gallery_mode"}})"));
  EXPECT_EQ(all.confInfo->lockConf, 1);
  // The input had conf_info first, the output has conf_media first: the order comes from the
  // writer and not from what was read.
  EXPECT_EQ(keysOf(all.toJson()), (std::vector<std::string>{"conf_media", "conf_info"}));
  EXPECT_EQ(AllConfInfoEntity().toJson().dump(), R"({"conf_media":null,"conf_info":null})");
}

TEST(LinkageRecordsTest, AMemberThatCannotBeReadIsLoggedAndSkipped) {
  // The capture has to exist before the read, since the skipped member is logged while fromJson
  // runs.
  LogCapture capture;
  const ConfManageNotifyBean notify = ConfManageNotifyBean::fromJson(Json::parse(
      R"({"member_set":[{"imid":"10002"},5,null,{"imid":"10003"}],"all_members":"x"})"));
  ASSERT_TRUE(notify.memberSet);
  // Of the four elements, 5 and null are dropped and the two objects keep their relative order.
  // These are ASSERTs because the next line dereferences the optional and indexes element 1.
  ASSERT_EQ(notify.memberSet->size(), 2u);
  EXPECT_EQ((*notify.memberSet)[1].imid, "10003");
  // A value that is no list leaves the whole field absent, which differs from a list that merely
  // contains bad elements.
  EXPECT_EQ(notify.allMembers, std::nullopt);
  // A single line for two dropped elements: the number 5 is reported, the null is passed over
  // silently, and the unreadable all_members adds no line either.
  ASSERT_EQ(capture.lines.size(), 1u);
  // rfind with position 0 can match only at the start, so this is a prefix test. What follows the
  // semicolon is left unchecked.
  EXPECT_EQ(capture.lines[0].rfind("from_front:ConvertUtils member is not an object; ", 0), 0u)
      << capture.lines[0];
}

TEST(MemberEntityTest, ThirtyOneKeysWithNullsAndTheLenientReadTable) {
  EXPECT_EQ(keysOf(MemberEntity().toJson()),
            (std::vector<std::string>{
                "imid",          "plat",          "device_id",     "room_id",      "display_name",
                "phone",         "phone_type",    "call_type",     "call_number",  "state",
                "version",       "creator",       "cancel_add",    "offline",      "code",
                "lid",           "name",          "employee_name", "moniker",      "nick_name",
                "status",        "reject_reason", "reason",        "flag",         "scene",
                "mute",          "video_mute",    "master_type",   "share_screen", "admin",
                "camera_ability"}));
  const Json empty = MemberEntity().toJson();
  // An unset field is written as null and not omitted, so a receiver sees the same 31 keys
  // whatever was known about the member.
  for (const auto& [key, value] : empty.items()) EXPECT_TRUE(value.is_null()) << key;
  struct Case {
    const char* in;
    const char* key;
    Json out;
  };
  // Rows worth noting: 4.5 in an integer field becomes null and is not cut to 4; a real in a text
  // field keeps its ".0", so 4110000001.0 and 4110000001 give different ids as text; an object in
  // a text field becomes its compact JSON.
  const Case cases[] = {
      {R"({"state":"4"})", "state", 4},
      {R"({"state":"x"})", "state", nullptr},
      {R"({"state":4.5})", "state", nullptr},
      {R"({"imid":10002})", "imid", "10002"},
      {R"({"imid":4110000001.0})", "imid", "4110000001.0"},
      {R"({"mute":"1"})", "mute", 1},
      {R"({"status":4})", "status", "4"},
      {R"({"creator":true})", "creator", "true"},
      {R"({"phone_type":null})", "phone_type", nullptr},
      {R"({"display_name":{"a":1}})", "display_name", R"({"a":1})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MemberEntity::fromJson(Json::parse(c.in)).toJson()[c.key], c.out) << c.in;
  }
  MemberEntity m;
  m.imid = "10002";
  m.lid = "ann";
  // The text form names three of the fields, and an absent one prints as null.
  EXPECT_EQ(m.toString(), "MemberEntity{imid: 10002, lid: ann, name: null}");
}

TEST(MemberEntityTest, ShowNamesAndDirectoryQueries) {
  std::vector<double> asked;
  // The query is held statically and the lambda refers to the local vector, so it must be removed
  // before this test returns; the reset below does that.
  MemberNames::setEmployeeQuery([&](double imid) { asked.push_back(imid); });
  struct Case {
    const char* in;
    const char* shown;
  };
  // The rows fix the precedence: employee_name beats name, name beats display_name, and an empty
  // moniker counts as missing, so nick_name is used ahead of lid. With no name at all, a phone
  // member shows its number, a web member a fixed label, and the others the unknown-contact label.
  const Case cases[] = {
      {R"({"imid":"10002","name":"Ann","display_name":"A."})", "Ann"},
      {R"({"imid":"10002","employee_name":"安","name":"Ann"})", "安"},
      {R"({"imid":"10002","moniker":"","nick_name":"Nick","lid":"ann"})", "Nick"},
      {R"({"imid":"4110000001","plat":"pstn","phone":"13800000000"})", "13800000000"},
      {R"({"imid":"4110000001","plat":"cisco"})", "未知联系人"},
      {R"({"imid":"10009","plat":"webim"})", "Web参会方"},
      {R"({"imid":"10009"})", "未知联系人"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MemberEntity::fromJson(Json::parse(c.in)).getShowName(), c.shown) << c.in;
  // The strange numbers were never asked about; the one with an employee name neither.
  EXPECT_EQ(asked, (std::vector<double>{10002, 10002, 10009, 10009}));
  MemberNames::setEmployeeQuery(nullptr);

  ConferenceMember phone(4110000002.0);
  phone.plat = "pstn";
  phone.phoneNumber = "010-1234";
  EXPECT_EQ(phone.getShowName(), "010-1234");
  EXPECT_TRUE(phone.hasNoCameraAbility());
  EXPECT_TRUE(ConferenceMember::isCiscoMember("cisco"));
  // An absent platform is accepted and counts as not being a web member.
  EXPECT_FALSE(ConferenceMember::isWebMember(std::nullopt));

  // The three calls show which identifier wins. A non-empty room id replaces the imid; an empty
  // room id counts as none, so the strange number falls back to its phone number; an ordinary id
  // is sent as imid and the phone number is ignored. One key is written in each case.
  EXPECT_EQ(AddMemberEntity::of(10002, "room-5", std::nullopt).toJson().dump(),
            R"({"room_id":"room-5"})");
  EXPECT_EQ(AddMemberEntity::of(4110000002.0, "", "010-1234").toJson().dump(),
            R"({"call_number":"010-1234"})");
  EXPECT_EQ(AddMemberEntity::of(10002, std::nullopt, "x").toJson().dump(), R"({"imid":10002})");
}

TEST(ConferenceMemberTest, EightyThreeKeysWithNullsInTheirOrder) {
  ConferenceMember m(10002);
  m.employeeName = "安";
  m.nickName = "Nick";
  const Json json = m.toJson();
  // The count is asserted first, so a missing or extra key ends the test before the long string
  // comparison.
  ASSERT_EQ(json.size(), 83u);
  // The order of the device's member form; "employee_name" and "nick_name" are
  // the two snake-case keys.
  const std::string expected =
      "activeAndDing activeCount activePos activeTime addressName admin allDing "
      "anonymous cameraMute cameraMuteByInviter cancelReason changeCount ciscoMember "
      "corpId dept desktopOnline ding displayName forwardPstnState hasCameraAbility "
      "hasVideo imid inCallState inCallStateForSort isActiveAndDing isLastActive "
      "isScreenClone isSharing isSharingPause isSpeaking joinTime lastActive "
      "leaveReason leaveTime lid lowVersion5 lowVersion6 lowVersion61 lowVersion8 "
      "lowVersion81 lowVersion84 lowVersion85 masterType mediaDirection mediaType "
      "meetingRoom meetingRoomCanCall mobile moniker employee_name mute muteByInviter "
      "name noResponseTime phoneNumber phoneNumberOrigin phoneType plat pstn "
      "pstnMember pstnReceipt pstnTimestamp queryEmploeeInfo rejectReason rejectTime "
      "roomIdXp scene screenAllDing screenClone screenDing sharingPause showName "
      "speaking state strangeNumber suggest tel username version videoActiveWeight "
      "videoMedia webMember nick_name";
  std::string written;
  for (const auto& key : keysOf(json)) written += (written.empty() ? "" : " ") + key;
  EXPECT_EQ(written, expected);
  EXPECT_EQ(device_link::qe_tv_conference_member(m), json);
  // The id is a double here and is written with its ".0", unlike the add-member record, which
  // writes the same id as the integer 10002.
  EXPECT_EQ(json["imid"].dump(), "10002.0");
  EXPECT_EQ(json["employee_name"], "安");
  EXPECT_EQ(json["nick_name"], "Nick");
  // Defaults are not uniform: a position starts at -1, some texts are empty, counters are 0, and
  // other fields are null. A consumer can tell these apart, so changing a default changes the
  // written form.
  EXPECT_EQ(json["activePos"], -1);
  EXPECT_EQ(json["addressName"], "");
  EXPECT_EQ(json["inCallState"], 0);
  EXPECT_TRUE(json["dept"].is_null());
  EXPECT_TRUE(json["phoneType"].is_null());
  EXPECT_EQ(m.toString(),
            "ConferenceMember{imid: 10002.0; incallState=0; employeeName=安; name=null; "
            "displayName=null; moniker=null; nickName=Nick; lid=null}");
  // Members built separately from the same imid are equal, and the hash is that of the imid alone.
  // The two must stay in step, since hashed containers need equal keys to hash equally.
  EXPECT_EQ(ConferenceMember(5), ConferenceMember(5));
  EXPECT_EQ(std::hash<ConferenceMember>()(ConferenceMember(5)), std::hash<double>()(5.0));
}

TEST(ConferenceMemberTest, MembersAreOrderedByCallStateAndTheDeviceComesFirst) {
  // The device's own id is global state that the ordering reads, so it is set before sorting and
  // put back to 0 at the end to keep it out of other tests.
  Global::deviceUid = 4200000101.0;
  auto member = [](double imid, int64_t inCall, int64_t state = 0) {
    ConferenceMember m(imid);
    m.inCallState = inCall;
    m.state = state;
    return m;
  };
  std::vector<ConferenceMember> members = {
      member(1, 3),      member(2, 100),   member(3, 1, 1),        member(4, 6),   member(5, 1, 2),
      member(6, 1, 0),   member(7, 10002), member(8, 4),           member(9, 101), member(10, 2),
      member(11, 10001), member(12, 77),   member(4200000101.0, 4)};
  // Sorts the vector in place; the result is read from members afterwards. No member has id 999,
  // so this shows the order with no host moved.
  DeviceLinkageLogic::getSortedConfMembers(members, 999);
  std::vector<double> order;
  for (const auto& m : members) order.push_back(m.imid);
  // In the call (the device first), being called by progress, ..., declined, others.
  EXPECT_EQ(order, (std::vector<double>{4200000101.0, 8, 6, 5, 7, 9, 10, 11, 2, 3, 4, 1, 12}));
  // The host goes to the front; an id nobody has changes nothing.
  DeviceLinkageLogic::getSortedConfMembers(members, 9);
  // Member 9 was sixth and now leads, even ahead of the device, which moves to second place.
  EXPECT_EQ(members.front().imid, 9);
  EXPECT_EQ(members[1].imid, 4200000101.0);
  std::vector<ConferenceMember> empty;
  EXPECT_TRUE(DeviceLinkageLogic::getSortedConfMembers(empty, 9).empty());
  // Two records of the device itself tie.
  EXPECT_EQ(member(4200000101.0, 4).compareTo(member(4200000101.0, 4)), 0);
  Global::deviceUid = 0;
}

// The room-code lookup's answer: every key may be missing, and the written
// form leaves out what was.
TEST(LinkPayloadsTest, TheRoomCodeLookupsAnswerKeepsOnlyItsKeys) {
  const auto onlyCode = SmartDeviceInfoBean::fromMap(Json::parse(R"({"code":404})"));
  EXPECT_EQ(onlyCode.code, 404);
  EXPECT_EQ(onlyCode.deviceId, std::nullopt);
  EXPECT_EQ(onlyCode.agentId, std::nullopt);
  EXPECT_EQ(onlyCode.toJson().dump(), R"({"code":404})");
  const auto found =
      SmartDeviceInfoBean::fromMap(Json::parse(R"({"agent_id":30017,"device_id":"d-7","code":200})"));
  // The keys are written as code, device_id, agent_id although they arrived in the reverse order.
  EXPECT_EQ(found.toJson().dump(), R"({"code":200,"device_id":"d-7","agent_id":30017})");
  // A wrong shape here raises LinkAnswerTypeError, where the other records in these tests raise
  // LinkRecordError.
  EXPECT_THROW(SmartDeviceInfoBean::fromMap(Json::array()), LinkAnswerTypeError);
}

TEST(LinkPayloadsTest, SmallRecordsReadAndWriteTheirKeys) {
  EXPECT_EQ(DeviceKickOutNotify::fromJson(Json::parse(R"({"reason":"3"})")).reason, 3);
  // Text that is no number leaves the reason absent; the notice itself still reads.
  EXPECT_EQ(DeviceKickOutNotify::fromJson(Json::parse(R"({"reason":"soon"})")).reason,
            std::nullopt);
  EXPECT_EQ(DeviceProjectingNotify::fromJson(Json::parse(R"({"action":"end"})")).toJson().dump(),
            R"({"action":"end"})");
  EXPECT_EQ(ScreenStateEntity::fromJson(Json::parse(R"({"status":"200000"})")).toJson().dump(),
            R"({"message":null,"room_name":null,"status":200000,"tp_code":null})");
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // commas in the initialiser would otherwise split the macro's arguments.
  EXPECT_EQ((QeTVFeedbackRequest{"好", "t-1", 1}.toJson().dump()),
            R"({"survey":"好","trace_id":"t-1","upload":1})");
  EXPECT_EQ(MeetingShareResData::fromJson(Json::parse(R"({"status":"2"})")).toJson().dump(),
            R"({"status":2})");
  EXPECT_EQ(
      ShareTo::fromJson(Json::parse(R"({"chatId":5,"chatType":2,"chatName":"T"})")).toJson().dump(),
      R"({"chatId":5,"chatType":2,"chatName":"T"})");
  // ShareTo does not convert: the text "5" is refused as a number, where the kick-out reason above
  // accepted "3".
  EXPECT_THROW(ShareTo::fromJson(Json::parse(R"({"chatId":"5","chatType":2,"chatName":"T"})")),
               LinkRecordError);
  EXPECT_EQ(Organizer::fromJson(Json::parse(R"({"name":"Ann"})")).toJson().dump(),
            R"({"email":null,"name":"Ann","phone":null,"uid":null})");
  // Organizer is strict about text too, so a numeric uid throws instead of turning into "10002".
  EXPECT_THROW(Organizer::fromJson(Json::parse(R"({"uid":10002})")), LinkRecordError);
  // This record is lenient again: the numeric pin becomes text, and in the list null is dropped
  // while 5 becomes "5", so three entries turn into two.
  const auto booking = ConfBookingQueryResponseBean::fromJson(
      Json::parse(R"({"pin":600123456,"invitation_pstn":["+86",null,5],"organizer":{"uid":"1"}})"));
  const Json written = booking.toJson();
  EXPECT_EQ(written.size(), 27u);
  EXPECT_EQ(written["pin"], "600123456");
  EXPECT_EQ(written["invitation_pstn"], Json::parse(R"(["+86","5"])"));
  // Inside the booking answer the organizer is written with just the key it came with, not with
  // the four keys that Organizer itself writes.
  EXPECT_EQ(written["organizer"].dump(), R"({"uid":"1"})");
  EXPECT_TRUE(written["subject"].is_null());

  EXPECT_EQ(CastCodeEvent("123456", 30017, std::nullopt).toJson().dump(),
            R"({"cast_code":"123456","agent_id":30017})");
  EXPECT_EQ(EmployeeNameRequestEntity{10002}.toJson().dump(), R"({"uid":10002})");
  const auto item = MeetingItem::fromMap(Json::parse(
      R"({"subject":"Weekly","code":"600123456","is_multi_place_meeting":true,"id":"m1"})"));
  EXPECT_EQ(item.toJson().dump(),
            R"({"code":"600123456","id":"m1","is_multi_place_meeting":true,"subject":"Weekly"})");
  // Reading an item fails when is_multi_place_meeting is missing, and below when code is a number:
  // neither is defaulted or converted.
  EXPECT_THROW(MeetingItem::fromMap(Json::parse(R"({"subject":"W","code":"1","id":"m1"})")),
               LinkRecordError);
  EXPECT_THROW(MeetingItem::fromMap(Json::parse(
                   R"({"subject":"W","code":1,"is_multi_place_meeting":true,"id":"m1"})")),
               LinkRecordError);
}

TEST(LinkageEventsTest, TextFormsNameTheClassAndFields) {
  ConfManageNotifyBean notify;
  notify.action = "mute";
  // The notify is embedded as its JSON form, so its unset fields do not appear, while an absent
  // member set in the next event prints as null.
  EXPECT_EQ(MuteEvent(notify, 1).toString(), R"(MuteEvent{notify: {"action":"mute"}, mute: 1})");
  EXPECT_EQ(AllDingEvent(std::nullopt, false).toString(),
            "AllDingEvent{memberSet: null, allDing: false}");
  EXPECT_EQ(ModeChangeEvent("local_gallery_mode", -1, -1).toString(),
            "ModeChangeEvent{action: local_gallery_mode, pageIndex: -1, pageNum: -1}");
  EXPECT_EQ(TransAdminEvent(10002.0).toString(), "TransAdminEvent{adminImid: 10002.0}");
  DeviceEventEntity entity;
  entity.authToken = "secret";
  // The event's text must not contain the token of the entity it wraps, so that printing the event
  // does not reveal it. Keep this in mind when adding fields to the text form.
  EXPECT_EQ(QeTvDeviceEventResult(entity).toString().find("secret"), std::string::npos);
}

TEST(PageArgumentsTest, TextFormsNameEveryPiece) {
  // List items are joined with a comma and a space, without quotes; an empty list prints as [] and
  // unset texts print as nothing after their colon.
  const std::pair<std::string, std::string> cases[] = {
      {TwoButtonConfirmArgument{"End the call?", "No", "Yes"}.toString(),
       "TwoButtonConfirmArgument{title: End the call?, left: No, right: Yes}"},
      {TwoButtonConfirmArgument{}.toString(), "TwoButtonConfirmArgument{title: , left: , right: }"},
      {MultiChoiceArgument{"Pick", {"a", "b c"}}.toString(),
       "MultiChoiceArgument{title: Pick, contentList: [a, b c]}"},
      {MultiChoiceArgument{"None", {}}.toString(), "MultiChoiceArgument{title: None, contentList: []}"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(QueryBookingMeetingResponseDataTest, EveryValueIsTextAndEveryKeyIsWritten) {
  const auto read = QueryBookingMeetingResponseData::fromJson(Json::parse(
      R"({"conf_id":600123456,"pin":"600123456","subject":"Weekly","status":null,"flag":0,)"
      R"("organizer":{"name":"Ann","uid":10002,"phone":null},"extra":1})"));
  EXPECT_EQ(read.confId, "600123456");  // a number becomes its decimal text
  // Zero is a value and becomes "0"; a null and a missing key both read as absent.
  EXPECT_EQ(read.flag, "0");
  EXPECT_EQ(read.status, std::nullopt);
  EXPECT_EQ(read.location, std::nullopt);
  // A numeric uid is converted here, although Organizer::fromJson throws on the same input.
  EXPECT_EQ(read.organizer.uid, "10002");
  EXPECT_EQ(read.organizer.phone, std::nullopt);
  const Json out = read.toJson();
  // The 26 keys are written in alphabetical order, and the unknown key "extra" from the input is
  // not carried over.
  EXPECT_EQ(keysOf(out), (std::vector<std::string>{"body",
                                                   "booking_create_time",
                                                   "booking_end_time",
                                                   "booking_expire_time",
                                                   "booking_start_time",
                                                   "conf_class",
                                                   "conf_flag",
                                                   "conf_full",
                                                   "conf_id",
                                                   "conf_status",
                                                   "conf_type",
                                                   "create_time",
                                                   "expire_time",
                                                   "flag",
                                                   "id",
                                                   "invitation_pstn",
                                                   "invitation_url",
                                                   "link_encrypt",
                                                   "location",
                                                   "organizer",
                                                   "pin",
                                                   "status",
                                                   "subject",
                                                   "type",
                                                   "uri_sign",
                                                   "uuid"}));
  EXPECT_EQ(out["organizer"].dump(), R"({"email":null,"name":"Ann","phone":null,"uid":"10002"})");
  // Reading the written form back gives the same form, which relies on the nulls being read as
  // absent and written as null again.
  EXPECT_EQ(QueryBookingMeetingResponseData::fromJson(out).toJson(), out);

  // An organiser that is no object leaves its four texts absent; a record
  // that is no object does not read.
  const auto noOrganizer =
      QueryBookingMeetingResponseData::fromJson(Json::parse(R"({"organizer":"Ann"})"));
  EXPECT_EQ(noOrganizer.toJson()["organizer"].dump(),
            R"({"email":null,"name":null,"phone":null,"uid":null})");
  EXPECT_THROW(QueryBookingMeetingResponseData::fromJson(Json::array()), LinkRecordError);
}

// A listener that leaves the list while it is told: the walk goes on.
class Leaving : public QeTvConfChangeListener {
 public:
  // Keeps a reference to the caller's vector, so that vector has to outlive the listener.
  explicit Leaving(std::vector<std::string>& heard, std::string name, bool leave)
      : heard_(heard), name_(std::move(name)), leave_(leave) {}
  void onConfCancelNotify() override {
    heard_.push_back(name_);
    // The name is recorded before leaving, so a departing listener still counts as told.
    if (leave_) Global::confListeners().remove(this);
  }

 private:
  std::vector<std::string>& heard_;
  std::string name_;
  bool leave_;
};

TEST(GlobalTest, ListsAreWalkedOnSnapshots) {
  // The list is shared by the whole process; the size check at the end holds only if it starts out
  // empty.
  Global::reset();
  std::vector<std::string> heard;
  Leaving a(heard, "a", true), b(heard, "b", false), c(heard, "c", false);
  auto& list = Global::confListeners();
  list.add(&a);
  list.add(&b);
  list.add(&c);
  // On a's turn c is removed, then a records itself and leaves; b is still reached, and c is
  // skipped. A snapshot alone would still tell c, so the walk also has to check that a listener is
  // still in the list.
  list.forEach([&](QeTvConfChangeListener& l) {
    if (&l == &a) list.remove(&c);  // a listener removed during the walk is not told
    l.onConfCancelNotify();
  });
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(list.size(), 1u);
  EXPECT_TRUE(list.contains(&b));
  // After a reset the connection counts as a pad until another type is set.
  EXPECT_TRUE(Global::isPadConnect());
  Global::connectDeviceType = ConnectDeviceType::Client;
  EXPECT_TRUE(Global::isClientConnect());
  // b is still registered and lives on this test's stack, so the reset must drop its pointer; it
  // also restores the connection type for the tests that follow.
  Global::reset();
}

}  // namespace
