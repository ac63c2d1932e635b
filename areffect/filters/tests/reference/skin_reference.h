#pragma once
// The skin smoothing filter on the CPU, stage by stage as its shaders sample:
// the downscaled copy, its blur, the high-pass detail and its box blur, the
// face mask over the mesh, and the merge with its sharpening and whitening.
#include "areffect/filters/tests/reference/mesh_reference.h"
#include "areffect/filters/tests/reference/sampling.h"

namespace ae_reference {

struct SkinSettings {
  int skin_type = 2;
  int small_width = 0, small_height = 0;  // the downscaled copy
  // What the merge is given (the smoothing already scaled for the high-pass kind).
  double smooth = 0, whiten = 0, sharpness = 0;
  double default_smooth_mask = 0.5, default_whiten_mask = 0.5;
  bool mask_to_smooth = true, mask_to_whiten = true;
  // Lookup-table whitening (high-pass kind): all three tables present.
  const Picture* lut = nullptr;   // 512 × 512, 8 × 8 tiles
  const Picture* gray = nullptr;  // 256 × 1
  const Picture* skin = nullptr;  // 64 × 64, 4 × 4 tiles
  // The face mask stage's output at frame size; null: black everywhere.
  const Picture* face_mask = nullptr;
};

// A copy at w × h, each pixel sampled at its centre.
Picture downscale(const Picture& in, int width, int height);
// The mask image laid over the rasterised mesh at (u, 1 − v), opaque black elsewhere.
Picture face_mask_reference(const Picture& mask, const MeshCoverage& mesh);
// The group's output for `frame` (the face cover passing the frame through).
Picture skin_reference(const Picture& frame, const SkinSettings& s);

}  // namespace ae_reference
