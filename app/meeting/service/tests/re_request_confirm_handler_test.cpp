// The service refuses the link's token (402): the link is authorised again
// once and function 7 goes out with the new token; a second refusal while
// the renewal runs only logs.
#include "app/meeting/service/re_request_confirm_handler.h"

#include "app/devices/link/base_device_notify_processor.h"
#include "app/devices/link/tests/device_link_fixture.h"
#include "app/meeting/model/report/meeting_log.h"

namespace {

using namespace link_testing;
using device_link::LinkChannel;

// Runs the link's token renewal against a simulated room device and server, with the log captured
// for the assertions. A request sent with an expired token is refused, the refusal starts the
// handler's renewal task, and the task asks the server to confirm the link again. The tests wait
// with settle until the expected events or log lines appear, since the work finishes in the
// background. The handler's running flag is shared between tests, so each one has to end with no
// renewal in progress.
class ReRequestConfirmTest : public DeviceLinkTest {
 protected:
  ReRequestConfirmTest() {
    ReRequestConfirmHandler::install();
    MeetingLog::setSink([this](char level, const std::string& tag, const std::string& text) {
      logs.push_back(std::string(1, level) + " [" + tag + "] " + text);
    });
  }
  // The order matters: a renewal still running could log through the sink, which captures this, so
  // the renewal is waited for before the task and the sink are removed.
  ~ReRequestConfirmTest() override {
    settle([] { return !ReRequestConfirmHandler::isRunning(); });
    device_link::BaseDeviceNotifyProcessor::setReRequestConfirmTask(nullptr);
    MeetingLog::setSink(nullptr);
  }
};

TEST_F(ReRequestConfirmTest, TwoRefusalsRenewTheLinkOnceAndTheLinkStartsAgain) {
  linkByCode();
  const std::string oldToken = *world.roomDevice().token();
  world.roomDevice().expireToken();
  server.clearRequests();
  logs.clear();
  auto& facade = LinkChannel::getInstance();
  auto first =
      start(facade.qetvOperationWithData(19, R"({"conf_manage_request":{"action":"mute"}})"));
  auto second =
      start(facade.qetvOperationWithData(19, R"({"conf_manage_request":{"action":"unmute"}})"));
  // The renewal runs while the second refusal arrives, then function 7 goes
  // out with the new token and the device answers it.
  ASSERT_TRUE(settle([&] { return deviceEvents().size() == 4 && dispatched.size() == 2; }));
  EXPECT_EQ(loggedCount("processToSever::response=402::to reRequestConfirm"), 2u);
  EXPECT_EQ(loggedCount("reRequestConfirmTask::Task is already running. Ignoring the new request."),
            1u);
  // Two refusals lead to a single confirm request, because the second finds the renewal already
  // running.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].path, "/gecs/auth/confirm");
  const std::string newToken = *world.roomDevice().token();
  EXPECT_NE(newToken, oldToken);
  EXPECT_EQ(device_link::DeviceLinkInfo::instance().authToken(), newToken);
  const auto events = deviceEvents();
  EXPECT_EQ(events[1].head("auth_token"), oldToken);
  EXPECT_EQ(events[2].head("auth_token"), oldToken);
  EXPECT_EQ(events[3].head("auth_token"), newToken);
  EXPECT_NE(events[3].body.find("func_id=\"7\""), std::string::npos);
  // The refused requests are not repeated.
  EXPECT_EQ(dispatched.back().funcId, 7);
  // A refused operation still completes, and its result is the sequence number of the packet it
  // sent.
  EXPECT_EQ(first.get(), events[1].seq);
  EXPECT_EQ(second.get(), events[2].seq);
  EXPECT_FALSE(ReRequestConfirmHandler::isRunning());
}

TEST_F(ReRequestConfirmTest, AFailedRenewalIsLoggedAndTheNextRefusalTriesAgain) {
  linkByCode();
  world.roomDevice().expireToken();
  // The HTTP status is 200 and only the code in the body says failure, so this covers a refusal by
  // the server and not a broken connection.
  server.route("/gecs/auth/confirm", [](auto ex) { ex->respondJson(200, R"({"code":500})"); });
  auto& facade = LinkChannel::getInstance();
  start(facade.startLinkQeTV());
  ASSERT_TRUE(settle([&] { return logged("reRequestConfirmTask::DeviceLinkException"); }));
  ASSERT_TRUE(settle([&] { return !ReRequestConfirmHandler::isRunning(); }));
  EXPECT_TRUE(logged(
      "reRequestConfirmTask::DeviceLinkException{code: -1, message: 会议码错误，请重新输入}"));
  for (const auto& line : logs)
    if (line.find("reRequestConfirmTask::") != std::string::npos)
      EXPECT_EQ(line.rfind("e [ReRequestConfirmHandler] ", 0), 0u) << line;
  // Clearing the requests makes the next count cover the second attempt alone. The logs are kept,
  // so the zero count of "already running" below holds for both attempts.
  server.clearRequests();
  start(facade.startLinkQeTV());
  ASSERT_TRUE(settle([&] { return server.requests().size() == 1; }));
  EXPECT_EQ(loggedCount("Task is already running"), 0u);
}

TEST_F(ReRequestConfirmTest, WithoutAChannelTheRenewalFailsWithItsText) {
  LinkChannel::getInstance().init(nullptr);
  auto task = start(ReRequestConfirmHandler::reRequestConfirmTask());
  ASSERT_TRUE(settle([&] { return task.isCompleted(); }));
  EXPECT_TRUE(logged("reRequestConfirmTask::_baseCommandChannel is null"));
  EXPECT_FALSE(ReRequestConfirmHandler::isRunning());
}

}  // namespace
