#include "objstore/bucket.h"

#include <json/json.h>

#include "objstore/client.h"
#include "objstore/log_util.h"
#include "objstore/ret_code.h"
#include "objstore/stream.h"
#include "objstore/time_util.h"

namespace tarvo::obx::cppsdk {

namespace {

Json::Value text_array(const std::vector<std::string>& texts) {
  Json::Value array(Json::arrayValue);
  for (const std::string& text : texts) array.append(text);
  return array;
}

// The texts of the array member `name`; an element that is no JSON string is
// of the wrong kind.
std::vector<std::string> texts_of(const Json::Value& object, const char* name) {
  std::vector<std::string> out;
  for (const Json::Value& item : json_array_member(object, name)) {
    if (!item.isString()) throw Json::LogicError(std::string("member ") + name + " holds a non-text");
    out.push_back(item.asString());
  }
  return out;
}

bool condition_set(const Condition& c) {
  const CurrentTime& t = c.current_time;
  return !c.ip_address.empty() || !c.referer_string_like.empty() ||
         !c.referer_string_equals.empty() || !t.date_less_than.empty() ||
         !t.date_less_than_equals.empty() || !t.date_greater_than.empty() ||
         !t.date_greater_than_equals.empty() || c.secure_transport;
}

// Puts an access-control list into a request body.
int32_t attach_acl_body(const std::vector<Grant>& grants, bool with_policy_fields,
                        std::string* body, std::unique_ptr<MemoryInputStream>* stream,
                        HttpRequest& request) {
  body->clear();
  int32_t result = Grant::serialize_to_json(grants, body, with_policy_fields);
  if (result != 0) return result;
  *stream = std::make_unique<MemoryInputStream>(*body);
  request.input_stream = stream->get();
  request.append_header("Content-Type", "application/json");
  return RET_OK;
}

}  // namespace

int32_t Grant::serialize_to_json(const std::vector<Grant>& grants, std::string* out,
                                 bool with_policy_fields) {
  try {
    Json::Value root;
    for (const Grant& grant : grants) {
      Json::Value item(Json::objectValue);
      for (const Grantee& g : grant.grantee) {
        Json::Value entry;
        entry["id"] = g.id;
        item["grantee"].append(entry);
      }
      if (!grant.permission.empty()) item["permission"] = text_array(grant.permission);
      if (with_policy_fields) {
        if (!grant.resource.empty()) item["resource"] = text_array(grant.resource);
        if (!grant.not_resource.empty()) item["notResource"] = text_array(grant.not_resource);
        const Condition& c = grant.condition;
        if (condition_set(c)) {
          Json::Value& condition = item["condition"];
          if (!c.ip_address.empty()) condition["ipAddress"] = text_array(c.ip_address);
          if (!c.referer_string_like.empty() || !c.referer_string_equals.empty()) {
            Json::Value& referer = condition["referer"];
            if (!c.referer_string_equals.empty()) {
              referer["stringEquals"] = text_array(c.referer_string_equals);
            }
            if (!c.referer_string_like.empty()) {
              referer["stringLike"] = text_array(c.referer_string_like);
            }
          }
          const CurrentTime& t = c.current_time;
          if (!t.date_greater_than.empty() || !t.date_greater_than_equals.empty() ||
              !t.date_less_than.empty() || !t.date_less_than_equals.empty()) {
            Json::Value& time = condition["currentTime"];
            if (!t.date_greater_than.empty()) time["dateGreaterThan"] = t.date_greater_than;
            if (!t.date_greater_than_equals.empty()) {
              time["dateGreaterThanEquals"] = t.date_greater_than_equals;
            }
            if (!t.date_less_than.empty()) time["dateLessThan"] = t.date_less_than;
            if (!t.date_less_than_equals.empty()) time["dateLessThanEquals"] = t.date_less_than_equals;
          }
          if (c.secure_transport) condition["secureTransport"] = true;
        }
        if (!grant.effect.empty()) item["effect"] = grant.effect;
      }
      root["accessControlList"].append(item);
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    *out = Json::writeString(builder, root) + "\n";
    return RET_OK;
  } catch (const Json::Exception&) {
    OBX_LOGF(LOG_ERROR, "serialize access_control_list to json exceptional!");
    return RET_ILLEGAL_OPERATION;
  }
}

int32_t Grant::deserialize_to_grants(const Json::Value& root, std::vector<Grant>* out,
                                     bool with_policy_fields) {
  out->clear();
  try {
    const Json::Value& list = root["accessControlList"];
    OBX_LOGF(LOG_INFO, "origin json str access_control_list count:%d", int(list.size()));
    for (const Json::Value& element : json_array_member(root, "accessControlList")) {
      Grant grant;
      for (const Json::Value& g : json_array_member(element, "grantee")) {
        grant.grantee.push_back({g["id"].asString()});
      }
      grant.permission = texts_of(element, "permission");
      if (with_policy_fields) {
        grant.resource = texts_of(element, "resource");
        grant.not_resource = texts_of(element, "notResource");
        if (element.isMember("condition")) {
          const Json::Value& c = element["condition"];
          grant.condition.ip_address = texts_of(c, "ipAddress");
          if (c.isMember("referer")) {
            grant.condition.referer_string_like = texts_of(c["referer"], "stringLike");
            grant.condition.referer_string_equals = texts_of(c["referer"], "stringEquals");
          }
          if (c.isMember("currentTime")) {
            const Json::Value& t = c["currentTime"];
            CurrentTime& ct = grant.condition.current_time;
            if (t.isMember("dateLessThan")) ct.date_less_than = t["dateLessThan"].asString();
            if (t.isMember("dateLessThanEquals")) {
              ct.date_less_than_equals = t["dateLessThanEquals"].asString();
            }
            if (t.isMember("dateGreaterThan")) ct.date_greater_than = t["dateGreaterThan"].asString();
            if (t.isMember("dateGreaterThanEquals")) {
              ct.date_greater_than_equals = t["dateGreaterThanEquals"].asString();
            }
          }
          if (c.isMember("secureTransport")) {
            grant.condition.secure_transport = c["secureTransport"].asBool();
          }
        }
        if (element.isMember("effect")) grant.effect = element["effect"].asString();
      }
      out->push_back(std::move(grant));
    }
  } catch (const Json::Exception&) {
    OBX_LOGF(LOG_ERROR, "deserialize json to access_control_list exceptional!");
    return RET_ILLEGAL_OPERATION;
  }
  return RET_OK;
}

std::string BucketRequest::get_uri(bool bucket_in_host) const {
  return bucket_in_host ? "/" : "/" + bucket_name;
}

int32_t PutBucketRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_PUT;
  return RET_OK;
}

int32_t DeleteBucketRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_DELETE;
  return RET_OK;
}

int32_t HeadBucketRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_HEAD;
  return RET_OK;
}

int32_t ListBucketsRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_GET;
  return RET_OK;
}

int32_t GetBucketLocationRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_GET;
  request.add_parameter("location", std::string());
  return RET_OK;
}

int32_t GetBucketAclRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_GET;
  request.add_parameter("acl", std::string());
  return RET_OK;
}

int32_t PutBucketAclRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_PUT;
  request.add_parameter("acl", std::string());
  return attach_acl_body(access_control_list, true, &_body, &_body_stream, request);
}

int32_t GetObjectAclRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_GET;
  request.add_parameter("acl", std::string());
  return RET_OK;
}

int32_t PutObjectAclRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_PUT;
  request.add_parameter("acl", std::string());
  return attach_acl_body(access_control_list, false, &_body, &_body_stream, request);
}

int32_t DeleteObjectAclRequest::build_command_specific(HttpRequest& request) {
  request.method = HTTP_DELETE;
  request.add_parameter("acl", std::string());
  return RET_OK;
}

int32_t ListBucketsResponse::deserialize(const Json::Value& root) {
  owner_id = root["owner"]["id"].asString();
  owner_display_name = root["owner"]["displayName"].asString();
  const Json::Value& list = json_array_member(root, "buckets");
  buckets.resize(list.size());
  for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
    buckets[i].name = list[i]["name"].asString();
    buckets[i].location = list[i]["location"].asString();
    buckets[i].creation_date = DateUtil::parse_iso8601_date(list[i]["creationDate"].asString());
  }
  return RET_OK;
}

int32_t GetBucketAclResponse::deserialize(const Json::Value& root) {
  owner_id = root["owner"]["id"].asString();
  return Grant::deserialize_to_grants(root, &access_control_list, true);
}

int32_t GetObjectAclResponse::deserialize(const Json::Value& root) {
  return Grant::deserialize_to_grants(root, &access_control_list, false);
}

int32_t GetBucketLocationResponse::deserialize(const Json::Value& root) {
  location_constraint = root["locationConstraint"].asString();
  return RET_OK;
}

int32_t GetBucketTrashResponse::deserialize(const Json::Value& root) {
  trash_dir = root["trashDir"].asString();
  return RET_OK;
}

int32_t Client::put_bucket(PutBucketRequest& request, PutBucketResponse* response) {
  return send_request(request, response);
}
int32_t Client::delete_bucket(DeleteBucketRequest& request, DeleteBucketResponse* response) {
  return send_request(request, response);
}
int32_t Client::head_bucket(HeadBucketRequest& request, HeadBucketResponse* response) {
  return send_request(request, response);
}
int32_t Client::list_buckets(ListBucketsRequest& request, ListBucketsResponse* response) {
  return send_request(request, response);
}
int32_t Client::get_bucket_location(GetBucketLocationRequest& request,
                                    GetBucketLocationResponse* response) {
  return send_request(request, response);
}
int32_t Client::get_bucket_acl(GetBucketAclRequest& request, GetBucketAclResponse* response) {
  return send_request(request, response);
}
int32_t Client::put_bucket_acl(PutBucketAclRequest& request, PutBucketAclResponse* response) {
  return send_request(request, response);
}
int32_t Client::get_object_acl(GetObjectAclRequest& request, GetObjectAclResponse* response) {
  return send_request(request, response);
}
int32_t Client::put_object_acl(PutObjectAclRequest& request, PutObjectAclResponse* response) {
  return send_request(request, response);
}
int32_t Client::delete_object_acl(DeleteObjectAclRequest& request,
                                  DeleteObjectAclResponse* response) {
  return send_request(request, response);
}

}  // namespace tarvo::obx::cppsdk
