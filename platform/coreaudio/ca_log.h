#pragma once
// The system log of the audio server's process: printf-style lines at a
// level. Formatting uses a stack buffer, so real-time threads may log. Lines
// go to a sink a test installs, else to stderr when VELACORD_AUDIO_LOG is set.
#include <cstdarg>

namespace ca {

enum class LogLevel { Error = 3, Warning = 4, Notice = 5, Debug = 7 };

using LogSink = void (*)(LogLevel level, const char* line, void* context);

// The sink runs on the logging thread; null restores the default.
void setLogSink(LogSink sink, void* context);
void log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void vlog(LogLevel level, const char* format, va_list args);

}  // namespace ca

#define DebugMsg(...) ::ca::log(::ca::LogLevel::Notice, __VA_ARGS__)
#define LogWarning(...) ::ca::log(::ca::LogLevel::Warning, __VA_ARGS__)
#define LogError(...) ::ca::log(::ca::LogLevel::Error, __VA_ARGS__)
