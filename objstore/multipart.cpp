/*
 * Turns multipart upload requests into HTTP methods, query parameters and bodies, and reads the
 * JSON or headers of the answers back into response objects. The Client methods pass a request and
 * its response to `send_request`. MultipleUploadHelper strings the calls together: `init` obtains
 * the upload id and keeps a prepared completion request, the caller adds parts to it, and
 * `complete` sends it. Until completion succeeds, `abort` or the destructor can still cancel the
 * upload with that same id.
 */
#include "objstore/multipart.h"

#include <json/json.h>

#include <new>
#include <utility>

#include "objstore/client.h"
#include "objstore/log_util.h"
#include "objstore/ret_code.h"
#include "objstore/stream.h"
#include "objstore/time_util.h"
#include "objstore/upload_record.h"

namespace tarvo::obx::cppsdk {

namespace {

// An empty indentation makes JsonCpp write the document on one line without padding.
std::string compact_json(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

}  // namespace

// The valueless `uploads` parameter marks a POST as the start of an upload; the completion is also
// a POST but carries `uploadId` instead.
int32_t InitMultiUploadRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_POST;
  request.add_parameter("uploads", std::string());
  return append_basic_meta_to(request);
}

int32_t UploadPartRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_PUT;
  request.add_parameter("partNumber", int64_t(part_number));
  request.add_parameter("uploadId", upload_id);
  return fill_http_request(request);
}

int32_t CopyPartRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_PUT;
  request.add_parameter("partNumber", int64_t(part_number));
  request.add_parameter("uploadId", upload_id);
  // One bound is enough to send the range header. With both left at -1 no header goes out and the
  // copy is not limited to a range.
  if (range_start >= 0 || range_end >= 0) {
    request.append_header("x-vkc-copy-source-range", byte_range_text(range_start, range_end));
  }
  return CopyRequest::fill_http_request(request);
}

CompleteMultipartUploadRequest::~CompleteMultipartUploadRequest() = default;

// Numbers 1 and 10000 are accepted, while 0 and 10001 return RET_ILLEGAL_ARGUMENT and leave the
// list unchanged. Parts are appended as they come: nothing here sorts them or merges a number
// added twice.
int32_t CompleteMultipartUploadRequest::add_part(int32_t part_number, const std::string& etag) {
  if (part_number < 1 || part_number > 10000) return RET_ILLEGAL_ARGUMENT;
  parts.emplace_back(part_number, etag);
  return RET_OK;
}

int32_t CompleteMultipartUploadRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_POST;
  request.add_parameter("uploadId", upload_id);
  int32_t result = append_user_meta_to(request);
  if (result != 0) return result;
  // Emptied first so that building the same request again, after a failed completion for instance,
  // starts afresh. With no parts the body stays empty rather than becoming an empty JSON list.
  body.clear();
  if (!parts.empty()) {
    Json::Value root;
    Json::Value& list = root["parts"];
    list = Json::Value(Json::arrayValue);
    for (const auto& [number, etag] : parts) {
      Json::Value part;
      part["partNumber"] = number;
      part["eTag"] = etag;
      list.append(part);
    }
    // One part with number 1 and etag `a1` gives {"parts":[{"eTag":"a1","partNumber":1}]}, since
    // JsonCpp writes members in key order.
    body = compact_json(root);
  }
  body_stream = std::make_unique<MemoryInputStream>(body);
  // The HTTP request gets a bare pointer while this object keeps ownership, so this object must
  // outlive the transfer and must not be built again during it.
  request.input_stream = body_stream.get();
  OBX_LOGF(LOG_DEBUG, "request body:%s", body.c_str());
  return RET_OK;
}

int32_t AbortMultipartUploadRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_DELETE;
  request.add_parameter("uploadId", upload_id);
  return RET_OK;
}

int32_t ListPartsRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_GET;
  request.add_parameter("uploadId", upload_id);
  // Zero or less leaves a parameter out, so the service applies its own default for the marker and
  // the page size.
  if (part_number_marker > 0)
    request.add_parameter("partNumberMarker", int64_t(part_number_marker));
  if (max_parts > 0) request.add_parameter("maxParts", int64_t(max_parts));
  return RET_OK;
}

// With the bucket in the host the path is just "/"; otherwise a bucket named `photos` gives
// "/photos".
std::string ListMultipartUploadsRequest::get_uri(bool bucket_in_host) const {
  return bucket_in_host ? "/" : "/" + bucket_name;
}

// Shares the `uploads` parameter with the start of an upload; the GET method is what makes it a
// listing. Empty filters and a page size of zero or less are not sent.
int32_t ListMultipartUploadsRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_GET;
  request.add_parameter("uploads", std::string());
  if (!prefix.empty()) request.add_parameter("prefix", prefix);
  if (!delimiter.empty()) request.add_parameter("delimiter", delimiter);
  if (!key_marker.empty()) request.add_parameter("keyMarker", key_marker);
  if (max_uploads > 0) request.add_parameter("maxUploads", int64_t(max_uploads));
  return RET_OK;
}

// JsonCpp reads a missing member as null, whose string form is empty, so an absent field leaves an
// empty string here and the result is still RET_OK.
int32_t InitMultiUploadResponse::deserialize(const Json::Value& root) {
  bucket = root["bucket"].asString();
  key = root["key"].asString();
  upload_id = root["uploadId"].asString();
  return RET_OK;
}

// The etag of an uploaded part comes from a response header, not from a JSON body. It is the value
// to hand to `add_part` along with the part's number.
void UploadPartResponse::do_handle_chain(HttpResponse& response) {
  etag = unquote_etag(response.header("etag"));
}

int32_t CopyPartResponse::deserialize(const Json::Value& root) {
  return read_copy_result(*this, root, &etag, &last_modified);
}

int32_t CompleteMultipartUploadResponse::deserialize(const Json::Value& root) {
  bucket = root["bucket"].asString();
  key = root["key"].asString();
  location = root["location"].asString();
  etag = root["eTag"].asString();
  return RET_OK;
}

// Absent numbers read as 0 and an absent `isTruncated` as false, so a sparse answer looks like a
// last page.
int32_t ListPartsResponse::deserialize(const Json::Value& root) {
  bucket = root["bucket"].asString();
  key = root["key"].asString();
  upload_id = root["uploadId"].asString();
  initiated = DateUtil::parse_iso8601_date(root["initiated"].asString());
  owner_id = root["owner"]["id"].asString();
  owner_display_name = root["owner"]["displayName"].asString();
  part_number_marker = root["partNumberMarker"].asInt();
  next_part_number_marker = root["nextPartNumberMarker"].asInt();
  max_parts = root["maxParts"].asInt();
  is_truncated = root["isTruncated"].asBool();
  storage_class = root["storageClass"].asString();
  const Json::Value& list = json_array_member(root, "parts");
  // Resized to the answer's count and then overwritten field by field, so a response object used
  // for a second page keeps nothing of the first.
  parts.resize(list.size());
  for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
    parts[i].part_number = list[i]["partNumber"].asInt();
    parts[i].last_modified = DateUtil::parse_iso8601_date(list[i]["lastModified"].asString());
    parts[i].etag = list[i]["eTag"].asString();
    parts[i].size = list[i]["size"].asInt();
  }
  return RET_OK;
}

int32_t ListMultipartUploadsResponse::deserialize(const Json::Value& root) {
  bucket = root["bucket"].asString();
  key_marker = root["keyMarker"].asString();
  next_key_marker = root["nextKeyMarker"].asString();
  max_uploads = root["maxUploads"].asInt();
  is_truncated = root["isTruncated"].asBool();
  prefix = root["prefix"].asString();
  delimiter = root["delimiter"].asString();
  // Prefixes are appended one at a time, so the old ones must go first; `uploads` below is resized
  // and overwritten instead.
  common_prefixes.clear();
  for (const Json::Value& item : json_array_member(root, "commonPrefixes")) {
    common_prefixes.push_back(item["prefix"].asString());
  }
  const Json::Value& list = json_array_member(root, "uploads");
  uploads.resize(list.size());
  for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
    MultipartUploadSummary& u = uploads[i];
    u.key = list[i]["key"].asString();
    u.upload_id = list[i]["uploadId"].asString();
    u.owner_id = list[i]["owner"]["id"].asString();
    u.owner_display_name = list[i]["owner"]["displayName"].asString();
    u.initiated = DateUtil::parse_iso8601_date(list[i]["initiated"].asString());
    u.storage_class = list[i]["storageClass"].asString();
  }
  return RET_OK;
}

// The result of the abort is dropped here; call `abort` directly to learn whether the upload is
// gone.
MultipleUploadHelper::~MultipleUploadHelper() { abort(); }

bool MultipleUploadHelper::abort() {
  if (!_pending) return true;
  bool gone = false;
  // The abort carries the service's id, as long as the start's answer made it, and runs from the
  // destructor too: one that memory cannot afford leaves the upload open.
  try {
    AbortMultipartUploadRequest request(_pending->bucket_name, _pending->key, _pending->upload_id);
    AbortMultipartUploadResponse response;
    const int32_t result = _client.abort_multipart_upload(request, &response);
    // The verdict comes from the return code and the response together, not from the code alone.
    gone = upload_gone(result, response);
  } catch (const std::bad_alloc&) {
    OBX_LOG(LOG_ERROR) << "out of memory aborting the upload of obx:/" << _pending->bucket_name
                       << "/" << _pending->key << ", which stays open";
  }
  // Done whether or not the abort worked, so the destructor does not send a second one. The id is
  // lost with it, so read `upload_id` beforehand if a failed abort is to be repeated.
  _pending.reset();
  return gone;
}

int32_t MultipleUploadHelper::init(const std::string& bucket, const std::string& key,
                                   ObjectMetaData* meta) {
  _init.bucket_name = bucket;
  _init.key = key;
  // A null `meta` leaves whatever metadata `_init` already holds.
  if (meta != nullptr) _init.set_meta(meta);
  return init();
}

int32_t MultipleUploadHelper::init() {
  // Made before the start goes out, and the service's id moved into it: taking the answer asks
  // memory for nothing, so an upload the service has opened is always one this helper holds.
  auto pending =
      std::make_unique<CompleteMultipartUploadRequest>(_init.bucket_name, _init.key, std::string());
  InitMultiUploadResponse response;
  int32_t sent = _client.init_multipart_upload(_init, &response);
  // Checked before `sent`, so an answer with an error record is reported as RET_SERVICE_ERROR
  // whatever code the client returned.
  if (response.error) {
    OBX_LOG(LOG_WARN) << "init multi upload server error:(" << response.status << ")"
                      << response.error->message;
    return RET_SERVICE_ERROR;
  }
  // A request that never went out (an illegal argument) has no error record.
  if (sent != 0) return sent;
  pending->upload_id = std::move(response.upload_id);
  // The completion request appends user metadata when it is built, so it is given the same
  // metadata as the start.
  pending->set_meta(_init.meta);
  _pending = std::move(pending);
  return RET_OK;
}

// Returns RET_CLIENT_ERROR when no upload is pending. On a failure the pending request and its
// parts are kept, so the caller can try again, and otherwise the destructor aborts the upload.
int32_t MultipleUploadHelper::complete() {
  if (!_pending) return RET_CLIENT_ERROR;
  CompleteMultipartUploadResponse response;
  const int32_t sent = _client.complete_multipart_upload(*_pending, &response);
  if (response.error) {
    OBX_LOG(LOG_WARN) << "complete multi upload " << _pending->upload_id << " failed, error:("
                      << response.status << ")" << response.error->message;
    return RET_SERVICE_ERROR;
  }
  // A request that never went out has no error record; the upload is still open.
  if (sent != 0) return sent;
  // Must follow success: a request left here would make the destructor send an abort for a
  // finished upload.
  _pending.reset();
  return RET_OK;
}

const std::string& MultipleUploadHelper::upload_id() const {
  // The method returns a reference, so the idle case needs a string that outlives the call.
  static const std::string empty;
  return _pending ? _pending->upload_id : empty;
}

int32_t Client::init_multipart_upload(InitMultiUploadRequest& request,
                                      InitMultiUploadResponse* response) {
  // Started on the bucket itself, the upload would store nothing and still complete.
  if (!key_names_object(request.key)) return RET_ILLEGAL_ARGUMENT;
  return send_request(request, response);
}

int32_t Client::upload_part(UploadPartRequest& request, UploadPartResponse* response) {
  // Overwrites any value the caller put in the request: the client's options decide whether MD5 is
  // calculated.
  request.calculate_md5_flag = options().calculate_md5;
  return send_request(request, response);
}

int32_t Client::copy_part(CopyPartRequest& request, CopyPartResponse* response) {
  return send_request(request, response);
}

int32_t Client::complete_multipart_upload(CompleteMultipartUploadRequest& request,
                                          CompleteMultipartUploadResponse* response) {
  return send_request(request, response);
}

int32_t Client::abort_multipart_upload(AbortMultipartUploadRequest& request,
                                       AbortMultipartUploadResponse* response) {
  return send_request(request, response);
}

int32_t Client::list_parts(ListPartsRequest& request, ListPartsResponse* response) {
  return send_request(request, response);
}

// Fetches one page. While the response has `is_truncated` set, send the request again with
// `next_key_marker` copied into `key_marker`.
int32_t Client::list_multipart_uploads(ListMultipartUploadsRequest& request,
                                       ListMultipartUploadsResponse* response) {
  return send_request(request, response);
}

}  // namespace tarvo::obx::cppsdk
