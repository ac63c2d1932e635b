// Logging and checks of the QUIC library. Every failed check writes a FATAL
// record and returns to its caller; no severity stops the process. Callers
// whose check guards memory stop their own operation after the record.
#ifndef QUIC_BASE_LOGGING_H_
#define QUIC_BASE_LOGGING_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>

namespace logging {

using LogSeverity = int;
constexpr LogSeverity LOG_VERBOSE = -1;
constexpr LogSeverity LOG_INFO = 0;
constexpr LogSeverity LOG_WARNING = 1;
constexpr LogSeverity LOG_ERROR = 2;
constexpr LogSeverity LOG_FATAL = 3;
constexpr LogSeverity LOG_NUM_SEVERITIES = 4;

// Destination bits.
constexpr int LOG_NONE = 0;
constexpr int LOG_TO_FILE = 1;
constexpr int LOG_TO_SYSTEM_DEBUG_LOG = 2;

enum LogLockingState { LOCK_LOG_FILE = 0, DONT_LOCK_LOG_FILE = 1 };
enum OldFileDeletionState { DELETE_OLD_LOG_FILE = 0, APPEND_TO_OLD_LOG_FILE = 1 };

struct LoggingSettings {
  int logging_dest = LOG_TO_SYSTEM_DEBUG_LOG;
  const char* log_file = nullptr;
  LogLockingState lock_log = LOCK_LOG_FILE;
  OldFileDeletionState delete_old = APPEND_TO_OLD_LOG_FILE;
};

using LogMessageHandlerFunction = bool (*)(int severity, const char* file, int line,
                                           unsigned long message_start, const std::string& str);

bool BaseInitLoggingImpl_built_without_NDEBUG(const LoggingSettings& settings);
void CloseLogFile();
void SetMinLogLevel(int level);
int GetMinLogLevel();
void SetLogMessageHandler(LogMessageHandlerFunction handler);
LogMessageHandlerFunction GetLogMessageHandler();
void SetLogItems(bool enable_process_id, bool enable_thread_id, bool enable_timestamp,
                 bool enable_tickcount);
void SetShowErrorDialogs(bool enable_dialogs);
void DisplayDebugMessageInDialog(const std::string& str);

bool ShouldCreateLogMessage(int severity);
// Read by every verbose-log site on the packet paths, so the test is inline.
extern std::atomic<int> g_min_log_level;
inline int GetVlogVerbosity() {
  const int min = g_min_log_level.load(std::memory_order_relaxed);
  return min <= 0 ? -min : -1;
}
int GetVlogLevelHelper(const char* file, unsigned long N);
template <size_t N>
int GetVlogLevel(const char (&)[N]) {
  static_assert(N > 0, "a file name");
  return GetVlogVerbosity();
}

int GetLastSystemErrorCode();
std::string SystemErrorCodeToString(int error_code);

// Writes straight to file descriptor 2, for places where records cannot be built.
void RawLog(int level, const char* message);

class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  // A failed condition: FATAL, "Check failed: <condition>. ".
  LogMessage(const char* file, int line, const char* condition);
  // A failed comparison; the record takes ownership of `result`.
  LogMessage(const char* file, int line, std::string* result);
  LogMessage(const char* file, int line, LogSeverity severity, std::string* result);
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  ~LogMessage();

  std::ostream& stream() { return stream_; }
  LogSeverity severity() const { return severity_; }
  std::string str() const { return stream_.str(); }

 private:
  void Init(const char* file, int line);

  LogSeverity severity_;
  std::ostringstream stream_;
  size_t message_start_ = 0;
  const char* file_;
  int line_;
};

void LogErrorNotReached(const char* file, int line);

// Lets the ternary of the lazy stream macros yield void on both branches.
class LogMessageVoidify {
 public:
  void operator&(std::ostream&) {}
};

// Operand printing of comparison checks: one-byte values as the raw byte,
// bool as 1/0, pointers in hex, the null pointer constant as "nullptr".
template <typename T>
void MakeCheckOpValueString(std::ostream* os, const T& v) {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, bool>) {
    (*os) << (v ? "1" : "0");
  } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
    (*os) << "nullptr";
  } else if constexpr (std::is_enum_v<D>) {
    using U = std::underlying_type_t<D>;
    if constexpr (!std::is_convertible_v<D, U> &&
                  requires(std::ostream & s, const D& d) { s << d; }) {
      (*os) << v;
    } else if constexpr (sizeof(U) == 1) {
      os->put(static_cast<char>(v));
    } else {
      (*os) << static_cast<long long>(static_cast<U>(v));
    }
  } else if constexpr (std::is_same_v<D, char> || std::is_same_v<D, unsigned char> ||
                       std::is_same_v<D, signed char>) {
    os->put(static_cast<char>(v));
  } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
    // A null text pointer is never read through.
    const char* text = v;
    (*os) << (text != nullptr ? text : "(null)");
  } else if constexpr (std::is_pointer_v<D>) {
    (*os) << "0x" << std::hex << reinterpret_cast<uintptr_t>(v) << std::dec;
  } else {
    (*os) << v;
  }
}

template <typename T1, typename T2>
std::string* MakeCheckOpString(const T1& v1, const T2& v2, const char* names) {
  std::ostringstream ss;
  ss << names << " (";
  MakeCheckOpValueString(&ss, v1);
  ss << " vs. ";
  MakeCheckOpValueString(&ss, v2);
  ss << ")";
  return new std::string(ss.str());
}

#define QUIC_DEFINE_CHECK_OP_IMPL(name, op)                                              \
  template <typename T1, typename T2>                                                    \
  inline std::string* Check##name##Impl(const T1& v1, const T2& v2, const char* names) { \
    if (v1 op v2) return nullptr;                                                        \
    return MakeCheckOpString(v1, v2, names);                                             \
  }
QUIC_DEFINE_CHECK_OP_IMPL(EQ, ==)
QUIC_DEFINE_CHECK_OP_IMPL(NE, !=)
QUIC_DEFINE_CHECK_OP_IMPL(LE, <=)
QUIC_DEFINE_CHECK_OP_IMPL(LT, <)
QUIC_DEFINE_CHECK_OP_IMPL(GE, >=)
QUIC_DEFINE_CHECK_OP_IMPL(GT, >)
#undef QUIC_DEFINE_CHECK_OP_IMPL

}  // namespace logging

namespace base {
// Saves errno and clears it; puts the saved value back unless the guarded code
// raised an error of its own.
class ScopedClearErrno {
 public:
  ScopedClearErrno();
  ~ScopedClearErrno();
  ScopedClearErrno(const ScopedClearErrno&) = delete;
  ScopedClearErrno& operator=(const ScopedClearErrno&) = delete;

 private:
  int old_errno_;
};
}  // namespace base

#define QUIC_LAZY_STREAM(stream, condition) \
  !(condition) ? (void)0 : ::logging::LogMessageVoidify() & (stream)

#define QUIC_LOG_SEVERITY_INFO ::logging::LOG_INFO
#define QUIC_LOG_SEVERITY_WARNING ::logging::LOG_WARNING
#define QUIC_LOG_SEVERITY_ERROR ::logging::LOG_ERROR
#define QUIC_LOG_SEVERITY_FATAL ::logging::LOG_FATAL

#define QUIC_LOG(severity)                                                              \
  QUIC_LAZY_STREAM(                                                                     \
      ::logging::LogMessage(__FILE__, __LINE__, QUIC_LOG_SEVERITY_##severity).stream(), \
      ::logging::ShouldCreateLogMessage(QUIC_LOG_SEVERITY_##severity))

#define QUIC_VLOG(verbose_level)                                                         \
  QUIC_LAZY_STREAM(::logging::LogMessage(__FILE__, __LINE__, -(verbose_level)).stream(), \
                   (verbose_level) <= ::logging::GetVlogLevel(__FILE__))

#define QUIC_CHECK(condition) \
  QUIC_LAZY_STREAM(::logging::LogMessage(__FILE__, __LINE__, #condition).stream(), !(condition))

#define QUIC_CHECK_OP(name, op, val1, val2)                                      \
  if (std::string* _quic_check_result =                                          \
          ::logging::Check##name##Impl((val1), (val2), #val1 " " #op " " #val2); \
      _quic_check_result == nullptr) {                                           \
  } else                                                                         \
    ::logging::LogMessage(__FILE__, __LINE__, _quic_check_result).stream()

#define QUIC_CHECK_EQ(a, b) QUIC_CHECK_OP(EQ, ==, a, b)
#define QUIC_CHECK_NE(a, b) QUIC_CHECK_OP(NE, !=, a, b)
#define QUIC_CHECK_LE(a, b) QUIC_CHECK_OP(LE, <=, a, b)
#define QUIC_CHECK_LT(a, b) QUIC_CHECK_OP(LT, <, a, b)
#define QUIC_CHECK_GE(a, b) QUIC_CHECK_OP(GE, >=, a, b)
#define QUIC_CHECK_GT(a, b) QUIC_CHECK_OP(GT, >, a, b)

// Debug checks are active in every build.
#define QUIC_DCHECK(condition) QUIC_CHECK(condition)
#define QUIC_DCHECK_EQ(a, b) QUIC_CHECK_EQ(a, b)
#define QUIC_DCHECK_NE(a, b) QUIC_CHECK_NE(a, b)
#define QUIC_DCHECK_LE(a, b) QUIC_CHECK_LE(a, b)
#define QUIC_DCHECK_LT(a, b) QUIC_CHECK_LT(a, b)
#define QUIC_DCHECK_GE(a, b) QUIC_CHECK_GE(a, b)
#define QUIC_DCHECK_GT(a, b) QUIC_CHECK_GT(a, b)

#define QUIC_NOTREACHED() QUIC_CHECK(false)

#endif  // QUIC_BASE_LOGGING_H_
