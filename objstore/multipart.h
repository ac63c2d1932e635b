/*
 * Declares a request and response pair for each multipart operation, plus a helper that carries
 * one upload from start to finish. Each request type supplies `build_command_specific` to fill the
 * HTTP request, and the responses read either a JSON body through `deserialize` or headers through
 * `do_handle_chain`. The upload id returned by the start links the later calls, and the etags
 * gained from uploaded or copied parts go into the completion request.
 */
#pragma once

// Multipart uploads: start, parts (uploaded or copied from a range), complete
// or abort; and the helper that aborts an upload dropped unfinished.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "objstore/export.h"
#include "objstore/object_request.h"
#include "objstore/stream.h"

namespace tarvo::obx::cppsdk {

// A forward declaration is enough, since this header only holds and passes a Client by reference.
class Client;

class OBX_API InitMultiUploadRequest : public ObjectMetaRequest {
 public:
  using ObjectMetaRequest::ObjectMetaRequest;
  int32_t build_command_specific(HttpRequest& request) override;
};

// ObjectRequest names the object being assembled, and UploadRequest supplies the content of this
// one part.
class OBX_API UploadPartRequest : public ObjectRequest, public UploadRequest {
 public:
  UploadPartRequest(const std::string& bucket, const std::string& key, int32_t number,
                    const std::string& id)
      : ObjectRequest(bucket, key), upload_id(id), part_number(number) {}
  int32_t build_command_specific(HttpRequest& request) override;

  std::string upload_id;
  int32_t part_number;
};

// The ObjectRequest base is the destination and the CopyRequest base is the source, which is why
// the constructor takes two bucket and key pairs.
class OBX_API CopyPartRequest : public ObjectRequest, public CopyRequest {
 public:
  CopyPartRequest(const std::string& bucket, const std::string& key, int32_t number,
                  const std::string& id, const std::string& src_bucket, const std::string& src_key)
      : ObjectRequest(bucket, key),
        CopyRequest(src_bucket, src_key),
        upload_id(id),
        part_number(number) {}
  int32_t build_command_specific(HttpRequest& request) override;

  std::string upload_id;
  int32_t part_number;
  // Negative means unset. Setting either bound to 0 or more makes the request carry a source
  // range.
  int64_t range_start = -1;
  int64_t range_end = -1;
};

// Besides naming the upload, it owns the serialised part list while that is being sent, so keep it
// alive until the call returns.
class OBX_API CompleteMultipartUploadRequest : public ObjectMetaRequest {
 public:
  CompleteMultipartUploadRequest(const std::string& bucket, const std::string& key,
                                 const std::string& id)
      : ObjectMetaRequest(bucket, key), upload_id(id) {}
  ~CompleteMultipartUploadRequest() override;
  int32_t build_command_specific(HttpRequest& request) override;
  // 1007 for a number outside 1 to 10,000.
  int32_t add_part(int32_t part_number, const std::string& etag);

  std::string upload_id;
  // Part number and etag, sent in the order they were added.
  std::vector<std::pair<int32_t, std::string>> parts;
  std::string body;
  // Made from `body` and declared after it, so it is destroyed first.
  std::unique_ptr<MemoryInputStream> body_stream;
};

class OBX_API AbortMultipartUploadRequest : public ObjectRequest {
 public:
  AbortMultipartUploadRequest(const std::string& bucket, const std::string& key,
                              const std::string& id)
      : ObjectRequest(bucket, key), upload_id(id) {}
  int32_t build_command_specific(HttpRequest& request) override;

  std::string upload_id;
};

class OBX_API ListPartsRequest : public ObjectRequest {
 public:
  ListPartsRequest(const std::string& bucket, const std::string& key, const std::string& id)
      : ObjectRequest(bucket, key), upload_id(id) {}
  int32_t build_command_specific(HttpRequest& request) override;

  std::string upload_id;
  // Parts are listed from the beginning at 0; for a later page, use the previous response's
  // `next_part_number_marker`.
  int32_t part_number_marker = 0;
  int32_t max_parts = 0;
};

// Derives from VkcRequest rather than ObjectRequest because the listing concerns a bucket and has
// no object key.
class OBX_API ListMultipartUploadsRequest : public VkcRequest {
 public:
  explicit ListMultipartUploadsRequest(const std::string& bucket) : VkcRequest(bucket) {}
  std::string get_uri(bool bucket_in_host) const override;
  std::string get_uri() const override { return get_uri(false); }
  int32_t build_command_specific(HttpRequest& request) override;

  std::string prefix;
  std::string delimiter;
  std::string key_marker;
  // 0 sends no limit.
  int32_t max_uploads = 0;
};

class OBX_API InitMultiUploadResponse : public JsonResponse {
 public:
  int32_t deserialize(const Json::Value& root) override;
  std::string bucket;
  std::string key;
  std::string upload_id;
};

// Not a JsonResponse, since its one field is taken from the headers.
class OBX_API UploadPartResponse : public VkcResponse {
 public:
  void do_handle_chain(HttpResponse& response) override;
  std::string etag;
};

class OBX_API CopyPartResponse : public JsonResponse {
 public:
  int32_t deserialize(const Json::Value& root) override;
  int64_t last_modified = 0;
  std::string etag;
};

class OBX_API CompleteMultipartUploadResponse : public JsonResponse {
 public:
  int32_t deserialize(const Json::Value& root) override;
  std::string location;
  std::string bucket;
  std::string key;
  std::string etag;
};

// Adds no fields: what matters is the status and error, which `MultipleUploadHelper::abort` passes
// to `upload_gone`.
class OBX_API AbortMultipartUploadResponse : public VkcResponse {};

struct OBX_API PartSummary {
  int32_t part_number = 0;
  int64_t last_modified = 0;
  std::string etag;
  int32_t size = 0;
};

struct OBX_API MultipartUploadSummary {
  std::string key;
  std::string upload_id;
  int64_t initiated = 0;
  std::string owner_id;
  std::string owner_display_name;
  std::string storage_class;
};

class OBX_API ListPartsResponse : public JsonResponse {
 public:
  int32_t deserialize(const Json::Value& root) override;
  std::string bucket;
  std::string key;
  std::string upload_id;
  int64_t initiated = 0;
  int32_t part_number_marker = 0;
  int32_t next_part_number_marker = 0;
  int32_t max_parts = 0;
  // True when more parts remain after this page.
  bool is_truncated = false;
  std::string owner_id;
  std::string owner_display_name;
  std::string storage_class;
  std::vector<PartSummary> parts;
};

class OBX_API ListMultipartUploadsResponse : public JsonResponse {
 public:
  int32_t deserialize(const Json::Value& root) override;
  std::string delimiter;
  std::string bucket;
  std::string key_marker;
  std::string next_key_marker;
  int32_t max_uploads = 0;
  bool is_truncated = false;
  std::vector<MultipartUploadSummary> uploads;
  // Holds the `prefix` string of each entry in the answer's `commonPrefixes`, apart from the
  // uploads themselves.
  std::vector<std::string> common_prefixes;
  std::string prefix;
};

// Holds at most one upload and is either idle or pending. A successful `init` makes it pending; a
// successful `complete`, or an `abort` with any outcome, makes it idle. Copying is disabled
// because two helpers with one id would both try to abort it.
class OBX_API MultipleUploadHelper {
 public:
  // The client is kept by reference and must outlive the helper, whose destructor may still send
  // an abort through it.
  explicit MultipleUploadHelper(Client& client) : _client(client), _init("", "") {}
  ~MultipleUploadHelper();
  MultipleUploadHelper(const MultipleUploadHelper&) = delete;
  MultipleUploadHelper& operator=(const MultipleUploadHelper&) = delete;

  // 0, 1000 or 1001.
  int32_t init(const std::string& bucket, const std::string& key, ObjectMetaData* meta = nullptr);
  // Starts an upload with the bucket, key and metadata already held in `_init`, so after a first
  // upload it can start another on the same target.
  int32_t init();
  int32_t complete();
  // Aborts a started upload now rather than when dropped, the helper idle afterwards either
  // way: true when the service answered that the upload is gone (see `upload_gone`). True and
  // nothing sent when idle.
  bool abort();
  // Empty when idle. The reference for a pending upload lasts only until `complete` succeeds,
  // `abort` runs or the helper is destroyed.
  const std::string& upload_id() const;
  // Gives access to `add_part` before `complete`. Null when idle; the helper keeps ownership, so
  // do not delete the pointer or hold it past the end of the upload.
  CompleteMultipartUploadRequest* pending() { return _pending.get(); }

 private:
  Client& _client;
  InitMultiUploadRequest _init;
  // Being non-null is what marks an upload as pending, and it carries the id that both `complete`
  // and `abort` use.
  std::unique_ptr<CompleteMultipartUploadRequest> _pending;
};

}  // namespace tarvo::obx::cppsdk
