/*
 * Converts between the protobuf envelope and plain public fields. The constructor copies a parsed
 * message into the fields, and `DsuMsgToBuffer` copies them back and serialises them. The payload
 * is kept apart in an array the object owns, whose length is nonzero only while the array exists.
 */
#include "upgradeclient/dsu_msg.h"

#include <cstring>
#include <new>

#include "upgradeclient/base/ota_log.h"
#include "upgradeclient/otacomm.pb.h"

namespace upgrade_client {

namespace {
constexpr char kTag[] = "OtaDsuMsg";
}  // namespace

// The parsed message ends with the constructor, so everything is copied out of it. A failed parse
// leaves all fields at their defaults; a failed allocation keeps the other fields but no payload.
CDsuMsg::CDsuMsg(const char* data, int length) {
  otacomm::DsuMsg message;
  if (data == nullptr || length < 0 || !message.ParseFromArray(data, length)) {
    LOGE(kTag, "create dsuMsg error, ParseFromArray error");
    return;
  }
  const otacomm::UserInfo& user = message.userinfo();
  userid = user.userid();
  usernumber = user.usernumber();
  username = user.username();
  deviceid = user.deviceid();
  user_attribute = user.user_attribute();
  msg_type = message.type();
  sequence = message.sequence();
  log_id = message.log_id();
  pid = message.pid();
  const std::string& payload = message.payload();
  if (payload.empty()) return;
  payload_.reset(new (std::nothrow) uint8_t[payload.size()]);
  if (!payload_) {
    LOGE(kTag, "create dsuMsg error, malloc error");
    return;
  }
  std::memcpy(payload_.get(), payload.data(), payload.size());
  payload_length_ = static_cast<uint32_t>(payload.size());
}

// The old payload is freed first, so `data` must not point into it, and a failed allocation leaves
// none. Null data or length 0 just clears it.
void CDsuMsg::set_payload(const void* data, uint32_t length) {
  payload_.reset();
  payload_length_ = 0;
  if (data == nullptr || length == 0) return;
  payload_.reset(new (std::nothrow) uint8_t[length]);
  if (!payload_) return;
  std::memcpy(payload_.get(), data, length);
  payload_length_ = length;
}

uint32_t CDsuMsg::DsuMsgToBuffer(std::unique_ptr<uint8_t[]>* out) const {
  // `msg_type` is a plain integer that can hold any number, so it is checked before the cast to
  // the enum below.
  if (out == nullptr || !otacomm::MsgType_IsValid(msg_type)) return 0;
  otacomm::DsuMsg message;
  otacomm::UserInfo* user = message.mutable_userinfo();
  user->set_userid(userid);
  user->set_usernumber(usernumber);
  user->set_username(username);
  user->set_deviceid(deviceid);
  user->set_user_attribute(user_attribute);
  message.set_pid(pid);
  message.set_type(static_cast<otacomm::MsgType>(msg_type));
  message.set_sequence(sequence);
  message.set_log_id(log_id);
  // The payload field is always written, as an empty one when there is no payload.
  if (payload_) {
    message.set_payload(payload_.get(), payload_length_);
  } else {
    message.set_payload(std::string());
  }
  std::string bytes;
  if (!message.SerializeToString(&bytes)) {
    LOGE(kTag, "dsuMSGPB serialize to string error");
    return 0;
  }
  std::unique_ptr<uint8_t[]> array(new (std::nothrow) uint8_t[bytes.size()]());
  if (!array) {
    LOGE(kTag, "alloc memory failed, dsu msg length:%d", static_cast<int>(bytes.size()));
    return 0;
  }
  std::memcpy(array.get(), bytes.data(), bytes.size());
  *out = std::move(array);
  return static_cast<uint32_t>(bytes.size());
}

}  // namespace upgrade_client
