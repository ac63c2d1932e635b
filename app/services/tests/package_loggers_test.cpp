/*
 * Checks two package loggers, each a singleton that passes lines as tag::text to the callback
 * given to initLogger. Without a callback the HTTP logger prints to standard output, and the
 * plugin's logger drops the line. As an installed callback outlives its test, the tests that
 * install one take it out again with nullptr.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/http_wrapper/log_util.h"
#include "app/services/vuduvizu_plugin/log_util.h"

namespace {

TEST(PackageLoggersTest, LinesGoToTheInstalledCallbacks) {
  std::vector<std::string> http, cast;
  http_wrapper::LogUtil::instance().initLogger([&](const std::string& l) { http.push_back(l); });
  auto& plugin = vuduvizu_plugin::LogUtil::instance();
  plugin.d("Early", "dropped");  // no callback yet: dropped
  plugin.initLogger([&](const std::string& l) { cast.push_back(l); });
  http_wrapper::LogUtil::instance().d("Http", "get /a");
  plugin.d("Cast", "start");
  plugin.e("failed");
  EXPECT_EQ(http, std::vector<std::string>{"Http::get /a"});
  EXPECT_EQ(cast, (std::vector<std::string>{"Cast::start", "QZVuduvizuPlugin-F::failed"}));
  // The callbacks hold references to the local vectors above, so they must be gone before those
  // are destroyed.
  http_wrapper::LogUtil::instance().initLogger(nullptr);
  plugin.initLogger(nullptr);
}

TEST(PackageLoggersTest, ACallbackThatThrowsFailsNothingAndPrintsNothing) {
  auto throwing = [](const std::string&) { throw std::runtime_error("sink gone"); };
  http_wrapper::LogUtil::instance().initLogger(throwing);
  vuduvizu_plugin::LogUtil::instance().initLogger(throwing);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // With a callback installed, the HTTP logger must not fall back to printing when that callback
  // throws.
  http_wrapper::LogUtil::instance().d("Http", "get /a");
  vuduvizu_plugin::LogUtil::instance().d("Cast", "start");
  vuduvizu_plugin::LogUtil::instance().e("failed");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  http_wrapper::LogUtil::instance().initLogger(nullptr);
  vuduvizu_plugin::LogUtil::instance().initLogger(nullptr);
}

TEST(PackageLoggersTest, TheHttpLoggerPrintsWithoutACallback) {
  ::testing::internal::CaptureStdout();
  // Needs the callback to be unset, which the tests above see to.
  http_wrapper::LogUtil::instance().d("Http", "to console");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Http::to console\n");
}

}  // namespace
