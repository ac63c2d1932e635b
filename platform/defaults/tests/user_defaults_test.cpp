#include "platform/defaults/user_defaults.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace defaults {
namespace {

class UserDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("defaults_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    UserDefaults::setDirectory(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(UserDefaultsTest, ValuesSurviveAReload) {
  auto file = dir_ / "store.plist";
  {
    UserDefaults d(file);
    EXPECT_TRUE(d.set("receiveServiceOnPort", 5500));
    EXPECT_TRUE(d.set("cu", "-123"));
  }
  UserDefaults again(file);
  EXPECT_EQ(again.integer("receiveServiceOnPort"), 5500);
  EXPECT_EQ(again.string("cu"), "-123");
  EXPECT_EQ(again.integer("absent"), 0);
  EXPECT_FALSE(again.string("absent"));
  again.remove("cu");
  EXPECT_FALSE(UserDefaults(file).string("cu"));
}

TEST_F(UserDefaultsTest, SuitesAreSeparateFiles) {
  UserDefaults::standard().set("k", "standard");
  UserDefaults::suite("group.a").set("k", "group");
  EXPECT_EQ(UserDefaults::standard().string("k"), "standard");
  EXPECT_EQ(UserDefaults::suite("group.a").string("k"), "group");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "standard.plist"));
}

TEST_F(UserDefaultsTest, CorruptFileStartsEmpty) {
  auto file = dir_ / "bad.plist";
  std::filesystem::create_directories(dir_);
  std::ofstream(file) << "not a property list";
  UserDefaults d(file);
  EXPECT_FALSE(d.object("anything"));
  EXPECT_TRUE(d.set("k", 1));
  EXPECT_EQ(UserDefaults(file).integer("k"), 1);
}

}  // namespace
}  // namespace defaults
