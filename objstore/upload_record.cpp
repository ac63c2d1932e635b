#include "objstore/upload_record.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <json/json.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "objstore/client.h"
#include "objstore/digest_util.h"
#include "objstore/log_util.h"
#include "objstore/multipart.h"
#include "objstore/ret_code.h"
#include "objstore/string_util.h"
#include "platform/durable_file/durable_file.h"

namespace tarvo::obx::cppsdk {

namespace {

constexpr const char* kSuffix = ".obxupload";
// Hexadecimal digits of the tag: half of a SHA-256, plenty to keep one file's records apart.
constexpr size_t kTagDigits = 32;
// Aborts asked for by one start, so that many records left behind cost the next upload a
// bounded time; the rest wait for later ones.
constexpr size_t kMaxAbortsPerStart = 16;

std::string record_text(const UploadRecordEntry& entry) {
  Json::Value root(Json::objectValue);
  root["bucket"] = entry.bucket;
  root["key"] = entry.key;
  root["uploadId"] = entry.upload_id;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  const std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
  std::ostringstream out;
  writer->write(root, &out);
  // A stream takes a failed allocation as a failed write and drops the rest: a record cut short
  // would name no upload.
  if (!out) throw std::bad_alloc();
  return std::move(out).str();
}

std::string tag_of(std::string_view text) {
  SHA256Util* sha = create_sha256_util();
  sha->Update(text.data(), text.size());
  unsigned char digest[32];
  sha->Final(digest);
  destroy_sha256_uitl(sha);
  return StringUtil::hex(digest, kTagDigits / 2);
}

struct FileName {
  std::string folder;
  std::string base;
};

FileName split(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool is_tag(const std::string& text) {
  if (text.size() != kTagDigits) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<UploadRecordEntry> parse(std::string_view text) {
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  try {
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return std::nullopt;
  } catch (const Json::Exception&) {
    return std::nullopt;
  }
  const auto text_of = [&root](const char* name) -> std::optional<std::string> {
    if (!root.isMember(name) || !root[name].isString()) return std::nullopt;
    return root[name].asString();
  };
  if (!root.isObject()) return std::nullopt;
  const auto bucket = text_of("bucket");
  const auto key = text_of("key");
  const auto upload_id = text_of("uploadId");
  if (!bucket || !key || !upload_id || bucket->empty() || key->empty()) return std::nullopt;
  return UploadRecordEntry{*bucket, *key, *upload_id};
}

// A record's bytes, in storage from malloc: a record too large for the machine is a failed
// allocation to tell apart (a sanitizer's operator new would end the process instead).
struct RecordText {
  std::unique_ptr<char, decltype(&std::free)> bytes{nullptr, &std::free};
  size_t size = 0;
  std::string_view view() const { return {bytes.get(), size}; }
};

enum class ReadResult { kRead, kFailed, kNoMemory };

// Reads the descriptor's content, the `size` bytes that fstat gave (fewer when it ends before).
ReadResult read_all(int fd, off_t size, RecordText* text) {
  text->bytes.reset(static_cast<char*>(std::malloc(size > 0 ? size_t(size) : 1)));
  if (!text->bytes) return ReadResult::kNoMemory;
  text->size = 0;
  while (text->size < size_t(size)) {
    const ssize_t n =
        ::pread(fd, text->bytes.get() + text->size, size_t(size) - text->size, off_t(text->size));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadResult::kFailed;
    if (n == 0) break;
    text->size += size_t(n);
  }
  return ReadResult::kRead;
}

// A regular file of this user's that nobody else can write: the only kind acted on.
bool private_record(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Removes the record at `path` when the name still leads to the file held open as `fd`.
void remove_held(const std::string& path, int fd) {
  struct stat held;
  struct stat named;
  if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0 ||
      held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
    return;
  }
  durable_file::remove(path);
}

// What became of one record an earlier run may have left.
enum class LeftRecord {
  kPassed,   // not this user's to act on, its upload still runs, or it cannot be held: left
  kDropped,  // named no upload that could be aborted: removed
  kGone,     // its upload was aborted or was gone already: removed
  kRefused,  // the service did not say that its upload is gone: kept, tried last next time
};

// One record an earlier run may have left: `tag` is empty for the name that earlier versions
// gave the one record of a file.
LeftRecord handle_left_record(Client& client, const std::string& path, const std::string& tag) {
  // Not blocking: whatever sits at the name (a FIFO, a device) must not hold the upload up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return LeftRecord::kPassed;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !private_record(st)) {
    // Not a record this user wrote, or one that someone else could have: never acted on.
    OBX_LOG(LOG_WARN) << "ignoring " << path << ": not a private file of this user";
    ::close(fd);
    return LeftRecord::kPassed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);  // its upload still runs
    return LeftRecord::kPassed;
  }
  // Dropped by another start between the open and the lock.
  if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
    ::close(fd);
    return LeftRecord::kPassed;
  }
  RecordText text;
  const ReadResult read = read_all(fd, st.st_size, &text);
  if (read == ReadResult::kNoMemory) {
    // Nothing is known of it: kept whole for a run that can read it.
    OBX_LOG(LOG_WARN) << "cannot hold upload record " << path << " of " << st.st_size
                      << " bytes; kept for the next run";
    ::close(fd);
    return LeftRecord::kPassed;
  }
  std::optional<UploadRecordEntry> entry;
  if (read == ReadResult::kRead && (tag.empty() || tag_of(text.view()) == tag))
    entry = parse(text.view());
  if (!entry) {
    OBX_LOG(LOG_WARN) << "dropping unreadable upload record " << path;
    remove_held(path, fd);
    ::close(fd);
    return LeftRecord::kDropped;
  }
  if (entry->upload_id.empty()) {
    // Left by an earlier version while a start was on its way: which upload it opened, if any,
    // is unknown, and an upload found by looking may be anyone's.
    OBX_LOG(LOG_WARN) << "dropping upload record " << path << " that names no upload";
    remove_held(path, fd);
    ::close(fd);
    return LeftRecord::kDropped;
  }
  AbortMultipartUploadRequest abort(entry->bucket, entry->key, entry->upload_id);
  AbortMultipartUploadResponse response;
  const int32_t result = client.abort_multipart_upload(abort, &response);
  LeftRecord outcome = LeftRecord::kGone;
  if (upload_gone(result, response)) {
    OBX_LOG(LOG_INFO) << "aborted upload " << entry->upload_id
                      << " left by an earlier run, ret:" << result;
    remove_held(path, fd);
  } else {
    OBX_LOG(LOG_WARN) << "cannot abort upload " << entry->upload_id
                      << " left by an earlier run, ret:" << result << "; kept for the next run";
    // Marked as tried now, so that the records not tried yet come before it next time.
    ::futimens(fd, nullptr);
    outcome = LeftRecord::kRefused;
  }
  ::close(fd);
  return outcome;
}

}  // namespace

bool upload_gone(int32_t abort_result, const VkcResponse& response) {
  if (abort_result == RET_OK) return true;
  return abort_result == 404 && response.error && response.error->code == "NoSuchUpload";
}

UploadRecord::UploadRecord(const std::string& file_path, const UploadRecordEntry& entry) {
  // A record that memory cannot build (its upload id is the service's, of any length) is one not
  // written, as one the disk refuses.
  try {
    const std::string text = record_text(entry);
    _path = file_path + kSuffix + "." + tag_of(text);
    if (durable_file::replace(_path, text, &_lock_fd) != durable_file::ReplaceResult::kDone)
      _lock_fd = -1;
  } catch (const std::bad_alloc&) {
    _lock_fd = -1;
  }
}

UploadRecord::~UploadRecord() {
  if (_lock_fd >= 0) ::close(_lock_fd);
}

void UploadRecord::drop() {
  if (_lock_fd < 0) return;
  // Removed before the lock goes, so no other start finds it unlocked.
  durable_file::remove(_path);
  ::close(_lock_fd);
  _lock_fd = -1;
}

void abort_left_uploads(Client& client, const std::string& file_path) {
  const FileName name = split(file_path);
  if (name.base.empty()) return;
  const std::string legacy = name.base + kSuffix;
  const std::string stem = legacy + ".";
  const std::string folder = name.folder == "/" ? "" : name.folder;
  struct Found {
    timespec tried;  // when it was written or last tried
    std::string path;
    std::string tag;
  };
  std::vector<Found> found;
  DIR* dir = ::opendir(name.folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* item = ::readdir(dir)) {
    const std::string entry = item->d_name;
    const bool tagged =
        entry.compare(0, stem.size(), stem) == 0 && is_tag(entry.substr(stem.size()));
    if (entry != legacy && !tagged) continue;
    const std::string tag = tagged ? entry.substr(stem.size()) : std::string();
    const std::string path = folder + "/" + entry;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    // Names others planted take no place among the records to try.
    if (!private_record(st)) {
      OBX_LOG(LOG_WARN) << "ignoring " << path << ": not a private file of this user";
      continue;
    }
    found.push_back({st.st_mtim, path, tag});
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.tried.tv_sec != b.tried.tv_sec) return a.tried.tv_sec < b.tried.tv_sec;
    if (a.tried.tv_nsec != b.tried.tv_nsec) return a.tried.tv_nsec < b.tried.tv_nsec;
    return a.path < b.path;
  });
  size_t aborts = 0;
  for (const Found& record : found) {
    if (aborts == kMaxAbortsPerStart) break;
    const LeftRecord outcome = handle_left_record(client, record.path, record.tag);
    if (outcome == LeftRecord::kGone || outcome == LeftRecord::kRefused) ++aborts;
  }
}

}  // namespace tarvo::obx::cppsdk
