/*
 * Checks the role, permission and notice predicates of a conference against small tables that hold
 * a situation and its expected answers. A case builds a fresh conference, fills its members
 * through put(), adds booking details through interview() where needed, and changes the current
 * user through the directory. The answers also depend on static configuration switches, which
 * outlive a test object, so TearDown() puts them back.
 */
#include "app/meeting/model/config/voip_feature_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/tests/model_test_support.h"

namespace {
class ConferenceRolesTest : public MeetingModelTest {
 protected:
  void TearDown() override {
    // These switches are static: one left on would change what later tests in the same process
    // see.
    VoipSmartRecordConfig::showRecordingEntry = false;
    VoipAigcConfig::videoSwitch = false;
    VoipAigcConfig::audioSwitch = false;
    VoipABTestConfig::interviewMeetingConfig.reset();
    MeetingModelTest::TearDown();
  }
  // A joined member goes into both the map and the joined list, a waiting one into the map alone.
  // The returned pointer is shared with the conference, so put(c, 2)->isHost = true changes the
  // stored member.
  MemberPtr put(Conference& c, int64_t uid, bool joined = true) {
    auto m = ConferenceMember::create(uid, std::nullopt, "");
    m->setStatus(joined ? ConfMemberStatus::inCall : ConfMemberStatus::waiting);
    c.allMembersMap.put(uid, m);
    if (joined) c.joinedMembers.push_back(m);
    return m;
  }
  // An empty owner means that no user counts as the resume owner. Both links stay unset unless the
  // case gives them.
  void interview(Conference& c, std::optional<int64_t> owner, QeBMInterviewType type,
                 std::optional<std::string> url = std::nullopt,
                 std::optional<std::string> publicUrl = std::nullopt) {
    c.meetingSource = MeetingSource::interview;
    c.bookingInfo.interviewDetail = std::make_shared<InterviewInfo>();
    c.bookingInfo.interviewDetail->resumeOwnerID = owner;
    c.bookingInfo.interviewDetail->interviewType = type;
    c.bookingInfo.interviewDetail->interviewUrl = url;
    c.bookingInfo.interviewDetail->publicUrl = publicUrl;
  }
};
}  // namespace

TEST_F(ConferenceRolesTest, rolesOfTheCurrentUser) {
  struct Case {
    bool host, cohost, callerIsSelf;
    bool isHost, isCo, adminOrCaller, manager, caller;
  };
  // Three inputs, then five answers. Host and co-host each make a manager, while being the inviter
  // alone, as in row three, satisfies selfIsCaller() and none of the other four.
  const Case cases[] = {
      {true, false, false, true, false, true, true, false},
      {false, true, false, false, true, true, true, false},
      {false, false, true, false, false, false, false, true},
      {false, false, false, false, false, false, false, false},
  };
  for (const auto& k : cases) {
    Conference c;
    auto self = put(c, kSelf);
    self->isHost = k.host;
    self->isCohost = k.cohost;
    // When someone else is the inviter, put() also adds uid 2 as a second joined member; in row
    // three self stays alone.
    c.inviter = k.callerIsSelf ? self : put(c, 2);
    EXPECT_EQ(c.selfIsHost(), k.isHost);
    EXPECT_EQ(c.selfIsCoAdmin(), k.isCo);
    EXPECT_EQ(c.selfIsAdminOrCaller(), k.adminOrCaller);
    EXPECT_EQ(c.selfIsManager(), k.manager);
    EXPECT_EQ(c.selfIsCaller(), k.caller);
  }
  EXPECT_FALSE(Conference().selfIsHost());
}

TEST_F(ConferenceRolesTest, admin) {
  Conference c;
  put(c, kSelf)->isCreator = true;
  EXPECT_TRUE(c.isAdmin());
  // The creator counts as admin just as long as nobody is host, so the arrival of a host takes the
  // right away from self.
  put(c, 2)->isHost = true;
  EXPECT_FALSE(c.isAdmin());
  EXPECT_FALSE(Conference().isAdmin());
  EXPECT_TRUE(c.isTarvoer());
  // The company is read from the directory at the time of the call, so the same conference changes
  // its answer.
  directory.current_->corpId = 2;
  EXPECT_FALSE(c.isTarvoer());
}

TEST_F(ConferenceRolesTest, entryGates) {
  VoipSmartRecordConfig::showRecordingEntry = true;
  VoipAigcConfig::videoSwitch = true;
  struct Case {
    std::optional<bool> anonymous;
    std::optional<MediaType> media;
    bool subtitles, record, aigc;
  };
  // With the audio switch left off, the AIGC entry needs video as media type. An unset anonymity
  // is treated like true and hides the three entries.
  const Case cases[] = {
      {false, MediaType::video, true, true, true},
      {false, MediaType::audio, true, true, false},
      {false, std::nullopt, true, true, false},
      {true, MediaType::video, false, false, false},
      {std::nullopt, MediaType::video, false, false, false},
  };
  for (const auto& k : cases) {
    directory.current_->isAnonymous = k.anonymous;
    Conference c;
    c.mediaType = k.media;
    EXPECT_EQ(c.canShowMoreSubTitlesEntry(), k.subtitles);
    EXPECT_EQ(c.canShowSmartRecordEntry(), k.record);
    EXPECT_EQ(c.canShowAIGCEntry(), k.aigc);
  }
  // The loop ends with anonymity unset, which would hide the entry by itself; false leaves the
  // interview and person type 2 as the cause.
  directory.current_->isAnonymous = false;
  Conference interviewee;
  interviewee.meetingSource = MeetingSource::interview;
  directory.current_->personType = 2;
  EXPECT_FALSE(interviewee.canShowMoreSubTitlesEntry());
}

TEST_F(ConferenceRolesTest, interviewees) {
  struct Case {
    const char* label;
    std::optional<MeetingSource> source;
    std::optional<int64_t> owner;
    int64_t corp, personType;
    bool want;
  };
  // Company 1 with person type 1 is the one pair taken as staff of the makers. Changing either
  // value, as in the last two rows, makes the user an interviewee unless he owns the resume.
  const Case cases[] = {
      {"not an interview", MeetingSource::order, std::nullopt, 2, 2, false},
      {"resume owner", MeetingSource::interview, kSelf, 2, 2, false},
      {"staff of the makers", MeetingSource::interview, 5, 1, 1, false},
      {"intern of the makers", MeetingSource::interview, 5, 1, 2, true},
      {"staff elsewhere", MeetingSource::interview, 5, 2, 1, true},
  };
  for (const auto& k : cases) {
    directory.current_->corpId = k.corp;
    directory.current_->personType = k.personType;
    Conference c;
    c.meetingSource = k.source;
    if (k.owner) {
      c.bookingInfo.interviewDetail = std::make_shared<InterviewInfo>();
      c.bookingInfo.interviewDetail->resumeOwnerID = k.owner;
    }
    EXPECT_EQ(c.isHRInterVieweeForHRSpace(), k.want) << k.label;
  }
}

TEST_F(ConferenceRolesTest, interviewSpace) {
  using T = QeBMInterviewType;
  struct Case {
    const char* label;
    std::optional<int64_t> owner;
    T type;
    std::optional<std::string> url, publicUrl;
    int64_t personType;
    bool want;
  };
  // The owner needs the resume link and others on staff the public one; row two shows that a
  // public link does not help the owner. A group interview is refused even with both links.
  const Case cases[] = {
      {"owner with resume", kSelf, T::SignlePerson, "r", std::nullopt, 2, true},
      {"owner without resume", kSelf, T::SignlePerson, std::nullopt, "p", 2, false},
      {"staff with public link", 5, T::SignlePerson, std::nullopt, "p", 1, true},
      {"staff without links", 5, T::SignlePerson, std::nullopt, std::nullopt, 1, false},
      {"group interview", kSelf, T::GroupInterview, "r", "p", 1, false},
  };
  for (const auto& k : cases) {
    directory.current_->personType = k.personType;
    Conference c;
    interview(c, k.owner, k.type, k.url, k.publicUrl);
    EXPECT_EQ(c.canShowInterviewSpace(), k.want) << k.label;
  }
  // An interview source without a detail object has to give false instead of reading through a
  // null pointer.
  Conference noDetail;
  noDetail.meetingSource = MeetingSource::interview;
  EXPECT_FALSE(noDetail.canShowInterviewSpace());
}

TEST_F(ConferenceRolesTest, backgroundNotices) {
  Conference c;
  interview(c, std::nullopt, QeBMInterviewType::SignlePerson);
  auto self = put(c, kSelf);
  self->personType = MeetingPersonType::staff;
  c.assignCurrentMember(self);
  put(c, 2);
  EXPECT_TRUE(c.canShowBackgroundNotice());
  EXPECT_FALSE(c.needSendBackgroundNotice());
  // The notice is shown for two people. A third one ends that, while needSendBackgroundNotice()
  // still answers true below once self is an intern.
  put(c, 3);
  EXPECT_FALSE(c.canShowBackgroundNotice());
  self->personType = MeetingPersonType::intern;
  EXPECT_TRUE(c.needSendBackgroundNotice());

  VoipABTestConfig::interviewMeetingConfig = Json{{"enable", 0}};
  EXPECT_FALSE(c.needSendBackgroundNotice());
  // The setting has to be a number: the text "1" is not converted but raises a type error.
  VoipABTestConfig::interviewMeetingConfig = Json{{"enable", "1"}};
  EXPECT_THROW(c.needSendBackgroundNotice(), MeetingTypeError);
  VoipABTestConfig::interviewMeetingConfig.reset();

  // The configuration was reset first, so the error here comes from the absent current member. For
  // company 2 the answer is true before that member is needed.
  Conference noSelf;
  interview(noSelf, std::nullopt, QeBMInterviewType::SignlePerson);
  EXPECT_THROW(noSelf.needSendBackgroundNotice(), MeetingStateError);
  directory.current_->corpId = 2;
  EXPECT_TRUE(noSelf.needSendBackgroundNotice());
}

TEST_F(ConferenceRolesTest, peerBackgroundStatus) {
  Conference c;
  put(c, kSelf);
  auto peer = put(c, 2);
  // Code 2 is foreground and 1 background; 0 and an unknown code such as 7 both become none.
  const std::pair<int64_t, BackgroundStatus> cases[] = {{2, BackgroundStatus::foreground},
                                                        {1, BackgroundStatus::background},
                                                        {0, BackgroundStatus::none},
                                                        {7, BackgroundStatus::none}};
  for (const auto& [code, want] : cases) {
    peer->backgroundStatus = code;
    EXPECT_EQ(c.getPeerBackgroundStatus(), want) << code;
  }
  // With three people there is no single peer, so even the valid code 2 gives none.
  put(c, 3);
  peer->backgroundStatus = 2;
  EXPECT_EQ(c.getPeerBackgroundStatus(), BackgroundStatus::none);
}

TEST_F(ConferenceRolesTest, interviewerNumbering) {
  Conference c;
  interview(c, 9, QeBMInterviewType::PanelInterview);
  auto a = put(c, 2);
  a->personType = MeetingPersonType::staff;
  a->joinOrder = 5;
  auto b = put(c, 3);
  b->personType = MeetingPersonType::staff;
  b->joinOrder = 1;
  auto candidate = put(c, 4);
  // Join order 0 would put the candidate first, but he is neither staff nor owner, so he keeps tag
  // 0 and is not counted.
  candidate->joinOrder = 0;
  auto owner = put(c, 9);
  owner->joinOrder = 9;
  // Sorting by join order 1, 5, 9 gives the tags 1, 2, 3. The owner is numbered through the resume
  // owner id, without a staff type.
  c.handleInterviewOrderTag();
  EXPECT_EQ(b->orderTag, 1);
  EXPECT_EQ(a->orderTag, 2);
  EXPECT_EQ(owner->orderTag, 3);
  EXPECT_EQ(candidate->orderTag, 0);
  EXPECT_EQ(c.interviewerCount, 3);
  Conference plain;
  auto p = put(plain, 2);
  p->personType = MeetingPersonType::staff;
  plain.handleInterviewOrderTag();
  EXPECT_EQ(p->orderTag, 0);
}

TEST_F(ConferenceRolesTest, callRecordInTheChat) {
  struct Case {
    const char* label;
    std::function<void(Conference&)> setUp;
    bool want;
  };
  // Returns the other party, so that a case can go on to change that member.
  auto twoParty = [this](Conference& c) {
    put(c, kSelf);
    return put(c, 2);
  };
  const Case cases[] = {
      {"video call with chat",
       [&](Conference& c) {
         c.oppositeId = 5;
         c.mediaType = MediaType::video;
         c.disconnectCause = 3;
         c.inviter = put(c, 2);
       },
       true},
      {"no opposite and cause 1",
       [&](Conference& c) {
         c.disconnectCause = 1;
         c.oppositeId = 5;
         c.mediaType = MediaType::video;
       },
       false},
      {"phone inviter",
       [&](Conference& c) {
         c.inviter = twoParty(c);
         c.inviter->plat = "pstn";
         c.oppositeId = 5;
         c.mediaType = MediaType::video;
       },
       false},
      {"two-party call", [&](Conference& c) { twoParty(c); }, true},
      {"two-party call with a room",
       [&](Conference& c) { twoParty(c)->roomInfo = std::make_shared<ConferenceRoom>(); }, false},
      {"meeting without chat",
       [&](Conference& c) {
         c.isMeeting = true;
         twoParty(c);
       },
       false},
  };
  for (const auto& k : cases) {
    Conference c;
    k.setUp(c);
    EXPECT_EQ(c.canPrecipitationMessage(), k.want) << k.label;
  }
}
