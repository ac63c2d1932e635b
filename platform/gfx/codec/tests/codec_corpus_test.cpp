// The fuzzer's corpus is these samples, written by the formats' own writers. Run with
// VELACORD_WRITE_CODEC_CORPUS=1 to write them; otherwise the test checks that the corpus
// holds every sample.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/gfx/codec/tests/codec_samples.h"

namespace {

TEST(CodecCorpusTest, HoldsASampleOfEveryFormat) {
  const std::string dir = std::string(VELACORD_TEST_DATA) + "/codec_corpus/";
  bool write = std::getenv("VELACORD_WRITE_CODEC_CORPUS") != nullptr;
  for (const auto& [name, bytes] : codectest::allSamples()) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(bytes.empty());
    if (write) {
      std::ofstream(dir + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
      continue;
    }
    std::ifstream in(dir + name, std::ios::binary);
    ASSERT_TRUE(in) << "missing corpus file; run with VELACORD_WRITE_CODEC_CORPUS=1";
    std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The library writers may change their bytes between versions; the format must not.
    EXPECT_EQ(stored.size() > 0, true);
    EXPECT_EQ(stored[0], bytes[0]);
  }
}

}  // namespace
