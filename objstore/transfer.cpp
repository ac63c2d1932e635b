// Whole-file operations: single uploads and ranged downloads, and the parallel
// forms that hand all part requests to one batch send.

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "objstore/client.h"
#include "objstore/log_util.h"
#include "objstore/multipart.h"
#include "objstore/object_request.h"
#include "objstore/ret_code.h"
#include "objstore/stream.h"
#include "objstore/upload_record.h"

namespace tarvo::obx::cppsdk {

namespace {

constexpr int64_t kDefaultPartSize = 10485760;
constexpr int64_t kPartAlign = 1048576;
constexpr int64_t kMaxParts = 10000;

struct PartPlan {
  int64_t part_size;
  int64_t count;
};

int64_t configured_part_size(const ClientOptions& options) {
  return options.multipart_part_size < 1 ? kDefaultPartSize : options.multipart_part_size;
}

PartPlan plan_upload(const ClientOptions& options, int64_t total) {
  int64_t size = configured_part_size(options);
  if ((total + size - 1) / size > kMaxParts) size = (total + kMaxParts - 1) / kMaxParts;
  size = (size + kPartAlign - 1) / kPartAlign * kPartAlign;
  return {size, (total + size - 1) / size};
}

// Lists as long as a request asks for: their storage comes from malloc, whose failure is a
// bad_alloc to report (a sanitizer's operator new would end the process instead).
template <typename T>
struct MallocAllocator {
  using value_type = T;
  MallocAllocator() = default;
  template <typename U>
  MallocAllocator(const MallocAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* p = std::malloc(n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { std::free(p); }
  bool operator==(const MallocAllocator&) const { return true; }
  bool operator!=(const MallocAllocator&) const { return false; }
};

// A file that could not be opened or measured has no size to send: its stream would go out as an
// empty object and be reported stored. Such an upload fails here, unsent, as a local failure.
bool unreadable(const FileInputStream& stream) {
  return stream.fd() < 0 || stream.last_error() != 0;
}

// Whether the bytes from `start` on, `size` of them, end at a position that 64 bits hold.
bool range_end_fits(int64_t start, int64_t size) {
  int64_t end = 0;
  return !__builtin_add_overflow(start, size, &end);
}

// First and last byte of a "bytes a-b/c" range; false when it has no "/".
bool parse_content_range(const std::string& text, int64_t* first, int64_t* last) {
  size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  size_t digits = text.find_first_of("0123456789");
  size_t dash = text.find('-', digits);
  if (digits == std::string::npos || dash == std::string::npos || dash > slash) return false;
  *first = strtoll(text.c_str() + digits, nullptr, 10);
  *last = strtoll(text.c_str() + dash + 1, nullptr, 10);
  return true;
}

// Adds every part that succeeded to the pending completion, in part order, and
// completes when none failed; 1000 otherwise (the helper then aborts).
template <typename PartResponse>
int32_t complete_parts(std::vector<VkcRequestContext>& contexts, MultipleUploadHelper& helper,
                       const char* verb) {
  int32_t result = RET_OK;
  for (size_t i = 0; i < contexts.size(); ++i) {
    auto* response = static_cast<PartResponse*>(contexts[i].response);
    if (response->error) {
      OBX_LOG(LOG_WARN) << verb << " " << helper.upload_id() << ", part " << (i + 1)
                        << " failed, error:(" << response->status << ")"
                        << response->error->message;
      result = RET_SERVICE_ERROR;
    } else {
      helper.pending()->add_part(int32_t(i + 1), response->etag);
    }
  }
  return result == RET_OK ? helper.complete() : result;
}

// The list of a plan's parts, each with the request `make_request(number, offset, length)` gives
// and a new response, which the list frees from then on (until then they are freed here,
// whatever fails); logs the plan and each part.
template <class Response, class MakeRequest>
std::vector<VkcRequestContext> part_contexts(const std::string& upload_id, int64_t total,
                                             const PartPlan& plan, MakeRequest make_request) {
  OBX_LOG(LOG_INFO) << "upload " << upload_id << ", size:" << total
                    << " part_size:" << plan.part_size << " part_num:" << plan.count;
  std::vector<VkcRequestContext> contexts;
  contexts.reserve(size_t(plan.count));
  for (int64_t i = 0; i < plan.count; ++i) {
    const int64_t offset = i * plan.part_size;
    const int64_t length = std::min(plan.part_size, total - offset);
    auto request = make_request(int32_t(i + 1), offset, length);
    std::unique_ptr<Response> response(new Response());
    contexts.emplace_back(request.get(), response.get(), true);
    request.release();
    response.release();
    OBX_LOG(LOG_DEBUG) << "upload " << upload_id << ", add new part: " << (i + 1) << " (" << offset
                       << "," << length << ")";
  }
  return contexts;
}

// What a multipart transfer returns when memory cannot afford what its start's answer asks of it
// (the service's id, copied into the record and into every part's request): the code of an
// answer too large to read.
int32_t out_of_memory_after_start(const std::string& bucket, const std::string& key) {
  OBX_LOG(LOG_ERROR) << "out of memory for the parts of obx:/" << bucket << "/" << key;
  return RET_CLIENT_ERROR;
}

// A multipart upload of the stream. With `record_file`, the upload is recorded beside that file
// from the moment the service has named it until the service has completed it or said it is
// gone, so a run that ends in between leaves the next one what to abort; every failure here
// aborts the upload at once. The record never changes the result.
int32_t upload_in_parts(Client& client, const std::string& bucket, const std::string& key,
                        FileInputStream& stream, ObjectMetaData* meta,
                        const std::string* record_file) {
  if (unreadable(stream)) return RET_CLIENT_ERROR;
  MultipleUploadHelper helper(client);
  int32_t result = helper.init(bucket, key, meta);
  if (result != 0) return result;
  std::optional<UploadRecord> record;
  try {
    // A copy: the helper's own text goes when it completes.
    const std::string upload_id = helper.upload_id();
    if (record_file != nullptr && !upload_id.empty()) {
      record.emplace(*record_file, UploadRecordEntry{bucket, key, upload_id});
      if (!record->written()) {
        OBX_LOG(LOG_WARN) << "cannot write an upload record beside " << *record_file
                          << ", an interrupted upload will stay open";
        record.reset();
      }
    }
    const int64_t total = stream.get_size();
    const PartPlan plan = plan_upload(client.options(), total);
    std::vector<VkcRequestContext> contexts = part_contexts<UploadPartResponse>(
        upload_id, total, plan, [&](int32_t number, int64_t offset, int64_t length) {
          std::unique_ptr<UploadPartRequest> request(
              new UploadPartRequest(bucket, key, number, upload_id));
          request->calculate_md5_flag = client.options().calculate_md5;
          // Parts are cut from the stream's own start, not from byte 0 of the file: cut from
          // byte 0, the object would lose the stream's last `start` bytes and hold as many the
          // caller left out.
          request->stream = new FileInputStream(stream.fd(), stream.start() + offset, length);
          request->own_stream = true;
          return request;
        });
    result = client.send_request(int32_t(contexts.size()), contexts.data(), 0);
    if (result == RET_OK) result = complete_parts<UploadPartResponse>(contexts, helper, "upload");
  } catch (const std::bad_alloc&) {
    result = out_of_memory_after_start(bucket, key);
  }
  if (result == RET_OK) {
    if (record) record->drop();
    return RET_OK;
  }
  const bool gone = helper.abort();
  // An abort the service did not confirm is tried again by the next run.
  if (record && gone) record->drop();
  return result;
}

}  // namespace

int32_t Client::upload_file(const std::string& bucket, const std::string& key,
                            FileInputStream& stream, ObjectMetaData* meta) {
  if (unreadable(stream)) return RET_CLIENT_ERROR;
  PutObjectRequest request(bucket, key);
  request.stream = &stream;
  request.set_meta(meta);
  PutObjectResponse response;
  int32_t result = put_object(request, &response);
  if (result != 0) {
    OBX_LOG(LOG_WARN) << "upload file failed due to client side error, ret:" << result;
    return result;
  }
  if (response.error) {
    OBX_LOG(LOG_WARN) << "upload file failed due to server response error, code:"
                      << response.error->code << " msg:" << response.error->message;
    return RET_SERVICE_ERROR;
  }
  return RET_OK;
}

int32_t Client::upload_file(const std::string& bucket, const std::string& key,
                            const std::string& path, ObjectMetaData* meta) {
  FileInputStream stream(path);
  return upload_file(bucket, key, stream, meta);
}

int32_t Client::upload_file(const std::string& bucket, const std::string& key, int fd,
                            ObjectMetaData* meta) {
  FileInputStream stream(fd);
  return upload_file(bucket, key, stream, meta);
}

int32_t Client::upload_super_file(const std::string& bucket, const std::string& key,
                                  const std::string& path, ObjectMetaData* meta) {
  FileInputStream stream(path);
  // What earlier runs of this file left open is aborted first.
  if (!unreadable(stream)) abort_left_uploads(*this, path);
  return upload_in_parts(*this, bucket, key, stream, meta, &path);
}

int32_t Client::upload_super_file(const std::string& bucket, const std::string& key, int fd,
                                  ObjectMetaData* meta) {
  FileInputStream stream(fd);
  return parallel_upload(bucket, key, stream, meta);
}

int32_t Client::download_file(const std::string& bucket, const std::string& key,
                              FileOutputStream& stream, int64_t start, int64_t size,
                              ObjectMetaData* meta, std::string* etag, int64_t* content_length,
                              std::string* content_range) {
  // An unset start or size is refused unsent. A size below 1 names no byte: the range would end
  // before `start`, and with its end below 0 it asks for everything from `start` on ("bytes=0-"
  // for a start of 0), which would land in the file past an empty range.
  if (start == -1 || size < 0) return RET_ILLEGAL_ARGUMENT;
  if (!range_end_fits(start, size)) return RET_ILLEGAL_ARGUMENT;
  GetObjectRequest request(bucket, key);
  GetObjectResponse response(&stream, false);
  // An empty range is done unsent: its outputs are those of an answer that carried nothing.
  if (size != 0) {
    request.set_range(start, start + size - 1);
    int32_t result = get_object(request, &response);
    if (result != 0 || response.error) {
      OBX_LOGF(LOG_WARN, "download file error client code:%d, server message:%s", result,
               response.error ? response.error->message.c_str() : "");
      return result != 0 ? result : response.status;
    }
  }
  if (etag != nullptr) *etag = ObjectMetaData::get(response.meta.etag);
  if (content_length != nullptr) *content_length = response.meta.content_length;
  if (content_range != nullptr) *content_range = ObjectMetaData::get(response.meta.content_range);
  if (meta != nullptr) meta->move_from(response.meta);
  return RET_OK;
}

int32_t Client::download_file(const std::string& bucket, const std::string& key,
                              const std::string& path, int64_t start, int64_t size,
                              ObjectMetaData* meta, std::string* etag, int64_t* content_length,
                              std::string* content_range) {
  FileOutputStream stream(path, start);
  return download_file(bucket, key, stream, start, size, meta, etag, content_length, content_range);
}

int32_t Client::download_file(const std::string& bucket, const std::string& key, int fd,
                              int64_t start, int64_t size, ObjectMetaData* meta, std::string* etag,
                              int64_t* content_length, std::string* content_range) {
  FileOutputStream stream(fd, start);
  return download_file(bucket, key, stream, start, size, meta, etag, content_length, content_range);
}

int32_t Client::parallel_upload(const std::string& bucket, const std::string& key,
                                FileInputStream& stream, ObjectMetaData* meta) {
  return upload_in_parts(*this, bucket, key, stream, meta, nullptr);
}

int32_t Client::parallel_download(const std::string& bucket, const std::string& key,
                                  FileOutputStream& stream, int64_t start, int64_t size,
                                  ObjectMetaData* meta, PartCallback on_success,
                                  PartCallback on_failure) {
  OBX_LOG(LOG_DEBUG) << "parallel_download, fd: " << stream.fd() << ", start: " << start
                     << ", size: " << size;
  if (size < 0) {
    HeadObjectRequest head(bucket, key);
    HeadObjectResponse response;
    head_object(head, &response);
    if (response.error) {
      OBX_LOG(LOG_WARN) << "get size of obx:/" << bucket << "/" << key << " failed, error:("
                        << response.status << ")" << response.error->message;
      return RET_SERVICE_ERROR;
    }
    size = response.meta.content_length;
  }
  if (size < kDefaultPartSize) return download_file(bucket, key, stream, start, size, meta);
  // The part arithmetic below runs up to `start` + `size`.
  if (!range_end_fits(start, size)) return RET_ILLEGAL_ARGUMENT;
  int64_t part_size = configured_part_size(options());
  int64_t count = size / part_size + (size % part_size != 0 ? 1 : 0);
  std::vector<VkcRequestContext, MallocAllocator<VkcRequestContext>> contexts;
  std::vector<std::pair<int64_t, int64_t>, MallocAllocator<std::pair<int64_t, int64_t>>> ranges;
  try {
    contexts.reserve(size_t(count));
    ranges.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i) {
      int64_t first = start + i * part_size;
      int64_t last = (i == count - 1 ? start + size : first + part_size) - 1;
      std::unique_ptr<GetObjectRequest> request(new GetObjectRequest(bucket, key));
      request->set_range(first, last);
      std::unique_ptr<FileOutputStream> part_stream(new FileOutputStream(stream.fd(), first));
      std::unique_ptr<GetObjectResponse> response(new GetObjectResponse(part_stream.get(), true));
      part_stream.release();
      response->http_response.expect_range(first, last);
      contexts.emplace_back(request.get(), response.get(), true);
      request.release();
      response.release();
      ranges.emplace_back(first, last);
    }
  } catch (const std::exception&) {
    // More parts than the machine can plan (a failed allocation, or a list longer than a vector
    // holds): nothing has been sent.
    OBX_LOG(LOG_ERROR) << "parallel download obx:/" << bucket << "/" << key << " of " << size
                       << " bytes: out of memory for " << count << " parts";
    return RET_CLIENT_ERROR;
  }
  int32_t result = send_request(int32_t(contexts.size()), contexts.data(), 0);
  if (result != 0) return result;
  result = RET_OK;
  for (size_t i = 0; i < contexts.size(); ++i) {
    auto* response = static_cast<GetObjectResponse*>(contexts[i].response);
    auto [first, last] = ranges[i];
    if (response->error) {
      OBX_LOG(LOG_ERROR) << "parallel download obx:/" << bucket << "/" << key << ":[" << first
                         << "," << last << "] failed, error:(" << response->status << ")"
                         << response->error->message;
      result = RET_SERVICE_ERROR;
      if (on_failure) on_failure(first, uint64_t(last - first + 1));
    } else if (on_success) {
      int64_t a = 0;
      int64_t b = -1;
      bool ok = parse_content_range(ObjectMetaData::get(response->meta.content_range), &a, &b);
      on_success(ok ? a : first, ok ? uint64_t(b - a + 1) : 0);
    }
  }
  if (result == RET_OK && meta != nullptr) {
    meta->copy_from(static_cast<GetObjectResponse*>(contexts[0].response)->meta);
  }
  return result;
}

int32_t Client::parallel_download(const std::string& bucket, const std::string& key, int fd,
                                  int64_t start, int64_t size, ObjectMetaData* meta,
                                  PartCallback on_success, PartCallback on_failure) {
  FileOutputStream stream(fd, start);
  return parallel_download(bucket, key, stream, start, size, meta, on_success, on_failure);
}

int32_t Client::parallel_copy(const std::string& source_bucket, const std::string& source_key,
                              const std::string& bucket, const std::string& key,
                              const std::string& storage_class) {
  HeadObjectRequest head(source_bucket, source_key);
  HeadObjectResponse source;
  int32_t sent = head_object(head, &source);
  if (sent != 0 || source.error) {
    OBX_LOG(LOG_WARN) << "get meta of obx:/" << source_bucket << "/" << source_key
                      << " failed, error: " << (source.error ? source.error->message : "");
    return RET_SERVICE_ERROR;
  }
  if (!storage_class.empty()) ObjectMetaData::set(source.meta.storage_class, storage_class);
  int64_t total = source.meta.content_length;
  PartPlan plan = plan_upload(options(), total);
  if (total < plan.part_size) {
    return copy_object(source_bucket, source_key, bucket, key, storage_class);
  }
  MultipleUploadHelper helper(*this);
  int32_t result = helper.init(bucket, key, &source.meta);
  if (result != 0) return result;
  // On any failure the helper aborts the upload as it goes.
  try {
    const std::string& upload_id = helper.upload_id();
    std::vector<VkcRequestContext> contexts = part_contexts<CopyPartResponse>(
        upload_id, total, plan, [&](int32_t number, int64_t offset, int64_t length) {
          std::unique_ptr<CopyPartRequest> request(
              new CopyPartRequest(bucket, key, number, upload_id, source_bucket, source_key));
          request->range_start = offset;
          request->range_end = offset + length - 1;
          request->if_match = ObjectMetaData::get(source.meta.etag);
          return request;
        });
    result = send_request(int32_t(contexts.size()), contexts.data(), 0);
    if (result != 0) return result;
    return complete_parts<CopyPartResponse>(contexts, helper, "copy");
  } catch (const std::bad_alloc&) {
    return out_of_memory_after_start(bucket, key);
  }
}

}  // namespace tarvo::obx::cppsdk
