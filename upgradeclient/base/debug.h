// The log sink behind the update client's log functions. In the mode this system uses it writes
// no file and starts no thread: each message goes straight to the installed callback on the
// thread that logs.
#ifndef UPGRADECLIENT_BASE_DEBUG_H_
#define UPGRADECLIENT_BASE_DEBUG_H_

#include <cstdarg>

namespace rodezi_tekl {
namespace comm_base {

using LogLevel = int;
using LogCallback = void (*)(int level, const char* tag, const char* text, void* user_data);

class CDebug {
 public:
  // Longest formatted message and longest delivered text, in characters.
  static constexpr int kMaxText = 2046;

  // Makes a sink with the level clamped into 0..5 and makes it the current one; a current sink
  // that existed before is destroyed first. The texts and the to-file switch are kept for the
  // file mode, which this system never switches on.
  static CDebug* create(LogLevel level, const char* log_file, const char* log_directory,
                        const char* archive_directory, bool to_file);
  // Destroys the current sink, if any. Waits for log calls that are using it.
  static void destroy();
  // Whether a current sink exists.
  static bool exists();
  // Sets the callback of the current sink; false when there is none.
  static bool set_callback(LogCallback callback, void* user_data);
  // Formats one message and hands it to the current sink, if any.
  static void log_v(int level, const char* tag, const char* format, va_list arguments);

  // Formats and delivers one message through this sink.
  void debug_msg_v(int level, const char* tag, const char* format, va_list arguments);
  LogLevel level() const { return level_; }

 private:
  explicit CDebug(LogLevel level) : level_(level) {}
  LogLevel level_;
  LogCallback callback_ = nullptr;
  void* user_data_ = nullptr;
};

}  // namespace comm_base
}  // namespace rodezi_tekl

#endif  // UPGRADECLIENT_BASE_DEBUG_H_
