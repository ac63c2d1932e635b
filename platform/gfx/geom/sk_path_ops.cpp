/*
 * Computes boolean combinations of two filled paths by turning both into closed polygons, running
 * them through Clipper and converting the polygons back. Op does the work, and Simplify is a union
 * with nothing. The result is assigned after the last read of the inputs, so a failure leaves it
 * as it was.
 */
#include "platform/gfx/geom/sk_path_ops.h"

#include "platform/gfx/geom/clipper_bridge.h"

namespace {
ClipperLib::PolyFillType fillOf(const SkPath& p) {
  return SkPathFillType_IsEvenOdd(p.getFillType()) ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
}
}  // namespace

bool Op(const SkPath& one, const SkPath& two, SkPathOp op, SkPath* result) {
  if (!result || !one.isFinite() || !two.isFinite()) return false;
  // Inverse fills describe unbounded areas that polygons cannot hold.
  if (one.isInverseFillType() || two.isInverseFillType()) return false;
  const SkPath* subject = &one;
  const SkPath* clip = &two;
  ClipperLib::ClipType type = ClipperLib::ctUnion;
  switch (op) {
    case kDifference_SkPathOp:
      type = ClipperLib::ctDifference;
      break;
    case kReverseDifference_SkPathOp:
      type = ClipperLib::ctDifference;
      // Gives two minus one. The fill rules follow the swap, because Execute reads them through
      // these same pointers.
      std::swap(subject, clip);
      break;
    case kIntersect_SkPathOp:
      type = ClipperLib::ctIntersection;
      break;
    case kUnion_SkPathOp:
      type = ClipperLib::ctUnion;
      break;
    case kXOR_SkPathOp:
      type = ClipperLib::ctXor;
      break;
  }
  gfx::ClipperContours a = gfx::toClipper(*subject, 0.05f, true);
  gfx::ClipperContours b = gfx::toClipper(*clip, 0.05f, true);
  if (!a.ok || !b.ok) return false;
  // With just one side empty the clipper still runs, so a union keeps the other side.
  if (a.closed.empty() && b.closed.empty()) {
    *result = SkPath();
    return true;
  }
  ClipperLib::Clipper clipper;
  ClipperLib::Paths solution;
  // Clipper throws when a coordinate is beyond its range; that becomes false here.
  try {
    clipper.AddPaths(a.closed, ClipperLib::ptSubject, true);
    clipper.AddPaths(b.closed, ClipperLib::ptClip, true);
    if (!clipper.Execute(type, solution, fillOf(*subject), fillOf(*clip))) return false;
  } catch (const ClipperLib::clipperException&) {
    return false;
  }
  *result = gfx::fromClipper(solution);
  return true;
}

bool Simplify(const SkPath& path, SkPath* result) { return Op(path, SkPath(), kUnion_SkPathOp, result); }
