#pragma once
// Lengths of and positions along each contour of a path.
#include <vector>

#include "platform/gfx/core/sk_ref_cnt.h"
#include "platform/gfx/geom/sk_matrix.h"
#include "platform/gfx/geom/sk_path.h"

class SkContourMeasure : public SkRefCnt {
 public:
  SkScalar length() const { return length_; }
  bool isClosed() const { return closed_; }
  // Position and unit tangent at distance (clamped to the contour); false for an empty contour.
  bool getPosTan(SkScalar distance, SkPoint* position, SkVector* tangent) const;
  // Appends the piece between the two distances as lines; false when it is empty.
  bool getSegment(SkScalar startD, SkScalar stopD, SkPath* dst, bool startWithMoveTo) const;
  enum MatrixFlags { kGetPosition_MatrixFlag = 1, kGetTangent_MatrixFlag = 2,
                     kGetPosAndTan_MatrixFlag = kGetPosition_MatrixFlag | kGetTangent_MatrixFlag };
  // The matrix that moves the origin to the point at distance and turns the x axis along the
  // tangent there; false (matrix unchanged) for an empty contour.
  bool getMatrix(SkScalar distance, SkMatrix* matrix, MatrixFlags flags = kGetPosAndTan_MatrixFlag) const;

 private:
  friend class SkContourMeasureIter;
  std::vector<SkPoint> points_;
  std::vector<SkScalar> distances_;  // cumulative, one per point
  SkScalar length_ = 0;
  bool closed_ = false;
};

class SkContourMeasureIter {
 public:
  SkContourMeasureIter() = default;
  // resScale > 1 measures curves more finely (for paths that will be drawn enlarged).
  SkContourMeasureIter(const SkPath& path, bool forceClosed, SkScalar resScale = 1);
  void reset(const SkPath& path, bool forceClosed, SkScalar resScale = 1);
  // The next contour of non-zero length, or null after the last.
  sk_sp<SkContourMeasure> next();

 private:
  std::vector<sk_sp<SkContourMeasure>> contours_;
  size_t next_ = 0;
};
