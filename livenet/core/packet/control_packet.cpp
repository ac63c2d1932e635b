#include "livenet/core/packet/control_packet.h"

#include <climits>

#include "platform/rtcbase/logging.h"

namespace zkrtn {
namespace {

struct TypeEntry {
  const char* name;
  bool bodyRequired;
};

// Indexed by type - 1 for 1 to 24; 61 and 62 separately.
constexpr TypeEntry kSignallingTypes[] = {
    {"REGISTER", true},          {"REGISTER_ACK", false},
    {"KEEPALIVE", false},        {"KEEPALIVE_ACK", false},
    {"UNREGISTER", false},       {"UNREGISTER_ACK", false},
    {"SESSION_PUB", true},       {"SESSION_PUB_ACK", true},
    {"SESSION_UNPUB", true},     {"SESSION_UNPUB_ACK", false},
    {"CONTEXT_SUB", true},       {"CONTEXT_SUB_ACK", true},
    {"CONTEXT_UNSUB", true},     {"CONTEXT_UNSUB_ACK", false},
    {"ROUTE_PEER", true},        {"ROUTE_PEER_ACK", false},
    {"ROUTE_PROBE", true},       {"ROUTE_PROBE_ACK", false},
    {"ROUTE_CTRL", true},        {"ROUTE_CTRL_ACK", false},
    {"MSG_SESSION_CLOSE", true}, {"MSG_SESSION_CLOSE_ACK", false},
    {"ROUTE_CTRL_NOTIFY", true}, {"ROUTE_CTRL_NOTIFY_ACK", false},
};
constexpr TypeEntry kInbandControl{"MSG_INBAND_SESSION_CONTROL", true};
constexpr TypeEntry kInbandControlAck{"MSG_INBAND_SESSION_CONTROL_ACK", true};

const TypeEntry* entryFor(int type) {
  if (type >= 1 && type <= 24) return &kSignallingTypes[type - 1];
  if (type == MSG_INBAND_SESSION_CONTROL) return &kInbandControl;
  if (type == MSG_INBAND_SESSION_CONTROL_ACK) return &kInbandControlAck;
  return nullptr;
}

std::unique_ptr<Msg> createBody(MsgType type) {
  switch (type) {
    case REGISTER:
      return std::make_unique<Register>();
    case REGISTER_ACK:
      return std::make_unique<RegisterAck>();
    case KEEPALIVE:
      return std::make_unique<Keepalive>();
    case KEEPALIVE_ACK:
      return std::make_unique<KeepaliveAck>();
    case UNREGISTER:
      return std::make_unique<UnRegister>();
    case UNREGISTER_ACK:
      return std::make_unique<UnRegisterAck>();
    case SESSION_PUB:
      return std::make_unique<SessionPub>();
    case SESSION_PUB_ACK:
      return std::make_unique<SessionPubAck>();
    case SESSION_UNPUB:
      return std::make_unique<SessionUnPub>();
    case SESSION_UNPUB_ACK:
      return std::make_unique<SessionUnPubAck>();
    case CONTEXT_SUB:
      return std::make_unique<ContextSub>();
    case CONTEXT_SUB_ACK:
      return std::make_unique<ContextSubAck>();
    case CONTEXT_UNSUB:
      return std::make_unique<ContextUnSub>();
    case CONTEXT_UNSUB_ACK:
      return std::make_unique<ContextUnSubAck>();
    case ROUTE_PEER:
      return std::make_unique<RoutePeer>();
    case ROUTE_PEER_ACK:
      return std::make_unique<RoutePeerAck>();
    case ROUTE_PROBE:
      return std::make_unique<RouteProbe>();
    case ROUTE_PROBE_ACK:
      return std::make_unique<RouteProbeAck>();
    case ROUTE_CTRL:
      return std::make_unique<RouteCtrl>();
    case ROUTE_CTRL_ACK:
      return std::make_unique<RouteCtrlAck>();
    case MSG_SESSION_CLOSE:
      return std::make_unique<SessionCloseNotify>();
    case MSG_SESSION_CLOSE_ACK:
      return std::make_unique<SessionCloseNotifyAck>();
    case ROUTE_CTRL_NOTIFY:
      return std::make_unique<RouteCtrlNotify>();
    case ROUTE_CTRL_NOTIFY_ACK:
      return std::make_unique<RouteCtrlNotifyAck>();
    case MSG_INBAND_SESSION_CONTROL:
      return std::make_unique<SessionControl>();
    case MSG_INBAND_SESSION_CONTROL_ACK:
      return std::make_unique<SessionControlAck>();
    case MSG_INVALID:
      break;
  }
  return nullptr;
}

}  // namespace

bool IsValidMsgType(int type) { return entryFor(type) != nullptr; }

const char* toString(MsgType type) {
  const TypeEntry* entry = entryFor(type);
  return entry ? entry->name : "MSG_INVALID";
}

std::string ControlReply::toString() const {
  if (code == CONTROL_REPLY_EMPTY.code) return {};
  return "reply[" + std::to_string(code) + " " + text + "]";
}

ControlPacket::ControlPacket(MsgType type, const Node& node) {
  if (IsValidMsgType(type)) rtn_msg.set_type(static_cast<rtn::MsgType>(type));
  this->node.copy_from(node);
  this->node.to_proto(rtn_msg.mutable_node());
}

ControlPacket::~ControlPacket() = default;

bool ControlPacket::set_msg(MsgType type, std::unique_ptr<Msg> msg) {
  if (!msg || !IsValidMsgType(type)) return false;
  std::string* body = rtn_msg.mutable_body();
  body->clear();
  if (!msg->pack(body)) return false;
  body_msg = std::move(msg);
  rtn_msg.set_type(static_cast<rtn::MsgType>(type));
  return true;
}

std::string ControlPacket::pack() {
  // The envelope's initialized test is the required check: node, type and transaction, the
  // node's type, and the reply's code when there is a reply.
  if (!rtn_msg.IsInitialized()) {
    RTC_LOG(LS_ERROR) << "[required field missing]";
    return {};
  }
  std::string out;
  if (!rtn_msg.SerializeToString(&out) || out.empty()) {
    RTC_LOG(LS_ERROR) << "[pack fail because serialize]";
    return {};
  }
  return out;
}

int ControlPacket::pack(uint8_t* buffer, size_t length) const {
  if (!rtn_msg.IsInitialized()) {
    RTC_LOG(LS_ERROR) << "[required field missing]";
    return -1;
  }
  const size_t size = rtn_msg.ByteSizeLong();
  if (length < size) {
    RTC_LOG(LS_ERROR) << "[provide:" << length << "][required:" << size << "][lack buff]";
    return -1;
  }
  if (size > INT_MAX || !rtn_msg.SerializeToArray(buffer, static_cast<int>(size))) {
    RTC_LOG(LS_ERROR) << "[pack fail because serialize]";
    return -1;
  }
  return 0;
}

int ControlPacket::parse(const uint8_t* data, size_t length) {
  // An envelope whose type is not a valid value is refused too: the value goes to the unknown
  // fields and the required type is then missing.
  // Parsed partially and then checked, so that the runtime does not log a missing field too.
  if (length > INT_MAX || !rtn_msg.ParsePartialFromArray(data, static_cast<int>(length)) ||
      !rtn_msg.IsInitialized()) {
    RTC_LOG(LS_ERROR) << "[parse control packet fail]";
    return -1;
  }
  node.copy_from(Node::from_proto(rtn_msg.node()));
  const MsgType type = static_cast<MsgType>(rtn_msg.type());
  if (!allocate_msg(type, rtn_msg.has_body() ? &rtn_msg.body() : nullptr)) {
    RTC_LOG(LS_ERROR) << node.to_string() << "[type:" << static_cast<int>(type)
                      << "][transaction:" << rtn_msg.transaction()
                      << "][body_size:" << (rtn_msg.has_body() ? rtn_msg.body().size() : 0)
                      << "][parse fail because body is invalid]";
    return -1;
  }
  return 0;
}

bool ControlPacket::allocate_msg(MsgType type, const std::string* body) {
  const TypeEntry* entry = entryFor(type);
  if (!entry) {
    RTC_LOG(LS_ERROR) << "[parse fail because msg_type is invalid]";
    return false;
  }
  if (!body) return !entry->bodyRequired;
  body_msg = createBody(type);
  if (!body_msg->parse(*body)) {
    body_msg.reset();
    return false;
  }
  return true;
}

void ControlPacket::set_reply(uint32_t code, const std::string& text) {
  rtn::RtnReply* reply = rtn_msg.mutable_reply();
  reply->set_code(code);
  reply->set_text(text);
}

ControlReply ControlPacket::reply() const {
  if (!rtn_msg.has_reply()) return CONTROL_REPLY_EMPTY;
  return ControlReply{rtn_msg.reply().code(), rtn_msg.reply().text()};
}

std::string ControlPacket::to_string() const {
  return std::string("Control[") + toString(static_cast<MsgType>(rtn_msg.type())) + "|" +
         rtn_msg.transaction() + "| node " + std::to_string(node.id) + "|" + reply().toString() +
         "]";
}

}  // namespace zkrtn
