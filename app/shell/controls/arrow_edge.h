#pragma once

#include <optional>

// Edge of a popup's content at which its pointing arrow sits; the position is
// what travels between engines.
enum class ArrowEdge { bottom = 0, top = 1, none = 2 };

// An absent or unknown position means bottom.
inline ArrowEdge arrowEdgeFromPosition(std::optional<int> position) {
  if (position == 1) return ArrowEdge::top;
  if (position == 2) return ArrowEdge::none;
  return ArrowEdge::bottom;
}

// Status of a sharing request.
enum class RequestStatus { normal = 0, loading = 1, failed = 2 };
