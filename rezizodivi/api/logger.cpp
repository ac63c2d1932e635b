#include "rezizodivi/api/logger.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/rtcbase/platform_thread_types.h"
#include "platform/rtcbase/thread.h"
#include "platform/rtcbase/time_utils.h"

namespace {

// The process's one logger. The holder itself is never destroyed, so a log call made while
// static objects are destroyed at exit finds it empty instead of finding it gone.
std::atomic<std::shared_ptr<MyLogger>>& gLogger() {
  static auto* holder = new std::atomic<std::shared_ptr<MyLogger>>();
  return *holder;
}

std::mutex& installMutex() {
  static auto* m = new std::mutex();
  return *m;
}

// At exit: later lines are dropped, queued ones are delivered, then "wb-log" ends.
struct LoggerRelease {
  ~LoggerRelease() { gLogger().store(nullptr); }
} gRelease;

using Buffer = fmt::basic_memory_buffer<char, 500>;

fmt::basic_format_arg<fmt::printf_context> toFmt(const logger::detail::Arg& a) {
  using Kind = logger::detail::Arg::Kind;
  using fmt::detail::make_arg;
  using Context = fmt::printf_context;
  switch (a.kind) {
    case Kind::kInt: return make_arg<Context>(a.i);
    case Kind::kUInt: return make_arg<Context>(a.u);
    case Kind::kLong: return make_arg<Context>(a.l);
    case Kind::kULong: return make_arg<Context>(a.ul);
    case Kind::kDouble: return make_arg<Context>(a.d);
    case Kind::kText: return make_arg<Context>(a.text);
    case Kind::kPointer: break;
  }
  return make_arg<Context>(a.pointer);
}

void formatInto(Buffer& out, const char* format, const logger::detail::Arg* args, size_t count) {
  constexpr size_t kInline = 16;
  fmt::basic_format_arg<fmt::printf_context> inlineArgs[kInline];
  std::vector<fmt::basic_format_arg<fmt::printf_context>> moreArgs;
  fmt::basic_format_arg<fmt::printf_context>* list = inlineArgs;
  if (count > kInline) {
    moreArgs.resize(count);
    list = moreArgs.data();
  }
  for (size_t i = 0; i < count; ++i) list[i] = toFmt(args[i]);
  const fmt::printf_args store(list, int(count));
  const char* f = format ? format : "(null)";
  try {
    fmt::detail::vprintf(out, fmt::string_view(f), store);
  } catch (const std::exception& e) {
    // A log call must not end the caller's work half done: say what was wrong instead.
    out.clear();
    fmt::format_to(fmt::appender(out), "<logger>: bad log format \"{}\": {}", f, e.what());
  }
}

}  // namespace

struct MyLogger::Sinks {
  // Written by reset on the log thread, read there and by hasSinks on other threads.
  std::atomic<rodezi::LogSink> debug, info, warning, error;
};

MyLogger::MyLogger(rodezi::LogSink debug, rodezi::LogSink info, rodezi::LogSink warning,
                   rodezi::LogSink error)
    : sinks_(std::make_unique<Sinks>()), thread_(rtc::Thread::Create()) {
  sinks_->debug = debug;
  sinks_->info = info;
  sinks_->warning = warning;
  sinks_->error = error;
  thread_->SetName("wb-log");
  thread_->Start();
}

MyLogger::~MyLogger() {
  flush();
  thread_->Stop();
}

void MyLogger::logging(std::string&& line, int level) {
  thread_->Post([this, line = std::move(line), level] { deliver(line, level); });
}

void MyLogger::deliver(const std::string& line, int level) const {
  rodezi::LogSink sink = nullptr;
  switch (level) {
    case 1: sink = sinks_->error; break;
    case 2: sink = sinks_->warning; break;
    case 3: sink = sinks_->info; break;
    case 4: sink = sinks_->debug; break;
    default: return;
  }
  if (sink) sink(line.c_str());
}

void MyLogger::reset(rodezi::LogSink debug, rodezi::LogSink info, rodezi::LogSink warning,
                     rodezi::LogSink error) {
  thread_->Invoke([&] {
    sinks_->debug = debug;
    sinks_->info = info;
    sinks_->warning = warning;
    sinks_->error = error;
  });
}

void MyLogger::flush() { thread_->Invoke([] {}); }

bool MyLogger::hasSinks(rodezi::LogSink debug, rodezi::LogSink info, rodezi::LogSink warning,
                        rodezi::LogSink error) const {
  return sinks_->debug == debug && sinks_->info == info && sinks_->warning == warning &&
         sinks_->error == error;
}

void rodezi::set_rezizodivi_logger(LogSink debug, LogSink info, LogSink warning, LogSink error) {
  std::shared_ptr<MyLogger> installed;
  {
    // Only the creation is guarded; the reset waits outside, so a sink may call this too.
    std::lock_guard lock(installMutex());
    installed = gLogger().load();
    if (!installed) {
      gLogger().store(std::make_shared<MyLogger>(debug, info, warning, error));
      return;
    }
  }
  if (installed->hasSinks(debug, info, warning, error)) return;
  installed->reset(debug, info, warning, error);
}

namespace logger {

uint64_t thread_id() {
  thread_local const uint64_t id = uint64_t(int64_t(rtc::CurrentThreadId()));
  return id;
}

namespace {
void timeInto(Buffer& out) {
  const int64_t micros = rtc::TimeUTCMicros();
  std::time_t secs = std::time_t(micros / 1000000);
  if (micros < 0 && micros % 1000000) --secs;
  // The local time of day changes once a second: convert only then (per thread).
  thread_local std::time_t cachedSecs = -1;
  thread_local char cachedText[9];
  if (secs != cachedSecs) {
    std::tm local{};
    localtime_r(&secs, &local);
    fmt::format_to_n(cachedText, sizeof cachedText, "{:02}:{:02}:{:02}", local.tm_hour, local.tm_min, local.tm_sec);
    cachedSecs = secs;
  }
  int64_t ms = (micros / 1000) % 1000;
  if (ms < 0) ms += 1000;
  out.append(cachedText, cachedText + 8);
  fmt::format_to(fmt::appender(out), ":{}", ms);
}
}  // namespace

std::string current_time() {
  Buffer b;
  timeInto(b);
  return fmt::to_string(b);
}

void logging(std::string&& line, int level) {
  std::shared_ptr<MyLogger> l = gLogger().load();
  if (l) l->logging(std::move(line), level);
}

void flush() {
  std::shared_ptr<MyLogger> l = gLogger().load();
  if (l) l->flush();
}

std::string detail::format(const char* format, const Arg* args, size_t count) {
  Buffer b;
  formatInto(b, format, args, count);
  return fmt::to_string(b);
}

void detail::emit(char letter, int level, const char* format, const Arg* args, size_t count) {
  const uint64_t tid = thread_id();
  Buffer time;
  timeInto(time);
  Buffer message;
  formatInto(message, format, args, count);
  Buffer line;
  fmt::format_to(fmt::appender(line), "[rezizodivi] [{}] [{}] [{}] {}", letter, tid,
                 fmt::string_view(time.data(), time.size()),
                 fmt::string_view(message.data(), message.size()));
  logging(std::string(line.data(), line.size()), level);
}

}  // namespace logger
