// The instance's registries, the shared load and run steps, and the log
// switches.
#include "vision/face_instance.h"

#include <gtest/gtest.h>

#include "vision/face_ability_entry.h"
#include "vision/qzface.h"

namespace qzface {
namespace {

// Counts live abilities so that leaks and double destruction show.
int live = 0;

class ProbeAbility : public IFaceBaseAbility {
 public:
  static inline int init_result = 0;
  static inline int run_result = 0;
  ProbeAbility() { ++live; }
  ~ProbeAbility() override { --live; }
  int init(const void* conf, int64_t len, const unsigned char*) override {
    conf_ = *static_cast<const int*>(conf);
    len_ = len;
    return init_result;
  }
  int run(const void*, void** result) override {
    *result = &conf_;
    return run_result;
  }
  const void* get_conf() override { return &conf_; }
  int uninit() override { return 0; }

 private:
  int conf_ = 0;
  int64_t len_ = 0;
};

class ProbeCompound : public IFaceCompoundAbility {
 public:
  static inline int init_result = 0;
  ProbeCompound() { ++live; }
  ~ProbeCompound() override { --live; }
  int init(FaceInstance*, const void*) override { return init_result; }
  int run(const void*, void**) override { return 0; }
  int uninit() override { return 0; }
};

class FaceInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    live = 0;
    ProbeAbility::init_result = 0;
    ProbeAbility::run_result = 0;
    ProbeCompound::init_result = 0;
  }
  FaceInstance instance;
};

TEST_F(FaceInstanceTest, RegistriesOwnTheirAbilities) {
  auto* a = new ProbeAbility;
  EXPECT_EQ(instance.set_base_ability("a", a), 0);
  auto* twin = new ProbeAbility;
  EXPECT_EQ(instance.set_base_ability("a", twin), -1);
  delete twin;
  IFaceBaseAbility* found = nullptr;
  EXPECT_EQ(instance.get_base_ability("a", found), 0);
  EXPECT_EQ(found, a);
  EXPECT_EQ(instance.get_base_ability("b", found), -1);
  EXPECT_EQ(found, nullptr);
  IFaceCompoundAbility* compound = nullptr;
  EXPECT_EQ(instance.get_compound_ability("a", compound), -1);
  EXPECT_EQ(instance.set_compound_ability("a", new ProbeCompound), 0);
  EXPECT_EQ(live, 2);
  instance.destroy_base_ability("");
  instance.destroy_base_ability("unknown");
  EXPECT_EQ(live, 2);
  instance.destroy_base_ability("a");
  EXPECT_EQ(live, 1);
  EXPECT_EQ(instance.get_base_ability("a", found), -1);
  EXPECT_EQ(instance.set_base_ability("b", new ProbeAbility), 0);
  instance.destroy_all();
  EXPECT_EQ(live, 0);
  EXPECT_EQ(instance.get_compound_ability("a", compound), -1);
}

TEST_F(FaceInstanceTest, LoadAndRunSteps) {
  const int conf = 42;
  EXPECT_EQ(load_base_ability<ProbeAbility>(&instance, "k", &conf, 3, nullptr), 0);
  EXPECT_EQ(load_base_ability<ProbeAbility>(&instance, "k", &conf, 3, nullptr), -12);
  EXPECT_EQ(live, 1);  // the second load left the first untouched
  void* result = nullptr;
  EXPECT_EQ(run_base_ability(&instance, "k", nullptr, &result), 0);
  EXPECT_EQ(*static_cast<int*>(result), 42);
  EXPECT_EQ(run_base_ability(&instance, "other", nullptr, &result), -11);
  ProbeAbility::run_result = 5;
  EXPECT_EQ(run_base_ability(&instance, "k", nullptr, &result), -14);

  // A failed init unregisters a base ability, so it can be loaded again.
  ProbeAbility::init_result = 3;
  EXPECT_EQ(load_base_ability<ProbeAbility>(&instance, "f", &conf, 3, nullptr), -10);
  EXPECT_EQ(live, 1);
  ProbeAbility::init_result = 0;
  EXPECT_EQ(load_base_ability<ProbeAbility>(&instance, "f", &conf, 3, nullptr), 0);

  // A compound one stays registered until it is unloaded.
  ProbeCompound::init_result = 1;
  EXPECT_EQ(load_compound_ability<ProbeCompound>(&instance, "c", nullptr), -10);
  EXPECT_EQ(load_compound_ability<ProbeCompound>(&instance, "c", nullptr), -12);
  instance.destroy_compound_ability("c");
  ProbeCompound::init_result = 0;
  EXPECT_EQ(load_compound_ability<ProbeCompound>(&instance, "c", nullptr), 0);
  EXPECT_EQ(live, 3);
}

TEST_F(FaceInstanceTest, DestroyingAnInstanceDestroysItsAbilities) {
  QZFaceHandle handle = nullptr;
  ASSERT_EQ(qzface_create_instance(&handle), 0);
  ASSERT_NE(handle, nullptr);
  const int conf = 1;
  ASSERT_EQ(load_base_ability<ProbeAbility>(instance_of(handle), "x", &conf, 1, nullptr), 0);
  ASSERT_EQ(load_compound_ability<ProbeCompound>(instance_of(handle), "y", nullptr), 0);
  EXPECT_EQ(live, 2);
  EXPECT_EQ(qzface_destroy_instance(handle), 0);
  EXPECT_EQ(live, 0);
  EXPECT_EQ(qzface_create_instance(nullptr), -1);
  EXPECT_EQ(qzface_destroy_instance(nullptr), -1);
}

TEST(FaceLogTest, SwitchesReportWhatWasSet) {
  EXPECT_EQ(qzface_get_log_status(QZFACE_LOG_TYPE_1), 0);  // never set
  EXPECT_EQ(qzface_manage_log(QZFACE_LOG_TYPE_ALL, 5), 0);
  for (auto type : {QZFACE_LOG_TYPE_0, QZFACE_LOG_TYPE_1, QZFACE_LOG_TYPE_2})
    EXPECT_EQ(qzface_get_log_status(type), 5);
  EXPECT_EQ(qzface_get_log_status(QZFACE_LOG_TYPE_ALL), 0);
  EXPECT_EQ(qzface_manage_log(QZFACE_LOG_TYPE_2, 7), 0);
  EXPECT_EQ(qzface_get_log_status(QZFACE_LOG_TYPE_2), 7);
  EXPECT_EQ(qzface_get_log_status(QZFACE_LOG_TYPE_0), 5);
  qzface_manage_log(QZFACE_LOG_TYPE_ALL, 0);  // as a process starts, for the tests after
}

}  // namespace
}  // namespace qzface
