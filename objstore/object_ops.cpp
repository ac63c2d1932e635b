// Client operations on single objects.

#include "objstore/client.h"
#include "objstore/log_util.h"
#include "objstore/object_request.h"
#include "objstore/ret_code.h"
#include "objstore/stream.h"

namespace tarvo::obx::cppsdk {

int32_t Client::put_object(PutObjectRequest& request, PutObjectResponse* response) {
  request.calculate_md5_flag = options().calculate_md5;
  return send_request(request, response);
}

int32_t Client::append_object(AppendObjectRequest& request, AppendObjectResponse* response) {
  request.calculate_md5_flag = options().calculate_md5;
  return send_request(request, response);
}

int32_t Client::get_object(GetObjectRequest& request, GetObjectResponse* response) {
  if (!key_names_object(request.key)) return RET_ILLEGAL_ARGUMENT;
  response->http_response.expect_range(request.range_start, request.range_end);
  return send_request(request, response);
}

int32_t Client::delete_object(DeleteObjectRequest& request, DeleteObjectResponse* response) {
  return send_request(request, response);
}

int32_t Client::head_object(HeadObjectRequest& request, HeadObjectResponse* response) {
  return send_request(request, response);
}

int32_t Client::restore_object(RestoreObjectRequest& request, RestoreObjectResponse* response) {
  return send_request(request, response);
}

int32_t Client::copy_object(CopyObjectRequest& request, CopyObjectResponse* response) {
  return send_request(request, response);
}

int32_t Client::list_objects(ListObjectsRequest& request, ListObjectsResponse* response) {
  return send_request(request, response);
}

int32_t Client::put_object(const std::string& bucket, const std::string& key,
                           const std::string& data) {
  PutObjectRequest request(bucket, key);
  request.stream = new MemoryInputStream(data);
  request.own_stream = true;
  PutObjectResponse response;
  return put_object(request, &response);
}

int32_t Client::get_object(const std::string& bucket, const std::string& key, std::string* data) {
  // Stale bytes past a shorter object must not survive.
  data->clear();
  GetObjectRequest request(bucket, key);
  GetObjectResponse response(data);
  return send_request(request, &response);
}

int32_t Client::delete_object(const std::string& bucket, const std::string& key) {
  DeleteObjectRequest request(bucket, key);
  DeleteObjectResponse response;
  return delete_object(request, &response);
}

int32_t Client::copy_object(const std::string& source_bucket, const std::string& source_key,
                            const std::string& bucket, const std::string& key,
                            const std::string& storage_class, ObjectMetaData* meta) {
  CopyObjectRequest request(bucket, key, source_bucket, source_key);
  if (meta != nullptr) {
    request.metadata_directive = "replace";
    request.set_meta(meta);
  } else {
    request.meta = new ObjectMetaData();
    request.own_meta = true;
  }
  if (!storage_class.empty()) ObjectMetaData::set(request.meta->storage_class, storage_class);
  CopyObjectResponse response;
  const int32_t sent = copy_object(request, &response);
  if (response.error) {
    OBX_LOG(LOG_WARN) << "copy object(/" << source_bucket << "/" << source_key << "->/" << bucket
                      << "/" << key << ") failed, error:(" << response.status << ")"
                      << response.error->message;
    return response.status == 404 ? 1002 : RET_SERVICE_ERROR;
  }
  // A request refused before it went out has no error record: nothing was copied.
  return sent;
}

std::string Client::generate_url(const std::string& bucket, const std::string& key,
                                 int32_t expire_seconds) {
  GetObjectRequest request(bucket, key);
  return _impl->generate_url(request, expire_seconds);
}

}  // namespace tarvo::obx::cppsdk
