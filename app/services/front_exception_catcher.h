#pragma once
// The engine's exception catcher: every error that nothing else handles ends
// here (errors of the guarded zone, of the UI toolkit, of the main thread's
// event handlers), becomes an exception record and, unless the filter drops
// it, goes to the reporters. An error's stack is the one a hook hands over,
// else the one where it was thrown (engine::thrownStack).
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/navigator/navigator_key.h"

class QObject;

// The catcher's own failure kind.
class FPSException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class FXCExceptionType { zone, framework, isolate };

// The value's name ("zone", "framework", "isolate").
std::string exceptionTypeName(FXCExceptionType type);

// Text values may be absent (a page name before the first route).
using FXCCustomData = std::map<std::string, std::optional<std::string>>;

struct FXCExceptionData {
  using Clock = std::chrono::system_clock;

  FXCExceptionType type;
  std::chrono::time_point<Clock, std::chrono::microseconds> time;
  std::string message;
  std::optional<std::string> stack;
  FXCCustomData customData;

  // "frontexception" for zone errors, "fronterror" for the others.
  std::string stringType() const;
};

// What a reporter may use besides the record: "context" holds the overlay of
// the catcher's navigator when one is mounted.
struct FXCReportContext {
  QObject* context = nullptr;
  bool empty() const { return context == nullptr; }
};

class FXCErrorReporter {
 public:
  virtual ~FXCErrorReporter() = default;
  // True when reported; false or none when not.
  virtual QCoro::Task<std::optional<bool>> reportException(FXCExceptionData data,
                                                           FXCReportContext context) = 0;
  // The reporter's text form, for the catcher's warnings.
  virtual std::string name() const = 0;
};

class FrontExceptionCatcher {
 public:
  using CustomDataProvider = std::function<FXCCustomData()>;
  using Filter = std::function<bool(FXCExceptionType type, std::exception_ptr error,
                                    const std::optional<std::string>& stack)>;
  // Writes one console line; the default prints to stderr.
  using ConsoleSink = std::function<void(const std::string& line)>;

  FrontExceptionCatcher(CustomDataProvider customData, std::shared_ptr<FXCErrorReporter> reporter,
                        Filter filter);
  ~FrontExceptionCatcher();
  FrontExceptionCatcher(const FrontExceptionCatcher&) = delete;
  FrontExceptionCatcher& operator=(const FrontExceptionCatcher&) = delete;

  // Each call makes a new navigator key and keeps it as the key through which
  // the catcher finds the current screen.
  static nav::NavigatorKey navigatorKey();

  // Installs the error hooks, the reporter list and the logger.
  void _setup();
  void onError(FXCExceptionType type, std::exception_ptr error,
               std::optional<std::string> stack = std::nullopt);

  const std::vector<std::shared_ptr<FXCErrorReporter>>& reporters() const { return reporters_; }
  // Makes the engine's uncaught errors zone errors of this catcher.
  void enterZone();
  static void setConsoleSink(ConsoleSink sink);

 private:
  void _setupErrorHooks();
  void _setupReporters();
  void _setupLogger();
  void warning(const std::string& text);

  CustomDataProvider customData_;
  std::shared_ptr<FXCErrorReporter> reporter_;
  Filter filter_;
  std::vector<std::shared_ptr<FXCErrorReporter>> reporters_;
  bool hooksInstalled_ = false;
  bool zoneEntered_ = false;
  bool loggerReady_ = false;
  // Reporters still running when the catcher goes hold only a weak view of
  // it, so their late outcome is dropped instead of touching a freed catcher.
  std::shared_ptr<FrontExceptionCatcher*> self_ = std::make_shared<FrontExceptionCatcher*>(this);
};

// Runs `body` in the guarded zone: an error it throws, and every error that
// reaches the engine's uncaught-error handler from then on, goes to the
// catcher's onError as a zone error.
void runZonedWithExceptionCather(FrontExceptionCatcher& catcher, const std::function<void()>& body);

// The root logger's console line: "[" time " | " logger " | " level "] " message.
std::string formatLogRecord(
    std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds> time,
    const std::string& logger, const std::string& level, const std::string& message);

// Local time as year-month-day hours:minutes:seconds, then "." and the
// milliseconds, followed by the microseconds when these are not zero.
std::string formatCatcherTime(
    std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds> time);
