#include "app/services/dynamics_manager.h"

#include "app/services/api2_front_impl.h"
#include "app/services/tests/services_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

class DynamicsManagerTest : public ServicesTest {
 protected:
  int asked = 0;
  void answerWith(Value value) {
    host.answerHostEvent("front_call_native_qecore_dynaConfig",
                         [this, value](const Front2NAMessage&) {
                           ++asked;
                           return value;
                         });
  }
};

TEST_F(DynamicsManagerTest, IntegersAreAskedOnceAndCachedUntilCleaned) {
  answerWith(Value(int32_t{12}));
  auto first = engine::toFuture(dynamics_manager::getIntConfig("a/b"));
  clock.flush();
  EXPECT_EQ(first.get(), 12);
  const auto sent = host.sentMessages("front_call_native_qecore_dynaConfig");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(*sent[0].params, R"({"qecoreKey":"a/b","type":"configInt64"})");
  EXPECT_EQ(logLines().back(), "[dynamics_manager]--getQecoreDynaConfig configInt64 key:a/b");
  // Not counted: the request goes straight to the host API.
  EXPECT_TRUE(ChannelHostApiMonitor::instance().frontToNACallTimes.empty());

  EXPECT_EQ(engine::toFuture(dynamics_manager::getIntConfig("a/b")).get(), 12);
  EXPECT_EQ(asked, 1);
  dynamics_manager::cleanCache();
  auto again = engine::toFuture(dynamics_manager::getIntConfig("a/b"));
  clock.flush();
  EXPECT_EQ(again.get(), 12);
  EXPECT_EQ(asked, 2);
}

TEST_F(DynamicsManagerTest, WrongAnswersAndFailuresGiveZeroAndAreLogged) {
  struct Case {
    bool fail;
    Value answer;
    std::string line;
  };
  const Case cases[] = {
      {false, Value("12"),
       "[dynamics_manager]--qecore 动态配置 k 返回类型错误 ret:12 runtimeType:String"},
      {false, Value(),
       "[dynamics_manager]--qecore 动态配置 k 返回类型错误 ret:null runtimeType:Null"},
      {true, Value(),
       "[dynamics_manager]--qecore 动态配置 k 返回类型错误 ret:null runtimeType:Null"},
  };
  for (const auto& c : cases) {
    dynamics_manager::cleanCache();
    if (c.fail) {
      host.failHostEvent("front_call_native_qecore_dynaConfig", "E", "down");
    } else {
      answerWith(c.answer);
    }
    auto value = engine::toFuture(dynamics_manager::getIntConfig("k"));
    clock.flush();
    EXPECT_EQ(value.get(), 0);
    EXPECT_EQ(logLines().back(), c.line);
    EXPECT_TRUE(dynamics_manager::cache().empty());
    if (c.fail) {
      const auto lines = logLines();
      EXPECT_EQ(lines[lines.size() - 2], "[dynamics_manager]--getQecoreDynaConfig error: E: down");
    }
  }
}

TEST_F(DynamicsManagerTest, ACachedValueOfAnotherTypeIsATypeError) {
  dynamics_manager::cache()["k"] = Value("text");
  EXPECT_THROW(engine::toFuture(dynamics_manager::getIntConfig("k")).get(), HostAnswerTypeError);
}

class AppRuntimeTest : public ServicesTest {};

TEST_F(AppRuntimeTest, InitInstallsTheHostToAppHandlersOnce) {
  auto& runtime = AppRuntime::instance();
  EXPECT_EQ(runtime.lastRoutePath, "Unknown");
  runtime.init();
  EXPECT_TRUE(runtime.isInitialized);
  // Installed on this engine's messenger (a test process may have run init
  // before; install again here to check what it installs).
  Api2Front::setup(&AppRuntime::api2FrontImpl());
  EXPECT_TRUE(host.hasHandler(kApi2FrontToFrontMessage));
  EXPECT_TRUE(host.hasHandler(kApi2FrontOnTCPResponse));
  host.setMessageHandler(kApi2FrontToFrontMessage, nullptr);
  runtime.init();  // a second call does nothing
  EXPECT_FALSE(host.hasHandler(kApi2FrontToFrontMessage));
  Api2Front::setup(nullptr);
}

}  // namespace
