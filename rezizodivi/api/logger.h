#pragma once
// The rezizodivi's log lines: "[rezizodivi] [I] [<thread>] [<H:M:S:ms>] <message>", handed
// to the sink the host installed for the level (error 1, warning 2, info 3, debug 4). Without
// sinks a line is formatted and dropped. Calls never fail and never throw.
#include <cstdint>
#include <cstdio>
#include <string>

namespace rodezi {
using LogSink = void (*)(char const*);
// Installs or replaces the four sinks, in the order debug, info, warning, error.
void set_rezizodivi_logger(LogSink debug, LogSink info, LogSink warning, LogSink error);
}  // namespace rodezi

namespace logger {

uint64_t thread_id();
std::string current_time();
// Hands a finished line to the installed sink of the level; does nothing without one.
void logging(std::string&& line, int level);
// Lines are delivered on the calling thread, so everything is out once a call returns.
void flush();

namespace detail {
template <typename T>
T forward(T v) {
  return v;
}
inline const char* forward(const std::string& s) { return s.c_str(); }

std::string line(char letter, const std::string& message);

template <typename... Args>
std::string format(const char* fmt, Args... args) {
  if (!fmt) return std::string();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  int n = std::snprintf(nullptr, 0, fmt, forward(args)...);
  if (n <= 0) return std::string();
  std::string out(size_t(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), fmt, forward(args)...);
#pragma GCC diagnostic pop
  out.resize(size_t(n));
  return out;
}
}  // namespace detail

template <typename... Args>
void logE(const char* fmt, Args... args) {
  logging(detail::line('E', detail::format(fmt, args...)), 1);
}
template <typename... Args>
void logW(const char* fmt, Args... args) {
  logging(detail::line('W', detail::format(fmt, args...)), 2);
}
template <typename... Args>
void logI(const char* fmt, Args... args) {
  logging(detail::line('I', detail::format(fmt, args...)), 3);
}
template <typename... Args>
void logD(const char* fmt, Args... args) {
  logging(detail::line('D', detail::format(fmt, args...)), 4);
}

}  // namespace logger
