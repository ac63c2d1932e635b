#pragma once
// The client's record of one context carried on one own node in one direction. State changes
// go to the observer; once a route was found malformed the session keeps that state until it
// is destroyed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "livenet/core/zkrtn_states.h"

namespace zkrtn {

class RouteSection;

class Session {
 public:
  class Callback {
   public:
    virtual ~Callback() = default;
    virtual void on_session_state(Session& session, ZkrtnSessionState state) = 0;
  };

  Session(ZkrtnSessionType type, uint32_t context_id, uint64_t session_id, uint64_t node_id);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // Stores `state` and tells the observer when that changes it; ignored while the session is
  // route malformed (7).
  void set_state(ZkrtnSessionState state);
  ZkrtnSessionState state() const { return state_; }
  void set_callback(Callback* callback) { callback_ = callback; }

  std::string to_string() const;

  ZkrtnSessionType type;
  uint32_t context_id;
  uint64_t session_id;
  uint64_t node_id;
  std::string reply_text;
  bool rejected = false;
  bool acked = false;
  bool routed = false;
  bool notified = false;
  int64_t created_time = 0;     // monotonic ms
  int64_t last_reply_time = 0;  // monotonic ms, 0 for none
  int64_t routed_time = 0;      // monotonic ms
  int64_t notified_time = 0;    // monotonic ms
  std::shared_ptr<RouteSection> route_section;
  std::vector<uint64_t> dst_nodes;
  std::string check_text;

 private:
  void store_state(ZkrtnSessionState state);

  Callback* callback_ = nullptr;
  ZkrtnSessionState state_ = ZKRTN_SESSION_NONE;
};

// A context id that the host opened, and whether its routes resolved.
class Context {
 public:
  Context(ZkrtnSessionType type, uint32_t context_id);

  // "Context[PUB|context:7|elapsed:3s]".
  std::string to_string() const;

  ZkrtnSessionType type;
  uint32_t context_id;
  int32_t result = 0;  // 0 unresolved, 1 routed, 2 route failed
  int64_t created_time;  // monotonic ms
  bool resolved = false;
};

}  // namespace zkrtn
