// A model loaded through the function interface and one instance of it,
// both released when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "seqinfer/api/kesto_score.h"

namespace seqinfer_test {

struct KestoInstance {
  KestoInstance() = default;
  explicit KestoInstance(const std::vector<uint8_t>& bytes) {
    load(bytes);
    create();
  }
  ~KestoInstance() {
    zur_eredi::kesto_destroy(handle);
    zur_eredi::kesto_unload_model(model);
  }
  KestoInstance(const KestoInstance&) = delete;
  KestoInstance& operator=(const KestoInstance&) = delete;

  void load(const std::vector<uint8_t>& bytes) {
    EXPECT_EQ(zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(),
                                                      zur_eredi::KestoDevice::CPU, 0, &model),
              0);
  }
  void create() { EXPECT_EQ(zur_eredi::kesto_create(model, &handle), zur_eredi::KESTO_SUCCESS); }

  void* model = nullptr;
  void* handle = nullptr;
};

}  // namespace seqinfer_test
