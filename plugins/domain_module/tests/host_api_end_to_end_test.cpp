// The app's own host-API classes on one end of the messenger, this plugin on
// the other: what each side writes, the other reads as meant.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api2_front.h"
#include "app/services/api2_host.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/services/host_api/tests/host_api_fixtures.h"
#include "platform/channels/testing/loopback_messenger.h"
#include "platform/engine/future.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "plugins/domain_module/api2_front.h"
#include "plugins/domain_module/tests/fake_host.h"

namespace {

using channels::EncodableList;
using channels::EncodableValue;
using channels::MethodError;
using channels::testing::LoopbackMessenger;
using domain_module::testing::FakeHost;
using namespace host_api::testing;

class HostApiEndToEndTest : public ::testing::Test {
 protected:
  HostApiEndToEndTest() : use(clock) { domain_module::Api2HostSetup(&loop.first(), host); }

  template <typename T>
  auto await(QCoro::Task<T>&& task) {
    auto future = engine::toFuture(std::move(task));
    clock.flush();
    EXPECT_TRUE(future.isCompleted());
    return future.get();
  }

  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  LoopbackMessenger loop;
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  Api2Host app{&loop.second()};
};

TEST_F(HostApiEndToEndTest, AppCallsReachTheHostAndItsAnswersComeBack) {
  host->result = host_api::wrap(fullUser());
  EncodableValue user = await(app.toHostMessage(
      Front2NAMessage{"front_msg_type_normal", "event_get_cur_user", std::nullopt}));
  ASSERT_NE(host_api::unwrap<User>(user), nullptr);
  EXPECT_EQ(*host_api::unwrap<User>(user), fullUser());

  await(app.sendCommand(joinCommand()));
  await(app.registerReceiver({"contact:state_set"}));
  ASSERT_EQ(host->calls.size(), 3u);
  EXPECT_EQ(host->calls[0].args,
            (EncodableList{EncodableValue(domain_module::toList(
                Front2NAMessage{"front_msg_type_normal", "event_get_cur_user", std::nullopt}))}));
  EXPECT_EQ(host->calls[1].args, (EncodableList{EncodableValue(domain_module::toList(joinCommand()))}));
  EXPECT_EQ(host->calls[2].args, (EncodableList{EncodableValue(EncodableList{"contact:state_set"})}));
}

TEST_F(HostApiEndToEndTest, HostErrorsAndMissingWiringFailTheAppCall) {
  struct Case {
    const char* name;
    std::optional<MethodError> error;
    bool wired;
    std::string code;
    std::optional<std::string> message;
  };
  const std::vector<Case> cases = {
      {"host error", MethodError{"E1", "refused", int32_t{3}}, true, "E1", "refused"},
      {"code only", MethodError{"E2", std::nullopt, {}}, true, "E2", std::nullopt},
      {"no wiring", std::nullopt, false, "channel-error",
       "Unable to establish connection on channel."},
  };
  for (const auto& c : cases) {
    host->error = c.error;
    domain_module::Api2HostSetup(&loop.first(), c.wired ? host : nullptr);
    auto sent = engine::toFuture(app.sendCommand(joinCommand()));
    clock.flush();
    ASSERT_TRUE(sent.isCompleted()) << c.name;
    try {
      sent.get();
      ADD_FAILURE() << c.name << ": no error";
    } catch (const HostChannelError& e) {
      EXPECT_EQ(e.code, c.code) << c.name;
      EXPECT_EQ(e.message, c.message) << c.name;
    }
  }
}

class RecordingFront : public ::Api2Front {
 public:
  std::vector<NA2FrontMessage> messages;
  std::vector<BaseResponse> responses;
  EncodableValue toFrontMessage(const NA2FrontMessage& message) override {
    messages.push_back(message);
    return EncodableValue("handled " + message.event.value_or(""));
  }
  void onTCPResponse(const BaseResponse& response) override { responses.push_back(response); }
};

TEST_F(HostApiEndToEndTest, HostMessagesReachTheAppsHandlers) {
  RecordingFront front;
  ::Api2Front::setup(&front, &loop.second());
  domain_module::Api2Front sender(
      std::shared_ptr<channels::BinaryMessenger>(std::shared_ptr<void>(), &loop.first()));

  std::optional<EncodableValue> answer;
  NA2FrontMessage event = networkEvent();
  sender.toFrontMessage(&event, [&](const EncodableValue& reply, const auto& error) {
    EXPECT_FALSE(error);
    answer = reply;
  });
  int done = 0;
  BaseResponse response = joinResponse();
  sender.onTCPResponse(&response, [&] { ++done; });
  clock.flush();

  EXPECT_EQ(front.messages, std::vector<NA2FrontMessage>{networkEvent()});
  EXPECT_EQ(front.responses, std::vector<BaseResponse>{joinResponse()});
  EXPECT_EQ(answer, std::optional<EncodableValue>("handled on_network_changed"));
  EXPECT_EQ(done, 1);
  ::Api2Front::setup(nullptr, &loop.second());
}

}  // namespace
