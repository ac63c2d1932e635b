/*
 * Exercises the conference's JSON exchange in both directions: toJson for the full map,
 * updateWithInfo and the member updates for incoming maps, and toFeedbackJson for the shorter
 * feedback map. Updates are applied key by key onto an existing conference, so what it already
 * holds affects the result, and most cases start from a fresh one. Member references such as
 * sharer or host are pointers to entries of allMembersMap. The tests also rely on process-wide
 * settings, namely the render view callback, the user directory and the recording flag.
 */
#include "app/meeting/model/config/voip_feature_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/tests/model_test_support.h"

namespace {
// Clears the render view callback after each test, because it is static on Conference and would
// otherwise still answer 77 in tests that run later.
class ConferenceJsonTest : public MeetingModelTest {
 protected:
  void TearDown() override {
    Conference::setContentRenderViewId(nullptr);
    MeetingModelTest::TearDown();
  }
};

// Returns the keys in iteration order, so comparing the result checks their order as well as their
// presence.
std::vector<std::string> keysOf(const Json& j) {
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  return keys;
}
}  // namespace

TEST_F(ConferenceJsonTest, freshConferenceMap) {
  Conference c;
  Json j = c.toJson();
  // The whole key list is fixed, unset values included: conf_name is present with null. A key
  // added to, removed from or moved within toJson has to be changed here too.
  EXPECT_EQ(keysOf(j), (std::vector<std::string>{"cid",
                                                 "conf_name",
                                                 "locked",
                                                 "encrypt",
                                                 "live_id",
                                                 "opposite_id",
                                                 "meeting_type",
                                                 "conf_status",
                                                 "client_status",
                                                 "is_meeting",
                                                 "invitation_id",
                                                 "inviter_uid",
                                                 "pin",
                                                 "all_num",
                                                 "joined_num",
                                                 "is_admin",
                                                 "media_type",
                                                 "start_time",
                                                 "begin_time",
                                                 "is_recording",
                                                 "aiRecordState",
                                                 "showCaptions",
                                                 "share_audio",
                                                 "share_type",
                                                 "share_uid",
                                                 "share_audio_selected",
                                                 "engineJsonInfo",
                                                 "isOpenWatermark",
                                                 "allow_add",
                                                 "allow_modify",
                                                 "allow_display",
                                                 "inviter",
                                                 "aigc_status",
                                                 "unreadIMMsgCount",
                                                 "showSmartRecordEntry",
                                                 "showAIGCEntry",
                                                 "conf_entry_media_type",
                                                 "meeting_source",
                                                 "disconnectCause",
                                                 "isRemovedMe",
                                                 "hashCode",
                                                 "business_extra",
                                                 "calledPosition"}));
  EXPECT_EQ(j["client_status"], 0);
  // Media type, meeting source and entry media type are written as quoted numbers, while call type
  // and client status are plain ones. updateWithInfo reads the "2" back as video.
  EXPECT_EQ(j["media_type"], "2");
  EXPECT_EQ(j["meeting_source"], "-1");
  EXPECT_EQ(j["inviter"].dump(), "{}");
  EXPECT_EQ(j["business_extra"].dump(), "{}");
  EXPECT_EQ(j["conf_status"], 0);
  EXPECT_EQ(j["disconnectCause"], -1);
  EXPECT_EQ(j["share_type"], 0);
  EXPECT_EQ(j["aigc_status"], 2);
  EXPECT_EQ(j["meeting_type"], 0);
  EXPECT_EQ(j["conf_entry_media_type"], "-1");
  EXPECT_TRUE(j["conf_name"].is_null());
  // A new conference already has a start time; only its type is checked, since no fixed value is
  // set here.
  EXPECT_TRUE(j["start_time"].is_number_integer());
}

TEST_F(ConferenceJsonTest, appliesEveryKeyOfTheHostMap) {
  Conference c;
  auto bo = ConferenceMember::create(2001, std::nullopt, "Bo");
  // Bo has to be in the map before the update, because the sharer and the master are looked up
  // there by uid.
  c.allMembersMap.put(2001, bo);
  c.updateWithInfo(jsonFixture("conf_info_in.json"));
  EXPECT_EQ(c.cid, 880011);
  EXPECT_EQ(c.entryMediaType(), ConfEntryMediaType::video);
  EXPECT_EQ(c.confName, "Design review");  // a group extra does not rename
  EXPECT_EQ(c.callType, ConferenceCallType::double2multi);
  EXPECT_TRUE(c.locked);
  EXPECT_EQ(c.mediaType, MediaType::audio);
  EXPECT_EQ(c.meetingSource, MeetingSource::interview);
  EXPECT_EQ(c.muteLevel, MediaMuteLevel::muteMoreThan6);
  EXPECT_EQ(c.liveId, "live-1");
  EXPECT_EQ(c.liveStatus, LiveStatus::end);
  EXPECT_EQ(c.liveRole, LiveRole::live_admin);
  EXPECT_EQ(c.oppositeId, 314);
  EXPECT_EQ(c.startTime, 1700000000500);
  EXPECT_EQ(c.shareData.shareType, ZelkMeetingShareType::screen);
  // Comparing shared pointers checks that this is the very same member object, not an equal copy.
  EXPECT_EQ(c.shareData.shareMember, bo);
  EXPECT_FALSE(c.shareData.rezizOdiviData->allowAdd);
  EXPECT_TRUE(c.shareData.rezizOdiviData->allowModify);
  EXPECT_EQ(c.videoLayoutMode, ZelkVideoDisplayMode::gallery);
  EXPECT_TRUE(c.isMeeting);
  ASSERT_TRUE(c.inviter);
  EXPECT_EQ(c.inviter->uid, 2002);
  EXPECT_EQ(c.inviter->head, "i.png");
  EXPECT_EQ(c.inviter->displayName, "Ivy");
  // The inviter is built as a member object of its own and is not entered into the member map, so
  // a look-up by its uid finds nothing.
  EXPECT_FALSE(c.getMemberById(2002));
  EXPECT_EQ(c.shareData.screenShareData->shareState, ZelkShareState::sharing);
  EXPECT_EQ(c.autoMasterMember, bo);
  EXPECT_TRUE(c.smartRecord.isRecording);
  EXPECT_TRUE(c.smartRecord.showCaptions);
  EXPECT_EQ(c.clientStatus(), ConfClientStatus::onGoing);
  EXPECT_EQ(c.bookingInfo.invitationId, "inv-9");
  EXPECT_EQ(c.pin, "4321");
  EXPECT_TRUE(c.isOrderConf);
  EXPECT_EQ(c.bookingInfo.uuid, "uuid-9");
  EXPECT_TRUE(c.shareAudio);
  EXPECT_EQ(c.entry, VoipEntry::dial_pad);
  EXPECT_FALSE(c.isOpenWatermark);  // a text is skipped without error
  EXPECT_EQ(c.aigcStatus, ConferenceAigcStatus::opened);
  EXPECT_EQ(c.unreadIMMsgCount, 4);
  EXPECT_EQ(c.engineJsonInfo->dump(), R"({"engine":"main_1"})");
  EXPECT_TRUE(c.showSmartRecordEntry);
  EXPECT_EQ(c.joinedNum, 2);
  ASSERT_TRUE(c.businessExtra);
  EXPECT_EQ(c.businessExtra->chatId, 7);
  EXPECT_EQ(c.calledPosition->dump(), R"({"x":10,"y":20})");
}

// Writes one conference, reads the map into a second, and writes that again, as happens when state
// is handed from one engine to another.
TEST_F(ConferenceJsonTest, roundTripToAnotherEngine) {
  Conference main;
  main.cid = 5;
  main.confName = "Sync";
  main.callType = ConferenceCallType::double_;
  main.locked = true;
  main.isMeeting = true;
  main.mediaType = MediaType::video;
  main.beginTime = 1234;
  main.meetingSource = MeetingSource::instant;
  main.setClientStatus(ConfClientStatus::connected);
  main.shareData.shareType = ZelkMeetingShareType::rezizOdivi;
  main.setEntryMediaType(ConfEntryMediaType::audio);
  // A uid of 0 stands for no usable member here; it is set so that the reading side can be seen to
  // drop it.
  main.inviter = ConferenceMember::create(0, std::nullopt, "nobody");
  Json wire = main.toJson();
  EXPECT_EQ(wire["meeting_type"], 1);
  EXPECT_EQ(wire["client_status"], 3);

  Conference copy;
  copy.updateWithInfo(wire);
  EXPECT_EQ(copy.cid, 5);
  EXPECT_EQ(copy.confName, "Sync");
  EXPECT_EQ(copy.callType, ConferenceCallType::double_);
  EXPECT_TRUE(copy.locked);
  EXPECT_TRUE(copy.isMeeting);
  EXPECT_EQ(copy.mediaType, MediaType::video);
  EXPECT_EQ(copy.beginTime, 1234);
  EXPECT_EQ(copy.startTime, main.startTime);
  EXPECT_EQ(copy.meetingSource, MeetingSource::instant);
  EXPECT_EQ(copy.clientStatus(), ConfClientStatus::connected);
  EXPECT_EQ(copy.shareData.shareType, ZelkMeetingShareType::rezizOdivi);
  EXPECT_EQ(copy.entryMediaType(), ConfEntryMediaType::audio);
  EXPECT_FALSE(copy.inviter);  // uid 0 is not recreated
  // The share type travels on its own: the copy knows that sharing is on although no sharer could
  // be resolved.
  EXPECT_FALSE(copy.shareData.shareMember);
  Json again = copy.toJson();
  // Compares chosen keys instead of the whole text; the inviter, for one, did not survive the
  // read.
  for (const char* key : {"cid", "conf_name", "meeting_type", "client_status", "media_type",
                          "share_type", "meeting_source", "conf_entry_media_type"}) {
    EXPECT_EQ(again[key], wire[key]) << key;
  }
}

// Feeds one small map at a time to updateWithInfo and checks the single field it decides. Most odd
// values fall back to a default here; the test of type errors below covers the keys that throw
// instead.
TEST_F(ConferenceJsonTest, decodingsOfSingleKeys) {
  struct Case {
    Json map;
    std::function<void(const Conference&)> check;
  };
  // The form of a value matters as well as its number. The quoted "2" is a video media type, while
  // the plain 1 is unknown. Client status 12 is known, but 7 and 13 fall back to idle. A share_uid
  // given as text finds no member and raises no error, whereas a cid given as text throws.
  const Case cases[] = {
      {{{"client_status", 7}},
       [](auto& c) { EXPECT_EQ(c.clientStatus(), ConfClientStatus::idle); }},
      {{{"client_status", 13}},
       [](auto& c) { EXPECT_EQ(c.clientStatus(), ConfClientStatus::idle); }},
      {{{"client_status", 12}},
       [](auto& c) { EXPECT_EQ(c.clientStatus(), ConfClientStatus::waitingMasterJoin); }},
      {{{"meeting_type", 3}}, [](auto& c) { EXPECT_EQ(c.callType, ConferenceCallType::multi); }},
      {{{"live_status", 0}}, [](auto& c) { EXPECT_EQ(c.liveStatus, LiveStatus::normal); }},
      {{{"live_status", 4}}, [](auto& c) { EXPECT_EQ(c.liveStatus, LiveStatus::prepareRoom); }},
      {{{"current_role", 1}}, [](auto& c) { EXPECT_EQ(c.liveRole, LiveRole::guest); }},
      {{{"current_role", 2}}, [](auto& c) { EXPECT_EQ(c.liveRole, LiveRole::participant); }},
      {{{"entry", 8}}, [](auto& c) { EXPECT_EQ(c.entry, VoipEntry::default_entry); }},
      {{{"entry", 31}}, [](auto& c) { EXPECT_EQ(c.entry, VoipEntry::added_by_offline); }},
      {{{"media_type", "2"}}, [](auto& c) { EXPECT_EQ(c.mediaType, MediaType::video); }},
      {{{"media_type", 1}}, [](auto& c) { EXPECT_EQ(c.mediaType, MediaType::unknown); }},
      {{{"mute_level", "1"}}, [](auto& c) { EXPECT_EQ(c.muteLevel, MediaMuteLevel::unmute); }},
      {{{"mute_level", -1}}, [](auto& c) { EXPECT_EQ(c.muteLevel, MediaMuteLevel::none); }},
      {{{"isOpenWatermark", true}}, [](auto& c) { EXPECT_TRUE(c.isOpenWatermark); }},
      {{{"share_uid", "2001"}}, [](auto& c) { EXPECT_FALSE(c.shareData.shareMember); }},
      {{{"conf_entry_media_type", "1"}},
       [](auto& c) { EXPECT_EQ(c.entryMediaType(), ConfEntryMediaType::unknown); }},
      {{{"cid", nullptr}, {"pin", nullptr}},
       [](auto& c) {
         EXPECT_EQ(c.cid, 0);
         EXPECT_FALSE(c.pin);
       }},
  };
  for (const auto& k : cases) {
    // A fresh conference per case is needed because some values stick: an ended status or a known
    // entry type would hide the effect of the next map.
    Conference c;
    c.updateWithInfo(k.map);
    // The checks do not print their input, so the trace adds the map to the message of a failing
    // one.
    SCOPED_TRACE(k.map.dump());
    k.check(c);
  }
}

// Covers two values that an incoming map may not replace once they are set.
TEST_F(ConferenceJsonTest, endedAndEntryRules) {
  Conference c;
  c.setClientStatus(ConfClientStatus::ended);
  // Once ended, a late status from the host does not bring the conference back to life.
  c.updateWithInfo(Json{{"client_status", 6}});
  EXPECT_EQ(c.clientStatus(), ConfClientStatus::ended);
  Conference audio;
  audio.setEntryMediaType(ConfEntryMediaType::audio);
  // A fresh conference would take "2" as video, but the audio entry type set before it is kept.
  audio.updateWithInfo(Json{{"conf_entry_media_type", "2"}});
  EXPECT_EQ(audio.entryMediaType(), ConfEntryMediaType::audio);
}

TEST_F(ConferenceJsonTest, businessExtraNames) {
  Conference c;
  // For the "theme" business type the extra's own conf_name becomes the conference name.
  c.updateWithInfo(Json{{"business_extra", {{"business_type", "theme"}, {"conf_name", "Theme"}}}});
  EXPECT_EQ(c.confName, "Theme");
  // The theme name then takes priority, so a plain conf_name arriving in a later map does not
  // replace it.
  c.updateWithInfo(Json{{"conf_name", "Other"}});
  EXPECT_EQ(c.confName, "Theme");
  Json j = c.toJson();
  EXPECT_EQ(j["business_extra"]["business_type"], "theme");
}

// A bad value ends the update at its key without undoing what was applied before it, so the order
// in which updateWithInfo reads its keys is part of its behaviour.
TEST_F(ConferenceJsonTest, typeErrorsStopAtTheirKey) {
  struct Case {
    Json map;
    bool range;
  };
  // The flag tells the two kinds of failure apart. A number outside the enum, such as share_type 4
  // or aigc_status 3, is a range error; a value of the wrong JSON type, such as a text cid or a
  // numeric inviter, is a type error. A nested chat_id given as text fails the outer update as
  // well.
  const Case cases[] = {
      {{{"locked", true}, {"cid", "5"}}, false},
      {{{"locked", true}, {"inviter", 5}}, false},
      {{{"locked", true}, {"share_type", 4}}, true},
      {{{"locked", true}, {"video_layout_mode", 2}}, true},
      {{{"locked", true}, {"share_screen_status", 4}}, true},
      {{{"locked", true}, {"aigc_status", 3}}, true},
      {{{"locked", true}, {"camera_type", "x"}}, false},
      {{{"locked", true}, {"business_extra", {{"chat_id", "7"}}}}, false},
  };
  for (const auto& k : cases) {
    Conference c;
    Json map = k.map;
    // Serves as a marker: this key is read after the failing ones, so finding it unset afterwards
    // proves that the update stopped.
    map["calledPosition"] = Json{{"x", 1}};
    if (k.range) {
      EXPECT_THROW(c.updateWithInfo(map), MeetingRangeError) << map.dump();
    } else {
      EXPECT_THROW(c.updateWithInfo(map), MeetingTypeError) << map.dump();
    }
    bool lockedFirst = !map.contains("cid");  // "cid" is read before "locked"
    EXPECT_EQ(c.locked, lockedFirst) << map.dump();
    EXPECT_FALSE(c.calledPosition) << map.dump();
  }
}

TEST_F(ConferenceJsonTest, memberUpdatesFromMaps) {
  // Supplies the view id that the sharing member receives as its shareStreamId; 77 is expected on
  // Bo below.
  Conference::setContentRenderViewId([] { return std::optional<int64_t>(77); });
  Conference c;
  Json members = jsonFixture("conf_members.json");
  // Builds the members from the list and then sorts them into joined and not joined. The host,
  // master and sharer references are set from the members' own flags.
  c.updateMembersWithInfo(&members);
  EXPECT_EQ(c.allMembersMap.size(), 3u);
  auto self = c.currentMember();
  ASSERT_TRUE(self);
  EXPECT_EQ(self->uid, kSelf);
  EXPECT_EQ(self->status(), ConfMemberStatus::inCall);
  EXPECT_EQ(self->camState, DeviceState::closeBySelf);
  auto bo = c.getMemberById(2001);
  // The order counts in this comparison, with the current user ahead of Bo.
  EXPECT_EQ(c.joinedMembers, (std::vector<MemberPtr>{self, bo}));
  EXPECT_EQ(c.notJoinedMembers, std::vector<MemberPtr>{c.getMemberById(2003)});
  EXPECT_EQ(c.forceMasterMember, bo);
  EXPECT_EQ(c.hostMember, bo);
  EXPECT_EQ(c.shareData.shareMember, bo);
  EXPECT_EQ(bo->shareStreamId.value(), 77);

  // Bo stops sharing, pinning and hosting; Cy joins.
  Json change =
      Json::array({{{"uid", 2001}, {"sharing", false}, {"vip_top", false}, {"is_host", false}},
                   {{"uid", 2003}, {"state", 4}}});
  // The maps are partial: a member is found by uid and a missing key leaves its field alone. Bo's
  // map has no state, so he stays joined, and Cy's state 4 moves him over from the other list,
  // which makes three joined and none waiting.
  c.updateMembersWithInfo(&change);
  EXPECT_FALSE(c.forceMasterMember);
  EXPECT_FALSE(c.hostMember);
  EXPECT_FALSE(c.shareData.shareMember);
  EXPECT_EQ(c.joinedMembers.size(), 3u);
  EXPECT_TRUE(c.notJoinedMembers.empty());

  // Someone else stopping does not clear the sharer.
  auto sharer = c.getMemberById(2003);
  // Sets the sharer directly, without a map, so that the next update comes from a member who is
  // not the one sharing.
  c.shareData.shareMember = sharer;
  Json other = Json::array({{{"uid", 2001}, {"sharing", false}}});
  c.updateMembersWithInfo(&other);
  EXPECT_EQ(c.shareData.shareMember, sharer);

  // The list is worked through in order and is not rolled back: 4000 is added, the bare 5 throws,
  // and 4001 is not reached.
  Json bad = Json::array({{{"uid", 4000}, {"state", 4}}, 5, {{"uid", 4001}}});
  EXPECT_THROW(c.updateMembersWithInfo(&bad), MeetingTypeError);
  EXPECT_TRUE(c.getMemberById(4000));
  EXPECT_FALSE(c.getMemberById(4001));
  // Unlike the attendee records, which convert numbers given as text, a text uid is refused here.
  Json badUid = Json::array({{{"uid", "4002"}}});
  EXPECT_THROW(c.updateMembersWithInfo(&badUid), MeetingTypeError);
  // A null list is accepted and does nothing.
  c.updateMembersWithInfo(nullptr);
}

// Covers the list shown before the call starts, whose entries may have a uid, only a phone number,
// or neither in usable form. Names are filled in from the user directory and the contacts.
TEST_F(ConferenceJsonTest, prepareWindowMembers) {
  addUser(2001, "Bo from directory");
  addContact("555", "Pat");
  addContact("556", std::nullopt);

  Conference c;
  Json members = Json::array({{{"uid", 2001}, {"display_name", "Bo"}},
                              {{"phone", "555"}},
                              {{"phone", "556"}},
                              {{"uid", 0}, {"display_name", "zero"}}});
  bool done = false;
  // The test directory answers within the call, so the callback has already run when the next line
  // checks it. The later test delays that answer.
  c.updatePrepareMembersInfo(&members, [&] { done = true; });
  EXPECT_TRUE(done);
  auto boMember = c.getMemberById(2001);
  ASSERT_TRUE(boMember);
  // The directory's name replaces the "Bo" that came with the map.
  EXPECT_EQ(boMember->displayName, "Bo from directory");
  EXPECT_EQ(boMember->status(), ConfMemberStatus::waiting);
  // All four entries are listed as waiting to join, including the one with uid 0.
  ASSERT_EQ(c.notJoinedMembers.size(), 4u);
  EXPECT_EQ(c.notJoinedMembers[1]->phoneContactName, "Pat");
  // A contact without a name falls back to its phone number, so there is still something to show.
  EXPECT_EQ(c.notJoinedMembers[2]->phoneContactName, "556");
  // The uid 0 entry is in the list but not reachable through the map, since 0 does not identify a
  // member.
  EXPECT_FALSE(c.getMemberById(0));
  // No current member came in the list, so it is made from the current user.
  ASSERT_TRUE(c.currentMember());
  EXPECT_EQ(c.currentMember()->uid, kSelf);
  // The current user counts as joined right away, while the invited members wait.
  EXPECT_EQ(c.joinedMembers, std::vector<MemberPtr>{c.currentMember()});
}

// The user lookup of the prepare window answers after the host's round trip;
// the start flow may have dropped the conference by then.
TEST_F(ConferenceJsonTest, prepareLookupsOutliveTheConference) {
  // Keeps the completion callback instead of running it, so the test decides when the directory
  // answers.
  struct LateDirectory : InMemoryUserDirectory {
    std::function<void(std::vector<User>)> pending;
    void userWithUidList(const std::vector<int64_t>&,
                         std::function<void(std::vector<User>)> done) override {
      pending = std::move(done);
    }
  } late;
  late.current_ = directory.current_;
  MeetingUserDirectory::setCurrent(&late);
  User bo;
  bo.imid = 2001;
  bo.displayName = "Bo from directory";
  Json members = Json::array({{{"uid", 2001}, {"display_name", "Bo"}}, {{"phone", "555"}}});

  // Held by unique_ptr so that the conference can be destroyed at a chosen moment, as the second
  // half does.
  auto kept = std::make_unique<Conference>();
  kept->updatePrepareMembersInfo(&members);
  // Confirms that the look-up was started and is still unanswered.
  ASSERT_TRUE(late.pending);
  late.pending({bo});
  // The ordinary late answer: while the conference exists, the directory name is still filled in
  // after the call has returned.
  EXPECT_EQ(kept->getMemberById(2001)->displayName, "Bo from directory");
  EXPECT_EQ(kept->currentMember()->uid, kSelf);

  auto dropped = std::make_unique<Conference>();
  bool done = false;
  dropped->updatePrepareMembersInfo(&members, [&] { done = true; });
  // Destroys the conference while its look-up is open. The callback held by the directory must
  // therefore not rely on a bare pointer to the conference.
  dropped.reset();
  late.pending({bo});
  // The caller's callback has to run even when the conference is gone, or a flow waiting for it
  // would hang.
  EXPECT_TRUE(done);
}

TEST_F(ConferenceJsonTest, feedbackMap) {
  Conference c;
  c.cid = 9;
  // Unset values are left out of this map, while toJson writes many of them as null.
  EXPECT_EQ(c.toFeedbackJson().dump(), R"({"cid":9,"is_meeting":false,"encrypt":false})");
  c.meetingSource = MeetingSource::live;
  c.traceId = "t-1";
  // The creator flag belongs to the current member, so is_creator appears once such a member has
  // been assigned.
  c.assignCurrentMember(ConferenceMember::create(kSelf, std::nullopt, ""));
  c.currentMember()->isCreator = true;
  EXPECT_EQ(c.toFeedbackJson().dump(),
            R"({"cid":9,"meeting_source":"3","is_meeting":false,"encrypt":false,)"
            R"("trace_id":"t-1","is_creator":true})");
}

// The entry flag in the map comes from the static configuration, not from the conference's own
// field. In both halves the field is set to the opposite of the configuration, so a toJson that
// wrote the field would fail either way.
TEST_F(ConferenceJsonTest, gatesAreWrittenNotFields) {
  VoipSmartRecordConfig::showRecordingEntry = true;
  Conference c;
  c.showSmartRecordEntry = false;
  EXPECT_EQ(c.toJson()["showSmartRecordEntry"], true);
  VoipSmartRecordConfig::showRecordingEntry = false;
  c.showSmartRecordEntry = true;
  EXPECT_EQ(c.toJson()["showSmartRecordEntry"], false);
}
