/*
 * Builds each multimedia request and compares its heads, their order and its body with literal
 * expectations, so that a change in what is sent shows up as a difference. A table of named cases
 * holds a builder function and the expected result, and one test walks through it and also checks
 * the settings the requests have in common. The fixture provides the current user and a virtual
 * clock, from which the requests take the uid and the creation time, so both must be in place
 * before a builder runs. The invite request has a test of its own because it starts with other
 * heads and takes its input from an entity. The bounds of the telephone uid range are checked at
 * the end.
 */
#include "app/meeting/channels/multimedia_requests.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/meeting/model/data/meeting_user_directory.h"
#include "platform/engine/testing/virtual_scheduler.h"

namespace {

using Heads = std::vector<std::pair<std::string, std::string>>;

// Appears as "10001" in the expected heads. The builders do not pass it as the sender's uid; the
// requests look it up in the directory.
constexpr int64_t kSelf = 10001;

// The account becomes the lid attribute of the member element.
MemberPtr member(int64_t uid, std::string name, std::optional<std::string> lid = std::nullopt) {
  auto m = ConferenceMember::create(uid, std::nullopt, std::move(name));
  m->account = std::move(lid);
  return m;
}

// A meeting room seen as a member. The account dev-<uid> appears twice in a body, as lid and as
// device_id, and the room's name goes to display_name while the member's own name stays "Room
// device".
MemberPtr room(int64_t uid, std::string roomName) {
  auto m = member(uid, "Room device", "dev-" + std::to_string(uid));
  m->plat = "qebox";
  m->roomInfo = std::make_shared<ConferenceRoom>();
  m->roomInfo->roomId = "R7";
  m->roomInfo->name = std::move(roomName);
  return m;
}

// A telephone member. It has no account, which the bodies show as an empty lid and not as a
// missing attribute.
MemberPtr phone(int64_t uid, std::string number) {
  auto m = member(uid, "Phone " + number);
  m->phone = std::move(number);
  return m;
}

// Installs the virtual clock and the user directory. The clock is declared before the scheduler
// scope that refers to it, because members are initialised in declaration order. The destructor
// resets the global directory pointer while the directory still exists.
class MultimediaRequestsTest : public ::testing::Test {
 protected:
  MultimediaRequestsTest() : use(clock) {
    User me;
    me.imid = kSelf;
    me.account = "me@corp";
    me.nickName = "Me\r\nToo";
    directory.current_ = me;
    MeetingUserDirectory::setCurrent(&directory);
    // Moves the time off its start value, so that the ctime head of the report case shows that the
    // current time is read: start plus 123.
    clock.advance(123);
  }
  ~MultimediaRequestsTest() override { MeetingUserDirectory::setCurrent(nullptr); }

  // Copies the heads in iteration order. Comparing vectors makes the order part of the test, which
  // a comparison of maps by key would hide. The command must already have its heads, as the
  // pointer is dereferenced unchecked.
  static Heads heads(const BaseWrapperCommand& c) {
    Heads out;
    for (const auto& [k, v] : *c.commandHead) out.emplace_back(k, v);
    return out;
  }

  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  InMemoryUserDirectory directory;
};

// The builder is a function and not a finished request, because building reads the current user
// and the clock. For the body, nullopt means that none is sent, which differs from an empty
// string.
struct RequestCase {
  const char* name;
  std::function<std::shared_ptr<MultimediaCommand>()> build;
  std::string command;
  Heads heads;
  std::optional<std::string> body;
};

// Many rows differ from a neighbour in a single input to show which one matters. The two timer
// rows, for example, both pass expiry "300" and ringing true, but only the action set sends them;
// pause drops both.
std::vector<RequestCase> requestCases() {
  using C = BaseWrapperCommand;
  return {
      {"manage with members and every option",
       [] {
         // Each option that is set adds its head after the fixed ones. Markup escaping applies to
         // bodies only: "Q&A" stands unescaped in the conf_name head.
         return C::create<MultimediaManageRequest>(
             MultimediaManageAction::mute, 42, "s1", std::vector<int64_t>{7, 8},
             MultimediaManageRequest::Options{.type = ConferenceCallType::double_,
                                              .confName = "Q&A",
                                              .scene = MultimediaScene::live,
                                              .aiRecord = true,
                                              .referFrom = MediaReferFrom::auto_aigc});
       },
       "manage",
       {{"plat", "mac"}, {"cid", "42"}, {"uid", "10001"}, {"action", "mute"}, {"sid", "s1"},
        {"type", "1"}, {"conf_name", "Q&A"}, {"scene", "live"}, {"ai_record", "1"},
        {"refer_from", "auto_aigc"}},
       R"(<conference><member_set><member imid="7"/><member imid="8"/></member_set></conference>)"},
      {"manage without members keeps its member set",
       [] {
         // A cid of 0 leaves out the cid head, while an empty sid is still sent as an empty head.
         // Without options the type falls to 0 and the other optional heads are missing.
         return C::create<MultimediaManageRequest>(MultimediaManageAction::lock_conf, 0, "",
                                                   std::vector<int64_t>{});
       },
       "manage",
       {{"plat", "mac"}, {"uid", "10001"}, {"action", "lock_conf"}, {"sid", ""}, {"type", "0"}},
       "<conference><member_set/></conference>"},
      {"status with every head",
       [] {
         // The heads follow the request's own order and not that of the options: self_action comes
         // before action. The customised name travels in base64, so 小明 is sent as 5bCP5piO, and
         // the background data as base64 of its JSON. An ability of 0 is a valid value and is
         // sent.
         return C::create<MultimediaStatusRequest>(
             9, MultimediaStatusRequest::Options{
                    .action = MultimediaStatusAction::sync,
                    .selfAction = MultimediaStatusSelfAction::customize_name,
                    .askUid = "77",
                    .status = MultimediaStatusStatus::ringing,
                    .ability = 0,
                    .shareStatus = MultimediaStatusShareStatus::lum_share,
                    .shareData = "d:1",
                    .customizedName = "小明",
                    .mediaStatus = "rtt=3",
                    .backgroundData = BackgroundData(BackgroundStatus::background, 5, 9)});
       },
       "status",
       {{"plat", "mac"}, {"cid", "9"}, {"uid", "10001"}, {"self_action", "customize_name"},
        {"action", "sync"}, {"ask_uid", "77"}, {"status", "5"}, {"ability", "0"},
        {"share_status", "lum_share"}, {"share_data", "d:1"}, {"customized_name", "5bCP5piO"},
        {"media_status", "rtt=3"},
        {"background_data", "eyJzdGF0dXMiOjEsImJlZ2luX3RpbWUiOjUsImVuZF90aW1lIjo5fQ=="}},
       std::nullopt},
      {"status with a negative ability leaves it out",
       [] {
         // Negative means not given: -1 produces no ability head, whereas 0 above does. The action
         // head is present even so, with broadcast as its default.
         return C::create<MultimediaStatusRequest>(9,
                                                   MultimediaStatusRequest::Options{.ability = -1});
       },
       "status",
       {{"plat", "mac"}, {"cid", "9"}, {"uid", "10001"}, {"action", "broadcast"}},
       std::nullopt},
      {"add member skips the user, names rooms without highlight and phones without name",
       [] {
         // The user's own entry is filtered out, leaving three elements for four members. The
         // highlight marks vanish from display_name, quotes in names are escaped, and the phone,
         // whose uid is the lowest of the phone range, gets call_number in place of a name. Unlike
         // the manage request, this one sends a cid of 0.
         return C::create<MultimediaAddMemberRequest>(
             0, MediaType::video, ConferenceCallType::multi, ConfEntryMediaType::audio, 5, "s2",
             1, true, MultimediaScene::normal,
             std::vector<MemberPtr>{member(kSelf, "Me"), member(7, "A \"B\"", "a@corp"),
                                    room(8, "<em>Big</em> room"), phone(4110000000, "5551")});
       },
       "add_member",
       {{"plat", "mac"}, {"sid", "s2"}, {"uid", "10001"}, {"cid", "0"}, {"media_type", "2"},
        {"type", "0"}, {"id", "5"}, {"meeting", "1"}, {"encrypt", "1"}, {"scene", "default"},
        {"actual_media_type", "0"}},
       R"(<add_member><member imid="7" lid="a@corp" name="A &quot;B&quot;"/>)"
       R"(<member imid="8" lid="dev-8" room_id="R7" device_id="dev-8" plat="qebox" display_name="Big room" name="Room device"/>)"
       R"(<member imid="4110000000" lid="" call_number="5551" phone_type="1" call_type="1"/></add_member>)"},
      {"add member takes each highlight mark out of a room's name once, as the search shows it",
       [] {
         // Marks are removed in one pass, and the result is not scanned again. In "<e<em>m>Big"
         // the inner mark goes and leaves "<em>Big"; in "<</em>/em>room" the same happens and
         // leaves "</em>room". What remains is plain text and is escaped as such. Repeating the
         // removal until nothing changed would give another name.
         return C::create<MultimediaAddMemberRequest>(
             0, MediaType::video, ConferenceCallType::multi, ConfEntryMediaType::audio, 5, "s2",
             1, true, MultimediaScene::normal,
             std::vector<MemberPtr>{room(8, "<e<em>m>Big</em> <</em>/em>room")});
       },
       "add_member",
       {{"plat", "mac"}, {"sid", "s2"}, {"uid", "10001"}, {"cid", "0"}, {"media_type", "2"},
        {"type", "0"}, {"id", "5"}, {"meeting", "1"}, {"encrypt", "1"}, {"scene", "default"},
        {"actual_media_type", "0"}},
       R"(<add_member><member imid="8" lid="dev-8" room_id="R7" device_id="dev-8" plat="qebox" display_name="&lt;em&gt;Big &lt;/em&gt;room" name="Room device"/></add_member>)"},
      {"add member of only the user has an empty element",
       [] {
         // The list is not empty, but its only member is the user, who is filtered out. The body
         // is decided by the list as given, so the bare element remains.
         return C::create<MultimediaAddMemberRequest>(
             3, MediaType::audio, ConferenceCallType::multi, ConfEntryMediaType::unknown, 0, "",
             0, false, MultimediaScene::batchCall, std::vector<MemberPtr>{member(kSelf, "Me")});
       },
       "add_member",
       {{"plat", "mac"}, {"sid", ""}, {"uid", "10001"}, {"cid", "3"}, {"media_type", "0"},
        {"type", "0"}, {"id", "0"}, {"meeting", "0"}, {"encrypt", "0"}, {"scene", "batch_call"},
        {"actual_media_type", "-1"}},
       "<add_member/>"},
      {"add member without members has no body",
       [] {
         // An empty list sends no body at all, in contrast to the case above where filtering
         // emptied it. The unknown media type is still sent, as -1.
         return C::create<MultimediaAddMemberRequest>(
             3, MediaType::audio, ConferenceCallType::multi, ConfEntryMediaType::unknown, 0, "",
             0, false, MultimediaScene::normal, std::vector<MemberPtr>{});
       },
       "add_member",
       {{"plat", "mac"}, {"sid", ""}, {"uid", "10001"}, {"cid", "3"}, {"media_type", "0"},
        {"type", "0"}, {"id", "0"}, {"meeting", "0"}, {"encrypt", "0"}, {"scene", "default"},
        {"actual_media_type", "-1"}},
       std::nullopt},
      {"create names every member; the second type keeps the first position",
       [] {
         // The extra is the optional last argument: it adds the encoded business_extra head at the
         // end, and the create cases that omit it have no such head.
         BusinessExtra extra;
         extra.businessType = BusinessExtraType::group;
         extra.chatId = 66;
         // Members are written differently than in the add member request: the phone keeps its
         // name beside call_number, and a room's name comes before its room_id. The type head
         // stays directly after plat, since a key that is set again keeps the place where it was
         // first put.
         return C::create<MultimediaCreateRequest>(
             MediaType::video, ConfEntryMediaType::video, 15, 1, ConferenceCallType::double_, 0,
             "", 1, 0, false, false, false, kSelf,
             std::vector<MemberPtr>{member(7, "A", "a@corp"), phone(4119999999, "5552"),
                                    room(8, "Big room")},
             extra);
       },
       "create",
       {{"plat", "mac"}, {"type", "1"}, {"uid", "10001"}, {"media_type", "2"},
        {"media_dire", "15"}, {"codec_type", "1"}, {"id", "0"}, {"ring", "1"}, {"meeting", "0"},
        {"recording", "0"}, {"order_conf", "0"}, {"encrypt", "0"}, {"actual_media_type", "2"},
        {"host", "10001"}, {"conf_name", ""}, {"business_extra", "eyJidXNpbmVzc190eXBlIjoiZ3JvdXAiLCJjaGF0X3R5cGUiOjAsImNoYXRfaWQiOjY2fQ=="}},
       R"(<create_multimedia><media_info conf_name=""/><member_set>)"
       R"(<member imid="7" lid="a@corp" name="A"/>)"
       R"(<member imid="4119999999" lid="" name="Phone 5552" call_number="5552" phone_type="1" call_type="1"/>)"
       R"(<member imid="8" lid="dev-8" name="Room device" room_id="R7" device_id="dev-8" plat="qebox" display_name="Big room"/>)"
       R"(</member_set></create_multimedia>)"},
      {"create of a call without members has no body",
       [] {
         // The conference name "x" alone does not call for a body; it is sent in the head only.
         // The three flags are sent as 1, and a host of 0 is sent as it stands.
         return C::create<MultimediaCreateRequest>(
             MediaType::audio, ConfEntryMediaType::audio, 15, 0, ConferenceCallType::double_, 0,
             "x", 0, 0, true, true, true, 0, std::vector<MemberPtr>{});
       },
       "create",
       {{"plat", "mac"}, {"type", "1"}, {"uid", "10001"}, {"media_type", "0"},
        {"media_dire", "15"}, {"codec_type", "0"}, {"id", "0"}, {"ring", "0"}, {"meeting", "0"},
        {"recording", "1"}, {"order_conf", "1"}, {"encrypt", "1"}, {"actual_media_type", "0"},
        {"host", "0"}, {"conf_name", "x"}},
       std::nullopt},
      {"create of a meeting without members has only its media info",
       [] {
         // A meeting sends its media info even when nobody is invited, so the member set is
         // missing while the root element is there. The name appears unencoded in both head and
         // body, unlike the customised name of the status request.
         return C::create<MultimediaCreateRequest>(
             MediaType::video, ConfEntryMediaType::video, 15, 0, ConferenceCallType::multi, 12,
             "周会", 0, 1, false, false, false, kSelf, std::vector<MemberPtr>{});
       },
       "create",
       {{"plat", "mac"}, {"type", "0"}, {"uid", "10001"}, {"media_type", "2"},
        {"media_dire", "15"}, {"codec_type", "0"}, {"id", "12"}, {"ring", "0"}, {"meeting", "1"},
        {"recording", "0"}, {"order_conf", "0"}, {"encrypt", "0"}, {"actual_media_type", "2"},
        {"host", "10001"}, {"conf_name", "周会"}},
       R"(<create_multimedia><media_info conf_name="周会"/></create_multimedia>)"},
      {"join without line breaks in the name",
       [] {
         // Both characters of the line break are removed and nothing takes their place, so
         // "Me\r\nToo" becomes "MeToo" and not "Me Too".
         return C::create<MultimediaJoinRequest>(false, 42, 1, 600, 30, "me@corp", 15,
                                                 MediaType::video, 1, "Me\r\nToo", std::nullopt, 0,
                                                 "s3", ConferenceCallType::multi);
       },
       "join",
       {{"plat", "mac"}, {"type", "0"}, {"cid", "42"}, {"sid", "s3"}, {"id", "600"},
        {"uid", "10001"}, {"keepalive", "30"}, {"media_type", "2"}, {"media_dire", "15"},
        {"codec_type", "1"}, {"refer_from", "0"}, {"lid", "me@corp"}, {"name", "MeToo"},
        {"anonymous", "0"}, {"meeting", "1"}, {"person_type", "1"}},
       std::nullopt},
      {"cancel, leave and reject carry reason and media type",
       [] {
         // Of the three requests that end or refuse a call, this one also carries the meeting flag
         // and the scene. The type double2multi is sent as 2.
         return C::create<MultimediaLeaveRequest>(42, 600, MediaType::audio, 1, 3,
                                                  MultimediaScene::screenRecording, "s3",
                                                  ConferenceCallType::double2multi);
       },
       "leave",
       {{"plat", "mac"}, {"type", "2"}, {"cid", "42"}, {"sid", "s3"}, {"id", "600"},
        {"uid", "10001"}, {"reason", "3"}, {"meeting", "1"}, {"media_type", "0"},
        {"scene", "screen_recording"}},
       std::nullopt},
      {"cancel",
       [] {
         // Unlike an absent option, an unknown media type is still sent, as -1, and so is an id of
         // 0.
         return C::create<MultimediaCancelRequest>(42, 0, MediaType::unknown, 1, "s3",
                                                   ConferenceCallType::double_);
       },
       "cancel",
       {{"plat", "mac"}, {"type", "1"}, {"cid", "42"}, {"sid", "s3"}, {"id", "0"},
        {"uid", "10001"}, {"reason", "1"}, {"media_type", "-1"}},
       std::nullopt},
      {"reject of cid 0 has no cid head",
       [] {
         // Only the cid is dropped when it is 0; the empty sid is kept as an empty head, the same
         // rule as in the manage request.
         return C::create<MultimediaRejectRequest>(0, 1, MediaType::video, 2, "",
                                                   ConferenceCallType::double_);
       },
       "reject",
       {{"plat", "mac"}, {"type", "1"}, {"sid", ""}, {"id", "1"}, {"uid", "10001"},
        {"reason", "2"}, {"media_type", "2"}},
       std::nullopt},
      {"check",
       [] {
         // The last head is spelt meetingId, in camel case, unlike the underscored invite_id
         // beside it. The spelling is part of the wire format.
         return C::create<MultimediaCheckRequest>(MultimediaCheckAction::sign_in, "inv", "m1");
       },
       "check",
       {{"plat", "mac"}, {"uid", "10001"}, {"action", "sign_in"}, {"invite_id", "inv"},
        {"meetingId", "m1"}},
       std::nullopt},
      {"get member with its options",
       [] {
         // The options come after the fixed heads in the order scene, scene_info, room_id. The
         // member type is sent as its number, 2 for roomAttendees, and the scene as text.
         return C::create<MultimediaGetMemberRequest>(
             42, true, MultimediaGetMemberType::roomAttendees, 600, "s3",
             MultimediaGetMemberRequest::Options{
                 .scene = MultimediaScene::live, .sceneInfo = "i", .roomId = "R7"});
       },
       "get_member",
       {{"plat", "mac"}, {"cid", "42"}, {"sid", "s3"}, {"uid", "10001"}, {"encrypt", "1"},
        {"member_type", "2"}, {"id", "600"}, {"scene", "live"}, {"scene_info", "i"},
        {"room_id", "R7"}},
       std::nullopt},
      {"timer set carries expiry and ringing",
       [] { return C::create<MultimediaTimerRequest>(TimerAction::set, "42", "300", true); },
       "timer",
       {{"plat", "mac"}, {"cid", "42"}, {"uid", "10001"}, {"action", "set"}, {"expiry", "300"},
        {"ringing", "1"}},
       std::nullopt},
      {"timer pause carries neither",
       [] { return C::create<MultimediaTimerRequest>(TimerAction::pause, "42", "300", true); },
       "timer",
       {{"plat", "mac"}, {"cid", "42"}, {"uid", "10001"}, {"action", "pause"}},
       std::nullopt},
      {"sync key to a client carries the reason and no certificate type",
       [] {
         // With a target uid the request is addressed to one client: it sends sync_to,
         // sync_to_plat and the reason, here 2 for confKeyNotExist. The certificate type, also
         // given as 2, is left out. The body is the key text itself and not XML.
         return C::create<MultimediaSyncKeyRequest>(
             "ack", "bi", 2, 42, "KEY==", 600, "d41d", SyncKeyAckReason::confKeyNotExist, "s3",
             "10001", "sync-1", int64_t{10002}, std::optional<std::string>("win"),
             ConferenceCallType::multi);
       },
       "sync_key",
       {{"plat", "mac"}, {"type", "0"}, {"cid", "42"}, {"sid", "s3"}, {"id", "600"},
        {"uid", "10001"}, {"action", "ack"}, {"busi_type", "0"}, {"busi_info", "bi"},
        {"sync_from", "10001"}, {"sync_id", "sync-1"}, {"md5", "d41d"}, {"sync_to", "10002"},
        {"sync_to_plat", "win"}, {"reason", "2"}},
       "KEY=="},
      {"sync key without a target carries the certificate type",
       [] {
         // Without a target the choice turns round: cert_type is sent, and the reason passed in,
         // certInvalid, appears nowhere. An empty key gives an empty body, which is not the same
         // as having none.
         return C::create<MultimediaSyncKeyRequest>(
             "ask", "bi", 2, 42, "", 600, "d41d", SyncKeyAckReason::certInvalid, "s3", "10001",
             "sync-1", std::nullopt, std::nullopt, ConferenceCallType::multi);
       },
       "sync_key",
       {{"plat", "mac"}, {"type", "0"}, {"cid", "42"}, {"sid", "s3"}, {"id", "600"},
        {"uid", "10001"}, {"action", "ask"}, {"busi_type", "0"}, {"busi_info", "bi"},
        {"sync_from", "10001"}, {"sync_id", "sync-1"}, {"md5", "d41d"}, {"cert_type", "2"}},
       ""},
      {"query user conferences",
       [] { return C::create<MultimediaQueryUsrConfRequest>(); },
       "query_usrconf",
       {{"plat", "mac"}, {"uid", "10001"}},
       std::nullopt},
      {"query conference list",
       [] { return C::create<MultimediaQueryConfListRequest>(1699913600); },
       "query_conf_list",
       {{"plat", "mac"}, {"uid", "10001"}, {"time", "1699913600"}, {"index", "0"},
        {"limit", "20"}},
       std::nullopt},
      {"id alloc",
       [] {
         // Each number becomes one phone element in the order given, with the ampersand escaped in
         // the attribute.
         return C::create<MultimediaIdAllocRequest>(42, ConferenceCallType::multi,
                                                    std::vector<std::string>{"5551", "a&b"});
       },
       "id_alloc",
       {{"plat", "mac"}, {"cid", "42"}, {"uid", "10001"}, {"type", "0"}},
       R"(<data><phone type="1" value="5551" need_append="1"/><phone type="1" value="a&amp;b" need_append="1"/></data>)"},
      {"id alloc without numbers has no body",
       [] {
         // An empty list drops the body completely and does not leave an empty data element
         // behind.
         return C::create<MultimediaIdAllocRequest>(42, ConferenceCallType::multi,
                                                    std::vector<std::string>{});
       },
       "id_alloc",
       {{"plat", "mac"}, {"cid", "42"}, {"uid", "10001"}, {"type", "0"}},
       std::nullopt},
      {"query conference states",
       [] { return C::create<MultimediaQueryConfStaRequest>(std::vector<int64_t>{1, 2}); },
       "query_confsta",
       {{"plat", "mac"}, {"uid", "10001"}},
       R"(<conflist><conf cid="1"/><conf cid="2"/></conflist>)"},
      {"query conference states without cids has no body",
       [] { return C::create<MultimediaQueryConfStaRequest>(std::vector<int64_t>{}); },
       "query_confsta",
       {{"plat", "mac"}, {"uid", "10001"}},
       std::nullopt},
      {"report keeps uid and plat at their first position and sends cid 0",
       [] {
         // The cid is passed as text here, so "0" is sent as it is, without the rule that drops a
         // numeric 0 in some other requests. The ctime is the start of the virtual clock plus the
         // 123 the fixture advanced it by.
         return C::create<ZelkMultimediaReportRequest>("user_trace", "0", "7,8", "t-1");
       },
       "report",
       {{"plat", "mac"}, {"uid", "10001"}, {"action", "user_trace"}, {"cid", "0"},
        {"related_uids", "7,8"}, {"ctime", std::to_string(engine::testing::VirtualScheduler::kDefaultStart + 123)}, {"traceid", "t-1"}},
       std::nullopt},
  };
}

TEST_F(MultimediaRequestsTest, HeadsAndBodiesAreByteExact) {
  // The case name is attached to every check because all rows share this loop, and a failure would
  // otherwise not tell which request it belongs to.
  for (const auto& c : requestCases()) {
    const auto request = c.build();
    EXPECT_EQ(request->command, c.command) << c.name;
    EXPECT_EQ(request->superCommand, "multimedia") << c.name;
    EXPECT_EQ(request->version, "9.8") << c.name;
    EXPECT_EQ(request->timeoutInMillis, 5000) << c.name;
    EXPECT_EQ(request->delayInMillis, 0) << c.name;
    // A freshly built request has no sequence number yet.
    EXPECT_FALSE(request->seq) << c.name;
    EXPECT_EQ(heads(*request), c.heads) << c.name;
    // The body is compared as an optional, so an empty string does not pass for a missing body.
    EXPECT_EQ(request->commandBody, c.body) << c.name;
  }
}

TEST_F(MultimediaRequestsTest, AnUnknownUserSendsUidZero) {
  // Must come before the request is created, as the uid is looked up at that moment. Without a
  // user the uid head is kept with 0 and not left out.
  directory.current_.reset();
  const auto request = BaseWrapperCommand::create<MultimediaQueryUsrConfRequest>();
  EXPECT_EQ(heads(*request), (Heads{{"plat", "mac"}, {"uid", "0"}}));
}

TEST_F(MultimediaRequestsTest, AnInviteStartsWithUidAndNamesTheRoomsDevices) {
  // The inviter element takes its lid from the display name and its name from the nick name. The
  // account set by the fixture is not used for it, so "me@corp" does not appear in the expected
  // body.
  directory.current_->displayName = "Lee Wei";
  directory.current_->nickName = "Lee";
  InviteRequestEntity full;
  full.cid = 42;
  full.inviteId = "inv-1";
  full.pin = "1234";
  full.referFrom = "calendar";  // the request names its own origin
  full.roomId = 7;
  full.roomName = "Room <A>";
  full.location = "3F";
  // Of a device, only imid and plat reach the body. The other fields of the first one are filled
  // in to show that they are replaced by "0" or an empty text. The second has no imid, which is
  // written as an empty attribute and not as 0.
  full.deviceList = {{.imid = 501, .plat = "qebox", .phoneType = "1", .phone = "555", .lid = "d", .name = "n"},
                     {.plat = "qbox"}};
  // The entity is stored by value, so the first row copies full as it is at this point.
  struct Case {
    const char* name;
    InviteRequestEntity entity;
    Heads heads;
    std::string body;
  } cases[] = {
      {"every field",
       full,
       {{"uid", "10001"}, {"plat", "mac"}, {"cid", "42"}, {"invite_id", "inv-1"}, {"pin", "1234"},
        {"refer_from", "miracast"}},
       R"(<conference><inviter imid="10001" lid="Lee Wei" name="Lee"/>)"
       R"(<room_info room_id="7" display_name="Room &lt;A&gt;" location="3F">)"
       R"(<device imid="501" plat="qebox" phone_type="0" phone="0" lid="" name=""/>)"
       R"(<device imid="" plat="qbox" phone_type="0" phone="0" lid="" name=""/></room_info></conference>)"},
      {"nothing given: cid 0, empty heads and an empty room",
       {},
       {{"uid", "10001"}, {"plat", "mac"}, {"cid", "0"}, {"invite_id", ""}, {"pin", ""},
        {"refer_from", "miracast"}},
       R"(<conference><inviter imid="10001" lid="Lee Wei" name="Lee"/>)"
       R"(<room_info room_id="" display_name="" location=""/></conference>)"},
  };
  for (const auto& c : cases) {
    // An empty entity still produces a complete request: the heads and the room element stay, with
    // a cid of 0 and empty texts, whereas the manage request drops a cid of 0.
    const auto request = BaseWrapperCommand::create<MultimediaInviteRequest>(c.entity);
    EXPECT_EQ(request->command, "invite") << c.name;
    EXPECT_EQ(request->superCommand, "multimedia") << c.name;
    EXPECT_EQ(heads(*request), c.heads) << c.name;
    EXPECT_EQ(request->commandBody, c.body) << c.name;
  }
  // An unknown user invites as imid 0 with empty names.
  directory.current_.reset();
  const auto anonymous = BaseWrapperCommand::create<MultimediaInviteRequest>(InviteRequestEntity{});
  // The uid is the first head of an invite, where the requests in the table above begin with plat.
  EXPECT_EQ(heads(*anonymous).front(), (std::pair<std::string, std::string>{"uid", "0"}));
  EXPECT_NE(anonymous->commandBody->find(R"(<inviter imid="0" lid="" name=""/>)"), std::string::npos);
  // Printing shows the entity as it was filled in, not as it is sent: referFrom is still calendar
  // and the device keeps its phone number. An unset imid prints as null, while texts that were not
  // set print as nothing.
  EXPECT_EQ(full.toString(),
            "InviteRequestEntity{cid: 42, inviteId: inv-1, pin: 1234, referFrom: calendar, roomId: 7, "
            "roomName: Room <A>, location: 3F, deviceList: [InviteMember{imid: 501, plat: qebox, "
            "phoneType: 1, phone: 555, lid: d, name: n}, InviteMember{imid: null, plat: qbox, phoneType: "
            ", phone: , lid: , name: }]}");
}

// The range runs from 4110000000 to 4119999999, and the pairs test each end together with its
// nearest neighbour outside. The phone members in the request cases use these same two end values,
// so moving the range would affect them too.
TEST(TelephoneUidTest, TheRangeIncludesBothEnds) {
  const std::vector<std::pair<int64_t, bool>> cases = {{4109999999, false},
                                                       {4110000000, true},
                                                       {4119999999, true},
                                                       {4120000000, false}};
  for (const auto& [uid, phone] : cases) EXPECT_EQ(isTelephoneUid(uid), phone) << uid;
}

}  // namespace
