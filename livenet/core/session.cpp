#include "livenet/core/session.h"

#include "platform/rtcbase/time_utils.h"

namespace zkrtn {
namespace {

const char* typeText(ZkrtnSessionType type) { return type == ZKRTN_SESSION_PUB ? "PUB" : "SUB"; }

}  // namespace

Session::Session(ZkrtnSessionType type, uint32_t context_id, uint64_t session_id,
                 uint64_t node_id)
    : type(type),
      context_id(context_id),
      session_id(session_id),
      node_id(node_id),
      created_time(rtc::TimeMillis()) {
  set_state(ZKRTN_SESSION_CREATED);
}

// Closing is reported even for a malformed route, so the observer always hears the end.
Session::~Session() { store_state(ZKRTN_SESSION_CLOSED); }

void Session::set_state(ZkrtnSessionState state) {
  if (state_ == ZKRTN_SESSION_ROUTE_MALFORMED) return;
  store_state(state);
}

void Session::store_state(ZkrtnSessionState state) {
  const ZkrtnSessionState old = state_;
  state_ = state;
  if (old != state && callback_) callback_->on_session_state(*this, state);
}

std::string Session::to_string() const {
  std::string text = std::string("Session[") + typeText(type) +
                     "|context:" + std::to_string(context_id) +
                     "|session:" + std::to_string(session_id) +
                     "|node:" + std::to_string(node_id) + "|acked:" + (acked ? "1" : "0") +
                     "|routed:" + (routed ? "1" : "0") + "|notified:" + (notified ? "1" : "0");
  if (!dst_nodes.empty()) {
    text += "|dst:";
    for (size_t i = 0; i < dst_nodes.size(); ++i) {
      if (i) text += ",";
      text += std::to_string(dst_nodes[i]);
    }
  }
  if (rejected) text += "|" + reply_text;
  if (!check_text.empty()) text += "|" + check_text;
  return text + "]";
}

Context::Context(ZkrtnSessionType type, uint32_t context_id)
    : type(type), context_id(context_id), created_time(rtc::TimeMillis()) {}

std::string Context::to_string() const {
  return std::string("Context[") + typeText(type) + "|context:" + std::to_string(context_id) +
         "|elapsed:" + std::to_string((rtc::TimeMillis() - created_time) / 1000) + "s]";
}

}  // namespace zkrtn
