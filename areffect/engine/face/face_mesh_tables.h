#pragma once

#include <cstdint>

// The constant face mesh tables over the 496 mesh points: one triangle list
// per mesh kind, every mesh point's place on the standard face texture (v
// growing towards the forehead), and the 51-point face-swap mesh. Drawn by
// scripts/make_face_mesh_tables; the two replaceable tables start from their
// lists here.
namespace ae::face_mesh {

extern const int32_t faceTriangleMore[412][3];
extern const int32_t face_thin_Triangle[414][3];  // initial face-thinning table
extern const int32_t face_thin_full_Triangle[460][3];
extern const int32_t facethintri_rm_insidecircle[376][3];
extern const int32_t face_smooth_tri[488][3];
extern const int32_t eye_and_eyebrow_triangle[252][3];  // initial eyes-and-brows table
extern const int32_t eyebrow_only_tri[176][3];
extern const int32_t eye_triangle[40][3];
extern const int32_t extended_eye_tri[104][3];
extern const int32_t mouth_triangle[128][3];
extern const int32_t mouth_lip_triangle[21][3];
extern const int32_t eye_pupil_triangle[114][3];

extern const float face_mask_uv[496][2];

// Face-swap mesh: vertex j is landmark faceswap_morph_idx[j] (vertex 30 is
// the midpoint of landmarks 26 and 39; its entry 150 is a placeholder).
extern const float Mask_uv[150][2];
extern const int32_t faceswap_morph_idx[51];
extern const int32_t face_swap_triangle[71][3];

}  // namespace ae::face_mesh
