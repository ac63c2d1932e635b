#include "qemedia/core/share_log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/base64/base64.h"

namespace qemedia {
namespace {

constexpr size_t kScrambledLineWidth = 72;
constexpr int kKeepDays = 5;

std::filesystem::path defaultApplicationSupport() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return xdg;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".local/share";
}

std::string defaultProductFolder() {
  const char* name = std::getenv("QEMEDIA_PRODUCT_FOLDER");
  return name && *name ? name : "Velacord";
}

std::tm localTime(std::chrono::system_clock::time_point t) {
  const time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&secs, &tm);
  return tm;
}

std::string dayName(std::chrono::system_clock::time_point t) {
  const std::tm tm = localTime(t);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return text;
}

// Local midnight of a "yyyy-MM-dd" name; nothing for any other name.
std::optional<time_t> dayStart(const std::string& name) {
  if (name.size() != 10 || name[4] != '-' || name[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
  std::tm tm{};
  tm.tm_year = std::stoi(name.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(name.substr(5, 2)) - 1;
  tm.tm_mday = std::stoi(name.substr(8, 2));
  if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31) return std::nullopt;
  tm.tm_isdst = -1;
  const std::tm asked = tm;
  const time_t t = mktime(&tm);
  if (t == static_cast<time_t>(-1)) return std::nullopt;
  // mktime rolls a day past the month's end over ("2024-02-31" → March 2):
  // such a name is not a date, and is kept.
  if (tm.tm_mday != asked.tm_mday || tm.tm_mon != asked.tm_mon) return std::nullopt;
  return t;
}

// Five days back at the same local time of day.
time_t cleanUpLimit(std::chrono::system_clock::time_point now) {
  std::tm tm = localTime(now);
  tm.tm_mday -= kKeepDays;
  tm.tm_isdst = -1;
  return mktime(&tm);
}

}  // namespace

uint32_t shareLogHash(std::string_view format) {
  uint32_t h = 0;
  uint32_t a = 63689;
  for (char c : format) {
    h = h * a + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    a *= 378551;
  }
  return h;
}

std::string shareLogScramble(std::string_view text) {
  if (text.empty()) return {};
  const char key = static_cast<char>(text.size() % 256);
  std::string scrambled(text);
  for (char& c : scrambled) c ^= key;
  const std::string encoded = velacord::base64::encode(scrambled);
  std::string out;
  out.reserve(encoded.size() + encoded.size() / kScrambledLineWidth);
  for (size_t i = 0; i < encoded.size(); i += kScrambledLineWidth) {
    if (i) out += '\n';
    out.append(encoded, i, kScrambledLineWidth);
  }
  return out;
}

namespace share_log_detail {

void append(std::string& line, int64_t value) { line += std::to_string(value); }
void append(std::string& line, uint64_t value) { line += std::to_string(value); }
void append(std::string& line, double value) {
  std::ostringstream out;
  out << value;
  line += out.str();
}
void append(std::string& line, const void* value) {
  std::ostringstream out;
  out << value;
  line += out.str();
}
void append(std::string& line, std::string_view value) { line += shareLogScramble(value); }

}  // namespace share_log_detail

void qlogNullptrError(std::string_view sourceFile, uint32_t check) {
  qlog("[i]nullptr error: %s(%u)", sourceFile, check);
}

void qlogBoolError(std::string_view sourceFile, uint32_t check) {
  qlog("[i]bool error: %s(%u)", sourceFile, check);
}

struct ShareLog::Impl {
  Options options;
  std::mutex mutex;
  std::ofstream file;
  bool open = false;
  uint32_t openedClock = 0;
  std::function<void(std::string_view)> observer;

  std::filesystem::path folder() const {
    return options.applicationSupport / options.productFolder / "Share/App/Log/ShareDesktop";
  }

  void removeOldLogs(const std::filesystem::path& dir, std::chrono::system_clock::time_point now) {
    const time_t limit = cleanUpLimit(now);
    std::error_code ec;
    std::vector<std::filesystem::path> old;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      const auto& path = it->path();
      if (path.extension() != ".log") continue;
      const auto day = dayStart(path.stem().string());
      if (day && *day < limit) old.push_back(path);
    }
    for (const auto& path : old) std::filesystem::remove_all(path, ec);
  }

  void openFile() {
    const auto now = options.now();
    const auto dir = folder();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return;
    removeOldLogs(dir, now);
    file.open(dir / (dayName(now) + ".log"), std::ios::app);
    if (!file) {
      file.clear();
      return;
    }
    open = true;
    openedClock = static_cast<uint32_t>(clock());
    char t0[32];
    std::snprintf(t0, sizeof t0, "t0:%llx\n",
                  static_cast<unsigned long long>(std::chrono::system_clock::to_time_t(now)));
    file << t0;
  }
};

ShareLog::ShareLog(Options options) : impl_(std::make_unique<Impl>()) {
  if (options.applicationSupport.empty()) options.applicationSupport = defaultApplicationSupport();
  if (options.productFolder.empty()) options.productFolder = defaultProductFolder();
  if (!options.now) options.now = [] { return std::chrono::system_clock::now(); };
  impl_->options = std::move(options);
}

ShareLog::~ShareLog() = default;

ShareLog& ShareLog::instance() {
  // Never destroyed: threads still running at exit may log; the stream is
  // flushed by an exit handler instead.
  static ShareLog* log = [] {
    auto* made = new ShareLog(Options{});
    std::atexit([] { ShareLog::instance().flush(); });
    return made;
  }();
  return *log;
}

void ShareLog::write(std::string_view text) {
  std::function<void(std::string_view)> observer;
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->open) impl_->openFile();
    if (impl_->open) {
      const uint32_t ticks = static_cast<uint32_t>(clock()) - impl_->openedClock;
      char prefix[16];
      std::snprintf(prefix, sizeof prefix, "%x:", ticks);
      impl_->file << prefix << text << '\n';
    }
    observer = impl_->observer;
  }
  if (observer) observer(text);
}

void ShareLog::printf(const char* format, ...) {
  char buffer[1024] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  write(buffer);
}

std::filesystem::path ShareLog::folder() const { return impl_->folder(); }

void ShareLog::flush() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->open) impl_->file.flush();
}

void ShareLog::setObserver(std::function<void(std::string_view)> observer) {
  std::lock_guard lock(impl_->mutex);
  impl_->observer = std::move(observer);
}

}  // namespace qemedia
