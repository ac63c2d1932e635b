#pragma once
// The interpolation operators resize dimensions 2 and 3 of X [N, C, H, W].
// The output size comes from the first source given: two "SizeTensor"
// tensors, the "OutSize" tensor, positive "out_h" and "out_w", then a scale.
// The first generation reads a scale from the "Scale" tensor or the number
// "scale"; the second takes "scale" as one factor per axis and leaves the
// size unknown (-1) when a "Scale" tensor is bound. Both generations share
// the record and these steps.

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/model_parser/general/op_desc.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::operators {

void AttachInterpolate(const general::OpDesc& desc, Scope* scope, bool second_generation,
                       InterpolateParam* record);

// X of rank 4 or more and Out bound.
bool InterpolateBound(const InterpolateParam& record);

// Resizes Out and gives it X's LoD. Throws, with Out unchanged, for other than
// two size tensors, an OutSize other than [2], a Scale tensor not of rank 1, a
// factor that is not positive, or (first generation) no source giving a size.
// A source tensor of another precision throws too. False, with Out unchanged,
// when X has fewer than four dimensions, a size or scale tensor holds no
// value, or a scaled extent is no size.
bool InferInterpolateShape(const InterpolateParam& record, bool second_generation);

}  // namespace varsok::lite::operators
