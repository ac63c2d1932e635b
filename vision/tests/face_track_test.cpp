// Tracking through its C entries, on a virtual clock, with scripted detect
// and align abilities registered in the instance under their own names.
#include "vision/face_track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>

#include "vision/face_ability_align.h"
#include "vision/face_instance.h"

namespace qzface {
namespace {

// 13 points on a horizontal line through (cx, cy), `w` wide: points 0 and 12
// are its ends, so the tracker's rotated box follows them.
std::vector<float> face_points(float cx, float cy, float w) {
  std::vector<float> points;
  for (int i = 0; i < 13; ++i) {
    points.push_back(cx - w / 2 + w * static_cast<float>(i) / 12);
    points.push_back(cy + (i % 2 == 0 ? -w / 4 : w / 4));
  }
  return points;
}

class ScriptedDetect : public IFaceBaseAbility {
 public:
  int init(const void*, int64_t, const unsigned char*) override { return 0; }
  int run(const void*, void** result) override {
    ++runs;
    list_boxes = boxes;
    list = {static_cast<int32_t>(list_boxes.size()), list_boxes.data()};
    *result = &list;
    return 0;
  }
  const void* get_conf() override { return &conf; }
  int uninit() override { return 0; }

  QZFaceDetectConf conf{};
  std::vector<QZFaceBBox> boxes;  // what every run finds
  std::vector<QZFaceBBox> list_boxes;
  QZFaceBBoxList list{0, nullptr};
  int runs = 0;
};

// Places a face at the centre of each box it is given, unless a scripted
// answer is queued; every answer scores `score`.
class ScriptedAlign : public IFaceBaseAbility {
 public:
  int init(const void*, int64_t, const unsigned char*) override { return 0; }
  int run(const void* input, void** result) override {
    if (fail) return -1;
    const auto* in = static_cast<const FaceAlignInput*>(input);
    points.assign(in->boxes->num, {});
    marks.assign(in->boxes->num, {});
    for (int i = 0; i < in->boxes->num; ++i) {
      const QZFaceBBox& b = in->boxes->bboxes[i];
      if (!queued.empty()) {
        points[i] = queued.front();
        queued.pop_front();
      } else {
        points[i] = face_points(b.center_x + drift, b.center_y, b.width);
      }
      marks[i] = {b.index,          static_cast<int32_t>(points[i].size()),
                  points[i].data(), i < static_cast<int>(scores.size()) ? scores[i] : score,
                  nullptr,          0};
    }
    const int sets = max_sets >= 0 ? std::min<int>(max_sets, static_cast<int>(marks.size()))
                                   : static_cast<int>(marks.size());
    list = {sets, marks.data()};
    *result = &list;
    return 0;
  }
  const void* get_conf() override { return &conf; }
  int uninit() override { return 0; }

  FaceAlignStoredConf conf{0, {0.9f, {}}};
  float score = 0.95f;
  std::vector<float> scores;  // per position, else `score`
  float drift = 0;            // moves every placed face right
  std::deque<std::vector<float>> queued;
  int max_sets = -1;  // at most this many sets when not negative
  bool fail = false;
  std::vector<std::vector<float>> points;
  std::vector<QZFaceLandmark> marks;
  QZFaceLandmarkList list{0, nullptr};
};

QZFaceBBox box_at(float cx, float cy, float w) { return {0, cx, cy, w, w, 0, 0.99f}; }

class FaceTrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QZFaceHandle raw = nullptr;
    ASSERT_EQ(qzface_create_instance(&raw), 0);
    handle = raw;
    pixels = cv::Mat(240, 320, CV_8UC3, cv::Scalar(0, 0, 0));
    ASSERT_EQ(qzface_create_img_instance(240, 320, QZFACE_IMAGE_TYPE_BGR, pixels.data, &frame), 0);
  }
  void TearDown() override {
    qzface_destroy_img_instance(frame);
    qzface_destroy_instance(handle);
  }
  // Registers the scripted abilities and loads the tracker on them.
  void load(int max_detect_num) {
    detect = new ScriptedDetect();
    detect->conf.max_detect_num = max_detect_num;
    align = new ScriptedAlign();
    ASSERT_EQ(instance_of(handle)->set_base_ability("face_ability_detect_rgb", detect), 0);
    ASSERT_EQ(instance_of(handle)->set_base_ability("face_ability_align0", align), 0);
    ASSERT_EQ(qzface_load_track(handle, QZFACE_DETECT_TYPE_RGB, 0, nullptr), 0);
    IFaceCompoundAbility* found = nullptr;
    ASSERT_EQ(instance_of(handle)->get_compound_ability("face_ability_track0_0", found), 0);
    tracker = dynamic_cast<FaceAbilityTrack*>(found);
    ASSERT_NE(tracker, nullptr);
    tracker->set_clock([this] { return std::chrono::steady_clock::time_point() + now; });
  }
  QZFaceTrackInfoList* step(int ms = 33) {
    now += std::chrono::milliseconds(ms);
    QZFaceTrackInfoList* out = nullptr;
    EXPECT_EQ(qzface_track(handle, QZFACE_DETECT_TYPE_RGB, 0, frame, &out), 0);
    return out;
  }

  QZFaceHandle handle = nullptr;
  cv::Mat pixels;
  QZFaceImageInstance* frame = nullptr;
  ScriptedDetect* detect = nullptr;
  ScriptedAlign* align = nullptr;
  FaceAbilityTrack* tracker = nullptr;
  std::chrono::milliseconds now{1000};
};

TEST_F(FaceTrackTest, EntriesCheckInOrder) {
  QZFaceTrackConf conf{};
  EXPECT_EQ(qzface_track_get_default_conf(nullptr), -1);
  ASSERT_EQ(qzface_track_get_default_conf(&conf), 0);
  EXPECT_FLOAT_EQ(conf.idle_detect_interval_ms, 0.0f);
  EXPECT_FLOAT_EQ(conf.track_detect_interval_ms, 200.0f);

  EXPECT_EQ(qzface_load_track(nullptr, QZFACE_DETECT_TYPE_RGB, 0, nullptr), -3);
  EXPECT_EQ(qzface_load_track(handle, static_cast<QZFaceDetectType>(2), 0, nullptr), -5);
  EXPECT_EQ(qzface_load_track(handle, QZFACE_DETECT_TYPE_RGB, 0, nullptr), -11);
  auto* d = new ScriptedDetect();
  ASSERT_EQ(instance_of(handle)->set_base_ability("face_ability_detect_rgb", d), 0);
  EXPECT_EQ(qzface_load_track(handle, QZFACE_DETECT_TYPE_RGB, 0, nullptr), -11);  // no aligner
  ASSERT_EQ(instance_of(handle)->set_base_ability("face_ability_align0", new ScriptedAlign()), 0);
  EXPECT_EQ(qzface_load_track(handle, QZFACE_DETECT_TYPE_RGB, 0, &conf), 0);
  EXPECT_EQ(qzface_load_track(handle, QZFACE_DETECT_TYPE_RGB, 0, nullptr), -12);

  QZFaceTrackInfoList* out = nullptr;
  EXPECT_EQ(qzface_track(nullptr, QZFACE_DETECT_TYPE_RGB, 0, frame, &out), -3);
  EXPECT_EQ(qzface_track(handle, QZFACE_DETECT_TYPE_RGB, 0, nullptr, &out), -9);
  EXPECT_EQ(qzface_track(handle, QZFACE_DETECT_TYPE_RGB, 0, frame, nullptr), -1);
  QZFaceImageInstance* gray = nullptr;
  ASSERT_EQ(qzface_create_img_instance(4, 4, QZFACE_IMAGE_TYPE_GRAY, pixels.data, &gray), 0);
  EXPECT_EQ(qzface_track(handle, QZFACE_DETECT_TYPE_RGB, 0, gray, &out), -1);
  qzface_destroy_img_instance(gray);
  EXPECT_EQ(qzface_track(handle, QZFACE_DETECT_TYPE_RGB, 1, frame, &out), -11);
  EXPECT_EQ(qzface_track_clear_history(handle, QZFACE_DETECT_TYPE_RGB, 1), -11);
  EXPECT_EQ(qzface_track_clear_history(nullptr, QZFACE_DETECT_TYPE_RGB, 0), -3);
  ASSERT_EQ(qzface_track(handle, QZFACE_DETECT_TYPE_RGB, 0, frame, &out), 0);
  EXPECT_EQ(out->num, 0);
  EXPECT_EQ(d->runs, 1);
  // A record without the pixels it counts, or with a negative side, cannot be
  // wrapped; an empty one is a frame like any other.
  QZFaceImageInstance hollow = *frame, negative = *frame, empty = *frame;
  hollow.data = nullptr;
  negative.height = -240;
  empty.width = 0;
  empty.data = nullptr;
  EXPECT_EQ(qzface_track(handle, QZFACE_DETECT_TYPE_RGB, 0, &hollow, &out), -9);
  EXPECT_EQ(qzface_track(handle, QZFACE_DETECT_TYPE_RGB, 0, &negative, &out), -9);
  ASSERT_EQ(qzface_track(handle, QZFACE_DETECT_TYPE_RGB, 0, &empty, &out), 0);
  EXPECT_EQ(out->num, 0);
  EXPECT_EQ(d->runs, 2);
  EXPECT_EQ(qzface_unload_track(handle, QZFACE_DETECT_TYPE_RGB, 0), 0);
  EXPECT_EQ(qzface_track(handle, QZFACE_DETECT_TYPE_RGB, 0, frame, &out), -11);
  EXPECT_EQ(qzface_unload_track(nullptr, QZFACE_DETECT_TYPE_RGB, 0), -3);
}

TEST_F(FaceTrackTest, DetectorRunsOnTheIntervalTable) {
  load(1);
  step();  // no face: runs
  step();
  EXPECT_EQ(detect->runs, 2);  // still none followed: every frame
  detect->boxes = {box_at(100, 100, 60)};
  QZFaceTrackInfoList* out = step();
  ASSERT_EQ(out->num, 1);
  EXPECT_EQ(out->track_infos[0].face_id, 1);
  EXPECT_EQ(detect->runs, 3);
  // Followed at 33 ms steps: the next run is the first frame 200 ms on, the seventh.
  for (int i = 1; i <= 6; ++i) step();
  EXPECT_EQ(detect->runs, 3);
  out = step();
  EXPECT_EQ(detect->runs, 4);
  EXPECT_EQ(out->track_infos[0].face_id, 1);  // the re-detection matched it
  // A clock that goes back restarts the interval instead of running at once.
  step(-500);
  EXPECT_EQ(detect->runs, 4);
}

TEST_F(FaceTrackTest, LargestFaceFollowsItsLandmarks) {
  load(-1);  // every face from the detector, but only the largest followed
  detect->boxes = {box_at(100, 100, 60), box_at(250, 100, 40)};
  QZFaceTrackInfoList* out = step();
  ASSERT_EQ(out->num, 1);
  const QZFaceTrackInfo& first = out->track_infos[0];
  EXPECT_EQ(first.face_id, 1);
  EXPECT_NEAR(first.box.center_x, 100, 1e-3);
  EXPECT_NEAR(first.box.width, 60, 1e-3);  // the landmark box
  EXPECT_NEAR(first.box.height, 30, 1e-3);
  ASSERT_EQ(first.landmark.size, 26);
  EXPECT_EQ(first.landmark.data2, nullptr);

  // Between detections the face moves with its points: the aligner places it
  // 2 px to the right of the box derived from points 0 and 12.
  align->drift = 2;
  out = step();
  ASSERT_EQ(out->num, 1);
  EXPECT_NEAR(out->track_infos[0].box.center_x, 102, 1e-3);
  // A 2 px move against w = 60 keeps most of the old point (smoothing).
  const float x0 = out->track_infos[0].landmark.data[0];
  EXPECT_NEAR(x0, 70 + 2 * (1 - std::exp(-4.0 / 30)), 1e-3);
  EXPECT_EQ(out->track_infos[0].face_id, 1);

  // A low landmark score ends the track.
  align->score = 0.5f;
  out = step();
  EXPECT_EQ(out->num, 0);
}

TEST_F(FaceTrackTest, LargestFaceIsReplacedOnlyByAWideEnoughStranger) {
  load(1);
  detect->boxes = {box_at(100, 100, 60)};
  step();
  // 50 × 1.1 = 55 is below 60: set aside, the followed face stays.
  detect->boxes = {box_at(250, 150, 50)};
  QZFaceTrackInfoList* out = step(200);
  ASSERT_EQ(out->num, 1);
  EXPECT_EQ(out->track_infos[0].face_id, 1);
  EXPECT_NEAR(out->track_infos[0].box.center_x, 100, 1e-3);
  // 55 × 1.1 reaches 60: a face elsewhere scoring enough replaces it.
  detect->boxes = {box_at(250, 150, 55)};
  out = step(200);
  ASSERT_EQ(out->num, 1);
  EXPECT_EQ(out->track_infos[0].face_id, 2);
  EXPECT_NEAR(out->track_infos[0].box.center_x, 250, 1e-3);
  // Unless its landmarks score below the threshold.
  align->score = 0.89f;
  detect->boxes = {box_at(80, 60, 70)};
  out = step(200);
  ASSERT_EQ(out->num, 0);  // the stranger set aside, the followed face then scored low too
}

TEST_F(FaceTrackTest, NumbersWrapAfterTheLimit) {
  load(1);
  tracker->last_face_id = 65534;
  detect->boxes = {box_at(100, 100, 60)};
  EXPECT_EQ(step()->track_infos[0].face_id, 65535);
  ASSERT_EQ(qzface_track_clear_history(handle, QZFACE_DETECT_TYPE_RGB, 0), 0);
  const int before = detect->runs;
  QZFaceTrackInfoList* out = step();  // nothing followed: detects at once
  EXPECT_EQ(detect->runs, before + 1);
  ASSERT_EQ(out->num, 1);
  EXPECT_EQ(out->track_infos[0].face_id, 1);
}

TEST_F(FaceTrackTest, MultiFacesMergeAndKeepTheirNumbers) {
  load(3);
  detect->boxes = {box_at(60, 60, 40), box_at(200, 60, 40), box_at(60, 180, 40),
                   box_at(200, 180, 40)};
  align->scores = {0.95f, 0.91f, 0.97f};
  QZFaceTrackInfoList* out = step();
  ASSERT_EQ(out->num, 3);  // capped at max_detect_num
  for (int i = 0; i < 3; ++i) EXPECT_EQ(out->track_infos[i].face_id, i + 1);
  EXPECT_NEAR(out->track_infos[1].box.center_x, 200, 1e-3);
  EXPECT_FLOAT_EQ(out->track_infos[1].box.score, 0.99f);

  // Faces 2 and 3 are placed on top of each other (point 0 within 20 px):
  // they merge into the smaller number with the higher score.
  now += std::chrono::milliseconds(33);
  align->queued = {face_points(60, 60, 40), face_points(120, 120, 40), face_points(125, 121, 40)};
  align->scores = {0.95f, 0.92f, 0.93f};
  QZFaceTrackInfoList* merged = nullptr;
  ASSERT_EQ(qzface_track(handle, QZFACE_DETECT_TYPE_RGB, 0, frame, &merged), 0);
  ASSERT_EQ(merged->num, 2);
  EXPECT_EQ(merged->track_infos[0].face_id, 1);
  EXPECT_EQ(merged->track_infos[1].face_id, 2);
  EXPECT_FLOAT_EQ(merged->track_infos[1].box.score, 0.97f);
  EXPECT_FLOAT_EQ(merged->track_infos[1].landmark.score, 0.92f);
  align->scores.clear();

  // A face made and dropped on one frame gives its number back.
  detect->boxes = {box_at(260, 200, 40)};
  align->scores = {0.95f, 0.95f, 0.2f};
  out = step(200);
  ASSERT_EQ(out->num, 2);
  EXPECT_EQ(tracker->last_face_id, 3);
  align->scores.clear();
  out = step(200);
  ASSERT_EQ(out->num, 3);
  EXPECT_EQ(out->track_infos[2].face_id, 4);
}

TEST_F(FaceTrackTest, FacesWithoutLandmarksStopBeingFollowed) {
  load(4);
  detect->boxes = {box_at(60, 60, 40), box_at(200, 60, 40), box_at(60, 180, 40)};
  ASSERT_EQ(step()->num, 3);
  // One set for three boxes: the others are dropped, nothing is read past it.
  align->max_sets = 1;
  QZFaceTrackInfoList* out = step();
  ASSERT_EQ(out->num, 1);
  EXPECT_EQ(out->track_infos[0].face_id, 1);
  // A failing aligner loses every face.
  align->max_sets = -1;
  ASSERT_EQ(step()->num, 1);
  align->fail = true;
  EXPECT_EQ(step()->num, 0);
}

// A set of no points is a set: the face it places is followed without
// points, its box that of no points (the starting bounds, 2000000 across
// the wrong way round, centred on the origin).
TEST_F(FaceTrackTest, SetsWithoutPointsAreFollowed) {
  struct Case {
    const char* name;
    int max_detect_num;
    bool followed_first;
  } cases[] = {{"a detected face", 1, false},
               {"a followed face", 1, true},
               {"one of several faces", 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();  // a fresh instance for each case
    SetUp();
    load(c.max_detect_num);
    detect->boxes = {box_at(100, 100, 60)};
    if (c.followed_first) {
      ASSERT_EQ(step()->num, 1);
      detect->boxes.clear();
    }
    align->queued = {{}};
    QZFaceTrackInfoList* out = step();
    ASSERT_EQ(out->num, 1);
    const QZFaceTrackInfo& face = out->track_infos[0];
    EXPECT_EQ(face.face_id, 1);
    EXPECT_EQ(face.landmark.size, 0);
    EXPECT_EQ(face.landmark.data, nullptr);
    EXPECT_FLOAT_EQ(face.landmark.score, 0.95f);
    EXPECT_FLOAT_EQ(face.box.width, -2000000);
    EXPECT_FLOAT_EQ(face.box.height, -2000000);
    EXPECT_FLOAT_EQ(face.box.center_x, 0);
    EXPECT_FLOAT_EQ(face.box.center_y, 0);
  }
}

}  // namespace
}  // namespace qzface
