// The algorithm side's face record as the landmark store reads it.
#include <gtest/gtest.h>

#include <vector>

#include "areffect/engine/face/land_mark.h"
#include "areffect/qzar_effect/algo/face/qzar_face.h"

namespace qzar {
namespace {

TEST(FaceFrameStoreTest, TrackedFacesReachTheMeshAndTheIrisPoints) {
  // One face of 150 points and 40 iris points, as the face library hands it.
  std::vector<float> values(380);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 97) + 1.0f;
  QZFaceLandmark record{0, 380, values.data(), 0.9f, nullptr, 0};
  QZFaceLandmarkList list{1, &record};
  QZFaceBBox box{0, 50, 40, 20, 10, 0, 0.95f};
  QZFaceBBoxList boxes{1, &box};
  qzar_face_info_st info{};
  info.face_count = 1;
  convert_face_algo_data_to_face_info(&info, &boxes, &list);
  faceAR::IFaceFrame frame;
  frame.status = 200;
  convert_face_info_to_face_algo_data(&info, &frame, 2.0f);

  ae::LandMark store;
  const float w = 640, h = 360;
  store.set_face_image_size(w, h);
  store.set_face_frame(&frame, 0, 0, 0);
  EXPECT_TRUE(store.get_algo_data_status());
  EXPECT_EQ(store.get_face_list(), 1);
  EXPECT_TRUE(store.get_algo_data_status(0));

  std::vector<float> mesh;
  ASSERT_TRUE(store.get_face_vertex(mesh, 0));
  // Landmark 7 and the first iris centre (landmark 150, mesh point 375),
  // scaled to the frame and normalised by its size.
  EXPECT_FLOAT_EQ(mesh[2 * 7], values[14] * 2.0f / w);
  EXPECT_FLOAT_EQ(mesh[2 * 7 + 1], values[15] * 2.0f / h);
  EXPECT_FLOAT_EQ(mesh[2 * 375], frame.landmarks[0][150].x / w);
  EXPECT_FLOAT_EQ(mesh[2 * 375 + 1], frame.landmarks[0][150].y / h);
  fau::FaceBox stored{};
  store.get_face_box_list(&stored);
  EXPECT_EQ(stored.x, frame.face_boxes[0].x);
  EXPECT_EQ(stored.width, frame.face_boxes[0].width);
}

}  // namespace
}  // namespace qzar
