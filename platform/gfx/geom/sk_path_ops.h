#pragma once
// Boolean operations on the areas of two paths. Curves are flattened within 0.05 units and
// coordinates are kept to 1/1000 unit; the result is made of line contours.
#include "platform/gfx/geom/sk_path.h"

enum SkPathOp { kDifference_SkPathOp, kIntersect_SkPathOp, kUnion_SkPathOp, kXOR_SkPathOp, kReverseDifference_SkPathOp };

// False (result unchanged) when an input is not finite or the operation cannot be done.
bool Op(const SkPath& one, const SkPath& two, SkPathOp op, SkPath* result);
// The same area as path, as non-overlapping contours under the winding rule.
bool Simplify(const SkPath& path, SkPath* result);
