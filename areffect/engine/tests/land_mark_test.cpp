/*
 * Feeds hand-built face frames to a landmark store and checks what its getters answer, from an
 * empty store to one shared by two threads. Frames enter through set_face_frame, which copies them
 * under a guard word; the getters read that copy, and refuse or give a neutral answer when the
 * guard or the frame status stands in the way. A null frame clears the store, and update states 1
 * and 2 freeze it. Most clashes of reader and writer are staged by setting the guard by hand, so
 * they need no second thread.
 */
#include "areffect/engine/face/land_mark.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using ae::LandMark;
using faceAR::IFaceFrame;

// A frame of `faces` faces whose every landmark sits at (value, value).
IFaceFrame frame_of(int faces, float value, int status = 200, int points = 150) {
  IFaceFrame f;
  f.status = status;
  for (int k = 0; k < faces; ++k) {
    f.face_ids.push_back(100 + k);
    f.face_boxes.push_back({value, value, 10, 10, 0});
    f.landmarks.emplace_back(points, fau::Point2D{value, value, 0});
  }
  return f;
}

std::unique_ptr<faceAR::HeadPose> pose_with(float m02) {
  auto p = std::make_unique<faceAR::HeadPose>();
  // Steps of 5 reach indexes 0, 5, 10 and 15, the diagonal of a 4x4 matrix, so the pose is an
  // identity before the one entry below is set.
  for (int i = 0; i < 16; i += 5) p->matrix[i] = 1.0f;
  p->matrix[2] = m02;  // column 0, row 2
  return p;
}

// Forces the guard, as a reader in the middle of its read would hold it.
void hold_guard(LandMark& store, int32_t state) {
  // The store hands out its data as const, hence the cast. Whoever forces a state must also put
  // kReady back before expecting normal answers.
  const_cast<std::atomic<int32_t>&>(store.get_algo_data()->guard).store(state);
}

TEST(LandMarkTest, EmptyStoreAnswersNotReady) {
  LandMark store;
  // The 42 is a marker: if it is still there afterwards, the refused reads did not touch the
  // caller's vector.
  std::vector<float> out = {42};
  EXPECT_EQ(store.get_face_list(), 0);
  EXPECT_FALSE(store.get_face_vertex(out, 0));
  EXPECT_FALSE(store.get_head_angle(out, 0));
  EXPECT_EQ(out, std::vector<float>{42});
  // The indexed status is true here with no face stored, and true again for index 5 during a write
  // further down, so true alone does not prove that a face can be read.
  EXPECT_TRUE(store.get_algo_data_status(0));
  EXPECT_EQ(store.get_open_mouth_value(0), 0.0f);
  EXPECT_EQ(store.get_face_data_index(7), 0);
  EXPECT_EQ(store.get_current_algo_data(), store.get_algo_data());
  EXPECT_EQ(store.get_reasonable_algo_data(), store.get_algo_data());
}

TEST(LandMarkTest, FramesAreCopiedAndReadBack) {
  LandMark store;
  // Width and height differ so that swapped axes would show: a point at (40, 40) must come out as
  // (0.2, 0.1).
  store.set_face_image_size(200.0f, 400.0f);
  IFaceFrame f = frame_of(2, 20.0f);
  // Only the landmarks of face 1 move to 40. Its box stays at 20, which is why both boxes are
  // expected at 20 below.
  f.landmarks[1].clear();
  f.landmarks[1].assign(150, fau::Point2D{40, 40, 0});
  store.set_face_frame(&f, 0, 5, 6);
  f.landmarks[0][0].x = 999;  // the store holds its own copy
  EXPECT_TRUE(store.get_algo_data_status());
  EXPECT_EQ(store.get_face_list(), 2);
  EXPECT_TRUE(store.get_algo_data_status(1));
  EXPECT_FALSE(store.get_algo_data_status(2));
  EXPECT_FALSE(store.get_algo_data_status(-1));
  EXPECT_EQ(store.get_algo_data()->a, 5);
  EXPECT_EQ(store.get_algo_data()->b, 6);

  std::vector<float> mesh;
  ASSERT_TRUE(store.get_face_vertex(mesh, 1));
  // 992 floats are 496 mesh points, stored as x, y pairs.
  ASSERT_EQ(mesh.size(), 992u);
  EXPECT_FLOAT_EQ(mesh[0], 40.0f / 200);
  EXPECT_FLOAT_EQ(mesh[1], 40.0f / 400);
  ASSERT_TRUE(store.get_face_vertex(mesh, 0));
  EXPECT_FLOAT_EQ(mesh[0], 20.0f / 200);
  EXPECT_FALSE(store.get_face_vertex(mesh, 2));
  // Every lip pair coincides: closed.
  EXPECT_EQ(store.get_open_mouth_value(0), 0.0f);

  fau::FaceBox boxes[2];
  store.get_face_box_list(boxes);
  EXPECT_EQ(boxes[0].x, 20.0f);
  EXPECT_EQ(boxes[1].x, 20.0f);
  std::vector<float> swap;
  store.get_swap_face_vertex(swap, 0);
  EXPECT_EQ(swap.size(), 102u);

  // Slots follow the ids: face 0 goes to slot 0, face 1 to slot 1.
  EXPECT_EQ(store.get_face_data_index(0), 0);
  EXPECT_EQ(store.get_face_data_index(1), 1);
  // An unknown index falls back to 0, the same answer face 0 gets, so a result of 0 does not tell
  // the two apart.
  EXPECT_EQ(store.get_face_data_index(9), 0);

  // A frame with another status is stored but not usable.
  IFaceFrame bad = frame_of(1, 1.0f, 500);
  store.set_face_frame(&bad, 0, 0, 0);
  EXPECT_FALSE(store.get_algo_data_status());
  // The count covers stored faces whatever the frame status, so a caller has to ask for the status
  // as well before using them.
  EXPECT_EQ(store.get_face_list(), 1);
  EXPECT_FALSE(store.get_algo_data_status(0));
}

TEST(LandMarkTest, NullFramesEmptyTheStoreAndTheUpdateStateFreezesIt) {
  LandMark store;
  IFaceFrame f = frame_of(1, 10.0f);
  store.set_face_frame(&f, 0, 0, 0);
  store.set_face_frame(nullptr, 1, 0, 0);
  EXPECT_EQ(store.get_face_list(), 0);
  EXPECT_FALSE(store.get_algo_data_status());

  // While the state is 1 a frame is ignored rather than kept for later: after the state returns to
  // 0 the store stays empty until the next frame comes in.
  store.set_data_update_state(1);
  store.set_face_frame(&f, 0, 0, 0);
  EXPECT_EQ(store.get_face_list(), 0);
  store.set_face_frame(nullptr, 0, 0, 0);  // ignored too
  store.set_data_update_state(0);
  store.set_face_frame(&f, 0, 0, 0);
  EXPECT_EQ(store.get_face_list(), 1);
  // State 2 freezes as well. This time a face is stored, and the null frame that would have
  // cleared it has no effect.
  store.set_data_update_state(2);
  store.set_face_frame(nullptr, 0, 0, 0);
  EXPECT_EQ(store.get_face_list(), 1);
}

TEST(LandMarkTest, HeadPosesCarryOverAndSkeletonsKeepOldJoints) {
  LandMark store;
  IFaceFrame first = frame_of(2, 10.0f);
  first.head_poses.push_back(pose_with(0.0f));
  first.head_poses.push_back(pose_with(-0.5f));
  first.skeletons.push_back(std::make_unique<faceAR::Skeleton>());
  first.skeletons[0]->joints["neck"] = std::make_unique<faceAR::Joint>();
  first.skeletons[0]->joints["neck"]->matrix[0] = 3;
  store.set_face_frame(&first, 0, 0, 0);

  IFaceFrame second = frame_of(2, 10.0f);
  second.head_poses.push_back(pose_with(0.0f));
  // A null pose keeps what the previous frame left at the same position, here the -0.5 of the
  // first frame.
  second.head_poses.push_back(nullptr);
  second.head_poses.push_back(nullptr);  // a new position with no pose: identity
  second.skeletons.push_back(std::make_unique<faceAR::Skeleton>());
  second.skeletons[0]->joints["head"] = std::make_unique<faceAR::Joint>();
  second.skeletons[0]->joints["jaw"] = nullptr;
  store.set_face_frame(&second, 0, 0, 0);

  const LandMark::AlgoCopyData* data = store.get_algo_data();
  ASSERT_EQ(data->head_poses.size(), 3u);
  EXPECT_FLOAT_EQ(data->head_poses[1][0][2], -0.5f);
  EXPECT_EQ(data->head_poses[2], glm::mat4(1.0f));
  ASSERT_EQ(data->skeletons.size(), 1u);
  // Joints merge by name: neck came only with the first frame and survives the second, head is
  // added, and the null jaw makes no entry.
  EXPECT_EQ(data->skeletons[0].count("neck"), 1u);
  EXPECT_EQ(data->skeletons[0].at("neck")[0][0], 3.0f);
  EXPECT_EQ(data->skeletons[0].count("head"), 1u);
  EXPECT_EQ(data->skeletons[0].count("jaw"), 0u);

  std::vector<float> angles;
  ASSERT_TRUE(store.get_head_angle(angles, 1));
  EXPECT_NEAR(angles[1], 30.0f, 1e-3);  // yaw from the carried pose: -asin(-0.5)
  // A refused index in a filled store overwrites the output with three zeros, unlike the empty
  // store, which left the vector alone. The return value is what tells a refusal from a real pose
  // of zero angles.
  EXPECT_FALSE(store.get_head_angle(angles, 3));
  EXPECT_EQ(angles, (std::vector<float>{0, 0, 0}));
}

TEST(LandMarkTest, TheGuardDropsFramesWhileReadAndReadersNeverWait) {
  LandMark store;
  IFaceFrame one = frame_of(1, 10.0f);
  IFaceFrame two = frame_of(2, 20.0f);
  store.set_face_frame(&one, 0, 0, 0);

  // A reader is inside: the writer drops its frame, other readers answer at once.
  hold_guard(store, LandMark::kReading);
  store.set_face_frame(&two, 0, 0, 0);
  EXPECT_EQ(store.get_algo_data()->landmarks.size(), 1u);
  EXPECT_EQ(store.get_face_list(), 0);
  hold_guard(store, LandMark::kReady);
  // The dropped frame was not queued. Once the guard is ready again the store still shows the
  // single face from before, not the two of the later frame.
  EXPECT_EQ(store.get_face_list(), 1);

  // Being written: readers do not look.
  hold_guard(store, LandMark::kWriting);
  EXPECT_EQ(store.get_face_list(), 0);
  EXPECT_TRUE(store.get_algo_data_status(5));
  hold_guard(store, LandMark::kReady);

  // Cleared while a reader is inside: not ready, and no copy over the lists
  // the reader still holds.
  hold_guard(store, LandMark::kReading);
  store.set_face_frame(nullptr, 0, 0, 0);
  EXPECT_EQ(store.get_algo_data()->guard.load(), LandMark::kReadingCleared);
  store.set_face_frame(&two, 0, 0, 0);
  EXPECT_EQ(store.get_algo_data()->landmarks.size(), 1u);
  EXPECT_EQ(store.get_face_list(), 0);
}

// A writer and a reader on two threads: every read sees one whole frame.
TEST(LandMarkTest, ConcurrentReadsSeeWholeFrames) {
  LandMark store;
  // With an image size of 1 by 1 the mesh keeps pixel values, so frame n should read as n at each
  // landmark.
  store.set_face_image_size(1.0f, 1.0f);
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0}, torn{0};
  std::thread reader([&] {
    std::vector<float> mesh;
    while (!stop.load()) {
      if (!store.get_face_vertex(mesh, 0)) continue;
      ++reads;
      // A frame has the same value in all its landmarks, so two different values in one mesh mean
      // a mixed read. The check stops at 150, the number of points in the frame; mesh points built
      // on higher landmarks, such as the iris, read as zero.
      for (int i = 0; i < 150; ++i) {
        if (mesh[2 * i] != mesh[0]) {
          ++torn;
          break;
        }
      }
    }
  });
  for (int n = 1; n <= 2000; ++n) {
    IFaceFrame f = frame_of(1, static_cast<float>(n));
    store.set_face_frame(&f, 0, 0, 0);
    if (n % 500 == 0) store.set_face_frame(nullptr, 0, 0, 0);
  }
  // The writer can finish before the reader gets a single mesh, and the clear at n = 2000 may
  // leave nothing to read. Frames therefore keep coming until one read succeeds; without it, a
  // torn count of zero would prove nothing.
  while (reads.load() == 0) {
    IFaceFrame f = frame_of(1, 1.0f);
    store.set_face_frame(&f, 0, 0, 0);
    std::this_thread::yield();
  }
  stop = true;
  reader.join();
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(torn.load(), 0);
}

TEST(LandMarkTest, SingletonAndTables) {
  LandMark* store = LandMark::get_instance();
  EXPECT_EQ(store, LandMark::get_instance());
  std::vector<int> idx;
  std::vector<float> uv;
  store->get_indices_uv(0, idx, uv);
  EXPECT_EQ(idx.size(), 1236u);
  store->get_face_thin_full_indices_texcood(idx, uv);
  // The second call replaces the list: appending to the 1236 indices would have given 2616.
  EXPECT_EQ(idx.size(), 1380u);
  store->set_mockdata_status(true);
  EXPECT_TRUE(store->get_mockdata_status());
  // This ends the life of the object behind store, so the pointer must not be used afterwards.
  // Peeking, unlike get_instance, does not create a new one.
  ae::Singleton<LandMark>::destroy_instance();
  EXPECT_EQ(ae::Singleton<LandMark>::peek_instance(), nullptr);
}

}  // namespace
