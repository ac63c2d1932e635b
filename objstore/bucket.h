#pragma once

// Bucket operations, and the access-control model shared by bucket and object
// access-control lists.

#include <cstdint>
#include <string>
#include <vector>

#include "objstore/export.h"
#include "objstore/object_request.h"
#include "objstore/stream.h"
#include "objstore/vkc_request.h"

namespace tarvo::obx::cppsdk {

struct OBX_API Grantee {
  std::string id;
};

struct OBX_API CurrentTime {
  std::string date_less_than;
  std::string date_less_than_equals;
  std::string date_greater_than;
  std::string date_greater_than_equals;
};

struct OBX_API Condition {
  std::vector<std::string> ip_address;
  std::vector<std::string> referer_string_like;
  std::vector<std::string> referer_string_equals;
  CurrentTime current_time;
  bool secure_transport = false;
};

// One entry of an access-control list. The policy fields (resource,
// not_resource, condition, effect) belong to bucket lists only.
struct OBX_API Grant {
  std::vector<Grantee> grantee;
  std::vector<std::string> permission;
  std::vector<std::string> resource;
  std::vector<std::string> not_resource;
  Condition condition;
  std::string effect;

  // 0, or 1010 with `out` unchanged.
  static int32_t serialize_to_json(const std::vector<Grant>& grants, std::string* out,
                                   bool with_policy_fields);
  // 0, or 1010; the grants read before the error stay in the list.
  static int32_t deserialize_to_grants(const Json::Value& root, std::vector<Grant>* out,
                                       bool with_policy_fields);
};

struct OBX_API BucketSummary {
  std::string name;
  std::string location;
  int64_t creation_date = 0;
};

class OBX_API BucketRequest : public VkcRequest {
 public:
  explicit BucketRequest(const std::string& bucket) : VkcRequest(bucket) {}
  std::string get_uri(bool bucket_in_host) const override;
  std::string get_uri() const override { return get_uri(false); }
};

class OBX_API PutBucketRequest : public BucketRequest {
 public:
  using BucketRequest::BucketRequest;
  int32_t build_command_specific(HttpRequest& request) override;
};

class OBX_API DeleteBucketRequest : public BucketRequest {
 public:
  using BucketRequest::BucketRequest;
  int32_t build_command_specific(HttpRequest& request) override;
};

class OBX_API HeadBucketRequest : public BucketRequest {
 public:
  using BucketRequest::BucketRequest;
  int32_t build_command_specific(HttpRequest& request) override;
};

class OBX_API ListBucketsRequest : public VkcRequest {
 public:
  int32_t build_command_specific(HttpRequest& request) override;
};

class OBX_API GetBucketLocationRequest : public BucketRequest {
 public:
  using BucketRequest::BucketRequest;
  int32_t build_command_specific(HttpRequest& request) override;
};

class OBX_API GetBucketAclRequest : public BucketRequest {
 public:
  using BucketRequest::BucketRequest;
  int32_t build_command_specific(HttpRequest& request) override;
};

class OBX_API PutBucketAclRequest : public BucketRequest {
 public:
  using BucketRequest::BucketRequest;
  int32_t build_command_specific(HttpRequest& request) override;

  std::vector<Grant> access_control_list;

 private:
  std::string _body;
  std::unique_ptr<MemoryInputStream> _body_stream;
};

class OBX_API GetObjectAclRequest : public ObjectRequest {
 public:
  using ObjectRequest::ObjectRequest;
  int32_t build_command_specific(HttpRequest& request) override;
};

class OBX_API PutObjectAclRequest : public ObjectRequest {
 public:
  using ObjectRequest::ObjectRequest;
  int32_t build_command_specific(HttpRequest& request) override;

  std::vector<Grant> access_control_list;

 private:
  std::string _body;
  std::unique_ptr<MemoryInputStream> _body_stream;
};

class OBX_API DeleteObjectAclRequest : public ObjectRequest {
 public:
  using ObjectRequest::ObjectRequest;
  int32_t build_command_specific(HttpRequest& request) override;
};

class OBX_API PutBucketResponse : public VkcResponse {};
class OBX_API DeleteBucketResponse : public VkcResponse {};
class OBX_API HeadBucketResponse : public VkcResponse {};
class OBX_API PutBucketAclResponse : public VkcResponse {};
class OBX_API PutObjectAclResponse : public VkcResponse {};
class OBX_API DeleteObjectAclResponse : public VkcResponse {};

class OBX_API ListBucketsResponse : public JsonResponse {
 public:
  int32_t deserialize(const Json::Value& root) override;
  std::string owner_id;
  std::string owner_display_name;
  std::vector<BucketSummary> buckets;
};

class OBX_API GetBucketAclResponse : public JsonResponse {
 public:
  int32_t deserialize(const Json::Value& root) override;
  std::string owner_id;
  std::vector<Grant> access_control_list;
};

class OBX_API GetObjectAclResponse : public JsonResponse {
 public:
  int32_t deserialize(const Json::Value& root) override;
  std::vector<Grant> access_control_list;
};

class OBX_API GetBucketLocationResponse : public JsonResponse {
 public:
  int32_t deserialize(const Json::Value& root) override;
  std::string location_constraint;
};

class OBX_API GetBucketTrashResponse : public JsonResponse {
 public:
  int32_t deserialize(const Json::Value& root) override;
  std::string trash_dir;
};

}  // namespace tarvo::obx::cppsdk
