// The binding of the face library and the model lists, against the stand-in
// test library (ten of the sixteen entries) and the real face library.
#include "areffect/qzar_effect/effect_algo_process.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>

#include "areffect/qzar_effect/algo/face/qzar_face.h"
#include "areffect/qzar_effect/algo/img_seg/qzar_img_seg.h"
#include "areffect/qzar_effect/effect_platform.h"
#include "areffect/qzar_effect/effect_time_collection.h"
#include "areffect/qzar_effect/ocu_func.h"
#include "areffect/qzar_effect/tests/effect_test_kit.h"

namespace qzar {
namespace {

using testing::ScopedSetting;
using testing::TempFolder;

// The test library's own read-back entries.
struct TestLibrary {
  // dlopen answers the already loaded object when the same library is opened again, so the
  // counters read here are the ones the binding under test changes.
  TestLibrary() : handle(dlopen(QZAR_TEST_FACE_LIBRARY, RTLD_NOW)) {}
  ~TestLibrary() {
    // Gives back only this reference; a binding that still has the library open keeps it loaded.
    if (handle != nullptr) dlclose(handle);
  }
  // F is a function type such as int(), so F* is the pointer to call. The name must be one the
  // library exports, because the callers below use the result without a check.
  template <class F>
  F* get(const char* name) const {
    return reinterpret_cast<F*>(dlsym(handle, name));
  }
  std::string segment_path() const { return get<const char*()>("test_library_segment_path")(); }
  int instances() const { return get<int()>("test_library_instances")(); }
  int destroyed() const { return get<int()>("test_library_destroyed")(); }
  int64_t detect_size() const { return get<int64_t()>("test_library_detect_size")(); }
  int32_t detect_max() const { return get<int32_t()>("test_library_detect_max")(); }
  int64_t align_size(int i) const { return get<int64_t(int)>("test_library_align_size")(i); }
  // Null when the library did not load; the destructor then skips dlclose.
  void* handle;
};

std::unique_ptr<EffectAlgoProcess> process_on(const std::string& library,
                                              EffectTimeCollection* costs = nullptr) {
  // The binding is passed in ready made, so these tests do not depend on the QZAR_FACE_LIBRARY
  // setting.
  return std::make_unique<EffectAlgoProcess>(costs, std::make_unique<OcuFunc>(library));
}

// Runs `call`, answering its status and what it printed.
std::pair<int, std::string> printed(const std::function<int()>& call) {
  ::testing::internal::CaptureStdout();
  // The status is kept first because the capture may only be closed once the call has printed
  // everything.
  const int status = call();
  return {status, ::testing::internal::GetCapturedStdout()};
}

TEST(OcuFuncTest, MissingLibraryPrintsTheLoaderErrorAndBindsNothing) {
  ::testing::internal::CaptureStdout();
  // Constructed while stdout is captured, since the constructor is what prints the loader error.
  OcuFunc binding("/nonexistent/libno_face_library.so");
  const std::string line = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(binding.opened());
  EXPECT_NE(line.find("libno_face_library.so"), std::string::npos) << line;
  EXPECT_EQ(line.back(), '\n');
  QZFaceHandle instance = nullptr;
  QZFaceDetectConf conf{};
  unsigned char* mask = nullptr;
  int w = 0, h = 0;
  // One call to each of the sixteen entries, mostly with null arguments. An unbound entry has to
  // answer -1 by itself instead of calling through a missing function.
  const int statuses[] = {
      binding.func_check_opencl_env(),
      binding.func_face_create_instance(&instance),
      binding.func_face_destroy_instance(nullptr),
      binding.func_face_create_img_instance(2, 2, QZFACE_IMAGE_TYPE_BGR, nullptr, nullptr),
      binding.func_face_destroy_img_instance(nullptr),
      binding.func_face_manage_log(QZFACE_LOG_TYPE_0, 0),
      binding.func_face_detect_get_default_conf(QZFACE_DETECT_TYPE_RGB, &conf),
      binding.func_face_load_detect(nullptr, QZFACE_DETECT_TYPE_RGB, 0, nullptr, nullptr),
      binding.func_face_unload_detect(nullptr, QZFACE_DETECT_TYPE_RGB),
      binding.func_face_detect(nullptr, nullptr, QZFACE_DETECT_TYPE_RGB, nullptr),
      binding.func_face_load_strategy_align(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr,
                                            0, nullptr, nullptr),
      binding.func_face_unload_strategy_align(nullptr),
      binding.func_face_strategy_align(nullptr, nullptr, nullptr, nullptr, nullptr),
      binding.func_seg_init(nullptr, 0),
      binding.func_seg_uninit(),
      binding.func_seg_process(nullptr, 0, 0, 0, 0, &mask, &w, &h),
  };
  // The index names the failing entry by its place in the list above, counted from 0.
  for (size_t i = 0; i < std::size(statuses); ++i) EXPECT_EQ(statuses[i], -1) << "entry " << i;
  // A failed creation must leave the caller's handle as it was.
  EXPECT_EQ(instance, nullptr);
}

// With the library open, each entry stands on its own: those it exports answer 0, those it lacks
// answer -1 just as with no library at all.
TEST(OcuFuncTest, TestLibraryBindsWhatItExports) {
  OcuFunc binding(QZAR_TEST_FACE_LIBRARY);
  ASSERT_TRUE(binding.opened());
  EXPECT_EQ(binding.func_check_opencl_env(), -1);
  QZFaceHandle instance = nullptr;
  EXPECT_EQ(binding.func_face_create_instance(&instance), 0);
  EXPECT_NE(instance, nullptr);
  QZFaceDetectConf conf{};
  EXPECT_EQ(binding.func_face_detect_get_default_conf(QZFACE_DETECT_TYPE_RGB, &conf), 0);
  // The library's own default of 9 differs from the wrapper's maximum of 1, which lets
  // OptionalModelsReachTheTracker tell which of the two reached the detector.
  EXPECT_EQ(conf.max_detect_num, 9);
  QZFaceImageInstance* image = nullptr;
  // 2 x 2 pixels of 3 bytes make 12, so the call below has complete arguments and its -1 comes
  // from the entry not being bound.
  const unsigned char pixels[12] = {};
  EXPECT_EQ(binding.func_face_create_img_instance(2, 2, QZFACE_IMAGE_TYPE_BGR, pixels, &image), -1);
  EXPECT_EQ(binding.func_face_detect(instance, nullptr, QZFACE_DETECT_TYPE_RGB, nullptr), -1);
  EXPECT_EQ(binding.func_face_strategy_align(instance, nullptr, nullptr, nullptr, nullptr), -1);
  unsigned char* mask = nullptr;
  int w = 0, h = 0;
  EXPECT_EQ(binding.func_seg_process(pixels, 2, 2, 5, 0, &mask, &w, &h), -1);
  // Without the OpenCL check the whole library counts as unusable.
  EXPECT_EQ(process_on(QZAR_TEST_FACE_LIBRARY)->varsok_status(), -1);
}

TEST(OcuFuncTest, RealLibraryIsFoundThroughTheSetting) {
  {
    ScopedSetting unset("QZAR_FACE_LIBRARY", nullptr);
    // The name used when nothing is set. The block ends before the next setting is made, so the
    // two do not overlap.
    EXPECT_EQ(OcuFunc::library_setting(), "libsovik_sdk.so");
  }
  ScopedSetting library("QZAR_FACE_LIBRARY", QZAR_TEST_SOVIK_SDK);
  EXPECT_EQ(OcuFunc::library_setting(), QZAR_TEST_SOVIK_SDK);
  // Built without a binding of its own, so the process has to find the library through the setting
  // made above. The setting must therefore come first.
  EffectAlgoProcess process(nullptr);
  ASSERT_TRUE(process.binding()->opened());
  // The counterpart of the -1 that the test library gets for lacking the OpenCL check.
  EXPECT_EQ(process.varsok_status(), 1);
}

TEST(CpuTypeTest, SettingChoosesTheFamily) {
  {
    ScopedSetting unset("VELACORD_HW_CPUTYPE", nullptr);
#if defined(__x86_64__)
    // With no setting the answer follows the machine, so the expectation holds for x86-64 builds
    // only.
    EXPECT_EQ(architecture_for_CPU(), 1);
#endif
  }
  const struct {
    const char* value;
    int intel;
  } cases[] = {{"7", 1}, {"12", 0}, {"16777223", 0}};
  // The whole number is compared: 16777223 is 2^24 + 7, so its low byte is 7, yet it does not
  // count as 7.
  for (const auto& c : cases) {
    ScopedSetting type("VELACORD_HW_CPUTYPE", c.value);
    EXPECT_EQ(architecture_for_CPU(), c.intel) << c.value;
  }
}

// Members are built in this order and destroyed in reverse, so the process lets go of its wrappers
// while the library handle and the folder still exist.
class ModelListTest : public ::testing::Test {
 protected:
  TempFolder folder;
  TestLibrary library;
  std::unique_ptr<EffectAlgoProcess> process = process_on(QZAR_TEST_FACE_LIBRARY);
};

// The path handed to the library is the folder of the list joined with the value of one key,
// model_path or model_path_arm, chosen by the CPU setting. No model file is written, because only
// the path is read back.
TEST_F(ModelListTest, SegmentationModelPathFollowsTheCpuAndTheFolder) {
  ASSERT_NE(library.handle, nullptr);
  const std::string list = folder.write(
      "seg.json", R"({"model_path": "intel.model", "model_path_arm": "arm/arm.model"})");
  {
    ScopedSetting intel("VELACORD_HW_CPUTYPE", "7");
    EXPECT_EQ(process->set_model(QZAR_ALGO_SEGMENTATION, list), 0);
    EXPECT_EQ(library.segment_path(), folder.file("intel.model"));
    EXPECT_EQ(process->seg_wrapper()->state, 0);
  }
  {
    ScopedSetting arm("VELACORD_HW_CPUTYPE", "12");
    // The same process takes a second load, so an earlier successful one does not block it, and
    // the new path replaces the old.
    EXPECT_EQ(process->set_model(QZAR_ALGO_SEGMENTATION, list), 0);
    // A subfolder in the value is kept and still counted from the list's folder.
    EXPECT_EQ(library.segment_path(), folder.file("arm/arm.model"));
  }
  ScopedSetting intel("VELACORD_HW_CPUTYPE", "7");
  // A missing key or a value that is not text leaves the folder alone; a
  // list that does not parse, or a path without "/", gives nothing at all.
  const struct {
    const char* json;
    std::string want;
  } cases[] = {{R"({"model_path_arm": "arm.model"})", folder.file("")},
               {R"({"model_path": 12})", folder.file("")},
               {R"({"model_path": "a.model",)", ""},
               {"", ""}};
  for (const auto& c : cases) {
    // The status stays 0 even for an empty path, so only the path read back shows what became of
    // the list.
    EXPECT_EQ(process->set_model(QZAR_ALGO_SEGMENTATION, folder.write("case.json", c.json)), 0);
    EXPECT_EQ(library.segment_path(), c.want) << c.json;
  }
  EXPECT_EQ(process->set_model(QZAR_ALGO_SEGMENTATION, "seg.json"), 0);
  EXPECT_EQ(library.segment_path(), "");
  // This path does contain "/", but the file does not exist; the outcome is the same as for a list
  // that does not parse.
  EXPECT_EQ(process->set_model(QZAR_ALGO_SEGMENTATION, folder.file("none.json")), 0);
  EXPECT_EQ(library.segment_path(), "");
  // Values other than 1 and 16 load nothing.
  EXPECT_EQ(process->set_model(QZAR_ALGO_FACE | QZAR_ALGO_SEGMENTATION, list), 0);
}

TEST_F(ModelListTest, RefusedSegmentationModelPrintsItsErrorLine) {
  const std::string list = folder.write("seg.json", R"({"model_path": "refuse.model"})");
  ScopedSetting intel("VELACORD_HW_CPUTYPE", "7");
  const auto [status, out] = printed([&] { return process->set_model(16, list); });
  EXPECT_EQ(status, -12);
  // The pieces of the error line are matched separately so that the line number between them may
  // change.
  EXPECT_NE(out.find("\n[Function:init_model]\n[Line:"), std::string::npos) << out;
  EXPECT_NE(out.find(" \n[ERROR_QZAR] Img Seg Model Init Fail\n"), std::string::npos) << out;
  EXPECT_NE(out.find("qzar_img_seg.cpp"), std::string::npos) << out;
  // The failed wrapper is kept by the process and marked -1 where a loaded one has 0, so the
  // checks below can go on using it.
  EXPECT_EQ(process->seg_wrapper()->state, -1);
  // The engine stays: a second initialisation of the same wrapper is refused.
  const char* paths[] = {"x"};
  EXPECT_EQ(qzar_img_seg_init_model(process->seg_wrapper(), paths, 1), -11);
  EXPECT_EQ(qzar_img_seg_init_model(nullptr, paths, 1), -10);
  int32_t w = 0, h = 0;
  // The shape is answered even though the model was refused. 320 x 160 does not keep the input's
  // proportions, which would give 320 x 180.
  EXPECT_EQ(qzar_img_seg_get_output_shape(process->seg_wrapper(), 1280, 720, &w, &h), 0);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 160);
  EXPECT_EQ(qzar_img_seg_get_output_shape(nullptr, 1, 1, &w, &h), -10);
}

// Each row pairs a CPU setting and a list with the status, the wrapper state and the printed
// message that set_model must produce.
TEST_F(ModelListTest, FaceListCodesAndTheirErrorLines) {
  folder.write("detect.model", "detector bytes");
  folder.write("align.model", "tracker bytes!");
  folder.write("eyes.model", "eyes");
  folder.write("iris.model", "iris model");
  folder.write("mouth.model", "mouth!");
  // The two refused files exist and can be read, so their rows get past loading and fail at
  // initialisation, with "Init Fail" instead of "Load Fail".
  folder.write("refuse_detect.model", "refuse this detector");
  folder.write("refuse_align.model", "refuse this tracker");
  const struct {
    const char* cpu;
    const char* json;
    // A detector that cannot be loaded gives -1 and one that is refused gives -5. The tracker
    // gives -2 in both cases, so only the message tells those two apart.
    int status;
    // Null means that nothing at all may be printed.
    const char* message;
  } cases[] = {
      {"7", R"({"detect": "detect.model", "align": "align.model"})", 0, nullptr},
      {"12", R"({"detect_arm": "detect.model", "align_arm": "align.model"})", 0, nullptr},
      {"7", R"({"detect_arm": "detect.model", "align_arm": "align.model"})", -1,
       "Detect Model Load Fail"},
      {"12", R"({"detect": "detect.model", "align": "align.model"})", -1, "Detect Model Load Fail"},
      {"7", R"({"detect": "detect.model"})", -2, "Align Model Load Fail"},
      {"7", R"({"detect": "detect.model", "align": "missing.model"})", -2, "Align Model Load Fail"},
      {"7", R"({"detect": "refuse_detect.model", "align": "align.model"})", -5,
       "Detect Model Init Fail"},
      {"7", R"({"detect": "detect.model", "align": "refuse_align.model"})", -2,
       "Align Model Init Fail"},
      {"7", "not json", -1, "Detect Model Load Fail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    ScopedSetting cpu("VELACORD_HW_CPUTYPE", c.cpu);
    // Every row overwrites the same file and loads it into the same process, so a row also shows
    // that nothing is left over from the row before: the third fails although the first two
    // succeeded.
    const std::string list = folder.write("face.json", c.json);
    const auto [status, out] = printed([&] { return process->set_model(QZAR_ALGO_FACE, list); });
    EXPECT_EQ(status, c.status);
    // Whatever the failing status is, the state is just -1; the detail is in the status and the
    // message.
    EXPECT_EQ(process->face_wrapper()->state, c.status == 0 ? 0 : -1);
    if (c.message == nullptr) {
      EXPECT_EQ(out, "");
    } else {
      EXPECT_NE(out.find(std::string("[ERROR_QZAR] ") + c.message + "\n"), std::string::npos)
          << out;
      EXPECT_NE(out.find("qzar_face.cpp]\n[Function:init_model]"), std::string::npos) << out;
    }
  }
  // A list named without any "/" sets no model paths.
  ::chdir(folder.file("").c_str());
  folder.write("face.json", R"({"detect": "detect.model", "align": "align.model"})");
  // The list is valid and lies in the working directory, so the -1 comes from its name having no
  // folder part and not from a missing file. The same content gave 0 in the first row.
  EXPECT_EQ(printed([&] { return process->set_model(QZAR_ALGO_FACE, "face.json"); }).first, -1);
}

TEST_F(ModelListTest, OptionalModelsReachTheTracker) {
  folder.write("detect.model", "detector bytes");
  folder.write("align.model", "tracker bytes!");
  folder.write("iris.model", "iris model");
  folder.write("mouth.model", "mouth!");
  ScopedSetting intel("VELACORD_HW_CPUTYPE", "7");
  // An empty eyes_position counts as no model, which is why its size is expected to be 0 below.
  const std::string list = folder.write(
      "face.json", R"({"detect": "detect.model", "align": "align.model", "eyes_position": "",
                      "iris_position": "iris.model", "mouth_position": "mouth.model"})");
  EXPECT_EQ(process->set_model(QZAR_ALGO_FACE, list), 0);
  // The length of "detector bytes", which shows that the file's content was passed on whole.
  EXPECT_EQ(library.detect_size(), 14);
  EXPECT_EQ(library.detect_max(), 1);  // the wrapper's maximum, not the default conf's
  // The pairs in order: (0, null), eyes, mouth, tracker, iris.
  const int64_t sizes[] = {0, 0, 6, 14, 10};
  // Sizes are the lengths of the texts written above: "mouth!" is 6, "tracker bytes!" 14 and "iris
  // model" 10. The differing optional sizes would expose a swapped pair.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(library.align_size(i), sizes[i]) << i;

  // Loading again replaces the first wrapper, whose instance is destroyed.
  const int made = library.instances();
  // The counters belong to the library and may already hold earlier loads, so the checks compare
  // with the values from before.
  const int destroyed = library.destroyed();
  // Written over the file that `list` already names, so the next call reads the new content.
  folder.write("face.json", R"({"detect": "detect.model", "align": "missing.model"})");
  EXPECT_EQ(printed([&] { return process->set_model(QZAR_ALGO_FACE, list); }).first, -2);
  // An instance is made even though the load then fails at the tracker. Only the earlier one is
  // destroyed, as the process keeps the failed wrapper.
  EXPECT_EQ(library.instances(), made + 1);
  EXPECT_EQ(library.destroyed(), destroyed + 1);
}

TEST_F(ModelListTest, FaceWrapperParametersAndMissingEntries) {
  FaceWrapper* wrapper = nullptr;
  ASSERT_EQ(qzar_face_create(&wrapper), 0);
  // Parameters arrive as floats and are cut, not rounded: 5.9 is stored as 5 and 2.2 as 2.
  EXPECT_EQ(qzar_face_detect_setparam(wrapper, QZAR_FACE_DETECT_INTERVAL_TRACKING, 5.9f), 0);
  EXPECT_EQ(qzar_face_detect_setparam(wrapper, QZAR_FACE_DETECT_INTERVAL_NO_FACE, 2.2f), 0);
  EXPECT_EQ(qzar_face_detect_setparam(wrapper, QZAR_FACE_DETECT_MAX_FACES, 3.0f), 0);
  // An unknown parameter code answers 0 and changes nothing, as the three values checked next
  // show.
  EXPECT_EQ(qzar_face_detect_setparam(wrapper, 7, 9.0f), 0);
  EXPECT_EQ(wrapper->interval_tracking, 5);
  EXPECT_EQ(wrapper->interval_no_face, 2);
  EXPECT_EQ(wrapper->max_faces, 3);
  EXPECT_EQ(qzar_face_detect_setparam(nullptr, 0, 1.0f), -4);
  EXPECT_EQ(qzar_face_add_model(nullptr, 0, "x"), -4);
  // An unknown model slot is likewise accepted without an error.
  EXPECT_EQ(qzar_face_add_model(wrapper, 9, "x"), 0);
  EXPECT_EQ(qzar_face_add_model(wrapper, QZAR_FACE_MODEL_ALIGN, ""), 0);
  EXPECT_EQ(wrapper->model_paths[QZAR_FACE_MODEL_ALIGN], "");
  EXPECT_EQ(qzar_face_init_model(nullptr), -4);
  EXPECT_EQ(qzar_face_init_model(wrapper), -1);  // no binding
  // This wrapper was created directly and belongs to the test, unlike the one the process holds,
  // so it has to be destroyed by hand.
  qzar_face_detect_destroy(wrapper);

  // Loaded through the test library, whose image instances are missing.
  folder.write("detect.model", "detector bytes");
  folder.write("align.model", "tracker bytes!");
  ScopedSetting intel("VELACORD_HW_CPUTYPE", "7");
  // An assertion, because the calls below need a face wrapper with its models loaded.
  ASSERT_EQ(process->set_model(
                QZAR_ALGO_FACE,
                folder.write("face.json", R"({"detect": "detect.model", "align": "align.model"})")),
            0);
  // 64 x 36 pixels of 3 bytes, matching the row length of 192 passed below.
  const std::vector<uint8_t> bgr(64 * 36 * 3, 90);
  qzar_face_info_st info{};
  double detect = -1, track = -1, total = -1;
  // The 8 is the BGR format code. The models are loaded, so the call gets as far as making the
  // image instance, which this library cannot do, and that gives -7.
  EXPECT_EQ(qzar_face_detect(process->face_wrapper(), bgr.data(), 8, 64, 36, 192, 0,
                             QZAR_FACE_ROTATE_0, &info, &detect, &track, &total),
            -7);
  EXPECT_EQ(info.face_count, 0);
  EXPECT_EQ(total, -1);  // the stage did not succeed: left as the caller set it
  EXPECT_EQ(qzar_face_detect(nullptr, bgr.data(), 8, 64, 36, 192, 0, QZAR_FACE_ROTATE_0, &info,
                             nullptr, nullptr, nullptr),
            -4);
  // A wrapper that never had a model loaded: -3 sets it apart from a null wrapper, which gives -4.
  FaceWrapper unloaded;
  EXPECT_EQ(qzar_face_detect(&unloaded, bgr.data(), 8, 64, 36, 192, 0, QZAR_FACE_ROTATE_0, &info,
                             nullptr, nullptr, nullptr),
            -3);
}

}  // namespace
}  // namespace qzar

namespace qzar {
namespace {

TEST(FaceRecordTest, LandmarkCopiesAreDeepAndCarryBothArrays) {
  std::vector<float> points(380), stable(300, 2.5f);
  // Each value equals its own index, so a shifted or shortened copy shows at once.
  for (size_t i = 0; i < points.size(); ++i) points[i] = static_cast<float>(i);
  QZFaceLandmark record{3, 380, points.data(), 0.75f, stable.data(), 300};
  // The source list and its record live on the stack and belong to the test; only the copy may be
  // passed to destroy_landmarks.
  QZFaceLandmarkList list{1, &record};
  QZFaceLandmarkList* copy = creat_landmarks(&list);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->num, 1);
  const QZFaceLandmark& c = copy->landmarks[0];
  EXPECT_EQ(c.index, 3);
  EXPECT_EQ(c.score, 0.75f);
  ASSERT_EQ(c.size, 380);
  ASSERT_EQ(c.size2, 300);
  EXPECT_NE(c.data, points.data());
  EXPECT_NE(c.data2, stable.data());
  // Changing the source after the copy shows that the arrays were duplicated: the copy still holds
  // 5.
  points[5] = -1;
  EXPECT_EQ(c.data[5], 5.0f);
  EXPECT_EQ(c.data2[299], 2.5f);
  // Frees the records along with the list, so `c`, which refers into it, must not be used after
  // this.
  destroy_landmarks(copy);
  // Null goes through both functions without harm, so a caller with no landmarks needs no check of
  // its own.
  EXPECT_EQ(creat_landmarks(nullptr), nullptr);
  destroy_landmarks(nullptr);
}

TEST(FaceRecordTest, BoxesPointsAndExtrasMoveIntoTheFaceFrame) {
  std::vector<float> full(380), short_face(100);
  // The value at each place is its index, and the second face starts at 1000, so every number
  // below tells which face and which place it came from.
  for (size_t i = 0; i < full.size(); ++i) full[i] = static_cast<float>(i);
  for (size_t i = 0; i < short_face.size(); ++i) short_face[i] = 1000.0f + i;
  QZFaceLandmark records[2] = {{0, 380, full.data(), 0.9f, nullptr, 0},
                               {1, 100, short_face.data(), 0.4f, nullptr, 0}};
  QZFaceLandmarkList list{2, records};
  // The box is given by its centre: 50 - 20 / 2 = 40 and 40 - 10 / 2 = 35 are the left and top
  // edges expected below.
  QZFaceBBox box{0, 50, 40, 20, 10, 0, 0.95f};
  QZFaceBBoxList boxes{1, &box};
  qzar_face_info_st info{};
  // Set before the conversion and larger than the number of boxes, so the second face has
  // landmarks but no box.
  info.face_count = 2;
  convert_face_algo_data_to_face_info(&info, &boxes, &list);
  EXPECT_EQ(info.faces[0].box[0], 40);
  EXPECT_EQ(info.faces[0].box[1], 35);
  EXPECT_EQ(info.faces[0].box[2], 20);
  EXPECT_EQ(info.faces[0].box[3], 10);
  EXPECT_EQ(info.faces[1].box[2], 0);  // no box for the second face
  // The score is the landmark record's 0.9, not the box's 0.95.
  EXPECT_EQ(info.faces[0].score, 0.9f);
  // Of the 380 floats the first 300 are the 150 main points. The other 80 are split in two halves
  // of 40: points_a takes 300 to 339 and points_b 340 to 379.
  EXPECT_EQ(info.extras[0].extra_count, 40);
  EXPECT_EQ(info.extras[0].points_a[0], 300);
  EXPECT_EQ(info.extras[0].points_b[39], 379);
  // A short record fills what it has and no more.
  EXPECT_EQ(info.faces[1].points[99], 1099);
  // The record was zeroed at the start, so places beyond the 100 floats given stay 0.
  EXPECT_EQ(info.faces[1].points[100], 0);
  // 100 floats do not reach past the main 300, so there are no extra points.
  EXPECT_EQ(info.extras[1].extra_count, 0);

  faceAR::IFaceFrame frame;
  // The last argument scales positions and sizes alike: the left edge 40 becomes 160 and the width
  // 20 becomes 80.
  convert_face_info_to_face_algo_data(&info, &frame, 4.0f);
  ASSERT_EQ(frame.face_boxes.size(), 2u);
  EXPECT_EQ(frame.face_boxes[0].x, 160);
  EXPECT_EQ(frame.face_boxes[0].width, 80);
  EXPECT_EQ(frame.face_boxes[0].reserved, 0);
  ASSERT_EQ(frame.landmarks.size(), 2u);
  // 150 main points plus 20 from each half of the extras, as 40 floats make 20 x,y pairs.
  ASSERT_EQ(frame.landmarks[0].size(), 190u);
  // The main points are always written in full, here 150, even though the record filled only 50 of
  // them.
  ASSERT_EQ(frame.landmarks[1].size(), 150u);
  // Point i takes its x from place 2 * i, so point 149 reads place 298.
  EXPECT_EQ(frame.landmarks[0][149].x, 298 * 4.0f);
  EXPECT_EQ(frame.landmarks[0][150].x, 300 * 4.0f);  // points_a follow the 150
  // Point 170 is the first of points_b, whose floats start at 340; its y is the next one, 341.
  EXPECT_EQ(frame.landmarks[0][170].y, 341 * 4.0f);  // then points_b
  EXPECT_EQ(frame.landmarks[0][189].y, 379 * 4.0f);
  EXPECT_EQ(frame.landmarks[0][189].z, 0);
}

// The tracked count is the face record's, at most four: with five faces
// followed and five allowed, the detector still looks for more.
TEST(FaceDetectTest, TrackedFacesCountAtMostFour) {
  void* crowd = dlopen(QZAR_TEST_CROWD_LIBRARY, RTLD_NOW);
  ASSERT_NE(crowd, nullptr);
  auto follow = reinterpret_cast<void (*)(int32_t)>(dlsym(crowd, "test_crowd_follow"));
  auto detections = reinterpret_cast<int (*)()>(dlsym(crowd, "test_crowd_detections"));
  // Opens the same library as `crowd`, so the number set through `follow` governs what the
  // wrapper's tracker reports.
  OcuFunc binding(QZAR_TEST_CROWD_LIBRARY);
  FaceWrapper* wrapper = nullptr;
  ASSERT_EQ(qzar_face_create(&wrapper), 0);
  // Binding, instance and state are set by hand in place of loading models, so the test needs no
  // model files.
  qzar_face_set_ocu_func(wrapper, &binding);
  ASSERT_EQ(binding.func_face_create_instance(&wrapper->instance), 0);
  // 0 is the state a successful load leaves behind.
  wrapper->state = 0;
  // One more than the four faces a record holds; the gap is what makes the detector run again on
  // every frame.
  ASSERT_EQ(qzar_face_detect_setparam(wrapper, QZAR_FACE_DETECT_MAX_FACES, 5), 0);
  ASSERT_EQ(qzar_face_detect_setparam(wrapper, QZAR_FACE_DETECT_INTERVAL_TRACKING, 1), 0);
  ASSERT_EQ(qzar_face_detect_setparam(wrapper, QZAR_FACE_DETECT_INTERVAL_NO_FACE, 1), 0);
  follow(5);
  std::vector<uint8_t> pixels(64 * 36 * 3, 0);
  // Taken before the first frame, so that only detections made by this loop are counted.
  const int before = detections();
  // With an interval of 1 each frame may detect. The tracked count of 4 is below the limit of 5,
  // so it does: 1, 2 and 3 detections after the three frames. Counting all 5 followed faces would
  // reach the limit.
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    qzar_face_info_st info{};
    ASSERT_EQ(qzar_face_detect(wrapper, pixels.data(), QZAR_IMAGE_FORMAT_BGR, 64, 36, 64 * 3, 0,
                               QZAR_FACE_ROTATE_0, &info, nullptr, nullptr, nullptr),
              0);
    // The caller's record is cut to four faces, while the landmarks kept for the tracker still
    // hold all five.
    EXPECT_EQ(info.face_count, 4);
    EXPECT_EQ(wrapper->tracked_faces, 4);
    EXPECT_EQ(wrapper->last_landmarks->num, 5) << "the tracker gets back all it followed";
    EXPECT_EQ(detections() - before, frame + 1);
  }
  // The wrapper goes while the binding it points to is still alive; the binding itself ends with
  // the scope.
  qzar_face_detect_destroy(wrapper);
  dlclose(crowd);
}

}  // namespace
}  // namespace qzar
