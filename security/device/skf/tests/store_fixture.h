#pragma once

// A fresh store directory, initialised as the host would, removed afterwards.
// ctest runs each case in its own process, so the SDK's process state starts
// clean in every case.

#include <gtest/gtest.h>

#include <string>

#include "security/device/skf/qzca.h"
#include "security/tests/cli_reference.h"

namespace qzca::testing {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = (dir_.path() / "store").string();
    ASSERT_EQ(XQ_InitSDK(store_.c_str(), "device-0001"), 0);
  }
  std::string store_;
  ScratchDir dir_;
};

}  // namespace qzca::testing
