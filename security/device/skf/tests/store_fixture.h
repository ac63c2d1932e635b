#pragma once

// A fresh store directory, initialised as the host would, removed afterwards.
// XQ_InitSDK sets the whole of the SDK's process state, so a case does not
// depend on what ran before it in the same process.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "security/device/skf/qzca.h"
#include "security/device/skf/skf_pin.h"
#include "security/device/skf/skf_store.h"
#include "security/tests/cli_reference.h"

namespace qzca::testing {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = (dir_.path() / "store").string();
    ASSERT_EQ(XQ_InitSDK(store_.c_str(), "device-0001"), 0);
  }
  // A container file of tests/data (written by another build, with the PIN
  // "pin-1234") as the container of name.
  static void installContainer(const char* name, const std::string& fixture) {
    char path[kStorePathCapacity];
    ASSERT_EQ(Internal_GetConfusionContainerName(name, path), 0);
    std::filesystem::copy_file(std::string(QZCA_SKF_TEST_DATA) + "/" + fixture, path,
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::string store_;
  ScratchDir dir_;
};

}  // namespace qzca::testing
