#include "objstore/upload_record.h"

#include <errno.h>
#include <fcntl.h>
#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "objstore/client.h"
#include "objstore/log_util.h"
#include "objstore/multipart.h"
#include "objstore/ret_code.h"
#include "platform/durable_file/durable_file.h"

namespace tarvo::obx::cppsdk {

namespace {

// A record is a few hundred bytes; anything longer is not one of ours.
constexpr size_t kMaxRecordBytes = 4096;
// How far the service's clock may be from ours when it dates an upload.
constexpr int64_t kClockSlackSeconds = 300;
// Listing pages read when looking for uploads a lost start opened.
constexpr int kMaxListPages = 100;

std::optional<std::string> read_small_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[1024];
  while (text.size() <= kMaxRecordBytes) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

bool is_text(const Json::Value& root, const char* name) {
  return root.isMember(name) && root[name].isString();
}

// Aborts every open upload of the target begun within the window of a start that was lost;
// 0, or the failure code of a send that did not reach the service.
int32_t abort_uploads_begun_around(Client& client, const UploadRecordEntry& entry) {
  const ClientOptions& options = client.options();
  const int64_t attempts = options.max_retries > 0 ? options.max_retries + 1 : 1;
  const int64_t earliest = entry.started - kClockSlackSeconds;
  const int64_t latest =
      entry.started + attempts * int64_t(options.timeout_seconds) + kClockSlackSeconds;
  std::string marker;
  for (int page = 0; page < kMaxListPages; ++page) {
    ListMultipartUploadsRequest list(entry.bucket);
    list.prefix = entry.key;
    list.key_marker = marker;
    ListMultipartUploadsResponse listed;
    const int32_t result = client.list_multipart_uploads(list, &listed);
    if (!service_answered(result)) return result;
    if (listed.error) {
      OBX_LOG(LOG_WARN) << "list uploads of " << entry.key << " failed, error:(" << listed.status
                        << ")" << listed.error->message;
      return RET_OK;
    }
    for (const MultipartUploadSummary& upload : listed.uploads) {
      if (upload.key != entry.key || upload.initiated < earliest || upload.initiated > latest)
        continue;
      AbortMultipartUploadRequest abort(entry.bucket, entry.key, upload.upload_id);
      AbortMultipartUploadResponse response;
      const int32_t aborted = client.abort_multipart_upload(abort, &response);
      if (!service_answered(aborted)) return aborted;
      OBX_LOG(LOG_INFO) << "aborted upload " << upload.upload_id << " left by an earlier run";
    }
    if (!listed.is_truncated || listed.next_key_marker.empty() ||
        listed.next_key_marker == marker) {
      break;
    }
    marker = listed.next_key_marker;
  }
  return RET_OK;
}

}  // namespace

bool service_answered(int32_t result) {
  return result == RET_OK || result == RET_SERVICE_ERROR || (result >= 100 && result < 1000);
}

UploadRecord::UploadRecord(const std::string& file_path) : _path(file_path + ".obxupload") {}

std::optional<UploadRecordEntry> UploadRecord::read() const {
  const std::optional<std::string> text = read_small_file(_path);
  if (!text || text->size() > kMaxRecordBytes) return std::nullopt;
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  try {
    if (!reader->parse(text->data(), text->data() + text->size(), &root, &errors))
      return std::nullopt;
  } catch (const Json::Exception&) {
    return std::nullopt;
  }
  if (!root.isObject() || !is_text(root, "bucket") || !is_text(root, "key") ||
      !is_text(root, "uploadId") || !root["started"].isInt64()) {
    return std::nullopt;
  }
  UploadRecordEntry entry;
  entry.bucket = root["bucket"].asString();
  entry.key = root["key"].asString();
  entry.upload_id = root["uploadId"].asString();
  entry.started = root["started"].asInt64();
  if (entry.bucket.empty() || entry.key.empty()) return std::nullopt;
  return entry;
}

bool UploadRecord::write(const UploadRecordEntry& entry) {
  Json::Value root(Json::objectValue);
  root["bucket"] = entry.bucket;
  root["key"] = entry.key;
  root["uploadId"] = entry.upload_id;
  root["started"] = Json::Int64(entry.started);
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  const std::string content = Json::writeString(builder, root);
  return durable_file::replace(_path, content) == durable_file::ReplaceResult::kDone;
}

void UploadRecord::remove() { durable_file::remove(_path); }

int32_t abort_recorded_upload(Client& client, UploadRecord& record) {
  struct stat st;
  if (::lstat(record.path().c_str(), &st) != 0) return RET_OK;
  const std::optional<UploadRecordEntry> entry = record.read();
  if (!entry) {
    OBX_LOG(LOG_WARN) << "dropping unreadable upload record " << record.path();
    record.remove();
    return RET_OK;
  }
  if (entry->upload_id.empty()) {
    const int32_t result = abort_uploads_begun_around(client, *entry);
    if (result != RET_OK) return result;
  } else {
    AbortMultipartUploadRequest abort(entry->bucket, entry->key, entry->upload_id);
    AbortMultipartUploadResponse response;
    const int32_t result = client.abort_multipart_upload(abort, &response);
    if (!service_answered(result)) return result;
    // Gone already (404) or refused: either way nothing more can be done for it.
    OBX_LOG(LOG_INFO) << "aborted upload " << entry->upload_id
                      << " left by an earlier run, ret:" << result;
  }
  record.remove();
  return RET_OK;
}

}  // namespace tarvo::obx::cppsdk
