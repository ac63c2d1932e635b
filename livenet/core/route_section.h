#pragma once
// The routes of one session as the servers assign them: per destination, one route per
// priority, the lowest priority first. The section's best route (the first destination's
// first route) decides whether this client sends up (it is the route's source) or receives
// down, and whether the session can carry data at all.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "livenet/core/rtn_config.h"

namespace rtn {
class Route;
}

namespace zkrtn {

struct Route {
  struct RouteUnit {
    uint64_t node = 0;
    std::vector<uint64_t> ends;
    // "7 ends:1,2"; the node alone without ends.
    std::string toString() const;
    bool operator==(const RouteUnit& other) const {
      return node == other.node && ends == other.ends;
    }
  };

  // From a route of a ROUTE_CTRL message.
  static Route FromProto(const rtn::Route& proto);
  // Everything but the kind.
  bool same_as(const Route& other) const;
  // "Route[cost|context 7|dst ..|src ..|prev ..|next ..|priority 1]".
  std::string to_string() const;

  uint64_t source = 0;
  uint64_t destination = 0;  // a session id: the context in the upper 32 bits
  std::vector<RouteUnit> next;
  std::optional<RouteUnit> previous;
  uint32_t priority = 0;
  uint32_t kind = 0;  // 1 cost, 2 quality, 3 weight, 4 force
};

class RouteSection {
 public:
  struct RouteCmp {
    bool operator()(const Route& a, const Route& b) const { return a.priority < b.priority; }
  };
  using Routes = std::map<uint64_t, std::set<Route, RouteCmp>>;

  RouteSection(uint64_t node, uint64_t session) : node_(node), session_(session) {}

  // Adds `route`, or replaces the held one of its priority when it differs; re-resolves with
  // the current operation. True when the section's text changed.
  bool add_route(const Route& route, bool log);
  // Judges the best route; when usable stores `op` and gives true. False, logged, when there
  // is no route or the best one lacks the hop its direction needs.
  bool resolve(SessionControlOp op);
  // "RouteTable[Node:..|Session:..|Top 1 routes|Route[..]]".
  std::string to_string() const;

  // The first destination's first route; null when there is none.
  const Route* best_route() const;
  // The relay the best route of `routes` starts with for this section's direction: the
  // first next unit up, the previous unit down; null when missing.
  const Route::RouteUnit* first_hop(const Route& route) const;

  uint64_t node() const { return node_; }
  uint64_t session() const { return session_; }
  const Routes& routes() const { return routes_; }
  SessionControlOp operation() const { return operation_; }
  StreamDirection direction() const { return direction_; }

 private:
  uint64_t node_;
  uint64_t session_;
  Routes routes_;
  SessionControlOp operation_ = SESSION_CONTROL_CLOSE;
  StreamDirection direction_ = STREAM_SUBSCRIBE;
};

}  // namespace zkrtn
