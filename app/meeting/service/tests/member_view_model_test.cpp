// The member panel's model: section orders, the video strip with its share
// tile, the visible range, the merged list version, the search states and
// the checks of the member actions, against the module centre on a virtual
// clock.
#include <QTemporaryDir>
#include <algorithm>

#include "app/meeting/service/member_list_states.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_conference_member_view_model.h"

namespace {

using namespace meeting_testing;

// Makes a member that is in no conference yet, named after its uid: 10002 gives "M10002". Without
// a join time the time stays unknown, which the section orders treat differently from a number.
MemberPtr member(int64_t uid, ConfMemberStatus status, std::optional<int64_t> joined = {}) {
  auto m = ConferenceMember::create(uid, std::nullopt, "M" + std::to_string(uid));
  m->setStatus(status);
  m->joinTimestamp = joined;
  return m;
}

class MemberViewModelTest : public MeetingWorldTest {
 protected:
  // Installs a fresh conference with the user as its one joined member, replacing the one before.
  // The joined list and the map hold the same member object, so a change made through one is seen
  // through the other.
  std::shared_ptr<Conference> conference() {
    auto c = meetingRecord();
    c->currentMember()->setStatus(ConfMemberStatus::inCall);
    c->joinedMembers = {c->currentMember()};
    c->allMembersMap.put(kSelf, c->currentMember());
    service().currentConf = c;
    return c;
  }
  // Creating the model already sorts the sections and builds the video strip from the current
  // conference. A test therefore fills the conference first, or calls a refresh or a callback
  // after changing it.
  std::shared_ptr<ZelkConferenceMemberViewModel> model(
      ZelkConferenceMemberViewModel::Searcher searcher = {}) {
    auto m = ZelkConferenceMemberViewModel::create(std::move(searcher));
    m->addListener([this] { ++notifications; });
    // The count starts after the listener is attached, so a test counts just what its own calls
    // cause.
    notifications = 0;
    return m;
  }
  static std::vector<int64_t> uids(const std::vector<MemberPtr>& list) {
    std::vector<int64_t> out;
    for (const auto& m : list) out.push_back(m->uid);
    return out;
  }
  int notifications = 0;
};

// Twenty members with every mix of known and unknown join times: the orders
// must be strict weak orderings, or sorting them is undefined.
TEST_F(MemberViewModelTest, SectionOrdersAreStrictWeakOrdersOverMixedJoinTimes) {
  std::vector<MemberPtr> members;
  // The numbers mix the cases: members with an even i have a join time (i = 2 gives 1000 - 74 =
  // 926), those with i divisible by 3 are waiting, and the render order repeats 0 to 3 so that
  // ties must be settled by a later rule. Since 7 and 20 have no common factor, (i * 7) % 20 gives
  // 20 different uids, out of order.
  for (int i = 0; i < 20; ++i) {
    const ConfMemberStatus status = i % 3 == 0 ? ConfMemberStatus::waiting : ConfMemberStatus::inCall;
    std::optional<int64_t> joined;
    if (i % 2 == 0) joined = 1000 - (i * 37) % 200;
    auto m = member(20000 + (i * 7) % 20, status, joined);
    m->partySequence = i % 4;
    members.push_back(m);
  }
  for (auto less : {inCallMemberLess, notInCallMemberLess, videoMemberLess}) {
    // These are the rules std::sort relies on: no member comes before itself, no two come before
    // each other, and both "before" and "equal" carry over from a to b to c. Each order is tried
    // on all 20 * 20 * 20 = 8000 triples.
    for (const auto& a : members) {
      EXPECT_FALSE(less(a, a));
      for (const auto& b : members) {
        if (less(a, b)) EXPECT_FALSE(less(b, a));
        for (const auto& c : members) {
          if (less(a, b) && less(b, c)) EXPECT_TRUE(less(a, c));
          const bool abEqual = !less(a, b) && !less(b, a);
          const bool bcEqual = !less(b, c) && !less(c, b);
          if (abEqual && bcEqual) EXPECT_TRUE(!less(a, c) && !less(c, a));
        }
      }
    }
  }
  // The cycle the "both known" rule makes: A(t=1) < C(t=2), C < B (uids),
  // B < A (uids) when only A and C have times.
  auto a = member(3, ConfMemberStatus::inCall, 1);
  auto b = member(2, ConfMemberStatus::inCall);
  auto c = member(1, ConfMemberStatus::inCall, 2);
  std::vector<MemberPtr> cycle = {b, c, a};
  std::sort(cycle.begin(), cycle.end(), inCallMemberLess);
  // Member 2 has a lower uid than 3 and still comes last. A known time beats an unknown one before
  // uids are compared, and that is what breaks the cycle.
  EXPECT_EQ(uids(cycle), (std::vector<int64_t>{3, 1, 2}));  // times first, then no time
}

TEST_F(MemberViewModelTest, InCallListPutsTheUserFirstThenHostThenJoinTimeThenUid) {
  auto c = conference();
  auto host = member(30, ConfMemberStatus::inCall, 50);
  host->isHost = true;
  auto late = member(10, ConfMemberStatus::inCall, 200);
  auto early = member(40, ConfMemberStatus::inCall, 100);
  auto noTimeLow = member(5, ConfMemberStatus::inCall);
  auto noTimeHigh = member(6, ConfMemberStatus::inCall);
  // The list is handed over out of order. 40 joined at 100 and so comes before 10, who joined at
  // 200, although its uid is higher; 5 and 6 have no time, come last and are ordered by uid.
  c->joinedMembers = {noTimeHigh, late, c->currentMember(), early, noTimeLow, host};
  auto vm = model();
  EXPECT_EQ(uids(vm->inCallMemberState().members),
            (std::vector<int64_t>{kSelf, 30, 40, 10, 5, 6}));
  // The model sorts the conference's own vector and not a copy, so other readers of joinedMembers
  // see the panel's order as well.
  EXPECT_EQ(uids(c->joinedMembers), uids(vm->inCallMemberState().members));  // sorted in place
}

TEST_F(MemberViewModelTest, NotInCallAndDeclinedSectionsSplitByTheBookingAnswer) {
  auto c = conference();
  auto declined = member(50, ConfMemberStatus::waitingJoin);
  // The answer to the booking moves this member to the declined section, not the status: the room
  // below is waitingJoin too and stays among those not in the call.
  declined->responseType = MemberResponseType::rejection;
  auto busy = member(20, ConfMemberStatus::busy);
  auto waiting = member(60, ConfMemberStatus::waiting);
  auto room = member(0, ConfMemberStatus::waitingJoin);
  room->roomInfo = std::make_shared<ConferenceRoom>();
  c->notJoinedMembers = {busy, declined, waiting};
  // Suggested rooms are kept in a list of their own, and the section merges them with the members
  // who have not joined.
  c->suggestMeetingRooms = {room};
  auto vm = model();
  // Status decides before uid: the waiting member comes first, then the room waiting to join, then
  // the busy one, although 20 is less than 60.
  EXPECT_EQ(uids(vm->notInCallMemberState().members), (std::vector<int64_t>{60, 0, 20}));
  // Declining moves the member to another section but does not take away the video tile, which the
  // strip shows last.
  EXPECT_EQ(uids(vm->rejectScheduleMemberState.members), (std::vector<int64_t>{50}));
  // A room waiting to join is listed but has no video tile.
  EXPECT_EQ(uids(vm->videoMembers), (std::vector<int64_t>{kSelf, 60, 20, 50}));
}

TEST_F(MemberViewModelTest, ShareTileSitsAtOneAndIsNeverReportedVisible) {
  auto c = conference();
  auto alice = member(kAlice, ConfMemberStatus::inCall);
  alice->partySequence = 1;
  alice->sharing = true;
  auto bob = member(kBob, ConfMemberStatus::inCall);
  bob->partySequence = 2;
  c->joinedMembers.push_back(alice);
  c->joinedMembers.push_back(bob);
  c->shareData.shareMember = alice;
  c->shareData.shareType = ZelkMeetingShareType::screen;
  auto vm = model();
  // Alice appears twice: index 1 is the tile for what she shares, index 2 her own video.
  EXPECT_EQ(uids(vm->videoMembers), (std::vector<int64_t>{kSelf, kAlice, kAlice, kBob}));
  EXPECT_EQ(vm->shareMemberIndex, 1);
  // Both ends of the range count. 0 to 3 covers four tiles, and with the share tile left out three
  // members remain. A range of 1 to 1 holds nothing but the share tile, so the list becomes empty
  // instead of keeping its former members.
  vm->updateVisibleMembersList(0, 3);
  EXPECT_EQ(uids(c->videoLayoutData.visibleMembers), (std::vector<int64_t>{kSelf, kAlice, kBob}));
  vm->updateVisibleMembersList(1, 1);
  EXPECT_TRUE(c->videoLayoutData.visibleMembers.empty());
  // A range that reaches past the strip is cut to its ends, here to 0 to 3, instead of reading
  // outside the list.
  vm->updateVisibleMembersList(-2, 9);
  EXPECT_EQ(uids(c->videoLayoutData.visibleMembers), (std::vector<int64_t>{kSelf, kAlice, kBob}));

  // No extra tile for a forced share, nor for the user's own screen.
  const std::vector<std::tuple<ZelkMeetingForceMasterType, bool, bool>> cases = {
      {ZelkMeetingForceMasterType::shareScreen, false, false},
      {ZelkMeetingForceMasterType::rezizOdivi, false, false},
      {ZelkMeetingForceMasterType::lumShare, false, false},
      {ZelkMeetingForceMasterType::speaker, false, true},
      {ZelkMeetingForceMasterType::all, false, true},
      {ZelkMeetingForceMasterType::none, true, false},
  };
  for (const auto& [force, self, tile] : cases) {
    auto sharer = self ? c->currentMember() : alice;
    sharer->sharing = true;
    sharer->localForceMasterType = force;
    // The tile follows this field and not the sharing flag alone: in the last row Alice's flag is
    // still set from the rows before, yet no tile is shown, because the user is now the one
    // sharing.
    c->shareData.shareMember = sharer;
    // The share data were changed without a callback, so the strip has to be rebuilt by hand.
    vm->refreshVideoMembersList();
    EXPECT_EQ(vm->shareMemberIndex == 1, tile) << enumName(force) << " self " << self;
    EXPECT_EQ(vm->videoMembers.size(), tile ? 4u : 3u);
  }
}

TEST_F(MemberViewModelTest, GalleryModePushesNoVisibleMembers) {
  auto c = conference();
  c->joinedMembers.push_back(member(kAlice, ConfMemberStatus::inCall));
  c->videoLayoutMode = ZelkVideoDisplayMode::gallery;
  auto vm = model();
  logs.clear();
  vm->updateVisibleMembersList(0, 1);
  EXPECT_TRUE(c->videoLayoutData.visibleMembers.empty());
  // The missing log line shows that the call ended early, and not that it worked out a range and
  // found nobody in it.
  EXPECT_FALSE(logged("视频列表索引"));
  // The same model and the same range are used again, so the mode alone makes the difference.
  c->videoLayoutMode = ZelkVideoDisplayMode::speaker;
  vm->updateVisibleMembersList(0, 1);
  EXPECT_TRUE(logged("视频列表索引:0 - 1 可见成员:[10001, 10002]"));
}

TEST_F(MemberViewModelTest, ABurstOfChangesRaisesTheVersionTwiceAndOneChangeOnce) {
  conference();
  auto vm = model();
  const int64_t start = vm->memberListFlag;
  // The first change raises the version at once and opens a window of 200 ms. The changes at 50
  // and 150 ms raise nothing themselves but are gathered into one more raise when the window ends.
  // Each change still notifies at once, which makes 3 notifications, and the closing raise adds
  // the fourth.
  vm->onGroupMemberChanged();
  clock.advance(50);
  vm->onNotInMemberChanged();
  clock.advance(100);
  vm->onJoinedMemberChanged();
  EXPECT_EQ(vm->memberListFlag, start + 1);
  EXPECT_EQ(notifications, 3);
  clock.advance(50);  // 200 ms after the first change
  EXPECT_EQ(vm->memberListFlag, start + 2);
  EXPECT_EQ(notifications, 4);
  // Nothing is left over from the burst, so the next change counts as a first one again.
  EXPECT_EQ(vm->pendingFlagUpdates, 0);

  vm->onGroupMemberChanged();
  // The window passes with no further change, so its end adds neither a raise nor a notification.
  clock.advance(300);
  EXPECT_EQ(vm->memberListFlag, start + 3);
  EXPECT_EQ(notifications, 5);
}

TEST_F(MemberViewModelTest, ANewRenderOrderReordersTheStripAndRaisesTheVersion) {
  auto c = conference();
  auto alice = member(kAlice, ConfMemberStatus::inCall);
  auto bob = member(kBob, ConfMemberStatus::inCall);
  alice->partySequence = 1;
  bob->partySequence = 2;
  c->joinedMembers.push_back(alice);
  c->joinedMembers.push_back(bob);
  auto vm = model();
  const int64_t flag = vm->memberListFlag;
  alice->partySequence = 5;
  // The new order was written to the member directly, so the strip knows of it only through this
  // call. Alice's 5 now comes after Bob's 2, while the user stays first whatever the numbers. The
  // raise is immediate here.
  vm->videoRenderOrderChanged();
  EXPECT_EQ(uids(vm->videoMembers), (std::vector<int64_t>{kSelf, kBob, kAlice}));
  EXPECT_EQ(vm->memberListFlag, flag + 1);
  EXPECT_EQ(notifications, 1);
}

TEST_F(MemberViewModelTest, CallbacksWithoutAConferenceChangeNothing) {
  conference();
  auto vm = model();
  // The model outlives the meeting here. Callbacks that arrive afterwards must find out that there
  // is no conference before they read any list.
  service().currentConf = nullptr;
  const int64_t flag = vm->memberListFlag;
  vm->onJoinedMemberChanged();
  vm->onNotInMemberChanged();
  vm->onConferenceInfoDidChanged();
  EXPECT_EQ(vm->memberListFlag, flag);
  EXPECT_EQ(notifications, 0);
}

TEST_F(MemberViewModelTest, SearchStatesAcceptDataOnlyWhileLoading) {
  int changes = 0;
  // The state goes from idle to init, loading and done. A call that does not fit the present state
  // is dropped without a notification, so an answer arriving late cannot overwrite what is shown.
  SearchMemberState state([&] { ++changes; });
  state.setLoadingState();  // not searching
  EXPECT_EQ(state.searchState, SearchState::idle);
  state.setData(std::vector<SearchMemberEntity>(2));
  EXPECT_FALSE(state.searchResult);
  EXPECT_EQ(changes, 0);
  state.setInitState();
  state.setLoadingState();
  state.refreshData(std::vector<SearchMemberEntity>(1));  // still loading
  EXPECT_FALSE(state.searchResult);
  // An answer without a value still ends the search, with an empty list in place of no result, so
  // "nothing found" can be told from "still searching".
  state.setData(std::nullopt);
  EXPECT_EQ(state.searchState, SearchState::done);
  ASSERT_TRUE(state.searchResult);
  EXPECT_TRUE(state.searchResult->list.empty());
  state.setData(std::vector<SearchMemberEntity>(3));  // done: dropped
  EXPECT_TRUE(state.searchResult->list.empty());
  // The three changes are init, loading and the accepted data; the dropped calls added none.
  EXPECT_EQ(changes, 3);
  state.cancelSearch();
  EXPECT_FALSE(state.isSearching);
  EXPECT_FALSE(state.searchResult);
}

TEST_F(MemberViewModelTest, ASecondSearchRetiresTheFirstAndATimeOutEndsEmpty) {
  conference();
  // Each search waits on a completer that the test completes by hand, so answers can come in any
  // order; pending[i] belongs to the search started as number i, counted from 0. The vector is
  // declared before the model because the searcher holds it by reference.
  std::vector<std::shared_ptr<engine::Completer<std::vector<SearchMemberEntity>>>> pending;
  auto vm = model([&](std::string text) -> QCoro::Task<std::vector<SearchMemberEntity>> {
    auto completer = std::make_shared<engine::Completer<std::vector<SearchMemberEntity>>>();
    pending.push_back(completer);
    auto future = completer->future();
    auto found = co_await future;
    // The search's own text is put in front of the name, so the result shows which search it came
    // from.
    for (auto& e : found) e.displayName = text + ":" + e.displayName;
    co_return found;
  });
  auto& state = vm->searchMemberState();
  // Without this step the state would refuse to go to loading, and the answers would be dropped.
  state.setInitState();
  vm->searchMember("al");
  vm->searchMember("alice");
  ASSERT_EQ(pending.size(), 2u);
  SearchMemberEntity hit;
  hit.displayName = "second";
  // The second search is answered before the first, and its result is shown.
  pending[1]->complete({hit});
  clock.runUntilIdle();
  ASSERT_TRUE(state.searchResult);
  ASSERT_EQ(state.searchResult->list.size(), 1u);
  EXPECT_EQ(state.searchResult->list[0].displayName, "alice:second");
  hit.displayName = "first";
  // The retired search answers after all, and its late answer must not replace the newer one.
  pending[0]->complete({hit});
  clock.runUntilIdle();
  EXPECT_EQ(state.searchResult->list[0].displayName, "alice:second");
  // A new search cancels the running one, which logs its own line only.
  const auto lines = [this](const std::string& text) {
    // Only the end of a log line is compared, whatever stands before it. A line ending in "cancel
    // last search future" therefore does not count for "]cancel last search".
    return std::count_if(logs.begin(), logs.end(), [&](const std::string& l) {
      return l.size() >= text.size() && l.compare(l.size() - text.size(), text.size(), text) == 0;
    });
  };
  EXPECT_EQ(lines("]cancel last search"), 0);
  EXPECT_EQ(lines("] cancel last search future"), 1);
  vm->searchMember("carol");
  // Together, starting "carol" and cancelling it add one line of each kind.
  vm->cancelSearchMember();
  EXPECT_EQ(lines("]cancel last search"), 1);
  EXPECT_EQ(lines("] cancel last search future"), 2);
  // Cancelling makes this answer worthless but does not touch the state, which stays loading until
  // another search ends or the state itself is reset.
  pending[2]->complete({hit});
  clock.runUntilIdle();
  EXPECT_EQ(state.searchState, SearchState::loading);

  vm->searchMember("bob");
  // The limit is 3500 ms: one millisecond before it the search is still loading, and at it the
  // search ends as done with an empty list.
  clock.advance(3499);
  EXPECT_EQ(state.searchState, SearchState::loading);
  clock.advance(1);
  EXPECT_EQ(state.searchState, SearchState::done);
  EXPECT_TRUE(state.searchResult->list.empty());
  // An answer that comes after the time limit is dropped like that of a retired search.
  pending[3]->complete({hit});
  clock.runUntilIdle();
  EXPECT_TRUE(state.searchResult->list.empty());
}

TEST_F(MemberViewModelTest, OpenSearchResultsFollowTheConference) {
  auto c = conference();
  auto phone = member(4110000001, ConfMemberStatus::inCall);
  phone->phone = "13800000000";
  c->allMembersMap.put(phone->uid, phone);
  c->joinedMembers.push_back(phone);
  auto vm = model();
  auto& state = vm->searchMemberState();
  state.setInitState();
  state.setLoadingState();
  SearchMemberEntity byPhone;
  byPhone.type = VoipSearchMemberType::phoneContact;
  // This hit has no uid and is matched by number. Without the highlight marks it reads
  // 13800000000, which is the phone member's number.
  byPhone.phoneNum = "138<em>0000</em>0000";
  SearchMemberEntity unknown;
  unknown.type = VoipSearchMemberType::user;
  unknown.imid = 999;
  // The flag starts as true to show that a refresh also takes it back when nobody in the
  // conference matches.
  unknown.isInCall = true;
  state.setData(std::vector<SearchMemberEntity>{byPhone, unknown});
  // The refresh reaches the results because the search is done; one that is still loading would be
  // left alone.
  vm->onJoinedMemberChanged();
  // The reference is taken after the callback, because a refresh that replaces the list would
  // leave an earlier one dangling.
  const auto& list = state.searchResult->list;
  EXPECT_TRUE(list[0].isInCall);
  EXPECT_EQ(list[0].matchedMember, phone);
  EXPECT_FALSE(list[1].isInCall);
  EXPECT_FALSE(list[1].matchedMember);
}

TEST_F(MemberViewModelTest, MemberNamesMarkTheUserTemporaryAndVoiceMembers) {
  auto c = conference();
  auto vm = model();
  auto web = member(kAlice, ConfMemberStatus::inCall);
  web->plat = "webim";
  auto pstn = member(kBob, ConfMemberStatus::inCall);
  pstn->plat = "pstn";
  // A telephone member gets the voice mark only while in the call, so this one is shown by the
  // bare name.
  auto waitingPstn = member(kBob + 1, ConfMemberStatus::waiting);
  waitingPstn->plat = "pstn";
  c->currentMember()->isAnonymous = true;
  c->currentMember()->customName = "Boss";
  // The custom name is used in place of the member's own, and the mark for the user takes
  // precedence over the one for a temporary user.
  EXPECT_EQ(vm->memberName(*c->currentMember()), "Boss(Me)");
  EXPECT_EQ(vm->memberName(*web), "M10002(Temporary user)");
  EXPECT_EQ(vm->memberName(*pstn), "M10003(Voice call)");
  EXPECT_EQ(vm->memberName(*waitingPstn), "M10004");
  c->shareData.shareType = ZelkMeetingShareType::rezizOdivi;
  // The flag asks for the caption of the share tile: the marked name is built first, then the
  // ending for the kind of share is added.
  EXPECT_EQ(vm->getShowName(*pstn, true), "M10003(Voice call)'s white board");
  EXPECT_EQ(vm->getShowName(*pstn, false), "M10003(Voice call)");
}

// The refusals of the member actions: each shows its toast and sends nothing.
TEST_F(MemberViewModelTest, RefusedActionsShowTheirToastAndChangeNothing) {
  struct Case {
    const char* name;
    bool locked, host, encrypt, pstn, otherInviter;
    std::string toast;
  };
  const std::vector<Case> cases = {
      {"locked invite by member", true, false, false, false, false,
       "Meeting locked, invitations blocked"},
      {"phone in encrypted meeting", false, false, true, true, false,
       "Encrypted meetings do not support inviting phone participants"},
      {"phone without authentication", false, false, false, true, false,
       "Have no enterprise authorization. Call failed"},
  };
  for (const auto& k : cases) {
    // Each row gets a new conference and a new model, so a lock or an encryption set for one row
    // does not reach the next.
    auto c = conference();
    c->locked = k.locked;
    c->encrypt = k.encrypt;
    c->currentMember()->isHost = k.host;
    auto vm = model();
    auto target = member(kAlice, ConfMemberStatus::noResponse);
    if (k.pstn) target->plat = "pstn";
    host.clearSent();
    sent.clear();
    run(vm->inviteMember(target));
    EXPECT_EQ(toasts(), std::vector<std::string>{k.toast}) << k.name;
    // A refused invitation must not leave the member looking as if a call were under way.
    EXPECT_EQ(target->status(), ConfMemberStatus::noResponse) << k.name;
    EXPECT_TRUE(sent.empty()) << k.name;
  }

  auto c = conference();
  c->locked = true;
  auto vm = model();
  host.clearSent();
  vm->addMember();
  EXPECT_EQ(toasts(), std::vector<std::string>{
                          "The meeting is locked, members are not allowed to invite or actively "
                          "join the meeting"});
  host.clearSent();
  // The lock holds back plain members; as a co-host the same user gets to the member selection.
  c->currentMember()->isCohost = true;
  vm->addMember();
  EXPECT_TRUE(toasts().empty());
  EXPECT_TRUE(logged("selectMember"));

  // Cancelling a call someone else placed is for the host and co-hosts only.
  c->currentMember()->isCohost = false;
  auto invited = member(kBob, ConfMemberStatus::waiting);
  invited->inviter = member(kAlice, ConfMemberStatus::inCall);
  host.clearSent();
  vm->cancelCallMember(invited);
  EXPECT_EQ(toasts(),
            std::vector<std::string>{"Only the host and the inviter can cancel the invitation"});
  // Nothing but the inviter changes, from Alice to the user, and the same call is now accepted
  // without a toast.
  invited->inviter = c->currentMember();
  host.clearSent();
  vm->cancelCallMember(invited);
  EXPECT_TRUE(toasts().empty());
}

TEST_F(MemberViewModelTest, AnInvitationTheServiceRefusesLeavesTheMemberAsItWas) {
  auto c = conference();
  auto vm = model();
  auto target = member(kAlice, ConfMemberStatus::noResponse);
  c->allMembersMap.put(kAlice, target);
  c->notJoinedMembers.push_back(target);
  // The refusal comes from the service here, so one request does go out, and whatever the flow did
  // to the member's status for it has to be undone.
  world.setReplyCode("multimedia:add_member", 500);
  run(vm->inviteMember(target));
  EXPECT_EQ(sentKeys(), std::vector<std::string>{"multimedia:add_member"});
  EXPECT_EQ(target->status(), ConfMemberStatus::noResponse);
  EXPECT_EQ(toasts().size(), 1u);
}

TEST_F(MemberViewModelTest, CallAllAsksFirstAndCallsOnlyOnContinue) {
  auto c = conference();
  auto vm = model();
  host.answerHostEvent("network_reachability_status", Value(int64_t{0}));
  // The network is checked before the question is asked, so without a connection no dialog opens.
  run(vm->callAllMember());
  EXPECT_EQ(toasts(), std::vector<std::string>{"Network exception, please try again later"});
  EXPECT_TRUE(host.sentMessages("event_show_native_dialog").empty());

  host.answerHostEvent("network_reachability_status", Value(int64_t{1}));
  for (int64_t answer : {0, 1}) {
    host.clearSent();
    sent.clear();
    host.answerHostEvent("event_show_native_dialog", Value(answer));
    run(vm->callAllMember());
    const auto dialogs = host.sentMessages("event_show_native_dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    const Json params = Json::parse(*dialogs[0].params);
    EXPECT_EQ(params["title"], "Call all members who have not joined?");
    EXPECT_EQ(params["buttons"], Json::array({"Cancel", "Continue calling"}));
    // The answer is the index of the pressed button, 0 for Cancel and 1 for Continue calling. As
    // one request goes out only on continuing, it is also the expected number of requests.
    EXPECT_EQ(sentKeys().size(), static_cast<size_t>(answer)) << answer;
  }
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().head("scene"), "batch_call");
}

TEST_F(MemberViewModelTest, TheMemberPageHearsTheEndWhileItLives) {
  struct Page : ConferenceEventListener {
    int ended = 0;
    void onConferenceEnded(Conference&) override { ++ended; }
  };
  auto c = conference();
  const size_t listening = service().listenerCount();
  auto vm = model();
  // Creating the model also registers it with the service as a listener.
  EXPECT_EQ(service().listenerCount(), listening + 1);
  auto page = std::make_shared<Page>();
  vm->setConferenceEventListener(page);
  vm->setConferenceEventListener(nullptr);  // keeps the page
  vm->onConferenceEnded(*c);
  EXPECT_EQ(page->ended, 1);
  // The model does not own the page: this was its last owner, so the page is destroyed here, and
  // the model has to notice that before it passes on the next end.
  page.reset();
  vm->onConferenceEnded(*c);  // gone: skipped
  vm->dispose();  // stops listening to the service
  EXPECT_EQ(service().listenerCount(), listening);
}

}  // namespace
