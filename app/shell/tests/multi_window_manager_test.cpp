/*
 * Runs the window manager and its controllers in one process, with a scripted plugin in place of
 * real windows. Outgoing calls pass from the manager through a router and a queued loopback to the
 * plugin handler, which records them and replies with what the test chose; incoming calls travel
 * the same loopback the other way. Nothing is delivered until the fixture pumps the loopback and
 * the virtual clock, so a test decides when a step happens. The manager's handlers and the default
 * messenger are shared by the whole process, so the fixture sets them up and clears them around
 * every test.
 */
#include "app/shell/multi_window_manager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/services/api2_host.h"
#include "app/services/testing/host_api_script.h"
#include "app/shell/multi_window_channel.h"
#include "platform/channels/testing/loopback_messenger.h"
#include "platform/engine/default_messenger.h"
#include "platform/engine/future.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using channels::MethodCall;

// The engine's messenger in these tests: the multi-window channel goes over
// a loopback to a scripted plugin, everything else to the scripted host.
class PluginRouter : public channels::BinaryMessenger {
 public:
  // Keeps references, so both messengers must outlive the router.
  PluginRouter(channels::BinaryMessenger& plugin, channels::BinaryMessenger& host)
      : plugin_(plugin), host_(host) {}
  void send(const std::string& channel, const uint8_t* message, size_t size,
            channels::BinaryReply reply) const override {
    (channel == kMultiWindowChannel ? plugin_ : host_)
        .send(channel, message, size, std::move(reply));
  }
  // Has to choose by the same rule as send, or the engine would listen on one messenger and talk
  // on the other.
  void setMessageHandler(const std::string& channel,
                         channels::BinaryMessageHandler handler) override {
    (channel == kMultiWindowChannel ? plugin_ : host_)
        .setMessageHandler(channel, std::move(handler));
  }

 private:
  channels::BinaryMessenger& plugin_;
  channels::BinaryMessenger& host_;
};

// How the scripted plugin answers a call.
struct Answer {
  // Success is the default, so Answer{} means a null result and an answer that names just a value
  // is a success.
  enum class Kind { success, error, none } kind = Kind::success;
  EncodableValue value;
  std::string code;
};

class MultiWindowManagerTest : public ::testing::Test {
 protected:
  // The router must be the default messenger before a test touches the manager, since the
  // manager's calls have to end up in the loopback. The plugin sits on the second end of the
  // loopback and the engine on the first.
  MultiWindowManagerTest()
      : use(clock),
        loop(channels::testing::LoopbackMessenger::Delivery::queued),
        router(loop.first(), host),
        plugin(&loop.second(), kMultiWindowChannel) {
    engine::setDefaultMessenger(&router);
    MultiWindowManager::resetForTesting();
    // Counts errors that no caller received, and keeps the former handler so that the destructor
    // can put it back.
    previousHandler = engine::setUncaughtErrorHandler([this](std::exception_ptr) { ++uncaught; });
    plugin.setMethodCallHandler(
        [this](const MethodCall& call, std::unique_ptr<channels::MethodResult> result) {
          calls.push_back(call);
          // The function is looked up at every call, so a test can change the answer between
          // calls. With none set, the call succeeds with null.
          const Answer a = answer ? answer(call) : Answer{};
          if (a.kind == Answer::Kind::success) result->success(a.value);
          if (a.kind == Answer::Kind::error) result->error(a.code, "plugin says no");
          if (a.kind == Answer::Kind::none) result->notImplemented();
        });
  }
  // Pumps first, so that work still queued runs while the router and handlers exist. The default
  // messenger is cleared because it points at a member that is about to be destroyed.
  ~MultiWindowManagerTest() override {
    pump();
    MultiWindowManager::resetForTesting();
    engine::setUncaughtErrorHandler(previousHandler);
    engine::setDefaultMessenger(nullptr);
  }

  void pump() {
    // A delivered message can schedule a continuation, and a continuation can send another
    // message, so one pass is not enough. The loop ends after a round in which neither side had
    // work.
    while (loop.runPending() + clock.flush() > 0) {
    }
  }

  // Starts the task, pumps until nothing is left to do and returns its result. An exception in the
  // task comes out of get(), so a failed operation throws here too.
  template <typename T>
  T run(QCoro::Task<T>&& task) {
    auto future = engine::toFuture(std::move(task));
    pump();
    EXPECT_TRUE(future.isCompleted());
    if constexpr (std::is_void_v<T>) {
      future.get();
    } else {
      return future.get();
    }
  }

  // A call from the plugin to this engine; the decoded envelope.
  channels::StandardMethodCodec::Envelope pushCall(const std::string& method,
                                                   const EncodableValue& args) {
    // Filled by the reply callback, which captures it by reference and is expected to run during
    // the pump below.
    std::optional<channels::StandardMethodCodec::Envelope> out;
    const channels::StandardMethodCodec codec;
    channels::ByteBuffer bytes = codec.encodeMethodCall({method, args});
    // Sending from the second end makes the message arrive at the first, where the manager's
    // channel handler listens.
    loop.second().send(
        kMultiWindowChannel, bytes.data(), bytes.size(),
        [&](const uint8_t* data, size_t size) { out = codec.decodeEnvelope(data, size); });
    pump();
    EXPECT_TRUE(out.has_value()) << method << " got no reply";
    return out.value_or(channels::StandardMethodCodec::Envelope{
        channels::StandardMethodCodec::Envelope::Kind::notImplemented, {}, {}});
  }

  // Reads the "msg" field from the JSON parameters of every log_event message the scripted host
  // received, in the order the host returns them.
  std::vector<std::string> logLines() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("log_event"))
      out.push_back(nlohmann::ordered_json::parse(*m.params).at("msg").get<std::string>());
    return out;
  }

  // Declaration order matters from here on: the clock comes before the object that puts it in use,
  // and the host and loopback before the router and plugin that refer to them. Destruction runs in
  // reverse.
  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  app_testing::HostApiScript host;
  channels::testing::LoopbackMessenger loop;
  PluginRouter router;
  channels::MethodChannel plugin;
  std::function<Answer(const MethodCall&)> answer;
  std::vector<MethodCall> calls;
  engine::UncaughtErrorHandler previousHandler;
  int uncaught = 0;
};

// Makes a handler that gives the same value for any call. When seen is given, the method and
// arguments are noted there first, so that vector must outlive the calls.
MultiWindowHandler answering(EncodableValue value, std::vector<std::string>* seen = nullptr) {
  return [value, seen](std::string method, EncodableValue args) -> QCoro::Task<EncodableValue> {
    if (seen) seen->push_back(method + " " + hostValueText(args));
    co_return value;
  };
}

TEST_F(MultiWindowManagerTest, CreateWindowWithParamSendsOnlyWhatIsSet) {
  answer = [](const MethodCall&) { return Answer{.value = EncodableMap{{"windowId", 7}}}; };
  struct Case {
    MultiWindowParam param;
    EncodableMap expected;
  };
  // The maps are compared whole, so a field left unset must be absent, not sent as null. In the
  // second case this also holds inside the position, where just "left" is set.
  const Case cases[] = {
      {{.routeName = "ConfSubtitleMainPage"}, {{"routeName", "ConfSubtitleMainPage"}}},
      {{.routeName = "ConfAigcWindow",
        .borderless = true,
        .size = SizeParam{360.0, 48.0},
        .position = PositionParam{.left = 10.0}},
       {{"routeName", "ConfAigcWindow"},
        {"borderless", true},
        {"size", EncodableMap{{"width", 360.0}, {"height", 48.0}}},
        {"position", EncodableMap{{"left", 10.0}}}}},
  };
  for (const auto& c : cases) {
    // Drops the calls of the previous case, so the size check below proves that one creation makes
    // one plugin call.
    calls.clear();
    WindowControllerImpl controller = run(MultiWindowManager::createWindowWithParam(c.param));
    EXPECT_EQ(controller.windowId(), 7);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "create_window");
    EXPECT_EQ(calls[0].arguments, EncodableValue(c.expected));
  }
}

TEST_F(MultiWindowManagerTest, CreateWindowReadsTheIdFromAMapOrItsJsonText) {
  struct Case {
    EncodableValue answer;
    int64_t id;
  };
  // Both integer widths must be read: 1 << 40 is 1099511627776, which does not fit in 32 bits.
  // Negative ids pass as well, so -1 is not taken for a failure.
  const Case cases[] = {
      {EncodableMap{{"windowId", int32_t{3}}}, 3},
      {EncodableMap{{"other", true}, {"windowId", int64_t{1} << 40}}, int64_t{1} << 40},
      {EncodableValue(R"({"windowId": 12, "extra": "x"})"), 12},
      {EncodableValue(R"({"windowId": -1})"), -1},
  };
  for (const auto& c : cases) {
    answer = [&](const MethodCall&) { return Answer{.value = c.answer}; };
    EXPECT_EQ(run(MultiWindowManager::createWindow({{"routeName", "x"}})).windowId(), c.id)
        << hostValueText(c.answer);
  }
}

TEST_F(MultiWindowManagerTest, CreateWindowFailsWithoutAnIntegerId) {
  // Nothing is converted to an integer: the text "5" and the double 5.0 both fail. The key is
  // case-sensitive, "[5]" is valid JSON but no object, and a bare 5 is not accepted in place of
  // the map.
  const EncodableValue answers[] = {
      EncodableValue(),
      EncodableMap{},
      EncodableMap{{"windowId", "5"}},
      EncodableMap{{"windowId", 5.0}},
      EncodableMap{{"windowid", 5}},
      EncodableValue(R"({"windowId": "5"})"),
      EncodableValue(R"({"windowId": 5.5})"),
      EncodableValue("not json"),
      EncodableValue("[5]"),
      EncodableValue(int64_t{5}),
      EncodableList{EncodableValue(5)},
  };
  for (const auto& a : answers) {
    answer = [&](const MethodCall&) { return Answer{.value = a}; };
    auto future = engine::toFuture(MultiWindowManager::createWindow({}));
    pump();
    // Stops the test if the call is still pending, so that get() is asked for the error of a
    // finished task.
    ASSERT_TRUE(future.isCompleted());
    EXPECT_THROW(future.get(), WindowCreationError) << hostValueText(a);
  }
}

TEST_F(MultiWindowManagerTest, PluginErrorsAndSilenceReachTheCaller) {
  // A controller can be built straight from a channel and an id, so no window has to be created
  // first.
  const WindowControllerImpl controller(multiWindowChannel(), 4);
  using Op = std::function<QCoro::Task<void>()>;
  // One operation for each route to the plugin: creating, calling a child, calling the parent and
  // acting on a window. All must report failures in the same way.
  const std::pair<const char*, Op> ops[] = {
      {"create", []() -> QCoro::Task<void> { co_await MultiWindowManager::createWindow({}); }},
      {"sub",
       []() -> QCoro::Task<void> { co_await MultiWindowManager::invokeSubWindowMethod(2, "m"); }},
      {"parent",
       []() -> QCoro::Task<void> { co_await MultiWindowManager::invokeParentWindowMethod("m"); }},
      {"show", [controller]() -> QCoro::Task<void> { co_await controller.show(); }},
  };
  for (const auto& [name, op] : ops) {
    answer = [](const MethodCall&) { return Answer{.kind = Answer::Kind::error, .code = "E7"}; };
    auto failed = engine::toFuture(op());
    pump();
    ASSERT_TRUE(failed.isCompleted()) << name;
    try {
      failed.get();
      // Without this line, an operation that wrongly succeeded would leave the try block quietly
      // and pass.
      ADD_FAILURE() << name << " did not fail";
    } catch (const WindowPluginError& e) {
      // The code and message must arrive exactly as the plugin gave them; the message is the fixed
      // text in the fixture's handler.
      EXPECT_EQ(e.code, "E7") << name;
      EXPECT_EQ(e.message, "plugin says no") << name;
    }
    // A call the plugin does not implement has its own exception type, so callers can tell it from
    // a refusal.
    answer = [](const MethodCall&) { return Answer{.kind = Answer::Kind::none}; };
    auto silent = engine::toFuture(op());
    pump();
    ASSERT_TRUE(silent.isCompleted()) << name;
    EXPECT_THROW(silent.get(), WindowPluginMissing) << name;
  }
}

TEST_F(MultiWindowManagerTest, ControllerActionsCarryTheIdTheActionAndAMap) {
  // The plugin returns a string on purpose: window actions have no result, and an unexpected value
  // must not make them fail.
  answer = [](const MethodCall&) { return Answer{.value = EncodableValue("ignored")}; };
  using Op = std::function<QCoro::Task<void>(const WindowController&)>;
  struct Case {
    Op op;
    std::string action;
    EncodableMap args;
  };
  // Actions without parameters still send an empty map for "args", not null.
  const Case cases[] = {
      {[](const WindowController& c) { return c.show(); }, "show", {}},
      {[](const WindowController& c) { return c.hide(); }, "hide", {}},
      {[](const WindowController& c) { return c.close(); }, "close", {}},
      {[](const WindowController& c) { return c.center(); }, "center", {}},
      {[](const WindowController& c) { return c.miniaturize(); }, "miniaturize", {}},
      {[](const WindowController& c) { return c.toggleFullScreen(); }, "toggleFullScreen", {}},
      {[](const WindowController& c) { return c.doWindowAction("custom"); }, "custom", {}},
      {[](const WindowController& c) {
         return c.update({{"title", "New"}, {"movable", false}});
       },
       "update",
       {{"title", "New"}, {"movable", false}}},
      {[](const WindowController& c) {
         // Built from two corners, so the size is their difference: 310.5 - 10 = 300.5 wide and
         // 220 - 20 = 200 high. The corners themselves are not sent.
         return c.setFrame(QRectF(QPointF(10, 20), QPointF(310.5, 220)));
       },
       "setFrame",
       {{"left", 10.0}, {"top", 20.0}, {"width", 300.5}, {"height", 200.0}, {"absolute", false}}},
      {[](const WindowController& c) { return c.setFrame(QRectF(-5, -6, 7, 8), true); },
       "setFrame",
       {{"left", -5.0}, {"top", -6.0}, {"width", 7.0}, {"height", 8.0}, {"absolute", true}}},
  };
  // Runs every action with an ordinary id and with -1, which must go out unchanged.
  for (int64_t id : {int64_t{9}, int64_t{-1}}) {
    const WindowControllerImpl controller(multiWindowChannel(), id);
    for (const auto& c : cases) {
      calls.clear();
      run(c.op(controller));
      ASSERT_EQ(calls.size(), 1u) << c.action;
      EXPECT_EQ(calls[0].method, "do_window_action");
      EXPECT_EQ(calls[0].arguments, EncodableValue(EncodableMap{
                                        {"windowId", id}, {"action", c.action}, {"args", c.args}}))
          << c.action << " on " << id;
    }
  }
}

TEST_F(MultiWindowManagerTest, CallsToOtherWindowsReturnTheirHandlersAnswers) {
  // Echoes the method and arguments back as the result, so one comparison covers both what was
  // sent and that the answer reached the caller untouched.
  answer = [](const MethodCall& call) {
    return Answer{.value = EncodableList{EncodableValue(call.method), call.arguments}};
  };
  EXPECT_EQ(
      run(MultiWindowManager::invokeSubWindowMethod(5, "update_title", EncodableMap{{"t", "a"}})),
      EncodableValue(EncodableList{"invoke_sub_window_method",
                                   EncodableMap{{"windowId", int64_t{5}},
                                                {"method", "update_title"},
                                                {"args", EncodableMap{{"t", "a"}}}}}));
  // A call to the parent carries no windowId, and arguments left out are still sent as an explicit
  // null under "args".
  EXPECT_EQ(run(MultiWindowManager::invokeParentWindowMethod("window_ready")),
            EncodableValue(EncodableList{
                "invoke_parent_window_method",
                EncodableMap{{"method", "window_ready"}, {"args", EncodableValue()}}}));
}

TEST_F(MultiWindowManagerTest, OverlappingCallsGetTheirOwnAnswers) {
  std::vector<std::unique_ptr<channels::MethodResult>> held;
  // Replaces the fixture's handler, so calls are no longer recorded or answered here; the result
  // objects are held until the test replies.
  plugin.setMethodCallHandler(
      [&](const MethodCall&, std::unique_ptr<channels::MethodResult> result) {
        held.push_back(std::move(result));
      });
  auto first = engine::toFuture(MultiWindowManager::invokeSubWindowMethod(1, "a"));
  auto second = engine::toFuture(MultiWindowManager::invokeSubWindowMethod(2, "b"));
  pump();
  ASSERT_EQ(held.size(), 2u);
  // Answers in reverse order. If replies were matched by arrival, the first call would wrongly
  // complete with "two".
  held[1]->success(EncodableValue("two"));
  pump();
  EXPECT_FALSE(first.isCompleted());
  ASSERT_TRUE(second.isCompleted());
  held[0]->success(EncodableValue("one"));
  pump();
  EXPECT_EQ(first.get(), EncodableValue("one"));
  EXPECT_EQ(second.get(), EncodableValue("two"));
}

TEST_F(MultiWindowManagerTest, HandlersAreStoredReplacedAndRemovedById) {
  // Removing what is not there changes nothing and installs nothing.
  MultiWindowManager::setMethodHandler(3, nullptr);
  EXPECT_TRUE(MultiWindowManager::multiWndEventMap().empty());
  EXPECT_FALSE(MultiWindowManager::isChannelHandlerInstalled());
  EXPECT_FALSE(loop.first().hasHandler(kMultiWindowChannel));

  // The first real handler also installs the channel's own handler, on the engine's end of the
  // loopback.
  MultiWindowManager::setMethodHandler(-1, answering("first"));
  EXPECT_TRUE(MultiWindowManager::isChannelHandlerInstalled());
  EXPECT_TRUE(loop.first().hasHandler(kMultiWindowChannel));
  MultiWindowManager::setMethodHandler(8, answering("eight"));
  EXPECT_EQ(pushCall("m", EncodableMap{{"windowId", -1}}).result, EncodableValue("first"));
  MultiWindowManager::setMethodHandler(-1, answering("second"));
  // Setting a handler for an id that has one replaces it, so there are still two entries: -1 and
  // 8.
  EXPECT_EQ(MultiWindowManager::multiWndEventMap().size(), 2u);
  EXPECT_EQ(pushCall("m", EncodableMap{{"windowId", -1}}).result, EncodableValue("second"));
  EXPECT_EQ(pushCall("m", EncodableMap{{"windowId", 8}}).result, EncodableValue("eight"));

  MultiWindowManager::setMethodHandler(-1, nullptr);
  // Removal touches just the given id; the handler for 8 stays.
  EXPECT_EQ(MultiWindowManager::multiWndEventMap().count(-1), 0u);
  EXPECT_EQ(MultiWindowManager::multiWndEventMap().count(8), 1u);
  // The channel's handler stays once installed: calls for -1 now get null.
  const auto reply = pushCall("m", EncodableMap{{"windowId", -1}});
  // The kind is checked along with the value, because a null success differs from a reply of "not
  // implemented".
  EXPECT_EQ(reply.kind, channels::StandardMethodCodec::Envelope::Kind::success);
  EXPECT_TRUE(reply.result.isNull());
}

TEST_F(MultiWindowManagerTest, IncomingCallsReachTheHandlerOfTheirWindowId) {
  std::vector<std::string> seen;
  MultiWindowManager::setMethodHandler(-1, answering(EncodableMap{{"ok", true}}, &seen));
  MultiWindowManager::setMethodHandler(
      6, [](std::string method, EncodableValue) -> QCoro::Task<EncodableValue> {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine, so
        // the exception is stored in the task instead of leaving the call directly.
        throw std::runtime_error("cannot " + method);
        co_return EncodableValue();
      });
  MultiWindowManager::setMethodHandler(
      2, [](std::string, EncodableValue) -> QCoro::Task<EncodableValue> {
        // This exception type carries its own code, which must reach the caller as "busy"; the
        // plain runtime_error above becomes the general "error".
        throw WindowPluginError("busy", "later", EncodableValue(int64_t{3}));
        co_return EncodableValue();
      });
  using Kind = channels::StandardMethodCodec::Envelope::Kind;
  struct Case {
    EncodableValue args;
    Kind kind;
    EncodableValue result;
    std::string code;
  };
  // Two outcomes are easy to mix up: a valid id without a handler, such as 99, succeeds with null,
  // while an id that is missing or not an integer is an error. Both integer widths of -1 find the
  // same handler.
  const Case cases[] = {
      {EncodableMap{{"windowId", int32_t{-1}}, {"args", EncodableMap{{"a", 1}}}}, Kind::success,
       EncodableMap{{"ok", true}}, ""},
      {EncodableMap{{"windowId", int64_t{-1}}}, Kind::success, EncodableMap{{"ok", true}}, ""},
      {EncodableMap{{"windowId", 99}, {"args", "x"}}, Kind::success, EncodableValue(), ""},
      {EncodableMap{{"windowId", 6}}, Kind::error, EncodableValue(), "error"},
      {EncodableMap{{"windowId", 2}}, Kind::error, EncodableValue(), "busy"},
      {EncodableMap{{"windowId", "-1"}}, Kind::error, EncodableValue(), "error"},
      {EncodableMap{{"windowId", -1.0}}, Kind::error, EncodableValue(), "error"},
      {EncodableMap{{"args", 1}}, Kind::error, EncodableValue(), "error"},
      {EncodableValue("not a map"), Kind::error, EncodableValue(), "error"},
      {EncodableValue(), Kind::error, EncodableValue(), "error"},
  };
  for (const auto& c : cases) {
    const auto reply = pushCall("update_data", c.args);
    EXPECT_EQ(reply.kind, c.kind) << hostValueText(c.args);
    if (c.kind == Kind::success) EXPECT_EQ(reply.result, c.result) << hostValueText(c.args);
    if (c.kind == Kind::error) EXPECT_EQ(reply.error.code, c.code) << hostValueText(c.args);
  }
  // Only the two calls for -1 reached its handler; malformed ids reached none.
  EXPECT_EQ(seen, (std::vector<std::string>{"update_data {a: 1}", "update_data null"}));
  // Exceptions from handlers are turned into error replies, so none may also show up as uncaught.
  EXPECT_EQ(uncaught, 0);
  const auto lines = logLines();
  // Every call leaves one log line, even those with malformed arguments, so logging must not
  // depend on the id being readable.
  ASSERT_EQ(lines.size(), std::size(cases));
  EXPECT_EQ(lines[0], "[MultiWindowChannel]--update_data, {windowId: -1, args: {a: 1}}");
  EXPECT_EQ(lines.back(), "[MultiWindowChannel]--update_data, null");
}

TEST_F(MultiWindowManagerTest, AHandlerMayAwaitBeforeItAnswers) {
  // The handler holds a copy of the completer, yet completing this one resolves the future it
  // awaits, so copies share their state.
  engine::Completer<EncodableValue> later;
  MultiWindowManager::setMethodHandler(
      4, [later](std::string, EncodableValue) -> QCoro::Task<EncodableValue> {
        co_return co_await later.future();
      });
  // Sends by hand because pushCall expects the reply by the end of its pump, and here it has to
  // stay open.
  std::optional<channels::StandardMethodCodec::Envelope> reply;
  const channels::StandardMethodCodec codec;
  auto bytes = codec.encodeMethodCall({"slow", EncodableMap{{"windowId", 4}}});
  loop.second().send(kMultiWindowChannel, bytes.data(), bytes.size(),
                     [&](const uint8_t* d, size_t n) { reply = codec.decodeEnvelope(d, n); });
  pump();
  // The pump ran until there was no work left, so no reply at this point means the call is really
  // waiting for the handler.
  EXPECT_FALSE(reply);
  // Replacing the handler meanwhile does not disturb the running call.
  MultiWindowManager::setMethodHandler(4, answering("new"));
  later.complete(EncodableValue("late"));
  pump();
  ASSERT_TRUE(reply);
  // Expecting "late" and not "new" shows that the call is answered by the handler it started with.
  EXPECT_EQ(reply->result, EncodableValue("late"));
}

}  // namespace
