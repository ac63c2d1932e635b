// The client's plain-field view of an update protocol envelope: built from received bytes or
// filled by the sender, and turned into the bytes of one transport message.
#ifndef UPGRADECLIENT_DSU_MSG_H_
#define UPGRADECLIENT_DSU_MSG_H_

#include <cstdint>
#include <memory>
#include <string>

namespace upgrade_client {

class CDsuMsg {
 public:
  CDsuMsg() = default;
  // Decodes an envelope; on failure the object has no payload (null, length 0).
  CDsuMsg(const char* data, int length);
  CDsuMsg(const CDsuMsg&) = delete;
  CDsuMsg& operator=(const CDsuMsg&) = delete;

  // Serialises into a new array that replaces `out`; the byte count, or 0 on failure (the type
  // is not 1..6, or serialising or allocating failed), leaving `out` untouched.
  uint32_t DsuMsgToBuffer(std::unique_ptr<uint8_t[]>* out) const;

  void set_payload(const void* data, uint32_t length);
  const uint8_t* payload() const { return payload_.get(); }
  uint32_t payload_length() const { return payload_length_; }

  std::string userid;
  std::string usernumber;
  std::string username;
  std::string deviceid;
  int32_t user_attribute = 0;
  int32_t msg_type = 0;
  uint32_t sequence = 0;
  std::string log_id;
  uint32_t pid = 0;

 private:
  std::unique_ptr<uint8_t[]> payload_;
  uint32_t payload_length_ = 0;
};

}  // namespace upgrade_client

#endif  // UPGRADECLIENT_DSU_MSG_H_
