#include "objstore/object_request.h"

#include <json/json.h>

#include <vector>

#include "objstore/digest_util.h"
#include "objstore/log_util.h"
#include "objstore/ret_code.h"
#include "objstore/stream.h"
#include "objstore/string_util.h"
#include "objstore/time_util.h"

namespace tarvo::obx::cppsdk {

namespace {

constexpr int64_t kDigestChunk = 65536;

void copy_text(ObjectMetaData::OptionalText& to, const ObjectMetaData::OptionalText& from) {
  to = from ? std::make_unique<std::string>(*from) : nullptr;
}

bool parse_signed(const std::string& text, int64_t* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long v = strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str()) return false;
  *out = v;
  return true;
}

// Reads the body in fixed chunks and restores the stream position afterwards,
// so the same body can then be sent.
template <typename Digest>
int32_t digest_stream(InputStream* stream, Digest&& update) {
  int64_t position = stream->tell();
  std::vector<char> buffer(kDigestChunk);
  while (true) {
    int64_t n = stream->read(buffer.data(), kDigestChunk);
    if (n < 0) {
      OBX_LOGF(LOG_ERROR, "read from stream failed: (%d)%s", stream->last_error(),
               stream->last_error_msg().c_str());
      return RET_CLIENT_ERROR;
    }
    if (n == 0) break;
    update(buffer.data(), size_t(n));
  }
  if (stream->seek(position) < 0) {
    OBX_LOGF(LOG_ERROR, "seek stream to %ld failed: (%d)%s", long(position), stream->last_error(),
             stream->last_error_msg().c_str());
    return RET_CLIENT_ERROR;
  }
  return RET_OK;
}

}  // namespace

std::string unquote_etag(const std::string& value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

uint64_t parse_unsigned_or_zero(const std::string& value) {
  if (value.empty()) return 0;
  uint64_t out = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return 0;
    out = out * 10 + uint64_t(c - '0');
  }
  return out;
}

std::string byte_range_text(int64_t start, int64_t end) {
  std::string text = "bytes=";
  if (start >= 0) text += std::to_string(start);
  text += "-";
  if (end >= 0) text += std::to_string(end);
  return text;
}

const std::string& ObjectMetaData::get(const OptionalText& text) {
  static const std::string empty;
  return text ? *text : empty;
}

const std::string& ObjectMetaData::storage_class_text() const {
  static const std::string standard = "STANDARD";
  return storage_class ? *storage_class : standard;
}

void ObjectMetaData::clear() {
  content_length = -1;
  instance_length = -1;
  last_modified = 0;
  expires = 0;
  next_append_offset = 0;
  for (OptionalText* text : {&content_md5, &content_sha256, &etag, &content_range, &content_type,
                             &content_disposition, &content_encoding, &cache_control,
                             &storage_class, &object_type}) {
    text->reset();
  }
}

void ObjectMetaData::copy_from(const ObjectMetaData& other) {
  content_length = other.content_length;
  instance_length = other.instance_length;
  last_modified = other.last_modified;
  expires = other.expires;
  next_append_offset = other.next_append_offset;
  copy_text(content_md5, other.content_md5);
  copy_text(content_sha256, other.content_sha256);
  copy_text(etag, other.etag);
  copy_text(content_range, other.content_range);
  copy_text(content_type, other.content_type);
  copy_text(content_disposition, other.content_disposition);
  copy_text(content_encoding, other.content_encoding);
  copy_text(cache_control, other.cache_control);
  copy_text(storage_class, other.storage_class);
  copy_text(object_type, other.object_type);
  user_meta = other.user_meta;
}

void ObjectMetaData::move_from(ObjectMetaData& other) {
  content_length = other.content_length;
  instance_length = other.instance_length;
  last_modified = other.last_modified;
  expires = other.expires;
  next_append_offset = other.next_append_offset;
  content_md5 = std::move(other.content_md5);
  content_sha256 = std::move(other.content_sha256);
  etag = std::move(other.etag);
  content_range = std::move(other.content_range);
  content_type = std::move(other.content_type);
  content_disposition = std::move(other.content_disposition);
  content_encoding = std::move(other.content_encoding);
  cache_control = std::move(other.cache_control);
  storage_class = std::move(other.storage_class);
  object_type = std::move(other.object_type);
  user_meta.swap(other.user_meta);
  other.user_meta.clear();
}

void ObjectMetaData::set_by_header(const std::map<std::string, std::string>& headers) {
  auto find = [&](const char* name) -> const std::string* {
    auto it = headers.find(name);
    return it == headers.end() ? nullptr : &it->second;
  };
  if (auto* v = find("content-length")) parse_signed(*v, &content_length);
  if (auto* v = find("last-modified")) last_modified = DateUtil::parse_rfc822_date(*v);
  if (auto* v = find("content-md5")) set(content_md5, *v);
  if (auto* v = find("x-vkc-content-sha256")) set(content_sha256, *v);
  if (auto* v = find("content-range")) set(content_range, *v);
  if (auto* v = find("x-vkc-restore")) {
    set(restore, *v);
    restore_status.ongoing = v->find("true") != std::string::npos;
    size_t last = v->rfind('"');
    if (last == std::string::npos) {
      restore_status.expiry_date = *v;
    } else {
      size_t before = last == 0 ? std::string::npos : v->rfind('"', last - 1);
      if (before != std::string::npos) {
        restore_status.expiry_date = v->substr(before + 1, last - before - 1);
      } else if (last == 0) {
        restore_status.expiry_date = v->substr(1);
      } else {
        restore_status.expiry_date = v->substr(0, last);
      }
    }
  }
  if (content_range) {
    size_t slash = content_range->find('/');
    if (slash != std::string::npos) parse_signed(content_range->substr(slash + 1), &instance_length);
  }
  if (auto* v = find("etag")) set(etag, unquote_etag(*v));
  if (auto* v = find("content-type")) set(content_type, *v);
  if (auto* v = find("content-disposition")) set(content_disposition, *v);
  if (auto* v = find("content-encoding")) set(content_encoding, *v);
  if (auto* v = find("cache-control")) set(cache_control, *v);
  if (auto* v = find("expires")) expires = DateUtil::parse_rfc822_date(*v);
  if (auto* v = find("x-vkc-storage-class")) set(storage_class, *v);
  if (auto* v = find("x-vkc-object-type")) set(object_type, *v);
  if (auto* v = find("x-vkc-next-append-offset")) next_append_offset = parse_unsigned_or_zero(*v);
  static const std::string prefix = "x-vkc-meta-";
  for (auto it = headers.lower_bound(prefix);
       it != headers.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    user_meta[it->first.substr(prefix.size())] = it->second;
  }
}

std::string ObjectRequest::get_uri(bool bucket_in_host) const {
  return bucket_in_host ? "/" + key : "/" + bucket_name + "/" + key;
}

ObjectMetaRequest::~ObjectMetaRequest() {
  if (own_meta) delete meta;
}

void ObjectMetaRequest::set_meta(ObjectMetaData* record) {
  if (own_meta) delete meta;
  meta = record;
  own_meta = false;
}

int32_t ObjectMetaRequest::append_basic_meta_to(HttpRequest& request) const {
  if (meta == nullptr) return RET_OK;
  const ObjectMetaData& m = *meta;
  for (const ObjectMetaData::OptionalText* text :
       {&m.content_type, &m.content_disposition, &m.content_encoding, &m.cache_control,
        &m.storage_class}) {
    if (*text && !header_text_safe(**text)) return RET_ILLEGAL_ARGUMENT;
  }
  if (m.content_type) request.append_header("Content-Type", *m.content_type);
  if (m.content_disposition) request.append_header("Content-Disposition", *m.content_disposition);
  if (m.content_encoding) request.append_header("Content-Encoding", *m.content_encoding);
  if (m.cache_control) request.append_header("Cache-Control", *m.cache_control);
  if (m.expires > 0) request.append_header("Expires", DateUtil::format_rfc822_date(m.expires));
  if (m.storage_class) request.append_header("x-vkc-storage-class", *m.storage_class);
  return RET_OK;
}

int32_t ObjectMetaRequest::append_user_meta_to(HttpRequest& request) const {
  if (meta == nullptr) return RET_OK;
  for (const auto& [key, value] : meta->user_meta) {
    if (key.empty() || !header_text_safe(key) || !header_text_safe(value) ||
        key.find(':') != std::string::npos) {
      return RET_ILLEGAL_ARGUMENT;
    }
    request.append_header("x-vkc-meta-" + key, value);
  }
  return RET_OK;
}

int32_t ObjectMetaRequest::build_command_specific(HttpRequest& request) {
  int32_t result = append_basic_meta_to(request);
  return result != 0 ? result : append_user_meta_to(request);
}

UploadRequest::~UploadRequest() {
  if (own_stream) delete stream;
}

int32_t UploadRequest::calculate_md5(std::string* out) {
  if (stream == nullptr) return RET_OK;
  MD5Util* md5 = create_md5_util();
  int32_t result = digest_stream(stream, [&](const char* d, size_t n) { md5->Update(d, n); });
  if (result == RET_OK) {
    unsigned char digest[16];
    md5->Final(digest);
    out->assign(reinterpret_cast<char*>(digest), 16);
  }
  destroy_md5_util(md5);
  return result;
}

int32_t UploadRequest::calculate_sha256(std::string* out) {
  if (stream == nullptr) return RET_OK;
  SHA256Util* sha = create_sha256_util();
  int32_t result = digest_stream(stream, [&](const char* d, size_t n) { sha->Update(d, n); });
  if (result == RET_OK) {
    unsigned char digest[32];
    sha->Final(digest);
    *out = StringUtil::hex(digest, 32);
  }
  destroy_sha256_uitl(sha);
  return result;
}

int32_t UploadRequest::fill_http_request(HttpRequest& request) {
  if (calculate_md5_flag) {
    std::string digest;
    int32_t result = calculate_md5(&digest);
    if (result != 0) {
      OBX_LOGF(LOG_ERROR, "upload request calculate_md5 fail");
      return result;
    }
    if (stream != nullptr) request.append_header("Content-MD5", StringUtil::base64_encode(digest));
  }
  if (traffic_limit != 0) request.append_header("x-vkc-traffic-limit", traffic_limit);
  request.input_stream = stream;
  if (progress_callback != nullptr) {
    request.progress_callback = progress_callback;
    request.progress_user_data = progress_user_data;
  }
  return RET_OK;
}

int32_t PutObjectRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_PUT;
  int32_t result = ObjectMetaRequest::build_command_specific(request);
  return result != 0 ? result : fill_http_request(request);
}

int32_t AppendObjectRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_POST;
  request.add_parameter("append", std::string());
  request.add_parameter("offset", int64_t(offset));
  int32_t result = ObjectMetaRequest::build_command_specific(request);
  return result != 0 ? result : fill_http_request(request);
}

int32_t GetObjectRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_GET;
  if (range_start >= 0 || range_end >= 0) {
    request.append_header("Range", byte_range_text(range_start, range_end));
  }
  if (traffic_limit != 0) request.append_header("x-vkc-traffic-limit", traffic_limit);
  return RET_OK;
}

int32_t DeleteObjectRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_DELETE;
  return RET_OK;
}

int32_t HeadObjectRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_HEAD;
  return RET_OK;
}

int32_t RestoreObjectRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_POST;
  request.add_parameter("restore", std::string());
  request.append_header("x-vkc-restore-days", int64_t(days));
  return RET_OK;
}

int32_t CopyRequest::fill_http_request(HttpRequest& request) const {
  for (const std::string* text : {&if_match, &if_none_match, &if_unmodified_since, &if_modified_since}) {
    if (!header_text_safe(*text)) return RET_ILLEGAL_ARGUMENT;
  }
  request.append_header("x-vkc-copy-source",
                        StringUtil::url_encode("/" + source_bucket + "/" + source_key, false));
  if (!if_match.empty()) request.append_header("x-vkc-copy-source-if-match", if_match);
  if (!if_none_match.empty()) request.append_header("x-vkc-copy-source-if-none-match", if_none_match);
  if (!if_unmodified_since.empty()) {
    request.append_header("x-vkc-copy-source-if-unmodified-since", if_unmodified_since);
  }
  if (!if_modified_since.empty()) {
    request.append_header("x-vkc-copy-source-if-modified-since", if_modified_since);
  }
  if (traffic_limit != 0) request.append_header("x-vkc-traffic-limit", traffic_limit);
  return RET_OK;
}

int32_t CopyObjectRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_PUT;
  if (!header_text_safe(metadata_directive)) return RET_ILLEGAL_ARGUMENT;
  if (!metadata_directive.empty()) request.append_header("x-vkc-metadata-directive", metadata_directive);
  int32_t result = CopyRequest::fill_http_request(request);
  if (result != 0) return result;
  result = append_basic_meta_to(request);
  return result != 0 ? result : append_user_meta_to(request);
}

std::string ListObjectsRequest::get_uri(bool bucket_in_host) const {
  return bucket_in_host ? "/" : "/" + bucket_name;
}

int32_t ListObjectsRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_GET;
  if (!prefix.empty()) request.add_parameter("prefix", prefix);
  if (!marker.empty()) request.add_parameter("marker", marker);
  if (!delimiter.empty()) request.add_parameter("delimiter", delimiter);
  if (max_keys > 0) request.add_parameter("maxKeys", int64_t(max_keys));
  return RET_OK;
}

GetObjectResponse::GetObjectResponse(std::string* text)
    : stream(new StringOutputStream(text)), own_stream(true) {
  http_response.output_stream = stream;
}

GetObjectResponse::GetObjectResponse(OutputStream* output, bool owns)
    : stream(output), own_stream(owns) {
  http_response.output_stream = stream;
}

GetObjectResponse::~GetObjectResponse() {
  if (own_stream) delete stream;
}

void AppendObjectResponse::do_handle_chain(HttpResponse& response) {
  next_append_offset = parse_unsigned_or_zero(response.header("x-vkc-next-append-offset"));
  etag = unquote_etag(response.header("etag"));
}

int32_t read_copy_result(JsonResponse& response, const Json::Value& root, std::string* etag,
                         int64_t* last_modified) {
  if (!root.isObject() || root["eTag"].isNull()) {
    response.set_error_by_json(500, response.body);
    return RET_OK;
  }
  *etag = root["eTag"].asString();
  *last_modified = DateUtil::parse_iso8601_date(root["lastModified"].asString());
  return RET_OK;
}

int32_t CopyObjectResponse::deserialize(const Json::Value& root) {
  return read_copy_result(*this, root, &etag, &last_modified);
}

int32_t ListObjectsResponse::deserialize(const Json::Value& root) {
  name = root["name"].asString();
  prefix = root["prefix"].asString();
  delimiter = root["delimiter"].asString();
  marker = root["marker"].asString();
  next_marker = root["nextMarker"].asString();
  max_keys = root["maxKeys"].asInt();
  is_truncated = root["isTruncated"].asBool();
  common_prefixes.clear();
  for (const Json::Value& item : json_array_member(root, "commonPrefixes")) {
    common_prefixes.push_back(item["prefix"].asString());
  }
  const Json::Value& list = json_array_member(root, "contents");
  contents.resize(list.size());
  for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
    const Json::Value& item = list[i];
    ObjectSummary& s = contents[i];
    s.key = item["key"].asString();
    s.last_modified = DateUtil::parse_iso8601_date(item["lastModified"].asString());
    s.etag = item["eTag"].asString();
    s.size = item["size"].asInt64();
    s.storage_class = item["storageClass"].asString();
    s.owner_id = item["owner"]["id"].asString();
    s.owner_display_name = item["owner"]["displayName"].asString();
  }
  return RET_OK;
}

}  // namespace tarvo::obx::cppsdk
