#pragma once
// A control packet: one signalling envelope (rtn::RtnMsg) in memory, with the node it concerns
// and the typed body decoded from the envelope's `body`. Its wire form is the serialised
// envelope alone; the signalling channel carries it base64-encoded in its JSON envelope, the
// UDP transport as the body of a control frame.
//
// Nothing here throws; failures are the return values, logged at error severity.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "livenet/core/node.h"
#include "livenet/core/packet/rtn.pb.h"

namespace zkrtn {

// Valid values: 1 to 24 on the signalling channel, 61 and 62 in the transport's control frames.
// Fixed to int: a peer's type field may hold any value, which must read as
// "not a known type", not as undefined.
enum MsgType : int {
  MSG_INVALID = 0,
  REGISTER = 1,
  REGISTER_ACK = 2,
  KEEPALIVE = 3,
  KEEPALIVE_ACK = 4,
  UNREGISTER = 5,
  UNREGISTER_ACK = 6,
  SESSION_PUB = 7,
  SESSION_PUB_ACK = 8,
  SESSION_UNPUB = 9,
  SESSION_UNPUB_ACK = 10,
  CONTEXT_SUB = 11,
  CONTEXT_SUB_ACK = 12,
  CONTEXT_UNSUB = 13,
  CONTEXT_UNSUB_ACK = 14,
  ROUTE_PEER = 15,
  ROUTE_PEER_ACK = 16,
  ROUTE_PROBE = 17,
  ROUTE_PROBE_ACK = 18,
  ROUTE_CTRL = 19,
  ROUTE_CTRL_ACK = 20,
  MSG_SESSION_CLOSE = 21,
  MSG_SESSION_CLOSE_ACK = 22,
  ROUTE_CTRL_NOTIFY = 23,
  ROUTE_CTRL_NOTIFY_ACK = 24,
  MSG_INBAND_SESSION_CONTROL = 61,
  MSG_INBAND_SESSION_CONTROL_ACK = 62,
};

bool IsValidMsgType(int type);
// The type's name ("REGISTER"...); "MSG_INVALID" for values outside the valid ones.
const char* toString(MsgType type);

// A typed body message.
class Msg {
 public:
  virtual ~Msg() = default;
  // Serialises into `out` (replacing it) without checking required fields.
  virtual bool pack(std::string* out) const = 0;
  // False on malformed input or a missing required field.
  virtual bool parse(const std::string& in) = 0;
};

// The body class of one rtn:: message. The generated classes are final, so the body holds its
// message; readers downcast to the class that the type carries and use proto().
template <class Proto>
class TypedMsg : public Msg {
 public:
  bool pack(std::string* out) const override { return proto_.SerializePartialToString(out); }
  bool parse(const std::string& in) override {
    return proto_.ParsePartialFromString(in) && proto_.IsInitialized();
  }
  Proto& proto() { return proto_; }
  const Proto& proto() const { return proto_; }

 private:
  Proto proto_;
};

class Register final : public TypedMsg<rtn::Register> {};
class RegisterAck final : public TypedMsg<rtn::RegisterAck> {};
class Keepalive final : public TypedMsg<rtn::Keepalive> {};
class KeepaliveAck final : public TypedMsg<rtn::KeepaliveAck> {};
class UnRegister final : public TypedMsg<rtn::UnRegister> {};
class UnRegisterAck final : public TypedMsg<rtn::UnRegisterAck> {};
class SessionPub final : public TypedMsg<rtn::SessionPub> {};
class SessionPubAck final : public TypedMsg<rtn::SessionPubAck> {};
class SessionUnPub final : public TypedMsg<rtn::SessionUnPub> {};
class SessionUnPubAck final : public TypedMsg<rtn::SessionUnPubAck> {};
class ContextSub final : public TypedMsg<rtn::ContextSub> {};
class ContextSubAck final : public TypedMsg<rtn::ContextSubAck> {};
class ContextUnSub final : public TypedMsg<rtn::ContextUnSub> {};
class ContextUnSubAck final : public TypedMsg<rtn::ContextUnSubAck> {};
class RoutePeer final : public TypedMsg<rtn::WhiteList> {};
class RoutePeerAck final : public TypedMsg<rtn::WhiteListAck> {};
class RouteProbe final : public TypedMsg<rtn::RouteProbe> {};
class RouteProbeAck final : public TypedMsg<rtn::RouteProbeAck> {};
class RouteCtrl final : public TypedMsg<rtn::RouteCtrl> {};
class RouteCtrlAck final : public TypedMsg<rtn::RouteCtrlAck> {};
class SessionCloseNotify final : public TypedMsg<rtn::SessionCloseNotify> {};
class SessionCloseNotifyAck final : public TypedMsg<rtn::SessionCloseNotifyAck> {};
class RouteCtrlNotify final : public TypedMsg<rtn::RouteCtrlNotify> {};
class RouteCtrlNotifyAck final : public TypedMsg<rtn::RouteCtrlNotifyAck> {};
class SessionControl final : public TypedMsg<rtn::SessionControl> {};
class SessionControlAck final : public TypedMsg<rtn::SessionControlAck> {};

// The result of a request.
struct ControlReply {
  uint32_t code;
  std::string text;
  // "reply[0 success]"; empty for CONTROL_REPLY_EMPTY.
  std::string toString() const;
};

inline const ControlReply CONTROL_REPLY_SUCC{0, "success"};
// The packet carries no reply.
inline const ControlReply CONTROL_REPLY_EMPTY{0xFFFFFFFFu, ""};

class ControlPacket {
 public:
  // The envelope's node is filled from `node`; its type is set only when `type` is valid, so
  // a packet of an invalid type cannot be packed.
  explicit ControlPacket(MsgType type = MSG_INVALID, const Node& node = Node());
  virtual ~ControlPacket();
  ControlPacket(const ControlPacket&) = delete;
  ControlPacket& operator=(const ControlPacket&) = delete;

  // Attaches `msg` as the typed body and serialises it into the envelope's body. False, and
  // the packet's body and type stay, when `type` is invalid or serialising fails.
  bool set_msg(MsgType type, std::unique_ptr<Msg> msg);
  // The wire bytes; empty on failure.
  std::string pack();
  // Writes the wire bytes (exactly rtn_msg.ByteSizeLong() of them) into `buffer`; 0 on
  // success, -1 when a required field is missing or `length` is too small.
  int pack(uint8_t* buffer, size_t length) const;
  // Fills the packet from wire bytes; 0 on success, -1 when they are malformed, miss a required
  // field, have an invalid type or a body its type refuses.
  int parse(const uint8_t* data, size_t length);
  // Creates the typed body for `type` from `body` (null when absent); false for an invalid
  // type, an absent body that the type requires, or a body that does not parse.
  bool allocate_msg(MsgType type, const std::string* body);
  void set_reply(uint32_t code, const std::string& text);
  // The envelope's reply, or CONTROL_REPLY_EMPTY.
  ControlReply reply() const;
  // "Control[REGISTER_ACK|t1| node 7|reply[0 ok]]".
  std::string to_string() const;

  Node node;
  rtn::RtnMsg rtn_msg;
  std::unique_ptr<Msg> body_msg;
};

}  // namespace zkrtn
