/*
 * Checks how the booking and invite records are read from JSON and written back. Sample answers
 * come from fixtures or inline maps, go through fromJson, and are compared field by field or as
 * dumped text, which also pins key order. The records differ in strictness: attendee and invite
 * records convert or drop values of the wrong type, while join and document answers throw
 * MeetingTypeError. They also differ in whether an unset value is written as null or left out, so
 * a change to one record's rules should not be copied to another unchecked.
 */
#include "app/meeting/model/data/book_meeting_records.h"
#include "app/meeting/model/data/invite_records.h"
#include "app/meeting/model/tests/model_test_support.h"

using BookingRecordsTest = MeetingModelTest;

TEST_F(BookingRecordsTest, attendeesReadLeniently) {
  auto r = BookMeetingAttendeeResponse::fromJson(jsonFixture("attendee_response.json"));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.msg, "5");
  ASSERT_TRUE(r.data);
  const auto& info = *r.data;
  // The conference id is a number in this record, but text in the join answer below.
  EXPECT_EQ(info.confId, 880011);
  EXPECT_EQ(info.havePermissionSee, 1);
  EXPECT_FALSE(info.getMember);  // a map is not a list
  ASSERT_TRUE(info.attendeeInMeeting);
  ASSERT_EQ(info.attendeeInMeeting->size(), 3u);  // the null element is skipped
  const auto& bo = *(*info.attendeeInMeeting)[0];
  EXPECT_EQ(bo.uid, 2001);
  EXPECT_EQ(bo.phone, "555");
  EXPECT_EQ(bo.phoneType, MediaPhoneType::voip);
  EXPECT_EQ(bo.callType, MediaCallPhoneType::mobile);
  EXPECT_EQ(bo.plat, "mrlon");
  EXPECT_EQ(bo.account, "bo");
  EXPECT_TRUE(bo.isHost);
  EXPECT_TRUE(bo.isCreator);
  EXPECT_EQ(bo.personType, MeetingPersonType::staff);
  EXPECT_EQ(bo.name, "Bo");
  EXPECT_EQ(bo.displayName, "Bo B");
  EXPECT_FALSE(bo.roomId);
  EXPECT_FALSE(bo.roomInfo);
  EXPECT_TRUE(bo.isAnonymous);
  EXPECT_EQ(bo.head, "");
  const auto& lake = *(*info.attendeeInMeeting)[1];
  EXPECT_FALSE(lake.isHost);
  EXPECT_FALSE(lake.isCreator);
  EXPECT_EQ(lake.plat, "cisco");
  EXPECT_EQ(lake.name, "Lake");
  ASSERT_TRUE(lake.roomInfo);
  EXPECT_EQ(lake.roomInfo->name, "Lake");
  EXPECT_EQ(lake.roomInfo->ciscoNum, "900");
  const auto& number = *(*info.attendeeInMeeting)[2];
  // An entry that yields no uid and no known platform still becomes a member, with uid 0 and
  // "unknown", instead of being dropped.
  EXPECT_EQ(number.uid, 0);
  EXPECT_EQ(number.plat, "unknown");
}

TEST_F(BookingRecordsTest, attendeeEntriesWritten) {
  auto info = BookMeetingAttendeeInfo::fromJson(jsonFixture("attendee_response.json")["data"]);
  Json j = info.toJson();
  // The unread getMember is written as an empty array, not as null and not left out.
  EXPECT_EQ(j["get_member"].dump(), "[]");
  // Bo is anonymous, so the show name skips the display name.
  EXPECT_EQ(j["attendee_in_meeting"][0].dump(),
            R"({"uid":2001,"phone":"555","phone_type":"-1","call_type":"2","plat_type":7,)"
            R"("user_name":"bo","role":128,"creator":1,"person_type":"1","name":"Bo",)"
            R"("display_name":"Bo","room_id":null})");
  // Written under "name", read from "nick_name": the name does not come back.
  auto reread = BookMeetingAttendeeInfo::fromJson(j);
  EXPECT_EQ(reread.attendeeInMeeting->at(0)->name, "");
  EXPECT_EQ(reread.attendeeInMeeting->at(0)->displayName, "Bo");
  EXPECT_EQ(reread.attendeeInMeeting->at(0)->plat, "mrlon");
  EXPECT_FALSE(reread.attendeeInMeeting->at(0)->isAnonymous);  // not written
  // Platform names without a number of their own, the null one included, share 0, so writing them
  // loses the original name: "qetv" goes out as 0.
  const std::pair<std::optional<std::string>, int64_t> plats[] = {
      {"mrlat", 9}, {"qetv", 0}, {std::nullopt, 0}, {"unknown", 0}, {"cisco", 10}};
  for (const auto& [plat, number] : plats) {
    auto m = ConferenceMember::create(1, std::nullopt, "");
    m->plat = plat;
    // Works on a copy so that replacing the member list does not carry over into the next case.
    BookMeetingAttendeeInfo one = info;
    one.attendeeInMeeting = std::vector<MemberPtr>{m};
    EXPECT_EQ(one.toJson()["attendee_in_meeting"][0]["plat_type"], number) << plat.value_or("none");
  }
  // The opposite direction: 7 gives back "mrlon", the text "3" is read as the number 3, and null
  // or the unlisted 11 become "unknown".
  const std::pair<Json, std::string> numbers[] = {
      {7, "mrlon"}, {11, "unknown"}, {nullptr, "unknown"}, {"3", "mac"}};
  for (const auto& [number, plat] : numbers) {
    Json data = {{"attendee_in_meeting", Json::array({{{"plat_type", number}}})}};
    EXPECT_EQ(BookMeetingAttendeeInfo::fromJson(data).attendeeInMeeting->at(0)->plat, plat);
  }
}

TEST_F(BookingRecordsTest, joinAnswer) {
  Json wire = jsonFixture("join_response.json");
  auto r = BookMeetingJoinResponse::fromJson(wire);
  EXPECT_EQ(r.code, 0);
  ASSERT_TRUE(r.data);
  const auto& d = *r.data;
  // Text in this record; a numeric conf_id is one of the failing inputs further down.
  EXPECT_EQ(d.confId, "880011");
  EXPECT_EQ(d.topicId, 31);
  ASSERT_TRUE(d.members);
  EXPECT_EQ(d.members->at(0).name, "Bo");
  EXPECT_FALSE(d.members->at(0).email);
  EXPECT_EQ(d.recurrenceId, "rec-1");
  EXPECT_EQ(d.entryMediaType, ConfEntryMediaType::video);
  Json back = r.toJson();
  // The entry type goes out as quoted text under conf_entry_media_type. The key actual_media_type
  // is accepted on reading, as the table below shows, but is not written.
  EXPECT_EQ(back["data"]["conf_entry_media_type"], "2");
  EXPECT_FALSE(back["data"].contains("actual_media_type"));
  std::vector<std::string> keys;
  for (auto it = back["data"].begin(); it != back["data"].end(); ++it) keys.push_back(it.key());
  // The expected order is not alphabetical, so this holds only while Json keeps insertion order
  // and toJson adds its keys in this sequence.
  EXPECT_EQ(keys, (std::vector<std::string>{"uid", "conf_id", "topic_id", "media_type", "conf_type",
                                            "uuid", "sid", "members", "new_created", "encrypt",
                                            "recurrence_id", "conf_entry_media_type"}));

  // Numbers and text are both accepted here: 0 is audio and "2" is video, while 1 and an empty
  // text fall back to unknown without an error.
  const std::pair<Json, ConfEntryMediaType> media[] = {{0, ConfEntryMediaType::audio},
                                                       {1, ConfEntryMediaType::unknown},
                                                       {"", ConfEntryMediaType::unknown},
                                                       {"2", ConfEntryMediaType::video}};
  for (const auto& [v, want] : media) {
    EXPECT_EQ(BookMeetingJoinInfo::fromJson({{"actual_media_type", v}}).entryMediaType, want);
  }
  auto bare = BookMeetingJoinInfo::fromJson(Json::object());
  EXPECT_EQ(bare.entryMediaType, ConfEntryMediaType::unknown);
  EXPECT_FALSE(bare.toJson().contains("members"));

  // Every row has one value of the wrong type: a text code, a numeric conf_id, a text topic_id, a
  // numeric member uid, and text where the data map belongs.
  const Json bad[] = {{{"code", "0"}},
                      {{"data", {{"conf_id", 5}}}},
                      {{"data", {{"topic_id", "5"}}}},
                      {{"data", {{"members", Json::array({{{"uid", 5}}})}}}},
                      {{"data", "x"}}};
  for (const auto& j : bad) {
    EXPECT_THROW(BookMeetingJoinResponse::fromJson(j), MeetingTypeError) << j.dump();
  }
  // The same text code that makes the join answer throw is converted to 0 by the attendee answer.
  EXPECT_EQ(BookMeetingAttendeeResponse::fromJson({{"code", "0"}}).code, 0);
}

TEST_F(BookingRecordsTest, documentsAnswer) {
  Json wire = jsonFixture("doc_response.json");
  auto r = BookMeetingDocResponse::fromJson(wire);
  EXPECT_EQ(r.code, 200);
  EXPECT_FALSE(r.msg);
  ASSERT_TRUE(r.data);
  EXPECT_EQ(r.data->masterId, 12);
  EXPECT_EQ(r.data->hasMeetingSummary, true);
  // Comparing the dumped text makes the round trip exact, down to key order and explicit nulls.
  EXPECT_EQ(r.toJson().dump(), wire.dump());
  // A 1 is not taken as true: flags in this record must be real JSON booleans.
  EXPECT_THROW(BookMeetingDocResponse::fromJson({{"data", {{"docEdited", 1}}}}), MeetingTypeError);
  EXPECT_THROW(BookMeetingDocResponse::fromJson({{"data", {{"lumShareData", "d"}}}}),
               MeetingTypeError);
  auto noData = BookMeetingDocResponse::fromJson({{"code", 500}, {"data", nullptr}});
  // The two unset values are treated differently on writing: msg stays as null, while data is left
  // out.
  EXPECT_EQ(noData.toJson().dump(), R"({"code":500,"msg":null})");
}

TEST_F(BookingRecordsTest, inviteCommands) {
  Json data = {{"cid", "77"},       {"invite_id", "inv"},
               {"room_id", "x"},    {"device_imid", 4110000123},
               {"deviceTypeId", 3}, {"display_name", "Lake"}};
  // fromJson takes a pointer, so a command that arrives without arguments can be passed as null
  // and gives an empty request.
  auto req = InviteRequest::fromJson(&data);
  EXPECT_EQ(req.cid, 77);
  // The text "77" converts to a number, but "x" does not, so room_id ends up unset and is missing
  // from the written map below.
  EXPECT_FALSE(req.roomId);
  EXPECT_EQ(req.deviceImid, "4110000123");
  EXPECT_EQ(req.toJson().dump(),
            R"({"cid":77,"invite_id":"inv","display_name":"Lake","device_imid":"4110000123",)"
            R"("deviceTypeId":3})");
  Json textCid = {{"cid", "abc"}};
  // A cid that cannot be converted is dropped quietly; the request is still usable and no
  // exception is thrown.
  EXPECT_FALSE(InviteRequest::fromJson(&textCid).toJson().contains("cid"));
  EXPECT_EQ(InviteRequest::fromJson(nullptr).toJson().dump(), "{}");

  InviteResponse resp;
  resp.code = 0;
  // An unset msg is left out here, unlike the cancel records below, which write their unset fields
  // as null.
  EXPECT_EQ(resp.toJson().dump(), R"({"code":0})");
  resp.msg = "done";
  EXPECT_EQ(resp.toJson().dump(), R"({"code":0,"msg":"done"})");

  Json cancel = {{"cid", 5}, {"imid", 99}, {"invite_id", "inv"}};
  auto c = CancelInviteRequest::fromJson(&cancel);
  // The request turns a numeric imid into text, while the cancel response further down keeps it as
  // a number.
  EXPECT_EQ(c.imid, "99");
  EXPECT_EQ(c.toJson().dump(), R"({"cid":5,"room_id":null,"imid":"99","invite_id":"inv"})");
  CancelInviteResponse cr;
  cr.code = 1;
  cr.imid = 99;
  EXPECT_EQ(cr.toJson().dump(), R"({"code":1,"cid":null,"imid":99,"invite_id":null})");
}
