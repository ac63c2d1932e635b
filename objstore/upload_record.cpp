#include "objstore/upload_record.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <json/json.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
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
// A record is a few hundred bytes; anything longer is not one of ours.
constexpr off_t kMaxRecordBytes = 4096;
// Records handled by one start, so that many left behind cost the next upload a bounded time;
// the rest wait for later ones.
constexpr size_t kMaxRecordsPerStart = 16;

std::string record_text(const UploadRecordEntry& entry) {
  Json::Value root(Json::objectValue);
  root["bucket"] = entry.bucket;
  root["key"] = entry.key;
  root["uploadId"] = entry.upload_id;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, root);
}

std::string tag_of(const std::string& text) {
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

std::optional<UploadRecordEntry> parse(const std::string& text) {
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

// Reads the descriptor's whole content, at most `limit` bytes of it; nothing on a read error.
std::optional<std::string> read_all(int fd, off_t limit) {
  std::string text;
  char buffer[1024];
  while (text.size() <= size_t(limit)) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, off_t(text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buffer, size_t(n));
  }
  return text;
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

// One record an earlier run may have left: `tag` is empty for the name that earlier versions
// gave the one record of a file.
void handle_left_record(Client& client, const std::string& path, const std::string& tag) {
  // Not blocking: whatever sits at the name (a FIFO, a device) must not hold the upload up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    // Not a record this user wrote, or one that someone else could have: never acted on.
    OBX_LOG(LOG_WARN) << "ignoring " << path << ": not a private file of this user";
    ::close(fd);
    return;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);  // its upload still runs
    return;
  }
  // Dropped by another start between the open and the lock.
  if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
    ::close(fd);
    return;
  }
  const std::optional<std::string> text =
      st.st_size > kMaxRecordBytes ? std::nullopt : read_all(fd, kMaxRecordBytes);
  std::optional<UploadRecordEntry> entry;
  if (text && text->size() <= size_t(kMaxRecordBytes) && (tag.empty() || tag_of(*text) == tag))
    entry = parse(*text);
  if (!entry) {
    OBX_LOG(LOG_WARN) << "dropping unreadable upload record " << path;
    remove_held(path, fd);
    ::close(fd);
    return;
  }
  if (entry->upload_id.empty()) {
    // Left by an earlier version while a start was on its way: which upload it opened, if any,
    // is unknown, and an upload found by looking may be anyone's.
    OBX_LOG(LOG_WARN) << "dropping upload record " << path << " that names no upload";
    remove_held(path, fd);
    ::close(fd);
    return;
  }
  AbortMultipartUploadRequest abort(entry->bucket, entry->key, entry->upload_id);
  AbortMultipartUploadResponse response;
  const int32_t result = client.abort_multipart_upload(abort, &response);
  if (upload_gone(result)) {
    OBX_LOG(LOG_INFO) << "aborted upload " << entry->upload_id
                      << " left by an earlier run, ret:" << result;
    remove_held(path, fd);
  } else {
    OBX_LOG(LOG_WARN) << "cannot abort upload " << entry->upload_id
                      << " left by an earlier run, ret:" << result << "; kept for the next run";
  }
  ::close(fd);
}

}  // namespace

bool upload_gone(int32_t abort_result) { return abort_result == RET_OK || abort_result == 404; }

UploadRecord::UploadRecord(const std::string& file_path, const UploadRecordEntry& entry) {
  const std::string text = record_text(entry);
  _path = file_path + kSuffix + "." + tag_of(text);
  if (durable_file::replace(_path, text, &_lock_fd) != durable_file::ReplaceResult::kDone)
    _lock_fd = -1;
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
  std::vector<std::pair<std::string, std::string>> found;  // name, tag
  DIR* dir = ::opendir(name.folder.c_str());
  if (dir == nullptr) return;
  while (found.size() < kMaxRecordsPerStart) {
    const dirent* item = ::readdir(dir);
    if (item == nullptr) break;
    const std::string entry = item->d_name;
    if (entry == legacy) {
      found.emplace_back(entry, "");
    } else if (entry.compare(0, stem.size(), stem) == 0 && is_tag(entry.substr(stem.size()))) {
      found.emplace_back(entry, entry.substr(stem.size()));
    }
  }
  ::closedir(dir);
  const std::string folder = name.folder == "/" ? "" : name.folder;
  for (const auto& [entry, tag] : found) handle_left_record(client, folder + "/" + entry, tag);
}

}  // namespace tarvo::obx::cppsdk
