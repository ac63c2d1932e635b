// The status-sequence rules: which notifies are still current, and how a
// member list is patched with newer cached states.
#include "app/meeting/service/status_seq_interceptor.h"

#include "app/meeting/channels/tests/signalling_test_support.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"

namespace {

using namespace meeting_testing;

constexpr int64_t kCid = 4242;

// The constructor makes a conference with cid 4242 the service's current one before a test body
// runs. The builders below put the same cid into their messages, so notifies, lists and the cache
// that cache() reads all belong to one conference.
class StatusSeqTest : public MeetingWorldTest {
 protected:
  StatusSeqTest() {
    auto conference = std::make_shared<Conference>();
    conference->cid = kCid;
    service().currentConf = conference;
  }
  StatusSeqInterceptor& seq() { return *service().statusSeqInterceptor; }
  StatusSeqInfoCache& cache() { return *seq().getStatusSeqCache(kCid); }

  // The sequence number travels as text in the status_seq head, as in the other builders. The body
  // repeats the uid as imid with status 4, the status the lists below also give to members in the
  // call.
  static std::shared_ptr<const MultimediaJoinNotify> join(int64_t uid, int64_t statusSeq) {
    return std::make_shared<const MultimediaJoinNotify>(signal(
        "join_notify",
        HeadMap({{"cid", std::to_string(kCid)}, {"uid", std::to_string(uid)},
                 {"status_seq", std::to_string(statusSeq)}, {"scene", "default"}}),
        "<join_notify><member imid=\"" + std::to_string(uid) + "\" status=\"4\"/></join_notify>"));
  }
  static std::shared_ptr<const MultimediaLeaveNotify> leave(int64_t uid, int64_t statusSeq) {
    return std::make_shared<const MultimediaLeaveNotify>(signal(
        "leave_notify", HeadMap({{"cid", std::to_string(kCid)}, {"uid", std::to_string(uid)},
                                 {"status_seq", std::to_string(statusSeq)}})));
  }
  // The message names no member. The uid it concerns is handed separately to
  // userOpNotifyIsAvailable, as the patch test does for member 9.
  static std::shared_ptr<const MultimediaManageNotify> removal(int64_t statusSeq) {
    return std::make_shared<const MultimediaManageNotify>(signal(
        "manage_notify",
        HeadMap({{"cid", std::to_string(kCid)}, {"action", "remove_member"},
                 {"status_seq", std::to_string(statusSeq)}})));
  }
  // The sender goes into the from head, not uid as in join and leave. The extra heads are set
  // last, so a test picks the kind of change through them, for example self_action or ability.
  static MultimediaStatusNotify status(int64_t uid, int64_t statusSeq,
                                       std::vector<std::pair<std::string, std::string>> extra) {
    HeadMap heads({{"cid", std::to_string(kCid)}, {"from", std::to_string(uid)},
                   {"status_seq", std::to_string(statusSeq)}});
    for (auto& [k, v] : extra) heads.set(k, v);
    return MultimediaStatusNotify(signal("status_notify", heads));
  }
  MultimediaGetMemberResponse memberList(int64_t statusSeq, const std::string& members) {
    return MultimediaGetMemberResponse(
        reply("get_member",
              HeadMap({{"cid", std::to_string(kCid)}, {"status_seq", std::to_string(statusSeq)}}),
              "<members>" + members + "</members>"));
  }
  // A kind that was never counted reads as 0, so a test can ask for it without checking for the
  // key first.
  int64_t counted(const std::string& kind) { return cache().reportCounts.value(kind, int64_t{0}); }
};

TEST_F(StatusSeqTest, InCallNotifiesPassFromTheFloorOnAndDeviceNotifiesOnlyAboveIt) {
  EXPECT_TRUE(seq().userInCallStatusOpAvailable(join(7, 5)));
  EXPECT_TRUE(seq().userInCallStatusOpAvailable(join(7, 5)));  // equal passes
  // The joins left member 7 at 5, so a leave numbered 4 is behind it and is refused. The refusal
  // is counted under the kind of the refused notify, LEAVE, not under that of the stored join.
  EXPECT_FALSE(seq().userInCallStatusOpAvailable(leave(7, 4)));
  EXPECT_EQ(counted("ReportType.LEAVE"), 1);

  // Number 5 passes here although the in-call number of member 7 is already 5, and the camera
  // below passes with 1 after the mic took 5. The kinds keep separate numbers for the same member.
  EXPECT_TRUE(seq().micStatusNotifyAvailable(kCid, 7, 5, DeviceState::open));
  EXPECT_FALSE(seq().micStatusNotifyAvailable(kCid, 7, 5, DeviceState::closeBySelf));  // equal is stale
  EXPECT_EQ(counted("ReportType.MIC"), 1);
  // The refused closeBySelf has not touched the stored state, which is still the open of the
  // accepted notify.
  EXPECT_EQ(cache().micInfos.at(7).state, DeviceState::open);
  EXPECT_TRUE(seq().cameraStatusNotifyAvailable(kCid, 7, 1, DeviceState::open));
  EXPECT_TRUE(seq().transAdminOpAvailable(kCid, 7, 3));
  // Member 8 has had no transfer before, yet 3 is refused because the transfer to member 7 used
  // it. This number is shared by the conference, unlike the mic numbers, which are held per
  // member.
  EXPECT_FALSE(seq().transAdminOpAvailable(kCid, 8, 3));
  EXPECT_EQ(counted("ReportType.TRANS_ADMIN"), 1);
  auto& report = service().currentConf->traceReport;
  report.addStatusFixInfo2Report(cache());
  report.addProtectedSceneCount2Report(cache());
  EXPECT_EQ(report.statusFixInfo,
            "{\"ReportType.LEAVE\":1,\"ReportType.MIC\":1,\"ReportType.TRANS_ADMIN\":1}");
  // The total is the sum of the refusals above: one leave, one mic and one admin transfer.
  // Accepted notifies add nothing.
  EXPECT_EQ(report.statusFixTotalCount, 3);
}

TEST_F(StatusSeqTest, AMemberListRaisesTheFloorForEveryKind) {
  // The list has no members, so its number 50 alone must set the floor for members 9 and 10, about
  // whom nothing is cached.
  auto list = memberList(50, "");
  seq().processGetMemberResponse(list);
  EXPECT_FALSE(seq().micStatusNotifyAvailable(kCid, 9, 40, DeviceState::open));
  EXPECT_FALSE(seq().micStatusNotifyAvailable(kCid, 9, 50, DeviceState::open));
  EXPECT_EQ(cache().micInfos.count(9), 0u);  // a refusal stores nothing
  EXPECT_TRUE(seq().micStatusNotifyAvailable(kCid, 9, 51, DeviceState::open));
  // The two rules meet at 50: the join passes on an equal number, while the mic notify with 50 was
  // refused above. The join of member 10 with 49 then falls below the floor.
  EXPECT_TRUE(seq().userInCallStatusOpAvailable(join(9, 50)));
  EXPECT_FALSE(seq().userInCallStatusOpAvailable(join(10, 49)));
}

TEST_F(StatusSeqTest, AStaleSharingNotifyLeavesAnEmptySharingRecord) {
  // With nothing cached, 0 is already stale for a sharing notify. Unlike a refused mic notify, the
  // refusal leaves a record behind, holding seq 0 and uid -1, so code that finds a record must not
  // take it as proof that someone is sharing.
  EXPECT_FALSE(seq().screeShareStatusNotifyAvailable(status(7, 0, {{"self_action", "share_screen"}})));
  ASSERT_TRUE(cache().screenShareSeqInfo);
  EXPECT_EQ(cache().screenShareSeqInfo->seq, 0);
  EXPECT_EQ(cache().screenShareSeqInfo->uid, -1);
  // This goes through the general entry, which picks the sharing check from self_action. Number 3
  // is above the 0 of the empty record, so the record is filled with member 7 and the new share
  // type.
  EXPECT_TRUE(seq().statusNotifyAvailable(status(7, 3, {{"self_action", "start_rezizodivi"}})));
  EXPECT_EQ(cache().screenShareSeqInfo->shareType, ZelkMeetingShareType::rezizOdivi);
  EXPECT_EQ(cache().screenShareSeqInfo->uid, 7);
}

TEST_F(StatusSeqTest, AnAbilityGoesToTheDeviceCheckEvenWithASharingAction) {
  EXPECT_TRUE(seq().statusNotifyAvailable(
      status(7, 2, {{"ability", "8"}, {"self_action", "share_screen"}})));
  EXPECT_EQ(cache().micInfos.at(7).state, DeviceState::open);
  // Even a refused sharing notify would have left a record, as the test before shows. A null
  // record therefore means that the sharing check did not run at all.
  EXPECT_FALSE(cache().screenShareSeqInfo);
}

TEST_F(StatusSeqTest, HeldNotifiesPatchAnOlderMemberList) {
  // The four notifies carry 12 and the list that follows carries 10, so each of them is newer than
  // the list and has to survive it. They cover a leave, a join, a removal and a name.
  EXPECT_TRUE(seq().userInCallStatusOpAvailable(leave(7, 12)));
  EXPECT_TRUE(seq().userInCallStatusOpAvailable(join(8, 12)));
  EXPECT_TRUE(seq().userOpNotifyIsAvailable(kCid, 9, 12, removal(12)));
  EXPECT_TRUE(seq().nameInfoStatusNotifyAvailable(kCid, 6, 12, QByteArray("Neo").toBase64().toStdString()));
  auto list = memberList(10,
                         "<member imid=\"6\" status=\"4\"/>"
                         "<member imid=\"7\" status=\"4\"/>"
                         "<member imid=\"9\" status=\"4\"/>"
                         "<member imid=\"5\" status=\"4\" admin=\"1\"/>");
  // The flag is raised on each listed member so that the false expected later for member 7 can
  // come only from the patch.
  for (auto& m : list.members) m->isSpeaking.setValue(true);
  seq().processGetMemberResponse(list);
  std::vector<int64_t> uids;
  for (const auto& m : list.members) uids.push_back(m->uid);
  // Member 9 is taken out by the removal, and member 8, missing from the list, is appended at the
  // end by its join. Member 7 stays in place although it left: the patch marks it as left, clears
  // its speaking flag and moves its party position to 50000.
  EXPECT_EQ(uids, (std::vector<int64_t>{6, 7, 5, 8}));
  EXPECT_EQ(list.members[0]->customName, "Neo");
  EXPECT_EQ(list.members[1]->status(), ConfMemberStatus::leave);
  EXPECT_FALSE(list.members[1]->isSpeaking.value());
  EXPECT_EQ(list.members[1]->partySequence, 50000);
  EXPECT_EQ(list.members[3]->status(), ConfMemberStatus::inCall);
  EXPECT_EQ(counted("ReportType.LEAVE"), 1);
  EXPECT_EQ(counted("ReportType.JOIN"), 1);
  EXPECT_EQ(counted("ReportType.REMOVE_MEMBER"), 1);
  // The cache takes the list's own number, 10, not the 12 of the notifies that patched it. The
  // held in-call notifies are dropped and their switch is off, so they are spent once a list has
  // been processed.
  EXPECT_EQ(cache().getMemberSeq, 10);
  EXPECT_FALSE(cache().inCallPkgSwitch);
  EXPECT_TRUE(cache().inCallStatusPkgs.empty());
}

// A sharing newer than the list: the cached sharer takes the cached share,
// any other member the list names as sharing is cleared; the log lines name
// the action as the enumeration's member.
TEST_F(StatusSeqTest, ANewerSharingPatchesTheListsSharers) {
  EXPECT_TRUE(seq().statusNotifyAvailable(
      status(7, 12, {{"self_action", "share_screen"}, {"share_data", "abc"}})));
  auto list = memberList(10,
                         "<member imid=\"7\" status=\"4\" name=\"Gil\"/>"
                         "<member imid=\"8\" status=\"4\" name=\"Hal\" share_mode=\"1\" "
                         "share_data=\"old\"/>");
  // Messages sent while the sharing notify was handled are dropped here, so the log lines read
  // below come from processing the list.
  host.clearSent();
  seq().processGetMemberResponse(list);
  const auto& gil = *list.members[0];
  const auto& hal = *list.members[1];
  EXPECT_EQ(gil.shareType, ZelkMeetingShareType::screen);
  EXPECT_EQ(gil.shareData, "abc");
  EXPECT_TRUE(gil.sharing);
  EXPECT_EQ(hal.shareMode, MediaMemberShareStatus::none);
  EXPECT_EQ(hal.shareData, "");
  EXPECT_FALSE(hal.sharing);
  // One fix counts for giving Gil the cached share and one for clearing Hal, so a single newer
  // notify can add more than one to the count.
  EXPECT_EQ(counted("ReportType.SCREEN_SHARE"), 2);
  std::vector<std::string> lines;
  for (const auto& m : host.sentMessages("log_event"))
    lines.push_back(Json::parse(*m.params).value("msg", ""));
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "[StatusSeqInterceptor]--Use cache data to fix sharing member: Gil, action: "
                      "MultimediaStatusSelfAction.share_screen"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "[StatusSeqInterceptor]--The sharing member in get member is different "
                      "from cache, clear member Hal"),
            lines.end());
}

// Each line names the member as shown at that moment: once the cached name
// is fixed, the lines after it show that name.
TEST_F(StatusSeqTest, AFixedNameNamesTheMemberInTheLinesAfterIt) {
  // The notify and the expected log line carry the name in base64. The member is shown by the
  // decoded form, Neo.
  const std::string neo = QByteArray("Neo").toBase64().toStdString();
  EXPECT_TRUE(seq().nameInfoStatusNotifyAvailable(kCid, 6, 12, neo));
  EXPECT_TRUE(seq().mediaStatusNotifyAvailable(kCid, 6, 12, "1,0,0,20"));
  auto list = memberList(10, "<member imid=\"6\" status=\"4\" name=\"Gil\"/>");
  host.clearSent();
  seq().processGetMemberResponse(list);
  std::vector<std::string> lines;
  for (const auto& m : host.sentMessages("log_event"))
    lines.push_back(Json::parse(*m.params).value("msg", ""));
  // The whole vector is compared, so the name fix has to come before the media fix: in the other
  // order the media line would still say Gil. What follows "current name" is the encoded cached
  // name, not the name from the list.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "[StatusSeqInterceptor]--Fix member name state, member: Neo, current seq = "
                       "10, current name = " + neo + ", cache seq = 12",
                       "[StatusSeqInterceptor]--Fix member media state, member: Neo, current seq "
                       "= 10, current media = 1,0,0,20, cache seq = 12"}));
  EXPECT_EQ(list.members[0]->mediaStatus, "1,0,0,20");
}

TEST_F(StatusSeqTest, WithoutACurrentConferenceInCallPassesAndDevicesAreRefused) {
  // The notifies still name 4242 while the current conference is now 4243. The join passes even
  // with the low number 1, and the camera notify is refused even with 9, so the number does not
  // decide here.
  service().currentConf->cid = kCid + 1;
  EXPECT_TRUE(seq().userInCallStatusOpAvailable(join(7, 1)));
  EXPECT_FALSE(seq().cameraStatusNotifyAvailable(kCid, 7, 9, DeviceState::open));
}

TEST_F(StatusSeqTest, ManagementNotifiesKeepOnlyTheMembersWhoseChangeIsCurrent) {
  EXPECT_TRUE(seq().micStatusNotifyAvailable(kCid, 7, 20, DeviceState::open));
  MultimediaManageNotify mute(signal(
      "manage_notify",
      HeadMap({{"cid", std::to_string(kCid)}, {"action", "mute"}, {"status_seq", "20"}}),
      "<manage_notify><member_set><member imid=\"7\"/><member imid=\"8\"/></member_set>"
      "</manage_notify>"));
  // Both members are muted with number 20. Member 7 already holds 20 for its mic, so the mute is
  // stale for it and it is dropped from the result. Member 8 has no mic record and is kept.
  EXPECT_EQ(service().currentManagedMembers(mute), (std::vector<int64_t>{8}));
  EXPECT_EQ(cache().micInfos.at(8).state, DeviceState::closeByAdmin);
  MultimediaManageNotify transfer(signal(
      "manage_notify",
      HeadMap({{"cid", std::to_string(kCid)}, {"action", "trans_admin"}, {"status_seq", "3"}}),
      "<manage_notify><member_set><member imid=\"9\"/></member_set></manage_notify>"));
  // Asking also records: the first call stores 3 for the admin transfer, so the same message asked
  // again yields nobody and counts one refusal. A caller should therefore ask once per notify and
  // keep the result.
  EXPECT_EQ(service().currentManagedMembers(transfer), (std::vector<int64_t>{9}));
  EXPECT_TRUE(service().currentManagedMembers(transfer).empty());  // an equal number is stale
  EXPECT_EQ(counted("ReportType.TRANS_ADMIN"), 1);
}

}  // namespace
