#pragma once
// The plug-in's daily diagnostics log. A log call names a format text and its
// arguments; the line written holds the format's 32-bit hash instead of the
// text, then the arguments, so the file carries no readable texts (a reader
// maps hashes back). Text arguments are XOR-scrambled with their length and
// Base64-encoded. The file is "<Application Support>/<product>/Share/App/Log/
// ShareDesktop/yyyy-MM-dd.log": Application Support is $XDG_DATA_HOME
// (default ~/.local/share), the product folder QEMEDIA_PRODUCT_FOLDER
// (default "Velacord"). It starts with "t0:<wall seconds, hex>" and each
// line is "<processor clock ticks since opening, hex>:<line text>".
#include <chrono>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace qemedia {

// RS hash of a format text, each byte taken as a signed char.
uint32_t shareLogHash(std::string_view format);
// A text argument: every byte XOR-ed with the length mod 256, standard Base64,
// a line feed after every 72 output characters (none ending the output).
std::string shareLogScramble(std::string_view text);

class ShareLog {
 public:
  struct Options {
    // The folder that holds the product folder; empty means $XDG_DATA_HOME.
    std::filesystem::path applicationSupport;
    std::string productFolder;  // empty means the setting
    // Wall time, for the file's date, its "t0:" line and the clean-up.
    std::function<std::chrono::system_clock::time_point()> now;
  };

  explicit ShareLog(Options options);
  ~ShareLog();
  ShareLog(const ShareLog&) = delete;
  ShareLog& operator=(const ShareLog&) = delete;

  // The process's log, made on first use and never replaced.
  static ShareLog& instance();

  // Appends one line. On first use opens today's file (making its folder and
  // deleting dated logs older than five days); a file that cannot be opened
  // loses the line and the next call tries again. Thread-safe.
  void write(std::string_view text);
  // printf rules into 1,023 characters at most, written unhashed.
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The folder the logs go to.
  std::filesystem::path folder() const;
  // Pushes buffered lines to the file (tests read it back).
  void flush();

  // Every line text also goes to the observer (tests); null removes it.
  void setObserver(std::function<void(std::string_view)> observer);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

namespace share_log_detail {

void append(std::string& line, int64_t value);
void append(std::string& line, uint64_t value);
void append(std::string& line, double value);
void append(std::string& line, const void* value);
void append(std::string& line, std::string_view value);
// A C text; null counts as empty.
inline void appendText(std::string& line, const char* value) {
  append(line, value ? std::string_view(value) : std::string_view());
}

template <typename T>
void appendArg(std::string& line, const T& value) {
  line += ',';
  if constexpr (std::is_same_v<T, bool>) {
    append(line, static_cast<uint64_t>(value));
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    append(line, static_cast<int64_t>(value));
  } else if constexpr (std::is_integral_v<T>) {
    append(line, static_cast<uint64_t>(value));
  } else if constexpr (std::is_enum_v<T>) {
    append(line, static_cast<int64_t>(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    append(line, static_cast<double>(value));
  } else if constexpr (std::is_convertible_v<const T&, const char*>) {
    appendText(line, value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    append(line, std::string_view(value));
  } else {
    static_assert(std::is_pointer_v<T>, "share log arguments are numbers, texts or pointers");
    append(line, static_cast<const void*>(value));
  }
}

}  // namespace share_log_detail

// The line text of one log call: the format's hash, then ",arg" for each argument.
template <typename... Args>
std::string shareLogLine(std::string_view format, const Args&... args) {
  std::string line = std::to_string(shareLogHash(format));
  (share_log_detail::appendArg(line, args), ...);
  return line;
}

// The log call family: builds the line before the log's lock is taken.
template <typename... Args>
void qlog(std::string_view format, const Args&... args) {
  ShareLog::instance().write(shareLogLine(format, args...));
}

// The source checks: "[i]nullptr error: %s(%u)" and "[i]bool error: %s(%u)".
void qlogNullptrError(std::string_view sourceFile, uint32_t check);
void qlogBoolError(std::string_view sourceFile, uint32_t check);

}  // namespace qemedia
