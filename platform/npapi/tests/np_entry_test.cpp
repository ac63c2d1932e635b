#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/npapi/testing/browser_harness.h"

namespace {

using npapi::testing::Browser;

// Nothing the plug-in throws reaches the browser: each call ends with its
// error, and the instance and the queue go on.
TEST(NpEntryTest, WhatThePluginThrowsEndsTheCallWithItsError) {
  Browser browser(THROWING_BUNDLE);

  NPError error = NPERR_NO_ERROR;
  EXPECT_EQ(browser.embed("application/x-throwing", {{"fail", "ready"}}, &error), nullptr);
  EXPECT_EQ(error, NPERR_OUT_OF_MEMORY_ERROR);

  auto events = browser.embed("application/x-throwing", {{"fail", "event"}}, &error);
  ASSERT_NE(events, nullptr);
  ASSERT_EQ(events->setWindow(100, 100), NPERR_NO_ERROR);
  EXPECT_FALSE(events->sendEvent(npapi::testing::mouseEvent(NPCocoaEventMouseDown, 10, 10)))
      << "an event whose handling failed is one not handled";
  events.reset();

  auto handled = browser.embed("application/x-throwing", {}, &error);
  ASSERT_NE(handled, nullptr);
  ASSERT_EQ(handled->setWindow(100, 100), NPERR_NO_ERROR);
  EXPECT_TRUE(handled->sendEvent(npapi::testing::mouseEvent(NPCocoaEventMouseDown, 10, 10)));
  handled.reset();

  auto stopping = browser.embed("application/x-throwing", {{"fail", "shutdown"}}, &error);
  ASSERT_NE(stopping, nullptr);
  EXPECT_EQ(stopping->removeElement(), NPERR_GENERIC_ERROR) << "the instance goes all the same";
  stopping.reset();

  testing::internal::CaptureStderr();
  auto tasks = browser.embed("application/x-throwing", {{"fail", "task"}}, &error);
  ASSERT_NE(tasks, nullptr);
  void* self = dlopen(THROWING_BUNDLE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(self, nullptr);
  auto tasksAfter = reinterpret_cast<int (*)()>(dlsym(self, "throwing_bundle_tasks_after"));
  ASSERT_NE(tasksAfter, nullptr);
  EXPECT_TRUE(browser.runUntil([&] { return tasksAfter() == 1; }, std::chrono::seconds(10)));
  dlclose(self);
  tasks.reset();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("a task of the main queue failed: the task failed"),
            std::string::npos);
}

}  // namespace
