/*
 * Checks the getters for the host's dynamic configuration and A/B tests, and the one-time setup of
 * AppRuntime. A configuration getter looks in a shared cache by key, asks the host on a miss, and
 * keeps an answer of an accepted kind; other answers give a fallback, and most of them leave a
 * type error line in the log. A/B test answers go around the cache. Since the getters are
 * asynchronous, a test flushes the clock before it reads a result that has to come from the host.
 */
#include "app/services/dynamics_manager.h"

#include "app/services/api2_front_impl.h"
#include "app/services/convert_utils.h"
#include "app/services/tests/services_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

class DynamicsManagerTest : public ServicesTest {
 protected:
  int asked = 0;
  // Replaces the host's answer but leaves the counter alone, so a test that compares counts
  // between cases resets it itself.
  void answerWith(Value value) {
    host.answerHostEvent("front_call_native_qecore_dynaConfig",
                         [this, value](const Front2NAMessage&) {
                           ++asked;
                           return value;
                         });
  }
};

TEST_F(DynamicsManagerTest, IntegersAreAskedOnceAndCachedUntilCleaned) {
  // A 32-bit answer is accepted although the request names the type configInt64.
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

  // Read without a flush: a cached value is ready as soon as it is asked for.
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
  // A failed request is treated as a null answer, so the second and third cases end in the same
  // line.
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
    // Fallback values are not kept, so the next lookup asks the host again.
    EXPECT_TRUE(dynamics_manager::cache().empty());
    if (c.fail) {
      const auto lines = logLines();
      // On failure two lines are written, first the error itself and then the type error, so the
      // error is the last but one.
      EXPECT_EQ(lines[lines.size() - 2], "[dynamics_manager]--getQecoreDynaConfig error: E: down");
    }
  }
}

TEST_F(DynamicsManagerTest, ACachedValueOfAnotherTypeIsATypeError) {
  // The cache is keyed by name alone, without the type. A value that another getter stored under
  // the same key therefore reaches getIntConfig, which throws here, while a wrong answer straight
  // from the host would give 0.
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
  // The handler is taken away so that a second init that did install would be noticed.
  host.setMessageHandler(kApi2FrontToFrontMessage, nullptr);
  runtime.init();  // a second call does nothing
  EXPECT_FALSE(host.hasHandler(kApi2FrontToFrontMessage));
  Api2Front::setup(nullptr);
}

}  // namespace

namespace {

TEST_F(DynamicsManagerTest, TypedGettersAcceptTheirKindAndFallBack) {
  using channels::EncodableMap;
  struct Case {
    std::string getter;
    Value answer;
    std::string result;  // JSON text of what the getter gives
    bool cached;
    bool logged;  // the type error line
  };
  // For texts, an empty answer and "n/a" both count as no value and give the default. For JSON, an
  // empty answer gives null without a log line, while "n/a" and broken text are logged. A map must
  // have entries, and its keys must be texts.
  const Case cases[] = {
      {"string", Value("on"), R"("on")", true, false},
      {"string", Value("n/a"), R"("dflt")", false, true},
      {"string", Value(""), R"("dflt")", false, true},
      {"string", Value(int64_t{3}), R"("dflt")", false, true},
      {"json", Value(R"({"a":[1,2]})"), R"({"a":[1,2]})", true, false},
      {"json", Value(""), "null", false, false},
      {"json", Value("n/a"), "null", false, true},
      {"json", Value("{broken"), "null", false, true},
      // Kept, but no map: a type error for the caller, from the cache too.
      {"json", Value("[1]"), R"("type error")", true, false},
      {"json", Value("7"), R"("type error")", true, false},
      {"map", Value(EncodableMap{{Value("k"), Value(int64_t{1})}}), R"({"k":1})", true, false},
      {"map", Value(EncodableMap{}), "{}", false, true},
      {"map", Value("text"), "{}", false, true},
      {"map", Value(EncodableMap{{Value(int64_t{1}), Value("x")}}), "{}", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.getter + " " + hostValueText(c.answer));
    dynamics_manager::cleanCache();
    host.clearSent();
    answerWith(c.answer);
    asked = 0;
    auto get = [&]() -> Json {
      if (c.getter == "string") {
        auto f = engine::toFuture(dynamics_manager::getStringConfig("k", "dflt"));
        clock.flush();
        return f.get();
      }
      if (c.getter == "json") {
        auto f = engine::toFuture(dynamics_manager::getJsonConfig("k"));
        clock.flush();
        try {
          // An empty optional becomes JSON null, so that every getter's result can be compared as
          // one dumped text.
          return f.get().value_or(nullptr);
        } catch (const HostAnswerTypeError&) {
          return "type error";
        }
      }
      auto f = engine::toFuture(dynamics_manager::getMapConfig("k"));
      clock.flush();
      return f.get();
    };
    EXPECT_EQ(get().dump(), c.result);
    // The same lookup again: a cached answer leaves the counter at 1, an uncached one brings it to
    // 2, and the result must be the same either way.
    EXPECT_EQ(get().dump(), c.result);
    EXPECT_EQ(asked, c.cached ? 1 : 2);
    const auto lines = logLines();
    const bool logged = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("返回类型错误") != std::string::npos;
    });
    EXPECT_EQ(logged, c.logged);
  }
  // The sent list is cleared for each case, so the first entry is the last case's request, which
  // is for a map.
  const auto sent = host.sentMessages("front_call_native_qecore_dynaConfig");
  EXPECT_EQ(*sent[0].params, R"({"qecoreKey":"k","type":"configMap"})");
}

TEST_F(DynamicsManagerTest, ABTestsAreNeverCached) {
  int count = 0;
  host.answerHostEvent("front_call_native_ABTest", [&](const Front2NAMessage&) {
    ++count;
    return Value(R"({"on":true})");
  });
  for (int i = 0; i < 2; ++i) {
    auto f = engine::toFuture(dynamics_manager::getABTestContentForKey("feat"));
    clock.flush();
    EXPECT_EQ(f.get(), Json::parse(R"({"on":true})"));
  }
  // Two lookups of one key make two requests, so a changed experiment takes effect at the next
  // call.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(*host.sentMessages("front_call_native_ABTest")[0].params, R"({"featureKey":"feat"})");
  EXPECT_EQ(logLines().back(), R"([dynamics_manager]--_ABTest feat : {"on":true})");
  // An empty text, a number and no answer all mean that there is no content: the text getter gives
  // none and the JSON getter gives null.
  for (const Value& answer : {Value(""), Value(int64_t{1}), Value()}) {
    host.answerHostEvent("front_call_native_ABTest", answer);
    auto s = engine::toFuture(dynamics_manager::getABTestContentStrForKey("feat"));
    auto j = engine::toFuture(dynamics_manager::getABTestContentForKey("feat"));
    clock.flush();
    EXPECT_FALSE(s.get());
    EXPECT_TRUE(j.get().is_null());
  }
}

TEST_F(DynamicsManagerTest, AnABTestTextThatIsNotJsonIsAFormatError) {
  host.answerHostEvent("front_call_native_ABTest", Value("{not json"));
  auto j = engine::toFuture(dynamics_manager::getABTestContentForKey("feat"));
  auto s = engine::toFuture(dynamics_manager::getABTestContentStrForKey("feat"));
  clock.flush();
  // Unlike getJsonConfig, which turns broken text into null, this getter passes the parse error to
  // the caller. The text getter does not parse and returns the answer as it came.
  EXPECT_THROW(j.get(), FormatError);
  EXPECT_EQ(s.get(), "{not json");
}

TEST_F(DynamicsManagerTest, TypeErrorLinesMaskCredentials) {
  struct Case {
    std::string key;
    Value answer;
    std::string ret;
  };
  // How much is hidden depends on the key and on the answer. If the settings text parses, its "sk"
  // field alone is replaced and "ak" stays readable; if it does not, the whole answer is hidden,
  // because the secret cannot be located in it. Null holds nothing to hide and is shown, as are
  // the values of ordinary keys.
  const Case cases[] = {
      {"live_lss_api_auth_code/sk", Value(int64_t{7}), "<redacted>"},
      {"live_lss_api_auth_code/sk", Value(), "null"},
      {"voip_ai_minutes_settings", Value(int64_t{7}), "<redacted>"},
      {"voip_ai_minutes_settings", Value("{no json"), "<redacted>"},
      {"voip_ai_minutes_settings", Value(R"({"appkey":{"ak":"A","sk":"S"}})"),
       R"({"appkey":{"ak":"A","sk":"<redacted>"}})"},
      {"plain", Value(int64_t{7}), "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " " + hostValueText(c.answer));
    EXPECT_EQ(dynamics_manager::loggedAnswer(c.key, c.answer), c.ret);
  }
  dynamics_manager::cleanCache();
  // The same masking, now through a real lookup: the line hides the value 7 but still names its
  // type, which is enough to see why it was refused.
  answerWith(Value(int64_t{7}));
  auto f = engine::toFuture(dynamics_manager::getStringConfig("live_lss_api_auth_code/sk"));
  clock.flush();
  // Without a second argument the default is the empty text.
  EXPECT_EQ(f.get(), "");
  EXPECT_EQ(logLines().back(),
            "[dynamics_manager]--qecore 动态配置 live_lss_api_auth_code/sk 返回类型错误 "
            "ret:<redacted> runtimeType:int");
}

}  // namespace
