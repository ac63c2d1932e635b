// The attendee list on loopback, asked with raw HTTP: who is in the meeting
// now, nothing for an unknown or ended meeting, a refusal without a cid.
#include "platform/service/meeting_attendee_routes.h"

#include <gtest/gtest.h>

#include <QTcpSocket>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/tests/qt_test_support.h"

namespace service {
namespace {

using engine::testing::qtApp;
using engine::testing::waitUntil;
using Json = nlohmann::ordered_json;

// Meeting 770001 has three invited users, of whom 10002 and 10003 have joined; 10004 stays out
// until a test lets it in.
class MeetingAttendeeRoutesTest : public ::testing::Test {
 protected:
  // The comma expression runs qtApp() before the routes are built and then yields the server.
  // Members are built in the order they are declared, so world and server already exist by then.
  MeetingAttendeeRoutesTest() : routes((qtApp(), server), world) {
    EXPECT_TRUE(server.listen());
    world.addUser(10002, "Lin Qiao");
    world.addUser(10003, "Anna Schmidt");
    world.addUser(10004, "Ben Carter");
    world.scheduleMeeting(770001, "Weekly sync", 10002, 880001, {10002, 10003, 10004});
    world.join(770001, 10002);
    world.join(770001, 10003);
  }
  // Posts an empty JSON object, since the meeting is named in the query alone. HTTP status 200 is
  // expected even for refusals, which show in the "code" of the body.
  Json ask(const std::string& query) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    const std::string body = "{}";
    const std::string raw = "POST " + std::string(MeetingAttendeeRoutes::kPath) + query +
                            " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body;
    socket.write(raw.data(), static_cast<qint64>(raw.size()));
    std::string got;
    EXPECT_TRUE(waitUntil([&] {
      got += socket.readAll().toStdString();
      return got.find("\r\n\r\n") != std::string::npos && got.back() == '}';
    }));
    EXPECT_EQ(got.substr(9, 3), "200");
    // With exceptions turned off, text that is not JSON gives a discarded value instead of
    // throwing here.
    return Json::parse(got.substr(got.find("\r\n\r\n") + 4), nullptr, false);
  }
  // Keeps the order of the list, so the expected vectors check order as well as presence. The
  // answer must hold "data" with its lists, because reading a const object by a missing key is not
  // allowed.
  static std::vector<std::string> names(const Json& answer) {
    std::vector<std::string> out;
    for (const auto& a : answer["data"]["attendee_in_meeting"]) out.push_back(a["display_name"]);
    // Both lists name who is in the meeting now.
    EXPECT_EQ(answer["data"]["get_member"], answer["data"]["attendee_in_meeting"]);
    return out;
  }

  ScenarioWorld world;
  LoopbackHttpServer server;
  MeetingAttendeeRoutes routes;
};

TEST_F(MeetingAttendeeRoutesTest, TheListHoldsWhoIsInTheMeetingNow) {
  Json answer = ask("?cid=770001&id=9");
  EXPECT_EQ(answer["code"], 0);
  EXPECT_EQ(answer["data"]["conf_id"], "770001");
  EXPECT_EQ(names(answer), (std::vector<std::string>{"Lin Qiao", "Anna Schmidt"}));
  // Lin Qiao is 10002, the user the meeting was scheduled for, and so the one marked as creator.
  EXPECT_EQ(answer["data"]["attendee_in_meeting"][0]["creator"], 1);
  EXPECT_EQ(answer["data"]["attendee_in_meeting"][1]["creator"], 0);

  // The list follows the world at the time of each request: whoever left is gone, and the newcomer
  // comes after those who were there.
  world.leave(770001, 10003);
  world.join(770001, 10004);
  EXPECT_EQ(names(ask("?cid=770001")), (std::vector<std::string>{"Lin Qiao", "Ben Carter"}));
}

TEST_F(MeetingAttendeeRoutesTest, UnknownMeetingsAreEmptyAndABadCidIsRefused) {
  const Json unknown = ask("?cid=123");
  EXPECT_EQ(unknown["code"], 0);
  EXPECT_TRUE(unknown["data"]["attendee_in_meeting"].empty());
  EXPECT_TRUE(unknown["data"]["get_member"].empty());
  // A missing, empty or negative cid is refused, and "77x" catches a parser that would stop at the
  // first letter and accept 77.
  for (const char* query : {"", "?cid=", "?cid=77x", "?cid=-4", "?id=9"}) {
    SCOPED_TRACE(query);
    EXPECT_EQ(ask(query)["code"], MeetingAttendeeRoutes::kParamWrong);
  }
}

}  // namespace
}  // namespace service
