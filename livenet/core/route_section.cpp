#include "livenet/core/route_section.h"

#include "livenet/core/packet/rtn.pb.h"
#include "platform/rtcbase/logging.h"

namespace zkrtn {
namespace {

const char* KindName(uint32_t kind) {
  switch (kind) {
    case 1: return "cost";
    case 2: return "quality";
    case 3: return "weight";
    case 4: return "force";
    default: return "invalid";
  }
}

Route::RouteUnit UnitFromProto(const rtn::RouteNode& proto) {
  Route::RouteUnit unit;
  unit.node = proto.id();
  unit.ends.assign(proto.ends().begin(), proto.ends().end());
  return unit;
}

}  // namespace

std::string Route::RouteUnit::toString() const {
  std::string text = std::to_string(node);
  if (!ends.empty()) {
    text += " ends:";
    for (size_t i = 0; i < ends.size(); ++i) {
      if (i) text += ",";
      text += std::to_string(ends[i]);
    }
  }
  return text;
}

Route Route::FromProto(const rtn::Route& proto) {
  Route route;
  route.source = proto.src();
  route.destination = proto.dst();
  for (const rtn::RouteNode& unit : proto.next()) route.next.push_back(UnitFromProto(unit));
  if (proto.has_prev()) route.previous = UnitFromProto(proto.prev());
  route.priority = proto.has_priority() ? proto.priority() : 0;
  route.kind = static_cast<uint32_t>(proto.policy());
  return route;
}

bool Route::same_as(const Route& other) const {
  return source == other.source && destination == other.destination && next == other.next &&
         previous == other.previous && priority == other.priority;
}

std::string Route::to_string() const {
  std::string text = std::string("Route[") + KindName(kind) +
                     "|context " + std::to_string(destination >> 32) +
                     "|dst " + std::to_string(destination) + "|src " + std::to_string(source);
  if (previous) text += "|prev " + previous->toString();
  for (const RouteUnit& unit : next) text += "|next " + unit.toString();
  return text + "|priority " + std::to_string(priority) + "]";
}

bool RouteSection::add_route(const Route& route, bool log) {
  const std::string before = to_string();
  auto& routes = routes_[route.destination];
  bool replaced = false;
  const auto held = routes.find(route);
  if (held == routes.end()) {
    routes.insert(route);
  } else if (!held->same_as(route)) {
    routes.erase(held);
    routes.insert(route);
    replaced = true;
  }
  const std::string after = to_string();
  if (replaced && log && before != after) {
    RTC_LOG(LS_WARNING) << "[route changed] " << before << " -> " << after;
  }
  resolve(operation_);
  return before != after;
}

const Route* RouteSection::best_route() const {
  if (routes_.empty() || routes_.begin()->second.empty()) return nullptr;
  return &*routes_.begin()->second.begin();
}

const Route::RouteUnit* RouteSection::first_hop(const Route& route) const {
  if (direction_ == STREAM_PUBLISH) return route.next.empty() ? nullptr : &route.next.front();
  return route.previous ? &*route.previous : nullptr;
}

bool RouteSection::resolve(SessionControlOp op) {
  const Route* best = best_route();
  if (!best) {
    RTC_LOG(LS_ERROR) << "[session empty route]" << to_string();
    return false;
  }
  direction_ = best->source == node_ ? STREAM_PUBLISH : STREAM_SUBSCRIBE;
  if (!first_hop(*best)) {
    RTC_LOG(LS_ERROR) << "[session malformed route]" << to_string();
    return false;
  }
  operation_ = op;
  return true;
}

std::string RouteSection::to_string() const {
  std::string text = "RouteTable[Node:" + std::to_string(node_) +
                     "|Session:" + std::to_string(session_) + "|Top " +
                     std::to_string(routes_.size()) + " routes";
  for (const auto& [destination, routes] : routes_) {
    text += routes_.size() < 2 ? "|" : "|for " + std::to_string(destination) + ":";
    for (const Route& route : routes) text += route.to_string();
  }
  return text + "]";
}

}  // namespace zkrtn
