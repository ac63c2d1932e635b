/*
 * Builds log records as text and sends them to a handler, standard error or a file. A LogMessage
 * writes its prefix on construction, takes the caller's text through its stream and emits the
 * whole record in its destructor. The settings are separate atomics, so they can change while
 * other threads log, and the file and its name are guarded by LoggingLock. RawLog shares only the
 * minimum level with this path and writes to the descriptor directly.
 */
#include "quic/base/logging.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <mutex>

namespace logging {

// At 0, verbose records are dropped because their severities are negative; at -2, verbose levels 1
// and 2 pass as well.
std::atomic<int> g_min_log_level{0};

namespace {

const char* const log_severity_names[] = {"INFO", "WARNING", "ERROR", "FATAL"};

std::atomic<int> g_logging_destination{LOG_TO_SYSTEM_DEBUG_LOG};
std::atomic<LogMessageHandlerFunction> log_message_handler{nullptr};
std::atomic<bool> g_log_process_id{false};
std::atomic<bool> g_log_thread_id{true};
std::atomic<bool> g_log_timestamp{true};
std::atomic<bool> g_log_tickcount{false};

// The log file and its name are only touched under the logging lock.
std::mutex& LoggingLock() {
  // Never freed, so records written while static objects are destroyed at exit still find a usable
  // lock.
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::string* g_log_file_name = nullptr;
FILE* g_log_file = nullptr;

bool InitializeLogFileHandleLocked() {
  if (g_log_file) return true;
  if (!g_log_file_name) g_log_file_name = new std::string("debug.log");
  g_log_file = std::fopen(g_log_file_name->c_str(), "a");
  return g_log_file != nullptr;
}

void CloseLogFileLocked() {
  if (g_log_file) {
    std::fclose(g_log_file);
    g_log_file = nullptr;
  }
}

const char* BaseName(const char* file) {
  const char* base = file;
  // Both separators count, and the result points into file: src/net/a.cpp gives a.cpp, and a name
  // without separators is returned whole.
  for (const char* p = file; *p; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

}  // namespace

bool BaseInitLoggingImpl_built_without_NDEBUG(const LoggingSettings& settings) {
  g_logging_destination = settings.logging_dest;
  // Without the file bit the call ends here, and a file opened earlier stays open.
  if ((settings.logging_dest & LOG_TO_FILE) == 0) return true;
  std::lock_guard<std::mutex> guard(LoggingLock());
  // Closed first, since an open handle would make InitializeLogFileHandleLocked return true
  // without opening the new path.
  CloseLogFileLocked();
  if (!g_log_file_name) g_log_file_name = new std::string;
  // Without a configured path the default name is used.
  *g_log_file_name = settings.log_file ? settings.log_file : "debug.log";
  if (settings.delete_old == DELETE_OLD_LOG_FILE) unlink(g_log_file_name->c_str());
  return InitializeLogFileHandleLocked();
}

void CloseLogFile() {
  std::lock_guard<std::mutex> guard(LoggingLock());
  CloseLogFileLocked();
}

// Capped so that fatal records still pass: 7 becomes LOG_FATAL. Negative levels turn on verbose
// output.
void SetMinLogLevel(int level) { g_min_log_level = level < LOG_NUM_SEVERITIES ? level : LOG_FATAL; }
int GetMinLogLevel() { return g_min_log_level; }
void SetLogMessageHandler(LogMessageHandlerFunction handler) { log_message_handler = handler; }
LogMessageHandlerFunction GetLogMessageHandler() { return log_message_handler; }

void SetLogItems(bool enable_process_id, bool enable_thread_id, bool enable_timestamp,
                 bool enable_tickcount) {
  g_log_process_id = enable_process_id;
  g_log_thread_id = enable_thread_id;
  g_log_timestamp = enable_timestamp;
  g_log_tickcount = enable_tickcount;
}

void SetShowErrorDialogs(bool) {}
void DisplayDebugMessageInDialog(const std::string&) {}

bool ShouldCreateLogMessage(int severity) {
  if (severity < g_min_log_level) return false;
  // Errors pass even with no destination and no handler, because the destructor sends them to
  // standard error regardless of the destination bits.
  return g_logging_destination != LOG_NONE || log_message_handler != nullptr ||
         severity >= LOG_ERROR;
}

int GetVlogLevelHelper(const char* file, unsigned long N) {
  (void)file;
  QUIC_CHECK_GT(N, 0U);
  return GetVlogVerbosity();
}

int GetLastSystemErrorCode() { return errno; }
std::string SystemErrorCodeToString(int) { return "not implemented"; }

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : severity_(severity), file_(file), line_(line) {
  Init(file, line);
}

LogMessage::LogMessage(const char* file, int line, const char* condition)
    : severity_(LOG_FATAL), file_(file), line_(line) {
  Init(file, line);
  stream_ << "Check failed: " << condition << ". ";
}

LogMessage::LogMessage(const char* file, int line, std::string* result)
    : severity_(LOG_FATAL), file_(file), line_(line) {
  Init(file, line);
  stream_ << "Check failed: " << *result;
  // The comparison check allocated this text and handed it over, so it is freed once copied into
  // the stream.
  delete result;
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity, std::string* result)
    : severity_(severity), file_(file), line_(line) {
  Init(file, line);
  stream_ << "Check failed: " << *result;
  delete result;
}

void LogMessage::Init(const char* file, int line) {
  stream_ << '[';
  if (g_log_process_id) stream_ << getpid() << ':';
  if (g_log_thread_id) stream_ << static_cast<unsigned long>(syscall(SYS_gettid)) << ':';
  if (g_log_timestamp) {
    timeval tv;
    gettimeofday(&tv, nullptr);
    time_t t = tv.tv_sec;
    struct tm local;
    localtime_r(&t, &local);
    // tm_mon counts from 0, hence the 1. The width resets after each field but the fill stays, so
    // the fill is put back to a space at the end. March 5, 14:07:09 and 123 microseconds gives
    // 0305/140709.000123 and a colon.
    stream_ << std::setfill('0') << std::setw(2) << 1 + local.tm_mon << std::setw(2)
            << local.tm_mday << '/' << std::setw(2) << local.tm_hour << std::setw(2) << local.tm_min
            << std::setw(2) << local.tm_sec << '.' << std::setw(6) << tv.tv_usec << ':'
            << std::setfill(' ');
  }
  if (g_log_tickcount) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    stream_ << static_cast<unsigned long long>(ts.tv_sec) * 1000000000ULL + ts.tv_nsec << ':';
  }
  if (severity_ >= 0) {
    stream_ << (severity_ < LOG_NUM_SEVERITIES ? log_severity_names[severity_] : "UNKNOWN");
  } else {
    stream_ << "VERBOSE" << -severity_;
  }
  stream_ << ':' << BaseName(file) << '(' << line << ")] ";
  // Marks where the prefix ends, so a handler can skip it. The check constructors add their own
  // text after this point, so it counts as message.
  message_start_ = static_cast<size_t>(stream_.tellp());
}

LogMessage::~LogMessage() {
  std::string str_newline(stream_.str());
  LogMessageHandlerFunction handler = log_message_handler;
  // A handler that returns true has consumed the record, and nothing more is written, not even for
  // errors. It gets the text without the final newline.
  if (handler && handler(severity_, file_, line_, message_start_, str_newline)) return;
  str_newline.append("\n");
  int dest = g_logging_destination;
  if ((dest & LOG_TO_SYSTEM_DEBUG_LOG) != 0 || severity_ >= LOG_ERROR) {
    std::fwrite(str_newline.data(), str_newline.size(), 1, stderr);
    std::fflush(stderr);
  }
  if ((dest & LOG_TO_FILE) != 0) {
    std::lock_guard<std::mutex> guard(LoggingLock());
    // Opens the file on demand: after CloseLogFile the next record reopens it in append mode, and
    // a failed open is tried again with the next record.
    if (InitializeLogFileHandleLocked()) {
      std::fwrite(str_newline.data(), str_newline.size(), 1, g_log_file);
      std::fflush(g_log_file);
    }
  }
}

void LogErrorNotReached(const char* file, int line) {
  LogMessage(file, line, LOG_ERROR).stream() << "NOTREACHED() hit.";
}

namespace {

// A write to standard error, retried when a signal interrupts it, at most
// 100 times: a signal that keeps arriving must not hold the caller forever.
ssize_t WriteRetryingInterrupts(const char* data, size_t size) {
  ssize_t rv = -1;
  // One first try plus 100 retries; if the last is interrupted too, the caller gets -1.
  for (int retries = 0; retries <= 100; ++retries) {
    rv = write(STDERR_FILENO, data, size);
    if (rv >= 0 || errno != EINTR) break;
  }
  return rv;
}

}  // namespace

void RawLog(int level, const char* message) {
  if (!message || level < g_min_log_level) return;
  size_t len = std::strlen(message);
  if (len == 0) return;
  size_t written = 0;
  while (written < len) {
    // write may take only part of the text: if 4 of 10 bytes go out, the next round sends the 6
    // from offset 4. An error drops the rest.
    ssize_t rv = WriteRetryingInterrupts(message + written, len - written);
    if (rv < 0) return;
    written += static_cast<size_t>(rv);
  }
  if (message[len - 1] != '\n') {
    for (;;) {
      ssize_t rv = WriteRetryingInterrupts("\n", 1);
      if (rv != 0) break;
    }
  }
}

}  // namespace logging

namespace base {
ScopedClearErrno::ScopedClearErrno() : old_errno_(errno) { errno = 0; }
ScopedClearErrno::~ScopedClearErrno() {
  // With 5 saved, errno becomes 5 again if it is still 0 here; if the guarded code left 4, the 4
  // stays.
  if (errno == 0) errno = old_errno_;
}
}  // namespace base
