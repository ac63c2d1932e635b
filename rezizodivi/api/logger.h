#pragma once
// The rezizodivi's log lines: "[rezizodivi] [I] [<thread>] [<H:M:S:ms>] <message>". A line is
// formatted on the calling thread and handed to the thread "wb-log", which passes it to the
// sink the host installed for its level (error 1, warning 2, info 3, debug 4). Without sinks a
// line is formatted and dropped. Log calls never throw and never wait for a sink.
//
// Messages use printf conversions; each argument is read by its own type, so a length modifier
// that does not match ("%d" for a 64-bit value) cannot read the wrong width. A format that the
// arguments cannot satisfy gives a line that quotes the format and the reason.
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace rtc {
class Thread;
}

namespace rodezi {
using LogSink = void (*)(char const*);
// Installs or replaces the four sinks, in the order debug, info, warning, error. The first call
// starts "wb-log"; a later call with other sinks waits until the lines queued before it have
// reached the old ones. A null sink drops the lines of its level.
void set_rezizodivi_logger(LogSink debug, LogSink info, LogSink warning, LogSink error);
}  // namespace rodezi

// The holder of the sinks and of the log thread.
class MyLogger {
 public:
  MyLogger(rodezi::LogSink debug, rodezi::LogSink info, rodezi::LogSink warning, rodezi::LogSink error);
  // Delivers what is queued, then stops the thread.
  ~MyLogger();
  MyLogger(const MyLogger&) = delete;
  MyLogger& operator=(const MyLogger&) = delete;

  // Queues the line for its sink and returns.
  void logging(std::string&& line, int level);
  // Replaces the sinks on the log thread once what is queued has been delivered; at once when
  // called from a sink.
  void reset(rodezi::LogSink debug, rodezi::LogSink info, rodezi::LogSink warning, rodezi::LogSink error);
  // Returns when every line queued before the call has reached its sink.
  void flush();
  bool hasSinks(rodezi::LogSink debug, rodezi::LogSink info, rodezi::LogSink warning,
                rodezi::LogSink error) const;

 private:
  struct Sinks;
  void deliver(const std::string& line, int level) const;
  std::unique_ptr<Sinks> sinks_;
  std::unique_ptr<rtc::Thread> thread_;
};

namespace logger {

// The kernel's number of the calling thread.
uint64_t thread_id();
// Local time of day with milliseconds: "14:03:09:87".
std::string current_time();
// Hands a finished line to the installed logger; does nothing without one.
void logging(std::string&& line, int level);
// Returns when every line queued before the call has reached its sink; at once without sinks.
void flush();

namespace detail {

// One argument of a log call, kept with the type that printf would see after promotion.
struct Arg {
  enum class Kind : uint8_t { kInt, kUInt, kLong, kULong, kDouble, kText, kPointer };
  Kind kind = Kind::kInt;
  union {
    int32_t i;
    uint32_t u;
    int64_t l;
    uint64_t ul;
    double d;
    const char* text;
    const void* pointer;
  };
  Arg() : l(0) {}
};

template <typename T>
concept HasCStr = requires(const T& t) {
  { t.c_str() } -> std::convertible_to<const char*>;
};

template <typename T>
Arg toArg(const T& value) {
  using D = std::decay_t<T>;
  Arg a;
  if constexpr (std::is_enum_v<D>) {
    return toArg(static_cast<std::underlying_type_t<D>>(value));
  } else if constexpr (std::is_integral_v<D>) {
    // As printf sees them: smaller types promote to int.
    if constexpr (sizeof(D) < sizeof(int) || (std::is_signed_v<D> && sizeof(D) == 4)) {
      a.kind = Arg::Kind::kInt;
      a.i = int32_t(value);
    } else if constexpr (sizeof(D) == 4) {
      a.kind = Arg::Kind::kUInt;
      a.u = uint32_t(value);
    } else if constexpr (std::is_signed_v<D>) {
      a.kind = Arg::Kind::kLong;
      a.l = int64_t(value);
    } else {
      a.kind = Arg::Kind::kULong;
      a.ul = uint64_t(value);
    }
  } else if constexpr (std::is_floating_point_v<D>) {
    a.kind = Arg::Kind::kDouble;
    a.d = double(value);
  } else if constexpr (std::is_convertible_v<D, const char*>) {
    a.kind = Arg::Kind::kText;
    a.text = value;
  } else if constexpr (HasCStr<D>) {
    a.kind = Arg::Kind::kText;
    a.text = value.c_str();
  } else if constexpr (std::is_pointer_v<D> || std::is_null_pointer_v<D>) {
    a.kind = Arg::Kind::kPointer;
    a.pointer = static_cast<const void*>(value);
  } else {
    static_assert(std::is_pointer_v<D>, "log arguments are texts, numbers, enums or pointers");
  }
  return a;
}

// The printf-style text of the arguments; a format they cannot satisfy gives a text that
// quotes the format and the reason.
std::string format(const char* format, const Arg* args, size_t count);
template <typename... Args>
std::string format(const char* fmt, const Args&... args) {
  const Arg list[] = {toArg(args)..., Arg()};
  return format(fmt, list, sizeof...(Args));
}

// Formats the message and the line, and hands it on.
void emit(char letter, int level, const char* format, const Arg* args, size_t count);

}  // namespace detail

template <typename... Args>
void logE(const char* format, const Args&... args) {
  const detail::Arg list[] = {detail::toArg(args)..., detail::Arg()};
  detail::emit('E', 1, format, list, sizeof...(Args));
}
template <typename... Args>
void logW(const char* format, const Args&... args) {
  const detail::Arg list[] = {detail::toArg(args)..., detail::Arg()};
  detail::emit('W', 2, format, list, sizeof...(Args));
}
template <typename... Args>
void logI(const char* format, const Args&... args) {
  const detail::Arg list[] = {detail::toArg(args)..., detail::Arg()};
  detail::emit('I', 3, format, list, sizeof...(Args));
}
template <typename... Args>
void logD(const char* format, const Args&... args) {
  const detail::Arg list[] = {detail::toArg(args)..., detail::Arg()};
  detail::emit('D', 4, format, list, sizeof...(Args));
}

}  // namespace logger
