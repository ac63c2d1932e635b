#pragma once
// A face with known landmarks for the face filters' tests: the landmarks are
// the face mesh's own texture layout scaled into a box of the picture, handed
// to the landmark store as the algorithm side would, and a picture with a
// face-coloured oval and features drawn where those landmarks lie.
#include <vector>

#include "areffect/filters/tests/reference/sampling.h"

namespace ae_reference {

struct FaceBox {
  double cx = 640, cy = 360;  // centre, pixels of the picture
  double size = 420;          // edge of the square the layout is scaled into
};

// 190 landmarks (150 tracked, 40 of the irises) as x, y pixel pairs.
std::vector<float> face_landmarks(const FaceBox& box);
// Hands the faces to the process-wide store, normalised by the picture size;
// `yaw` (degrees) goes into each face's head pose.
void feed_store(const std::vector<std::vector<float>>& faces, int width, int height,
                double yaw = 0);
// Empties the store: no face data at all.
void clear_store();
// The store's 496-point mesh of face 0 (992 floats in 0..1).
std::vector<float> store_mesh(int face = 0);

// A width × height picture: a textured gradient, a face oval in the box and
// darker eyes, brows and lips at the landmarks.
Picture face_picture(int width, int height, const FaceBox& box);

}  // namespace ae_reference
