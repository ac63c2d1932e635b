/*
 * Builds each log line and hands it either to an installed target or to standard error, and works
 * out the dated paths that log files get. Writers share an atomic on/off switch and a target
 * pointer guarded by a mutex; the pointer is copied under the lock and the target is called after
 * the lock is released. Stamps, folder names and file names come from the same local clock helper
 * and go through formatText, so they read alike under any host locale.
 */
#include "casting/session/miv_log.h"

#include <locale.h>
#include <pwd.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "casting/session/cast_foundation_tool.h"

namespace casting {

namespace {
std::atomic<bool> gEnabled{true};
std::mutex gMutex;  // guards the target
std::shared_ptr<MIVLog::Target> gTarget;
// The log directory's name while the integrator has set no bundle identifier.
constexpr const char* kUnnamedBundle = "com.velacord.castkit";

// Indexes without a check, so the caller must pass 0 to 5; logLevel turns larger levels away
// first.
const char* levelName(unsigned level) {
  static const char* names[] = {"UDF", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
  return names[level];
}

// Milliseconds and calendar fields come from one clock reading, so they belong to the same second:
// 123456 microseconds give 123. localtime_r fills the caller's own struct, which matters because
// several threads may log at once.
std::tm localNow(int* millis) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm tm{};
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &tm);
  if (millis) *millis = static_cast<int>(tv.tv_usec / 1000);
  return tm;
}

std::string dayText() {
  std::tm tm = localNow(nullptr);
  return formatText("%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// The user's home folder: HOME, else the account's own from the password
// database (a process may be started without HOME).
std::filesystem::path home() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  passwd entry{};
  passwd* account = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &account) == 0 && account &&
      account->pw_dir && *account->pw_dir)
    return account->pw_dir;
  // No home at all: an absolute place, never one relative to the working folder.
  return "/";
}
}  // namespace

std::string formatText(const char* format, ...) {
  // The host may run under a locale that writes a decimal comma; the kit's
  // texts (latencies, ids, log lines) always use the point. Only this
  // thread's locale changes, and only while formatting.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  // Holds what this thread used before, to be put back before returning. If the "C" locale could
  // not be created, nothing is switched and nothing is restored.
  const locale_t previous = cLocale ? uselocale(cLocale) : nullptr;
  va_list args;
  va_start(args, format);
  // The measuring pass uses up the list it is given, so it works on a copy and leaves args for the
  // writing pass.
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    // vsnprintf also writes a closing NUL: for "abc" n is 3, the string grows to 4 and is then cut
    // back to 3. A length of zero or an error leaves the result empty.
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
  }
  va_end(args);
  if (previous) uselocale(previous);
  return out;
}

void MIVLog::enableMIVLog(bool on) { gEnabled = on; }

void MIVLog::logLevel(unsigned level, const char* file, int lineNumber, const char* functionName,
                      const std::string& message) {
  if (level > 5 || !gEnabled) return;
  std::string path = file ? file : "";
  auto slash = path.rfind('/');
  std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
  std::ostringstream thread;
  thread << std::this_thread::get_id();
  std::string line = "[" + std::string(levelName(level)) + "] --{ " + message + " }-- " +
                     (functionName ? functionName : "") + ":" + std::to_string(lineNumber) + ":" +
                     thread.str() + ":" + fileName;
  // The shared copy keeps the target alive during the call even if another thread replaces it.
  // Calling it without gMutex lets a target redirect the log itself without deadlock.
  std::shared_ptr<Target> target;
  {
    std::lock_guard lock(gMutex);
    target = gTarget;
  }
  if (target) {
    int ms = 0;
    std::tm tm = localNow(&ms);
    std::string stamp = formatText("%04d-%02d-%02d %02d.%02d.%02d.%03d ", tm.tm_year + 1900,
                                   tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    (*target)(stamp + line, level);
    return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

void MIVLog::redirectMIVLogToTarget(Target target) {
  std::lock_guard lock(gMutex);
  // An empty function is stored as a null pointer, which is what logLevel tests before calling.
  gTarget = target ? std::make_shared<Target>(std::move(target)) : nullptr;
}

std::filesystem::path MIVLog::getRedirectTodayLogFilePath() {
  // Only builds the path and creates nothing; the day is read at each call, so the result changes
  // after local midnight.
  return home() / "Documents" / (dayText() + ".log");
}

void MIVLog::redirectMIVLogToDocumentFolder() {
  auto path = getRedirectTodayLogFilePath();
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (!std::freopen(path.c_str(), "a+", stderr)) return;
  std::freopen(path.c_str(), "a+", stdout);
}

std::filesystem::path MIVLog::getCreateRedirectTodayLogDocumentsDirectory() {
  const std::string bundle = NXCastFoundationTool::getBundleIdentifier().value_or(kUnnamedBundle);
  auto dir = home() / "Library/DireZI" / bundle / "Log" / dayText();
  // With an error code these filesystem calls report failure instead of throwing. The path is
  // returned even when the folder could not be made; the log line carries the reason.
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    bool made = std::filesystem::create_directories(dir, ec);
    MIV_INFO(formatText("创建目标目录 documentsDirectory:%s isCreate %d error:%s", dir.c_str(),
                        made ? 1 : 0, ec ? ec.message().c_str() : "(null)"));
  }
  return dir;
}

std::filesystem::path MIVLog::getRedirectCurrentLogFilePath() {
  int ms = 0;
  std::tm tm = localNow(&ms);
  std::string name = formatText("%04d-%02d-%02d %02d-%02d-%02d-%03d.log", tm.tm_year + 1900,
                                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return getCreateRedirectTodayLogDocumentsDirectory() / name;
}

}  // namespace casting
