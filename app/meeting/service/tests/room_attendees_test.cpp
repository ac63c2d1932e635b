// A meeting room's attendees asked again: the request names the room, only
// attendees not yet known join the member map, and a missing or unreadable
// reply changes nothing and shows "Action failed".
#include "app/l10n/s.h"
#include "app/meeting/model/data/conference_room.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_conference_service_delegate.h"

namespace {

using namespace meeting_testing;

// Places the user in a running meeting as a room device and checks what asking for the room's
// attendees does to the member map, the listeners and the toasts. The simulated service's own
// answer to the query is dropped, so a test calls updateOfflineMember, lets the clock send the
// packet, and then either writes the answer with reply or lets the time run out. The tests share
// the current conference of the service, which the fixture has joined beforehand.
constexpr int64_t kDave = 10009;

struct OfflineRecorder : ZelkConferenceServiceDelegate {
  void onOfflineMembersChanged() override { ++changes; }
  int changes = 0;
};

class RoomAttendeesTest : public MeetingWorldTest {
 protected:
  RoomAttendeesTest() {
    host.answerHostEvent("show_native_toast", Value());
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    clock.runUntilIdle();
    run(service().joinConference(meetingRecord()));
    clock.runUntilIdle();
    // The user's client is the meeting room's device.
    auto room = std::make_shared<ConferenceRoom>();
    room->roomId = "R-42";
    room->name = "Room 42";
    // The room on the member is what lets the query go out: the same call for Alice, who has none,
    // sends nothing.
    service().currentConf->getMemberById(kSelf)->roomInfo = room;
    service().registerListener(recorder);
    // Replies to the attendee query are written by each case.
    dropped.insert("multimedia:get_member");
    // Cleared last, so that the packets, host messages and log lines of joining don't count in the
    // tests.
    sent.clear();
    host.clearSent();
    logs.clear();
  }

  // Answers the last attendee query with these heads and body.
  void reply(std::vector<std::pair<std::string, std::string>> heads, std::string body) {
    // A failed ASSERT leaves only this helper and not the calling test, which goes on with its own
    // checks.
    ASSERT_FALSE(sent.empty());
    ASSERT_EQ(sent.back().key, "multimedia:get_member");
    service::TcpPacket p;
    p.superCommand = "multimedia";
    p.command = "get_member";
    p.version = "9.8";
    // The reply takes the sequence number of the last packet sent, which ties it to the waiting
    // query; after a retry that is the second packet.
    p.seq = sent.back().seq;
    p.heads = std::move(heads);
    p.body = std::move(body);
    p.code = 200;
    host.onTCPResponse(toBaseResponse(p));
    clock.runUntilIdle();
  }
  std::vector<std::pair<std::string, std::string>> heads() const {
    return {{"cid", std::to_string(kMeetingCid)}, {"uid", std::to_string(kAlice)}};
  }
  static std::string member(int64_t uid, const std::string& name) {
    return "<member imid=\"" + std::to_string(uid) + "\" name=\"" + name + "\" display_name=\"" +
           name + "\" plat=\"pc\" status=\"1\"/>";
  }
  // Dereferences the current conference, so it must not be called once a test has set that to
  // null.
  Conference& conf() { return *service().currentConf; }

  std::shared_ptr<OfflineRecorder> recorder = std::make_shared<OfflineRecorder>();
};

TEST_F(RoomAttendeesTest, TheQueryNamesTheRoomAndAddsOnlyNewAttendees) {
  const MemberPtr alice = conf().getMemberById(kAlice);
  ASSERT_TRUE(alice);
  const auto aliceName = alice->name;
  service().updateOfflineMember(kSelf);
  clock.flush();
  ASSERT_EQ(sentKeys(), std::vector<std::string>{"multimedia:get_member"});
  EXPECT_EQ(sent[0].head("member_type"), "2");
  EXPECT_EQ(sent[0].head("room_id"), "R-42");
  EXPECT_EQ(sent[0].head("cid"), std::to_string(kMeetingCid));

  // Alice again under another name, and one attendee never seen.
  reply(heads(),
        "<member_set>" + member(kAlice, "Someone else") + member(kDave, "Dave") + "</member_set>");
  // Compares pointers, not contents: the entry has to stay the same object, because others may
  // hold it. The name check after it shows that the object wasn't rewritten in place either.
  EXPECT_EQ(conf().getMemberById(kAlice), alice);
  EXPECT_EQ(alice->name, aliceName);
  const MemberPtr dave = conf().getMemberById(kDave);
  ASSERT_TRUE(dave);
  EXPECT_EQ(dave->uid, kDave);
  EXPECT_EQ(recorder->changes, 1);
  EXPECT_TRUE(toasts().empty());
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(RoomAttendeesTest, AReplyOfKnownMembersOnlyStillTellsTheListeners) {
  const size_t known = conf().allMembersMap.size();
  service().updateOfflineMember(kSelf);
  clock.flush();
  reply(heads(), "<member_set>" + member(kAlice, "Alice") + member(kSelf, "Me") + "</member_set>");
  EXPECT_EQ(conf().allMembersMap.size(), known);
  EXPECT_EQ(recorder->changes, 1);
}

TEST_F(RoomAttendeesTest, MembersThatAreNoRoomOrUnknownAskNothing) {
  service().updateOfflineMember(kAlice);
  service().updateOfflineMember(kDave);
  clock.runUntilIdle();
  EXPECT_TRUE(sent.empty());
  // Nor without a conference.
  service().currentConf = nullptr;
  service().updateOfflineMember(kSelf);
  clock.runUntilIdle();
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(recorder->changes, 0);
}

TEST_F(RoomAttendeesTest, NoReplyIsRetriedOnceThenShowsActionFailed) {
  service().updateOfflineMember(kSelf);
  // The wait for a reply is 5000 ms: at 4999 there is one packet, and one millisecond later the
  // retry makes two. The toast is still absent then, as it belongs to the end of the second wait.
  clock.advance(4999);
  EXPECT_EQ(sent.size(), 1u);
  clock.advance(1);
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_TRUE(toasts().empty());
  clock.runUntilIdle();
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(toasts(), std::vector<std::string>{S().action_failed()});
  EXPECT_EQ(recorder->changes, 0);
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(RoomAttendeesTest, AnUnreadableReplyIsLoggedAndChangesNothing) {
  // Three ways to be unreadable: a good body under heads that lack the uid and carry an
  // aigc_status of 7, a member id that is no number, and XML that breaks off inside a tag.
  const std::vector<std::pair<std::vector<std::pair<std::string, std::string>>, std::string>>
      replies = {
          {{{"cid", std::to_string(kMeetingCid)}, {"aigc_status", "7"}},
           "<member_set>" + member(kDave, "Dave") + "</member_set>"},
          {heads(), "<member_set><member imid=\"x1\" status=\"1\"/></member_set>"},
          {heads(), "<member_set><member imid=\"10009\""},
      };
  const size_t known = conf().allMembersMap.size();
  for (const auto& [h, body] : replies) {
    // Packets and log lines start afresh for each reply, but the host's messages don't, so the
    // toasts add up to one per reply by the end.
    sent.clear();
    logs.clear();
    service().updateOfflineMember(kSelf);
    clock.flush();
    reply(h, body);
    EXPECT_TRUE(logged("updateOfflineMember ")) << body;
    EXPECT_EQ(conf().allMembersMap.size(), known) << body;
  }
  EXPECT_FALSE(conf().getMemberById(kDave));
  EXPECT_EQ(recorder->changes, 0);
  // The query failed as surely as without a reply.
  EXPECT_EQ(toasts(), std::vector<std::string>(replies.size(), S().action_failed()));
  EXPECT_TRUE(uncaught.empty());
}

}  // namespace
