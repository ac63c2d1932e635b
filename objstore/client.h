#pragma once

// The entry object of the object-storage SDK. A caller creates one client from
// a credential and options, fills a request object and passes it with a
// response object to an operation; every operation returns a result code
// (ret_code.h) and throws nothing. No threads are created: every operation,
// parallel transfers included, runs on the caller's thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "objstore/export.h"
#include "objstore/signer.h"

namespace tarvo::obx::cppsdk {

class VkcRequest;
class VkcResponse;
class HttpRequest;
class HttpResponse;
class ObjectMetaData;
class FileInputStream;
class FileOutputStream;

class PutBucketRequest;
class PutBucketResponse;
class DeleteBucketRequest;
class DeleteBucketResponse;
class HeadBucketRequest;
class HeadBucketResponse;
class ListBucketsRequest;
class ListBucketsResponse;
class GetBucketLocationRequest;
class GetBucketLocationResponse;
class GetBucketAclRequest;
class GetBucketAclResponse;
class PutBucketAclRequest;
class PutBucketAclResponse;
class GetObjectAclRequest;
class GetObjectAclResponse;
class PutObjectAclRequest;
class PutObjectAclResponse;
class DeleteObjectAclRequest;
class DeleteObjectAclResponse;
class PutObjectRequest;
class PutObjectResponse;
class AppendObjectRequest;
class AppendObjectResponse;
class GetObjectRequest;
class GetObjectResponse;
class DeleteObjectRequest;
class DeleteObjectResponse;
class HeadObjectRequest;
class HeadObjectResponse;
class RestoreObjectRequest;
class RestoreObjectResponse;
class CopyObjectRequest;
class CopyObjectResponse;
class ListObjectsRequest;
class ListObjectsResponse;
class InitMultiUploadRequest;
class InitMultiUploadResponse;
class UploadPartRequest;
class UploadPartResponse;
class CopyPartRequest;
class CopyPartResponse;
class CompleteMultipartUploadRequest;
class CompleteMultipartUploadResponse;
class AbortMultipartUploadRequest;
class AbortMultipartUploadResponse;
class ListPartsRequest;
class ListPartsResponse;
class ListMultipartUploadsRequest;
class ListMultipartUploadsResponse;

class OBX_API ClientOptions {
 public:
  ClientOptions();
  ClientOptions(const ClientOptions& other) = default;
  ClientOptions& operator=(const ClientOptions& other) = default;

  std::string endpoint;
  std::string user_agent;
  int32_t sign_expire_seconds = 1200;
  int32_t timeout_seconds = 120;
  int32_t max_retries = 2;
  int32_t max_parallel = 10;
  int32_t multipart_part_size = 10485760;
  bool calculate_md5 = false;
  bool endpoint_has_bucket = false;
  bool allow_bucket_in_host = true;
};

// One element of a batch send, owned by the caller. `own` makes the context
// delete its request and response when it is destroyed.
struct OBX_API VkcRequestContext {
  VkcRequestContext() = default;
  VkcRequestContext(VkcRequest* req, VkcResponse* resp, bool owns)
      : request(req), response(resp), own(owns) {}
  ~VkcRequestContext();
  VkcRequestContext(VkcRequestContext&& other) noexcept;
  VkcRequestContext& operator=(VkcRequestContext&& other) noexcept;
  VkcRequestContext(const VkcRequestContext&) = delete;
  VkcRequestContext& operator=(const VkcRequestContext&) = delete;

  VkcRequest* request = nullptr;
  VkcResponse* response = nullptr;
  bool own = false;
};

class ClientImpl {
 public:
  ClientImpl(const Credential& credential, const ClientOptions& options);
  virtual ~ClientImpl();

  int32_t build_http_request(VkcRequest& request, HttpRequest& http_request);
  void build_http_response(VkcResponse& response, HttpResponse& http_response);
  int32_t send_request(VkcRequest& request, VkcResponse* response);
  int32_t send_request(int32_t count, VkcRequestContext* contexts, int32_t max_parallel);
  std::string generate_url(VkcRequest& request, int32_t expire_seconds);
  const ClientOptions& options() const { return _options; }

 private:
  ClientOptions _options;
  std::unique_ptr<DefaultSigner> _signer;
  // The key id and token go into headers: one with CR, LF or NUL sends nothing.
  bool _credential_usable;
};

// Callbacks of `parallel_download`: the first byte and the length of a part.
typedef std::function<void(int64_t offset, uint64_t length)> PartCallback;

class OBX_API Client {
 public:
  // The default endpoint of the service, over TLS.
  Client(const std::string& access_key_id, const std::string& secret_access_key);
  Client(const std::string& access_key_id, const std::string& secret_access_key,
         const ClientOptions& options);
  Client(const Credential& credential, const ClientOptions& options);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  int32_t send_request(VkcRequest& request, VkcResponse* response);
  int32_t send_request(int32_t count, VkcRequestContext* contexts, int32_t max_parallel);
  const ClientOptions& options() const;

  // Buckets and access control.
  int32_t put_bucket(PutBucketRequest& request, PutBucketResponse* response);
  int32_t delete_bucket(DeleteBucketRequest& request, DeleteBucketResponse* response);
  int32_t head_bucket(HeadBucketRequest& request, HeadBucketResponse* response);
  int32_t list_buckets(ListBucketsRequest& request, ListBucketsResponse* response);
  int32_t get_bucket_location(GetBucketLocationRequest& request,
                              GetBucketLocationResponse* response);
  int32_t get_bucket_acl(GetBucketAclRequest& request, GetBucketAclResponse* response);
  int32_t put_bucket_acl(PutBucketAclRequest& request, PutBucketAclResponse* response);
  int32_t get_object_acl(GetObjectAclRequest& request, GetObjectAclResponse* response);
  int32_t put_object_acl(PutObjectAclRequest& request, PutObjectAclResponse* response);
  int32_t delete_object_acl(DeleteObjectAclRequest& request, DeleteObjectAclResponse* response);

  // Objects.
  int32_t put_object(PutObjectRequest& request, PutObjectResponse* response);
  int32_t append_object(AppendObjectRequest& request, AppendObjectResponse* response);
  int32_t get_object(GetObjectRequest& request, GetObjectResponse* response);
  int32_t delete_object(DeleteObjectRequest& request, DeleteObjectResponse* response);
  int32_t head_object(HeadObjectRequest& request, HeadObjectResponse* response);
  int32_t restore_object(RestoreObjectRequest& request, RestoreObjectResponse* response);
  int32_t copy_object(CopyObjectRequest& request, CopyObjectResponse* response);
  int32_t list_objects(ListObjectsRequest& request, ListObjectsResponse* response);
  int32_t put_object(const std::string& bucket, const std::string& key, const std::string& data);
  // Replaces the text's content with the object.
  int32_t get_object(const std::string& bucket, const std::string& key, std::string* data);
  int32_t delete_object(const std::string& bucket, const std::string& key);
  // 0, 1002 when the source is missing, or 1000.
  int32_t copy_object(const std::string& source_bucket, const std::string& source_key,
                      const std::string& bucket, const std::string& key,
                      const std::string& storage_class, ObjectMetaData* meta = nullptr);
  std::string generate_url(const std::string& bucket, const std::string& key,
                           int32_t expire_seconds);

  // Multipart uploads.
  int32_t init_multipart_upload(InitMultiUploadRequest& request, InitMultiUploadResponse* response);
  int32_t upload_part(UploadPartRequest& request, UploadPartResponse* response);
  int32_t copy_part(CopyPartRequest& request, CopyPartResponse* response);
  int32_t complete_multipart_upload(CompleteMultipartUploadRequest& request,
                                    CompleteMultipartUploadResponse* response);
  int32_t abort_multipart_upload(AbortMultipartUploadRequest& request,
                                 AbortMultipartUploadResponse* response);
  int32_t list_parts(ListPartsRequest& request, ListPartsResponse* response);
  int32_t list_multipart_uploads(ListMultipartUploadsRequest& request,
                                 ListMultipartUploadsResponse* response);

  // Whole files.
  int32_t upload_file(const std::string& bucket, const std::string& key, FileInputStream& stream,
                      ObjectMetaData* meta = nullptr);
  int32_t upload_file(const std::string& bucket, const std::string& key, const std::string& path,
                      ObjectMetaData* meta = nullptr);
  int32_t upload_file(const std::string& bucket, const std::string& key, int fd,
                      ObjectMetaData* meta = nullptr);
  int32_t upload_super_file(const std::string& bucket, const std::string& key,
                            const std::string& path, ObjectMetaData* meta = nullptr);
  int32_t upload_super_file(const std::string& bucket, const std::string& key, int fd,
                            ObjectMetaData* meta = nullptr);
  int32_t download_file(const std::string& bucket, const std::string& key, FileOutputStream& stream,
                        int64_t start, int64_t size, ObjectMetaData* meta = nullptr,
                        std::string* etag = nullptr, int64_t* content_length = nullptr,
                        std::string* content_range = nullptr);
  int32_t download_file(const std::string& bucket, const std::string& key, const std::string& path,
                        int64_t start, int64_t size, ObjectMetaData* meta = nullptr,
                        std::string* etag = nullptr, int64_t* content_length = nullptr,
                        std::string* content_range = nullptr);
  int32_t download_file(const std::string& bucket, const std::string& key, int fd, int64_t start,
                        int64_t size, ObjectMetaData* meta = nullptr, std::string* etag = nullptr,
                        int64_t* content_length = nullptr, std::string* content_range = nullptr);
  int32_t parallel_upload(const std::string& bucket, const std::string& key,
                          FileInputStream& stream, ObjectMetaData* meta = nullptr);
  int32_t parallel_download(const std::string& bucket, const std::string& key,
                            FileOutputStream& stream, int64_t start, int64_t size,
                            ObjectMetaData* meta = nullptr, PartCallback on_success = nullptr,
                            PartCallback on_failure = nullptr);
  int32_t parallel_download(const std::string& bucket, const std::string& key, int fd,
                            int64_t start, int64_t size, ObjectMetaData* meta = nullptr,
                            PartCallback on_success = nullptr, PartCallback on_failure = nullptr);
  int32_t parallel_copy(const std::string& source_bucket, const std::string& source_key,
                        const std::string& bucket, const std::string& key,
                        const std::string& storage_class);

  static const PartCallback nothing;

 private:
  ClientImpl* _impl;
};

// True for a bucket name that can stand in a host name or a path without changing where the
// request goes: letters, digits, "-", "_" and ".", and neither "." nor "..". The service
// judges the rest.
OBX_API bool bucket_name_valid(const std::string& name);

// True for a key that names an object: not empty and not made of "/" alone. Anything else
// would address the bucket itself.
OBX_API bool key_names_object(const std::string& key);

}  // namespace tarvo::obx::cppsdk
