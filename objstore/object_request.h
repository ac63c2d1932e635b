#pragma once

// Single-object requests and responses, and the metadata record that carries an
// object's system and user metadata both ways.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "objstore/export.h"
#include "objstore/vkc_request.h"

namespace tarvo::obx::cppsdk {

class InputStream;
class OutputStream;

struct OBX_API RestoreStatus {
  bool ongoing = false;
  std::string expiry_date;
};

// Optional texts are null when absent and owned by the record.
class OBX_API ObjectMetaData {
 public:
  typedef std::unique_ptr<std::string> OptionalText;

  ObjectMetaData() = default;
  ObjectMetaData(const ObjectMetaData&) = delete;
  ObjectMetaData& operator=(const ObjectMetaData&) = delete;

  void clear();
  void copy_from(const ObjectMetaData& other);
  void move_from(ObjectMetaData& other);
  void set_user_meta(const std::string& key, int value) { user_meta[key] = std::to_string(value); }
  void set_user_meta(const std::string& key, const std::string& value) { user_meta[key] = value; }
  // Reads the lower-cased response headers; fields whose header is absent keep
  // their value.
  void set_by_header(const std::map<std::string, std::string>& headers);

  static const std::string& get(const OptionalText& text);
  static void set(OptionalText& text, const std::string& value) {
    text = std::make_unique<std::string>(value);
  }
  // "STANDARD" when no class is set.
  const std::string& storage_class_text() const;

  int64_t content_length = -1;
  int64_t instance_length = -1;
  int64_t last_modified = 0;
  OptionalText content_md5;
  OptionalText content_sha256;
  OptionalText content_range;
  OptionalText etag;
  OptionalText content_type;
  OptionalText content_disposition;
  OptionalText content_encoding;
  OptionalText cache_control;
  int64_t expires = 0;
  OptionalText storage_class;
  std::map<std::string, std::string> user_meta;
  uint64_t next_append_offset = 0;
  OptionalText object_type;
  OptionalText restore;
  RestoreStatus restore_status;
};

class OBX_API ObjectRequest : public VkcRequest {
 public:
  ObjectRequest() = default;
  ObjectRequest(const std::string& bucket, const std::string& object_key)
      : VkcRequest(bucket), key(object_key) {}
  std::string get_uri() const override { return get_uri(false); }
  std::string get_uri(bool bucket_in_host) const override;
  bool is_object_request() const override { return true; }

  std::string key;
};

class OBX_API ObjectMetaRequest : public ObjectRequest {
 public:
  using ObjectRequest::ObjectRequest;
  ~ObjectMetaRequest() override;
  int32_t build_command_specific(HttpRequest& request) override;
  // Drops a record the request owns and keeps the given one, not owned.
  void set_meta(ObjectMetaData* record);
  int32_t append_basic_meta_to(HttpRequest& request) const;
  int32_t append_user_meta_to(HttpRequest& request) const;

  ObjectMetaData* meta = nullptr;
  bool own_meta = false;
};

class OBX_API UploadRequest {
 public:
  virtual ~UploadRequest();
  int32_t fill_http_request(HttpRequest& request);
  // The 16 raw MD5 bytes of the body; the stream position is kept.
  int32_t calculate_md5(std::string* out);
  // 64 lower-case hexadecimal digits of the body's SHA-256.
  int32_t calculate_sha256(std::string* out);

  progress_callback_t progress_callback = nullptr;
  void* progress_user_data = nullptr;
  InputStream* stream = nullptr;
  bool own_stream = false;
  bool calculate_md5_flag = false;
  int64_t traffic_limit = 0;
};

class OBX_API PutObjectRequest : public ObjectMetaRequest, public UploadRequest {
 public:
  using ObjectMetaRequest::ObjectMetaRequest;
  int32_t build_command_specific(HttpRequest& request) override;
};

class OBX_API AppendObjectRequest : public ObjectMetaRequest, public UploadRequest {
 public:
  AppendObjectRequest(const std::string& bucket, const std::string& object_key, uint64_t at)
      : ObjectMetaRequest(bucket, object_key), offset(at) {}
  int32_t build_command_specific(HttpRequest& request) override;

  uint64_t offset = 0;
};

class OBX_API GetObjectRequest : public ObjectRequest {
 public:
  using ObjectRequest::ObjectRequest;
  int32_t build_command_specific(HttpRequest& request) override;
  void set_range(int64_t start, int64_t end) {
    range_start = start;
    range_end = end;
  }

  int64_t range_start = -1;
  int64_t range_end = -1;
  int64_t traffic_limit = 0;
};

class OBX_API DeleteObjectRequest : public ObjectRequest {
 public:
  using ObjectRequest::ObjectRequest;
  int32_t build_command_specific(HttpRequest& request) override;
};

class OBX_API HeadObjectRequest : public ObjectRequest {
 public:
  using ObjectRequest::ObjectRequest;
  int32_t build_command_specific(HttpRequest& request) override;
};

class OBX_API RestoreObjectRequest : public ObjectRequest {
 public:
  RestoreObjectRequest(const std::string& bucket, const std::string& object_key, int32_t restore_days)
      : ObjectRequest(bucket, object_key), days(restore_days) {}
  int32_t build_command_specific(HttpRequest& request) override;

  int32_t days = 1;
};

class OBX_API CopyRequest {
 public:
  CopyRequest(const std::string& bucket, const std::string& key)
      : source_bucket(bucket), source_key(key) {}
  virtual ~CopyRequest() = default;
  int32_t fill_http_request(HttpRequest& request) const;

  std::string source_bucket;
  std::string source_key;
  std::string if_match;
  std::string if_none_match;
  std::string if_unmodified_since;
  std::string if_modified_since;
  int64_t traffic_limit = 0;
};

class OBX_API CopyObjectRequest : public ObjectMetaRequest, public CopyRequest {
 public:
  CopyObjectRequest(const std::string& bucket, const std::string& key,
                    const std::string& src_bucket, const std::string& src_key)
      : ObjectMetaRequest(bucket, key), CopyRequest(src_bucket, src_key) {}
  int32_t build_command_specific(HttpRequest& request) override;

  std::string metadata_directive;
};

class OBX_API ListObjectsRequest : public VkcRequest {
 public:
  explicit ListObjectsRequest(const std::string& bucket) : VkcRequest(bucket) {}
  std::string get_uri(bool bucket_in_host) const override;
  std::string get_uri() const override { return get_uri(false); }
  int32_t build_command_specific(HttpRequest& request) override;

  std::string prefix;
  std::string marker;
  std::string delimiter;
  int32_t max_keys = 0;
};

class OBX_API PutObjectResponse : public VkcResponse {};
class OBX_API DeleteObjectResponse : public VkcResponse {};
class OBX_API RestoreObjectResponse : public VkcResponse {};

class OBX_API HeadObjectResponse : public VkcResponse {
 public:
  void do_handle_chain(HttpResponse& response) override { meta.set_by_header(response.headers); }

  ObjectMetaData meta;
};

class OBX_API GetObjectResponse : public VkcResponse {
 public:
  // Writes into the caller's text through a stream of its own.
  explicit GetObjectResponse(std::string* text);
  GetObjectResponse(OutputStream* output, bool owns);
  ~GetObjectResponse() override;
  void do_handle_chain(HttpResponse& response) override { meta.set_by_header(response.headers); }

  OutputStream* stream = nullptr;
  ObjectMetaData meta;
  bool own_stream = false;
};

class OBX_API AppendObjectResponse : public VkcResponse {
 public:
  void do_handle_chain(HttpResponse& response) override;

  uint64_t next_append_offset = 0;
  std::string etag;
};

class OBX_API CopyObjectResponse : public JsonResponse {
 public:
  int32_t deserialize(const Json::Value& root) override;

  int64_t last_modified = 0;
  std::string etag;
};

struct OBX_API ObjectSummary {
  std::string key;
  int64_t last_modified = 0;
  std::string etag;
  int64_t size = 0;
  std::string storage_class;
  std::string owner_id;
  std::string owner_display_name;
};

class OBX_API ListObjectsResponse : public JsonResponse {
 public:
  int32_t deserialize(const Json::Value& root) override;

  std::string prefix;
  std::string next_marker;
  std::string name;
  std::string marker;
  int32_t max_keys = 0;
  bool is_truncated = false;
  std::string delimiter;
  std::vector<std::string> common_prefixes;
  std::vector<ObjectSummary> contents;
};

// Reads the answer of a copy (object or part): without an "eTag" the body is
// an error with status 500.
int32_t read_copy_result(JsonResponse& response, const Json::Value& root, std::string* etag,
                         int64_t* last_modified);
// Removes one pair of surrounding double quotes from an entity tag.
std::string unquote_etag(const std::string& value);
// An unsigned decimal; 0 when any character is not part of the number.
uint64_t parse_unsigned_or_zero(const std::string& value);
// "bytes=S-E" with either end left out when negative.
std::string byte_range_text(int64_t start, int64_t end);

}  // namespace tarvo::obx::cppsdk
