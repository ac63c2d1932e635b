// The invited names of a booked meeting: hosts first and marked, no stray
// commas, and the names refreshed from the host's directories for the
// members that have an entry there.
#include "app/meeting/extras/attendee_list_text.h"

#include "app/l10n/s.h"
#include "app/meeting/model/data/conference_room.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/services/tests/services_fixture.h"
#include "app/services/user_manager.h"
#include "platform/engine/future.h"

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using Members = std::vector<MemberPtr>;

MemberPtr member(int64_t uid, std::string name, bool host = false) {
  MemberPtr m = ConferenceMember::create(uid, std::nullopt, std::move(name));
  m->isHost = host;
  return m;
}

class AttendeeListTextTest : public ServicesTest {
 protected:
  // The expected strings contain the English marker "host", so the locale is loaded before each
  // test.
  AttendeeListTextTest() { S::load(Locale{"en", {}, {}}); }
};

TEST_F(AttendeeListTextTest, HostsComeFirstMarkedAndNoCommaIsLeftAtTheEnds) {
  struct Case {
    const char* name;
    std::optional<Members> members;
    std::string expected;
  };
  // Covers a missing list, an empty one, and empty names at either end, which must not leave a "、"
  // behind. In "host after others" the input B, A, C becomes A(host)、B、C: the host moves to the
  // front and the others keep their order.
  const std::vector<Case> cases{
      {"none", std::nullopt, ""},
      {"empty", Members{}, ""},
      {"hosts only", Members{member(1, "A", true), member(2, "B", true)}, "A(host)、B(host)"},
      {"others only", Members{member(1, "A"), member(2, "B")}, "A、B"},
      {"host after others", Members{member(2, "B"), member(1, "A", true), member(3, "C")},
       "A(host)、B、C"},
      {"empty name first", Members{member(1, ""), member(2, "B")}, "B"},
      {"empty name last", Members{member(1, "A"), member(2, "")}, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(formatMembers(c.members), c.expected);
  }
  // A second argument replaces the localized marker.
  EXPECT_EQ(formatMembers(Members{member(1, "甲", true), member(2, "乙")}, "主持人"),
            "甲(主持人)、乙");
}

TEST_F(AttendeeListTextTest, NamesAreRefreshedFromTheDirectoriesForThoseThatHaveAnEntry) {
  // The second entry has no imid, and its name must not turn up in the line.
  host.answerHostEvent("event_get_user_infos", [](const Front2NAMessage&) {
    return Value(EncodableList{
        host_api::wrap(User{.imid = 20, .displayName = "Zhao Li"}),
        host_api::wrap(User{.displayName = "no id"}),
    });
  });
  host.answerHostEvent("event_get_phone_contact_infos", [](const Front2NAMessage&) {
    return Value(EncodableList{
        Value(EncodableMap{{Value("phone"), Value("13800000000")}, {Value("name"), Value("Wang")}})});
  });
  // The anonymous, web and room members are left out of both lookups and keep the names they were
  // made with.
  MemberPtr anonymous = member(30, "Guest");
  anonymous->isAnonymous = true;
  anonymous->nickName = "Guest";
  MemberPtr web = member(31, "Web");
  web->plat = "webim";
  MemberPtr room = member(32, "Room 5");
  room->roomInfo = std::make_shared<ConferenceRoom>();
  // This member is looked up by phone number instead of uid, and its name starts empty so that
  // "Wang" can only come from the directory.
  MemberPtr phone = member(4110000001, "");
  phone->plat = "pstn";
  phone->phone = "13800000000";
  // Two members share uid 20 to show which of them receives the directory's name.
  MemberPtr earlier = member(20, "old", true);
  MemberPtr later = member(20, "old too");
  const Members members{earlier, anonymous, web, room, phone, later};

  auto line = engine::toFuture(generateAttendeesInMeetingStr(members));
  // Runs the pending work, so the future must be complete without real waiting.
  clock.flush();
  ASSERT_TRUE(line.isCompleted());
  // Only the ones that can be looked up are asked for.
  ASSERT_EQ(host.sentMessages("event_get_user_infos").size(), 1u);
  // Both members of uid 20 are sent; the ids are not reduced to distinct ones.
  EXPECT_EQ(*host.sentMessages("event_get_user_infos")[0].params, R"(["20","20"])");
  EXPECT_EQ(*host.sentMessages("event_get_phone_contact_infos")[0].params, R"(["13800000000"])");
  // The later member of uid 20 is the one the directory updates.
  EXPECT_EQ(later->_getShowName(), "Zhao Li");
  EXPECT_EQ(earlier->_getShowName(), "old");
  EXPECT_EQ(phone->_getShowName(), "Wang");
  // The host keeps "old" and leads with the marker; the rest follow in list order, with the
  // refreshed names of the phone member and the later uid 20.
  EXPECT_EQ(line.get(), "old(host)、Guest、Web、Room 5、Wang、Zhao Li");
}

}  // namespace
