// The exception catcher against the scripted host: which errors are
// reported, with what custom data, and the report's exact form.
#include "app/services/front_exception_catcher.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <QString>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/services/api2_host.h"
#include "app/services/exception_white_list.h"
#include "app/services/front_exception_pef_plugin.h"
#include "app/services/http_exception.h"
#include "app/services/fxc_reporter_custom.h"
#include "app/services/network_errors.h"
#include "app/services/tests/services_fixture.h"
#include "app/shell/app_runtime.h"
#include "platform/engine/qt_scheduler.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/navigator/framework_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// Adds nothing but a type of its own, to show that the white list compares the exact type and does
// not accept derived ones.
class SubFPSException : public FPSException {
 public:
  using FPSException::FPSException;
};

class CatcherTest : public ServicesTest {
 protected:
  CatcherTest() {
    // Report texts show local time, so the zone is fixed to UTC to make the expected strings hold
    // on any machine. tzset makes the C library take up the changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
    // The page path is process-wide and may still hold what an earlier test set.
    currentPagePath().reset();
    FrontExceptionCatcher::setConsoleSink(
        [this](const std::string& line) { console.push_back(line); });
  }
  // The sink captures this fixture, so it is removed before the fixture goes.
  ~CatcherTest() override { FrontExceptionCatcher::setConsoleSink(nullptr); }

  // The entry's catcher: the page name as custom data, the white list as filter.
  std::unique_ptr<FrontExceptionCatcher> entryCatcher(
      std::shared_ptr<FXCErrorReporter> reporter = std::make_shared<FXCReporterCustom>()) {
    auto catcher = std::make_unique<FrontExceptionCatcher>(
        [] {
          // Evaluated when a report is made and not when the catcher is built, so a report names
          // the page current at that moment. The value is optional: with no route yet, the key is
          // present with a null.
          return FXCCustomData{{"pageName", currentPagePath()}};
        },
        std::move(reporter),
        [](FXCExceptionType, std::exception_ptr error, const std::optional<std::string>&) {
          // The decision rests on the error alone; the exception type and the stack are ignored.
          return FrontExceptionPefPlugin::needReportException(error);
        });
    catcher->_setup();
    return catcher;
  }

  // Reporting runs as a task, so the clock is drained before the host's messages are read. The
  // parameters arrive as JSON text and are parsed with their key order kept, which the format test
  // relies on. Messages add up over a test, so looping tests clear the host between cases.
  std::vector<Json> reports() {
    clock.runUntilIdle();
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("front_crash_report")) {
      EXPECT_EQ(m.msgType, std::optional<std::string>("front_msg_type_normal"));
      out.push_back(Json::parse(*m.params));
    }
    return out;
  }

  std::vector<std::string> console;
};

template <typename E>
std::exception_ptr errorOf(E e) {
  // Wraps the value without throwing it, so the error carries no stack. E is deduced from the
  // argument, which keeps a derived type from being cut down to its base.
  return std::make_exception_ptr(std::move(e));
}

TEST_F(CatcherTest, WhiteListDropsListedTypesExactlyAndListedTextsInAnyCase) {
  // The first rows are decided by type, the later ones by message text. A subtype of a listed type
  // is still reported, and so is HttpException, which is a different type from the listed
  // HttpProtocolException. The text "http Request FAILED 500" is dropped whatever its case. The
  // thrown 42 has neither a listed type nor a message to match, so it is reported.
  struct Case {
    const char* what;
    std::exception_ptr error;
    bool reported;
  } cases[] = {
      {"catcher's own type", errorOf(FPSException("x")), false},
      {"subtype of a listed type", errorOf(SubFPSException("x")), true},
      {"socket error", errorOf(SocketException("reset")), false},
      {"handshake error", errorOf(HandshakeException("bad cert")), false},
      {"http protocol error", errorOf(HttpProtocolException("closed")), false},
      {"the app's own API error", errorOf(HttpException(std::string("forbidden"), 403)), true},
      {"host channel error", errorOf(HostChannelError("channel-error", "gone")), false},
      {"listed text, other case", errorOf(std::runtime_error("GET x: http Request FAILED 500")),
       false},
      {"image text", errorOf(std::runtime_error("invalid image data")), false},
      {"missing url", errorOf(std::runtime_error("Failed to find definition for URL x")), false},
      {"database text", errorOf(std::runtime_error("DatabaseException(no such table: t)")), false},
      {"another error", errorOf(std::runtime_error("index out of range")), true},
      {"not a std::exception", std::make_exception_ptr(42), true},
  };
  auto catcher = entryCatcher();
  for (const auto& c : cases) {
    host.clearSent();
    // The filter is asked directly and then once more through the catcher, so a row fails if
    // either the rule or its connection to the catcher breaks.
    EXPECT_EQ(FrontExceptionPefPlugin::needReportException(c.error), c.reported) << c.what;
    catcher->onError(FXCExceptionType::zone, c.error);
    EXPECT_EQ(reports().size(), c.reported ? 1u : 0u) << c.what;
  }
}

TEST_F(CatcherTest, ReportCarriesPageCustomDataAndFormat) {
  // The top frame lies under package:desktop, one of the trees that count as the app's own, so its
  // member ConfTool.build becomes the short symbol. The other stack has no such frame.
  const std::string stackFromApp =
      "#0      ConfTool.build (package:desktop/conf/tool.dart:12:5)\n"
      "#1      Element.mount (package:ui/widgets/framework.dart:40:3)";
  const std::string stackElsewhere =
      "#0      Element.mount (package:ui/widgets/framework.dart:40:3)";
  struct Case {
    const char* what;
    std::optional<std::string> page;
    std::optional<std::string> stack;
    std::string expectPage;
    std::string expectCustom;
    // No value means that the key must be absent from the report, while an empty string means that
    // it is present and empty. A report without a stack has neither key; a stack without an app
    // frame has a trace and an empty symbol.
    std::optional<std::string> expectTrace;
    std::optional<std::string> expectSymbol;
  } cases[] = {
      {"before the first route", std::nullopt, std::nullopt, "unknown", "{pageName: null}",
       std::nullopt, std::nullopt},
      {"empty page", std::string(""), std::nullopt, "unknown", "{pageName: }", std::nullopt,
       std::nullopt},
      {"after a route, stack from the app", std::string("/ConfMainWindow"), stackFromApp,
       "/ConfMainWindow", "{pageName: /ConfMainWindow}",
       std::string("package:desktop/conf/tool.dart:12:5 in ConfTool.build\n"
                   "package:ui/widgets/framework.dart:40:3 in Element.mount"),
       std::string("ConfTool.build")},
      {"stack from elsewhere", std::string("/IMMainWindow"), stackElsewhere, "/IMMainWindow",
       "{pageName: /IMMainWindow}",
       std::string("package:ui/widgets/framework.dart:40:3 in Element.mount"), std::string("")},
  };
  auto catcher = entryCatcher();
  for (const auto& c : cases) {
    host.clearSent();
    // An unset page and an empty one are both reported as unknown. The custom text still tells
    // them apart, as {pageName: null} and {pageName: }.
    currentPagePath() = c.page;
    catcher->onError(FXCExceptionType::zone, errorOf(std::runtime_error("boom")), c.stack);
    auto sent = reports();
    ASSERT_EQ(sent.size(), 1u) << c.what;
    const Json& r = sent[0];
    std::vector<std::string> keys;
    for (const auto& [k, v] : r.items()) keys.push_back(k);
    // Compares the sequence as well as the names, which works because the parsed JSON keeps its
    // order.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"page", "message", "excTime", "business", "exceptionData"}))
        << c.what;
    EXPECT_EQ(r["page"], c.expectPage) << c.what;
    EXPECT_EQ(r["message"], "boom");
    // The time is in milliseconds, taken from the virtual clock. The same instant shows as
    // 2026-01-01 00:00:00.000 in the text below.
    EXPECT_EQ(r["excTime"], engine::testing::VirtualScheduler::kDefaultStart);
    const Json& b = r["business"];
    EXPECT_EQ(b["page"], c.expectPage);
    EXPECT_EQ(b["type"], "frontexception");
    EXPECT_EQ(b["custom"], c.expectCustom) << c.what;
    EXPECT_EQ(b.contains("fronttrace"), c.expectTrace.has_value()) << c.what;
    EXPECT_EQ(b.contains("short_symbol"), c.expectSymbol.has_value()) << c.what;
    if (c.expectTrace) EXPECT_EQ(b["fronttrace"], *c.expectTrace) << c.what;
    if (c.expectSymbol) EXPECT_EQ(b["short_symbol"], *c.expectSymbol) << c.what;
    // The text holds the stack as it was given, one frame per line starting with its number, or
    // the word null without one. The rewritten form, location first and then member, is found just
    // in fronttrace.
    const std::string text = r["exceptionData"];
    EXPECT_EQ(text,
              "\n============================== Front Exception "
              "==============================\n"
              "zone occurred on 2026-01-01 00:00:00.000\n"
              "Run mode: release\n"
              "Platform: iOS\n"
              "Message: boom\n"
              "Stack: \n" +
                  c.stack.value_or("null") + "\n")
        << c.what;
  }
}

TEST_F(CatcherTest, NoCustomDataLeavesOutTheCustomKey) {
  // An empty map is treated as no custom data, so the key is dropped instead of being sent as
  // empty braces. The null filter lets the error through, and without a pageName entry the page
  // falls back to unknown.
  FrontExceptionCatcher catcher([] { return FXCCustomData{}; },
                                std::make_shared<FXCReporterCustom>(), nullptr);
  catcher._setup();
  catcher.onError(FXCExceptionType::isolate, errorOf(std::runtime_error("e")));
  auto sent = reports();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0]["business"].contains("custom"));
  // Errors of the isolate kind are sent as fronterror, in contrast to frontexception for the zone
  // kind.
  EXPECT_EQ(sent[0]["business"]["type"], "fronterror");
  EXPECT_EQ(sent[0]["page"], "unknown");
}

TEST_F(CatcherTest, EveryHookEndsInTheCatcherWithItsType) {
  std::vector<std::string> previous;
  // Installed before the catcher is, so that the catcher finds it and keeps it as the handler to
  // call afterwards.
  nav::setFrameworkErrorHandler([&](const nav::FrameworkErrorDetails&) {
    // The kept handler runs after the report has been started.
    previous.push_back("handler, reports so far " +
                       std::to_string(host.sentMessages("front_crash_report").size()));
  });
  // A made-up address that is compared and never dereferenced; no widget is needed to show that
  // the kept builder's result comes back.
  QWidget* keptView = reinterpret_cast<QWidget*>(0x1);
  nav::setErrorViewBuilder([&](const nav::FrameworkErrorDetails&) { return keptView; });
  auto catcher = entryCatcher();
  struct Case {
    const char* what;
    std::function<void()> raise;
    const char* type;
  } cases[] = {
      {"toolkit error",
       [] {
         nav::reportFrameworkError({errorOf(std::runtime_error("layout")), {}, {}});
       },
       "fronterror"},
      {"main-thread error", [] { nav::reportThreadError(errorOf(std::runtime_error("slot"))); },
       "fronterror"},
      {"zone error", [] { engine::reportUncaught(errorOf(std::runtime_error("task"))); },
       "frontexception"},
  };
  // The body is empty because the call is made for its hooks. They stay in place after it returns,
  // and the cases below depend on that.
  runZonedWithExceptionCather(*catcher, [] {});
  for (const auto& c : cases) {
    host.clearSent();
    c.raise();
    auto sent = reports();
    ASSERT_EQ(sent.size(), 1u) << c.what;
    EXPECT_EQ(sent[0]["business"]["type"], c.type) << c.what;
  }
  // Of the three errors, just the toolkit one goes through the framework handler, so the kept
  // handler ran once. The count it saw was 1, so the report had been sent before the handler was
  // called.
  ASSERT_EQ(previous.size(), 1u);
  // The kept handler runs once the report has been started.
  EXPECT_EQ(previous[0], "handler, reports so far 1");

  host.clearSent();
  // Building an error view has two effects: the failure is reported and the kept builder still
  // supplies the widget.
  EXPECT_EQ(nav::buildErrorView({errorOf(std::runtime_error("build")), {}, {}}), keptView);
  EXPECT_EQ(reports().size(), 1u);

  host.clearSent();
  // An exception leaving the body is caught inside the call and reported as a zone error, so the
  // test goes on after it.
  runZonedWithExceptionCather(*catcher, [] { throw std::runtime_error("in the body"); });
  auto sent = reports();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["message"], "in the body");
}

// Where the errors below are thrown, and the line the reports must name.
constexpr int kThrowLine = __LINE__ + 1;
[[gnu::noinline]] void failWhereTheReportShows() { throw std::runtime_error("deep"); }

// The delay makes the throw happen after the task has been resumed by the scheduler, when the code
// that started it has long returned. Draining the clock in reports() is what gets it that far.
QCoro::Task<> failingTask() {
  co_await engine::delay(10);
  failWhereTheReportShows();
}

TEST_F(CatcherTest, ThrownErrorsCarryTheStackWhereTheyWereThrown) {
  auto catcher = entryCatcher();
  // Installs the hooks that the detached task and the two toolkit paths report through.
  runZonedWithExceptionCather(*catcher, [] {});
  struct Case {
    const char* what;
    std::function<void()> raise;
    const char* type;
  } cases[] = {
      {"zone body",
       [&] { runZonedWithExceptionCather(*catcher, [] { failWhereTheReportShows(); }); },
       "frontexception"},
      {"task nobody awaits", [] { engine::detach(failingTask()); }, "frontexception"},
      {"toolkit error",
       [] {
         // The error is really thrown and then passed on as the current exception. The pointer
         // refers to the same exception object, so the stack of the throw can still be found for
         // it.
         try {
           failWhereTheReportShows();
         } catch (...) {
           nav::reportFrameworkError({std::current_exception(), {}, {}});
         }
       },
       "fronterror"},
      {"main-thread error",
       [] {
         try {
           failWhereTheReportShows();
         } catch (...) {
           nav::reportThreadError(std::current_exception());
         }
       },
       "fronterror"},
  };
  // kThrowLine is computed as the line after its own, so the throwing function must stay directly
  // below that constant, with nothing inserted between them. The function is also kept from being
  // inlined, so that it has a frame of its own to be named.
  const std::string where = "front_exception_catcher_test.cpp:" + std::to_string(kThrowLine) + ":";
  for (const auto& c : cases) {
    host.clearSent();
    c.raise();
    auto sent = reports();
    ASSERT_EQ(sent.size(), 1u) << c.what;
    const Json& b = sent[0]["business"];
    EXPECT_EQ(b["type"], c.type) << c.what;
    ASSERT_TRUE(b.contains("fronttrace")) << c.what;
    const std::string trace = b["fronttrace"];
    // The first trace line is the innermost frame. It has to be the throwing function itself, not
    // the place where the error was caught or handed over.
    const std::string first = trace.substr(0, trace.find('\n'));
    // "location in member", the throwing function first.
    EXPECT_NE(first.find(where), std::string::npos) << c.what << ": " << first;
    EXPECT_NE(first.find(" in "), std::string::npos) << first;
    EXPECT_NE(first.find("failWhereTheReportShows"), std::string::npos) << first;
    // More than one line break means at least three frames, so the callers are recorded too.
    EXPECT_GT(std::count(trace.begin(), trace.end(), '\n'), 1) << trace;
    // Every frame of the stack text reads back as one location and one name.
    const std::string text = sent[0]["exceptionData"];
    // The 8 is the length of the marker including its space and line break, so the text left over
    // starts at the first frame.
    const std::string stack = text.substr(text.find("Stack: \n") + 8);
    // Trace lines are separated by line breaks while each stack line ends in one. Five frames give
    // four breaks in the trace and five in the stack, hence the added 1.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n') + 1,
              std::count(stack.begin(), stack.end(), '\n'))
        << stack;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
      // Parentheses enclose the location in the stack text. One left over here would mean that a
      // frame was split at the wrong place, for instance inside a function signature.
      const std::string location = line.substr(0, line.find(" in "));
      EXPECT_EQ(location.find_first_of("()"), std::string::npos) << line;
    }
    // No frame comes from a tree named desktop/ or domain_module/.
    EXPECT_EQ(b["short_symbol"], "") << c.what;
    EXPECT_NE(text.find("Stack: \n#0 "), std::string::npos) << text;
  }
  // An error that was never thrown has no stack.
  host.clearSent();
  // Made with make_exception_ptr and passed without a stack, so there is no throw to take one from
  // and the key is left out.
  catcher->onError(FXCExceptionType::zone, errorOf(std::runtime_error("made")));
  auto sent = reports();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0]["business"].contains("fronttrace"));
}

// Takes its answer from a function, so a case can report success, refusal, no result or a failure.
class ScriptedReporter : public FXCErrorReporter {
 public:
  explicit ScriptedReporter(std::function<std::optional<bool>()> outcome)
      : outcome_(std::move(outcome)) {}
  QCoro::Task<std::optional<bool>> reportException(FXCExceptionData, FXCReportContext) override {
    // Counted before the outcome runs, so a call that ends in an exception is counted too. The
    // exception is raised inside the coroutine and so reaches whoever awaits the task.
    ++calls;
    co_return outcome_();
  }
  std::string name() const override { return "ScriptedReporter"; }
  int calls = 0;

 private:
  std::function<std::optional<bool>()> outcome_;
};

TEST_F(CatcherTest, ReporterOutcomesBecomeWarningsNeverErrors) {
  // No result is handled like a refusal. A reporter that throws gives two lines, first the error
  // with its text and then the general failure line.
  struct Case {
    const char* what;
    std::function<std::optional<bool>()> outcome;
    std::vector<std::string> warnings;
  } cases[] = {
      {"reported", [] { return std::optional<bool>(true); }, {}},
      {"refused",
       [] { return std::optional<bool>(false); },
       {"ScriptedReporter failed to report error"}},
      {"no result",
       [] { return std::optional<bool>(); },
       {"ScriptedReporter failed to report error"}},
      {"failed",
       []() -> std::optional<bool> { throw std::runtime_error("disk full"); },
       {"Error occurred in ScriptedReporter: disk full",
        "ScriptedReporter failed to report error"}},
  };
  for (const auto& c : cases) {
    console.clear();
    auto reporter = std::make_shared<ScriptedReporter>(c.outcome);
    auto catcher = entryCatcher(reporter);
    catcher->onError(FXCExceptionType::zone, errorOf(std::runtime_error("x")));
    clock.runUntilIdle();
    EXPECT_EQ(reporter->calls, 1) << c.what;
    // Stops the case on a wrong count, since the loop below uses the console's index for the
    // expected list as well.
    ASSERT_EQ(console.size(), c.warnings.size()) << c.what;
    for (size_t i = 0; i < console.size(); ++i) {
      EXPECT_EQ(console[i],
                "[2026-01-01 00:00:00.000 | FrontExceptionCatcher | WARNING] " + c.warnings[i])
          << c.what;
    }
  }
  // The exception thrown by the failing reporter ended as a warning and did not reach the handler
  // for uncaught errors.
  EXPECT_TRUE(uncaught.empty());
}

// A reporter that answers a second after it was asked.
class SlowReporter : public FXCErrorReporter {
 public:
  QCoro::Task<std::optional<bool>> reportException(FXCExceptionData, FXCReportContext) override {
    // Answers false, which would print a warning if the catcher were still there to receive it. An
    // empty console in the test below therefore shows that the answer was dropped.
    co_await engine::delay(1000);
    co_return false;
  }
  std::string name() const override { return "SlowReporter"; }
};

TEST_F(CatcherTest, AReportStillPendingWhenTheCatcherGoesDoesNotReachIt) {
  auto catcher = entryCatcher(std::make_shared<SlowReporter>());
  catcher->onError(FXCExceptionType::zone, errorOf(std::runtime_error("x")));
  // Destroyed while the reporter is still waiting. Draining the clock afterwards lets the delay
  // end and the task finish without its catcher.
  catcher.reset();
  clock.runUntilIdle();
  EXPECT_TRUE(console.empty());
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(CatcherTest, AFilterThatSaysNoStopsBeforeAnyReporter) {
  // Would answer with success if asked, so the zero calls below come from the filter and not from
  // the reporter.
  auto reporter = std::make_shared<ScriptedReporter>([] { return std::optional<bool>(true); });
  std::vector<FXCExceptionType> seen;
  FrontExceptionCatcher catcher([] { return FXCCustomData{}; }, reporter,
                                [&](FXCExceptionType t, std::exception_ptr, const auto&) {
                                  seen.push_back(t);
                                  return false;
                                });
  catcher._setup();
  catcher.onError(FXCExceptionType::framework, errorOf(std::runtime_error("x")));
  clock.runUntilIdle();
  EXPECT_EQ(seen, std::vector<FXCExceptionType>{FXCExceptionType::framework});
  EXPECT_EQ(reporter->calls, 0);
  EXPECT_TRUE(host.sentMessages("front_crash_report").empty());
}

TEST_F(CatcherTest, AFailedReportIsNotReportedAgain) {
  // The host refuses the report itself, the one case where reporting an error produces another.
  host.failHostEvent("front_crash_report", "channel-error", "gone");
  auto catcher = entryCatcher();
  // With the hooks in place, a failure that escaped the reporter would come back as a new zone
  // error and send a second message. The single message counted at the end rules that loop out.
  runZonedWithExceptionCather(*catcher, [] {});
  ::testing::internal::CaptureStderr();
  catcher->onError(FXCExceptionType::zone, errorOf(std::runtime_error("x")));
  clock.runUntilIdle();
  // The failure is not looked at: no warning of the catcher, no console line.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(host.sentMessages("front_crash_report").size(), 1u);
}

TEST_F(CatcherTest, TimesShowMicrosecondsOnlyWhenThereAreAny) {
  using Micros = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;
  // The virtual start is in milliseconds, so it is multiplied by 1000 to give microseconds.
  const int64_t base = engine::testing::VirtualScheduler::kDefaultStart * 1000;
  // Three digits are shown when the microseconds are a whole number of milliseconds and six
  // otherwise: 7000 gives .007 and 7042 gives .007042. The last row adds 13 hours and 59 seconds
  // to check the other fields. The texts hold because the fixture sets the zone to UTC.
  struct Case {
    int64_t micros;
    const char* text;
  } cases[] = {
      {base, "2026-01-01 00:00:00.000"},
      {base + 7000, "2026-01-01 00:00:00.007"},
      {base + 7042, "2026-01-01 00:00:00.007042"},
      {base + 3600LL * 1000000 * 13 + 59 * 1000000LL, "2026-01-01 13:00:59.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatCatcherTime(Micros(std::chrono::microseconds(c.micros))), c.text);
  }
}

// Keeps the records it is given.
class KeepingReporter : public FXCErrorReporter {
 public:
  QCoro::Task<std::optional<bool>> reportException(FXCExceptionData data,
                                                   FXCReportContext) override {
    // Moves the whole record out, so a test can look at fields such as the time before they are
    // turned into text.
    kept.push_back(std::move(data));
    co_return true;
  }
  std::string name() const override { return "KeepingReporter"; }
  std::vector<FXCExceptionData> kept;
};

TEST_F(CatcherTest, OnTheWallClockTheTimeHasItsMicroseconds) {
  using namespace std::chrono;
  engine::QtScheduler wall;
  // Replaces the fixture's virtual clock for the rest of this test, so the catcher takes real
  // time. No event loop is run here.
  engine::ScopedScheduler useWall(wall);
  auto reporter = std::make_shared<KeepingReporter>();
  auto catcher = entryCatcher(reporter);
  std::vector<std::pair<FXCExceptionData::Clock::time_point, FXCExceptionData::Clock::time_point>>
      spans;
  for (int i = 0; i < 3; ++i) {
    // The readings enclose each call closely, which works because the record is made within
    // onError and not in a later turn.
    const auto before = system_clock::now();
    catcher->onError(FXCExceptionType::zone, errorOf(std::runtime_error("x")));
    spans.emplace_back(before, system_clock::now());
  }
  // All three records are there although no turn has run, so the reporter is called before onError
  // returns.
  ASSERT_EQ(reporter->kept.size(), 3u);
  for (size_t i = 0; i < spans.size(); ++i) {
    // Taken between the two readings, to the microsecond.
    EXPECT_GE(reporter->kept[i].time, time_point_cast<microseconds>(spans[i].first)) << i;
    EXPECT_LE(reporter->kept[i].time, spans[i].second) << i;
  }
}

TEST_F(CatcherTest, ShortSymbolComesFromTheAppsOwnTrees) {
  // The first line from desktop/ or domain_module/ decides, so frames above it are skipped and app
  // frames below it are ignored. The symbol is what follows the last " in " of that line: "Outer
  // in Inner.go" gives Inner.go. A matching line without that word gives an empty symbol.
  struct Case {
    const char* trace;
    const char* symbol;
  } cases[] = {
      {"", ""},
      {"package:ui/a.dart:1:1 in A.b", ""},
      {"package:ui/a.dart:1:1 in A.b\npackage:desktop/x.dart:2:3 in Main.run", "Main.run"},
      {"package:domain_module/y.dart:9:9 in Codec.read\npackage:desktop/x.dart:2:3 in M.r",
       "Codec.read"},
      {"desktop/z.dart in Outer in Inner.go", "Inner.go"},
      {"desktop/z.dart without the word", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FrontExceptionPefPlugin::parseSymbol(c.trace), c.symbol) << c.trace;
  }
}

}  // namespace
