/*
 * Collects errors from the engine's uncaught handler, the framework hooks and the thread listener,
 * and passes them all through onError. There each error becomes a record with time, text, stack
 * and custom data, goes through the filter and is handed to the reporters without waiting for
 * them. A reporter that fails only causes a console warning, so reporting cannot feed itself. The
 * handlers hold a plain pointer to the catcher, which is why its destructor takes them out again.
 */
#include "app/services/front_exception_catcher.h"

#include <time.h>

#include <cstdio>

#include "platform/engine/error_stack.h"
#include "platform/engine/qt_scheduler.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/navigator/framework_errors.h"

namespace {

using Micros = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

// The engine's clock counts milliseconds; when it is the wall clock itself,
// the moment is read to the microsecond, as the report text can show it.
Micros nowMicros() {
  if (dynamic_cast<const engine::QtScheduler*>(&engine::Scheduler::current())) {
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
  }
  return Micros(std::chrono::milliseconds(engine::now()));
}

// One key for the whole process: the latest navigatorKey() call replaces the earlier one,
// whichever catcher made it.
std::optional<nav::NavigatorKey>& keptKey() {
  static std::optional<nav::NavigatorKey> key;
  return key;
}

FrontExceptionCatcher::ConsoleSink& consoleSink() {
  static FrontExceptionCatcher::ConsoleSink sink;
  return sink;
}

void toConsole(const std::string& line) {
  if (consoleSink()) {
    consoleSink()(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

// The stack a hook hands over; when it has none, the one where the error
// was thrown.
std::optional<std::string> stackOf(const QString& stack, std::exception_ptr error) {
  if (stack.isEmpty()) return engine::thrownStack(error);
  return stack.toStdString();
}

// Waits for one reporter; its failure or refusal becomes a warning, never an
// error of the zone again.
QCoro::Task<> watchReporter(std::shared_ptr<FXCErrorReporter> reporter, FXCExceptionData data,
                            FXCReportContext context, std::function<void(std::string)> warn) {
  std::optional<bool> result;
  try {
    result = co_await reporter->reportException(std::move(data), context);
  } catch (...) {
    warn("Error occurred in " + reporter->name() + ": " +
         nav::errorText(std::current_exception()).toStdString());
  }
  // Anything but true counts as a failure, and so does a reporter that threw, as its result is
  // still empty; that case gives two warnings.
  if (result != true) warn(reporter->name() + " failed to report error");
}

}  // namespace

std::string exceptionTypeName(FXCExceptionType type) {
  switch (type) {
    case FXCExceptionType::zone:
      return "zone";
    case FXCExceptionType::framework:
      return "framework";
    case FXCExceptionType::isolate:
      return "isolate";
  }
  return "zone";
}

std::string FXCExceptionData::stringType() const {
  return type == FXCExceptionType::zone ? "frontexception" : "fronterror";
}

std::string formatCatcherTime(Micros time) {
  using namespace std::chrono;
  // Rounding down keeps the remainder between 0 and 999999 even before 1970: one microsecond
  // before the epoch is second -1 with 999999 left over.
  const auto seconds = floor<std::chrono::seconds>(time);
  const int64_t micros = duration_cast<microseconds>(time - seconds).count();
  const time_t t = static_cast<time_t>(seconds.time_since_epoch().count());
  struct tm local {};
  localtime_r(&t, &local);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(micros / 1000));
  std::string out = buffer;
  // The microsecond digits appear only when they are not zero: a remainder of 234000 prints as
  // .234, and 234567 as .234567.
  if (micros % 1000 != 0) {
    std::snprintf(buffer, sizeof buffer, "%03d", static_cast<int>(micros % 1000));
    out += buffer;
  }
  return out;
}

std::string formatLogRecord(Micros time, const std::string& logger, const std::string& level,
                            const std::string& message) {
  return "[" + formatCatcherTime(time) + " | " + logger + " | " + level + "] " + message;
}

FrontExceptionCatcher::FrontExceptionCatcher(CustomDataProvider customData,
                                             std::shared_ptr<FXCErrorReporter> reporter,
                                             Filter filter)
    : customData_(std::move(customData)),
      reporter_(std::move(reporter)),
      filter_(std::move(filter)) {}

FrontExceptionCatcher::~FrontExceptionCatcher() {
  // The hooks point at this catcher; none may outlive it.
  if (hooksInstalled_) {
    nav::setFrameworkErrorHandler(nullptr);
    nav::setErrorViewBuilder(nullptr);
    nav::setThreadErrorListener(nullptr);
  }
  if (zoneEntered_) engine::setUncaughtErrorHandler(nullptr);
}

// Stack recording is switched on along with the handler, because the handler asks for the stack of
// the throw. The handler stays in force until the catcher is destroyed.
void FrontExceptionCatcher::enterZone() {
  zoneEntered_ = true;
  engine::recordThrowStacks();
  engine::setUncaughtErrorHandler([this](std::exception_ptr error) {
    onError(FXCExceptionType::zone, error, engine::thrownStack(error));
  });
}

nav::NavigatorKey FrontExceptionCatcher::navigatorKey() {
  nav::NavigatorKey key;
  keptKey() = key;
  return key;
}

void FrontExceptionCatcher::setConsoleSink(ConsoleSink sink) { consoleSink() = std::move(sink); }

void FrontExceptionCatcher::_setup() {
  _setupErrorHooks();
  _setupReporters();
  _setupLogger();
}

void FrontExceptionCatcher::_setupErrorHooks() {
  hooksInstalled_ = true;
  engine::recordThrowStacks();
  // The handler found here is kept and called after the report, so installing this one does not
  // silence it. The error view builder below is wrapped the same way, and its view is what gets
  // shown.
  nav::FrameworkErrorHandler keptHandler = nav::frameworkErrorHandler();
  nav::setFrameworkErrorHandler([this, keptHandler](const nav::FrameworkErrorDetails& details) {
    onError(FXCExceptionType::framework, details.error, stackOf(details.stack, details.error));
    if (keptHandler) keptHandler(details);
  });
  nav::setThreadErrorListener([this](std::exception_ptr error, const QString& stack) {
    onError(FXCExceptionType::isolate, error, stackOf(stack, error));
  });
  nav::ErrorViewBuilder keptBuilder = nav::errorViewBuilder();
  nav::setErrorViewBuilder([this, keptBuilder](const nav::FrameworkErrorDetails& details) {
    onError(FXCExceptionType::framework, details.error, stackOf(details.stack, details.error));
    return keptBuilder ? keptBuilder(details) : nullptr;
  });
}

void FrontExceptionCatcher::_setupReporters() { reporters_ = {reporter_}; }

void FrontExceptionCatcher::_setupLogger() { loggerReady_ = true; }

void FrontExceptionCatcher::warning(const std::string& text) {
  // Dropped without a trace while loggerReady_ is false, which _setupLogger changes as the last
  // step of _setup.
  if (loggerReady_)
    toConsole(formatLogRecord(nowMicros(), "FrontExceptionCatcher", "WARNING", text));
}

// The common path of all hooks. The record is complete before the filter is asked, so the custom
// data provider runs even for an error that is then filtered out.
void FrontExceptionCatcher::onError(FXCExceptionType type, std::exception_ptr error,
                                    std::optional<std::string> stack) {
  FXCCustomData custom = customData_ ? customData_() : FXCCustomData{};
  FXCExceptionData data{type, nowMicros(), nav::errorText(error).toStdString(), stack,
                        std::move(custom)};
  FXCReportContext context;
  // Without a key from navigatorKey() the reporters get a context with no overlay.
  if (keptKey()) context.context = keptKey()->overlayContext();
  if (filter_ && !filter_(type, error, stack)) return;
  // A report may finish after the catcher is destroyed; the weak reference then turns its warning
  // into nothing.
  std::weak_ptr<FrontExceptionCatcher*> self = self_;
  for (const auto& reporter : reporters_) {
    // Each reporter gets its own copy of the record, and as the tasks are detached, a slow one
    // does not hold up the next.
    engine::detach(watchReporter(reporter, data, context, [self](std::string text) {
      if (auto catcher = self.lock()) (*catcher)->warning(text);
    }));
  }
}

// Errors thrown directly by the body are reported here and do not reach the caller. Those that
// surface later go through the handler set by enterZone, so the catcher has to live on after this
// returns.
void runZonedWithExceptionCather(FrontExceptionCatcher& catcher,
                                 const std::function<void()>& body) {
  catcher.enterZone();
  try {
    body();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    catcher.onError(FXCExceptionType::zone, error, engine::thrownStack(error));
  }
}
