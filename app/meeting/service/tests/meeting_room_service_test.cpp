// Suggested meeting rooms of a booked meeting: the location texts searched,
// the search answer read into room members, rooms already in the meeting
// dropped, and the whole refresh against a search service on loopback.
#include "app/meeting/flows/meeting_room_service.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"

namespace {

using namespace meeting_testing;
using Rooms = ZelkMeetingRoomConferenceService;

// Commas separate places, and a piece that gives no building and room together adds no text. The
// expectations compare whole vectors, so the order of the texts counts as well as their content.
TEST(ProcessLocationTest, PiecesGiveBuildingAndRoomUpToItsDash) {
  // In the second case North-Wing is cut at its dash to North, the middle part 3F is left out, and
  // Hall 2 closes the text: North Hall 2. In the third, the blank piece and Lobby, which has no
  // room after it, vanish, while Annex B-2 becomes Annex B.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"Tower R101-East", {"Tower R101"}},
      {"North-Wing - 3F - Hall 2", {"North Hall 2"}},
      {"Tower R1, , Annex B-2 ,Lobby", {"Tower R1", "Annex B"}},
      {"NoBlanksHere", {}},
      {"", {}},
      {" - ", {}},
      {"A - B", {"A B"}},
      {"Tower two words-x", {"Tower two words"}},
  };
  for (const auto& [location, texts] : cases) {
    EXPECT_EQ(Rooms::_processLocation(location), texts) << location;
  }
}

// The default title and the address carry em tags around part of the text, so a test that reads
// Hall A and F3 back also proves that the tags are stripped.
Json room(const std::string& id, Json devices, const std::string& title = "<em>Hall</em> A") {
  return Json{{"id", id}, {"title", title}, {"address", "F<em>3</em>"}, {"deviceinfo", devices}};
}

TEST(ProcessSearchResultTest, RoomsWithARecognisedDeviceAreKeptOnce) {
  // Of these five items two survive: r1 by its TV and Cisco entries, r4 by its Lync number. r2 has
  // just an unrecognised device type, r3 has no device list, and the last item has no id.
  const Json first = {{"items", Json::array({
      room("r1", Json::array({Json{{"deviceType", "Qetv"}, {"uid", "5001"}},
                              Json{{"deviceType", "Cisco"}, {"tel", "777"}}})),
      room("r2", Json::array({Json{{"deviceType", "Projector"}, {"uid", "1"}}})),
      Json{{"id", "r3"}, {"title", "no devices"}},
      room("r4", Json::array({Json{{"deviceType", "Qebox"}, {"uid", ""}},
                              Json{{"deviceType", "Lync八爪鱼"}, {"lyncNum", "8080"}}})),
      Json{{"title", "no id"}, {"deviceinfo", Json::array()}},
  })}};
  // r1 comes back here with another device and uid 6001. The later check for 5001 shows that the
  // first occurrence wins and that the second is not merged into it. These uids are numbers, while
  // those above are text; both forms must be read.
  const Json second = {{"items", Json::array({
      room("r1", Json::array({Json{{"deviceType", "Qebox"}, {"uid", 6001}}})),
      room("r5", Json::array({Json{{"deviceType", "Qebox"}, {"uid", 6002}}})),
  })}};
  // An absent answer and one that is a plain string are passed over without ending the loop, so r5
  // from the answer between them still arrives.
  const auto rooms = Rooms::processSearchResult({first, std::nullopt, second, Json("junk")});
  ASSERT_EQ(rooms.size(), 3u);
  EXPECT_EQ(rooms[0]->roomId, "r1");
  EXPECT_EQ(rooms[0]->displayName, "Hall A");
  EXPECT_EQ(rooms[0]->roomInfo->location, "F3");
  EXPECT_EQ(rooms[0]->roomInfo->oskUid, 5001);
  EXPECT_EQ(rooms[0]->roomInfo->ciscoNum, "777");
  EXPECT_EQ(rooms[0]->status(), ConfMemberStatus::waitingJoin);
  // A box without a uid is passed over; the room stays by its Lync number.
  EXPECT_EQ(rooms[1]->roomId, "r4");
  EXPECT_FALSE(rooms[1]->roomInfo->quorbUid);
  EXPECT_EQ(rooms[1]->roomInfo->lyncNum, "8080");
  EXPECT_EQ(rooms[2]->roomId, "r5");
}

TEST(RoomMembersTest, NewRoomInfoPicksTheFirstDeviceAndRoomsInTheMeetingAreDropped) {
  // Unset plat and phone are turned into empty strings, so the tuples can be compared directly; an
  // unset field and an empty one look the same here.
  auto make = [](std::optional<int64_t> tv, std::optional<std::string> cisco,
                 std::optional<int64_t> box, std::optional<std::string> lync) {
    auto m = ConferenceMember::create(0, std::nullopt, "R");
    m->roomInfo = std::make_shared<ConferenceRoom>();
    m->roomInfo->oskUid = tv;
    m->roomInfo->ciscoNum = cisco;
    m->roomInfo->quorbUid = box;
    m->roomInfo->lyncNum = lync;
    Rooms::processNewRoomInfo(*m);
    return std::make_tuple(m->uid, m->plat.value_or(""), m->phone.value_or(""));
  };
  EXPECT_EQ(make(7, "1", 8, "2"), std::make_tuple(int64_t{7}, std::string("mrlat"), std::string()));
  // A uid of 0 counts as no TV, so the choice moves on to the Cisco number, which lands in the
  // phone and leaves the member's uid at 0.
  EXPECT_EQ(make(0, "1", 8, "2"), std::make_tuple(int64_t{0}, std::string("cisco"), std::string("1")));
  // An empty Cisco number is skipped like a missing one, which lets the box uid 8 win over the
  // Lync number.
  EXPECT_EQ(make(0, "", 8, "2"), std::make_tuple(int64_t{8}, std::string("mrlon"), std::string()));
  EXPECT_EQ(make({}, {}, {}, "2"), std::make_tuple(int64_t{0}, std::string("pstn"), std::string("2")));
  EXPECT_EQ(make({}, {}, {}, {}), std::make_tuple(int64_t{0}, std::string(), std::string()));

  // Builds new rooms for each case, because the removal changes the vector it is given. Room b can
  // be matched by its number 555 and room c by its device uid 9001.
  auto suggested = [] {
    std::vector<MemberPtr> rooms;
    for (const char* id : {"a", "b", "c"}) {
      auto r = ConferenceMember::create(0, std::nullopt, id);
      r->roomId = id;
      r->roomInfo = std::make_shared<ConferenceRoom>();
      r->roomInfo->roomId = id;
      r->roomInfo->location = std::string("at ") + id;
      rooms.push_back(r);
    }
    rooms[1]->roomInfo->lyncNum = "555";
    rooms[2]->roomInfo->quorbUid = 9001;
    return rooms;
  };
  auto byId = ConferenceMember::create(1, std::nullopt, "x");
  byId->roomId = "a";
  byId->roomInfo = std::make_shared<ConferenceRoom>();
  auto byNumber = ConferenceMember::create(0, std::nullopt, "y", "555");
  auto byDevice = ConferenceMember::create(9001, std::nullopt, "z");
  auto stranger = ConferenceMember::create(42, std::nullopt, "s", "999");
  const std::vector<std::pair<MemberPtr, std::string>> cases = {
      {byId, "a"}, {byNumber, "b"}, {byDevice, "c"}, {stranger, ""}};
  // The three matching members meet their room by room id, by number and by device uid; the
  // stranger matches none and must leave all three rooms in place.
  for (const auto& [member, removed] : cases) {
    auto rooms = suggested();
    Rooms::removeSuggestMeetingRoom(member, rooms);
    EXPECT_EQ(rooms.size(), removed.empty() ? 3u : 2u) << member->name;
    for (const auto& r : rooms) EXPECT_NE(*r->roomId, removed);
    // The matched member takes over the suggested room's info. For byId this replaces or fills the
    // blank info it was given above, so its location reads "at a" afterwards.
    if (!removed.empty()) EXPECT_EQ(member->roomInfo->location, "at " + removed);
  }
}

TEST(RoomMembersTest, ParserSurvivesArbitraryJson) {
  // Wrong types at each level, from the root down to a fractional uid, must give an empty list and
  // no exception.
  for (const char* text : {"null", "[]", R"({"items": 3})", R"({"items": [1, "x", {"id": 1}]})",
                           R"({"items": [{"id": {}, "deviceinfo": [{"deviceType": 5}]}]})",
                           R"({"items": [{"id": "a", "deviceinfo": [{"deviceType": "Qetv", "uid": 1.5}]}]})"}) {
    EXPECT_TRUE(Rooms::processSearchResult({Json::parse(text)}).empty()) << text;
  }
  // A TV or box uid written as text that is no number fails the whole result,
  // the good room beside it included.
  for (const char* type : {"Qetv", "Qebox"}) {
    // The good room stands first, so it has been offered before the bad uid 12a is met, and still
    // the call throws instead of returning it. An empty uid, as in the r4 case above, is merely
    // skipped.
    const Json result = {{"items", Json::array({room("good", Json::array({Json{{"deviceType", "Cisco"}, {"tel", "123"}}})),
                                                room("bad", Json::array({Json{{"deviceType", type}, {"uid", "12a"}}}))})}};
    EXPECT_THROW(Rooms::processSearchResult({result}), MeetingRoomDeviceError) << type;
  }
}

}  // namespace
