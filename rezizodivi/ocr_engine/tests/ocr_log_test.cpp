// The engine's log lines: their levels, their shape, their sink (shared with the inference
// engine), the cut at the buffer's size; and the allocator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rezizodivi/ocr_engine/tests/ocr_log_capture.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "rezizodivi/ocr_engine/util/ocr_memory.h"

namespace {

using ocrtest::OcrLogCapture;

// The macros supply the file name for the first %s, so only further arguments are passed. The
// numbers after the colon are plain text in the format, and the four calls log at levels 1 to 4 in
// this order.
void logEveryLevel() {
  OCR_LOGF("[OCR][FATAL][%s:1]f");
  OCR_LOGE("[OCR][ERROR][%s:2]e %d", 2);
  OCR_LOGW("[OCR][WARN][%s:3]w");
  OCR_LOGI("[OCR][INFO][%s:4]i");
}

TEST(OcrLogTest, TheInitialSinkWritesEveryInfoLineToStandardErrorWithTheFileName) {
  // This test relies on the default level and sink, which OcrLogCapture puts back when it ends.
  ASSERT_EQ(ocr_engine::ocr_log_get_level(), 4);
  testing::internal::CaptureStderr();
  OCR_LOGI("[OCR][INFO][%s:54]Init Config: [%s] %ld", "REBUILDER", 7L);
  OCR_LOGE("[OCR][ERROR][%s:45]param is NULL");
  // The formats carry no line break; the default sink adds one after each line.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[OCR][INFO][ocr_log_test.cpp:54]Init Config: [REBUILDER] 7\n"
            "[OCR][ERROR][ocr_log_test.cpp:45]param is NULL\n");
}

TEST(OcrLogTest, TheLevelDecidesWhichLinesReachTheSink) {
  // A line passes when its own level is not above the one set. 0 and below silence everything, and
  // 9 lets through no more than 4 does.
  const struct {
    int level;
    std::vector<int> levels;
  } cases[] = {{-3, {}}, {0, {}}, {1, {1}}, {2, {1, 2}}, {3, {1, 2, 3}}, {4, {1, 2, 3, 4}}, {9, {1, 2, 3, 4}}};
  for (const auto& c : cases) {
    OcrLogCapture capture(c.level);
    // The level is stored as given, even when it lies outside 0 to 4.
    EXPECT_EQ(ocr_engine::ocr_log_get_level(), c.level);
    logEveryLevel();
    std::vector<int> seen;
    for (const auto& [level, line] : capture.lines()) seen.push_back(level);
    EXPECT_EQ(seen, c.levels) << "level " << c.level;
  }
  OcrLogCapture capture(4);
  logEveryLevel();
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].second, "[OCR][ERROR][ocr_log_test.cpp:2]e 2");
}

TEST(OcrLogTest, FileNames) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {{"/src/ocr/util/pkg.cpp", "pkg.cpp"}, {"util/pkg.cpp", "pkg.cpp"}, {"pkg.cpp", "pkg.cpp"},
               {"/pkg.cpp", "/pkg.cpp"}, {"", ""}, {"dir/", ""}};
  // A slash at the very start does not count as a directory, so "/pkg.cpp" keeps it, while a path
  // ending in a slash gives an empty name.
  for (const auto& c : cases) EXPECT_STREQ(ocr_engine::get_file_name(c.path), c.name) << c.path;
  EXPECT_STREQ(ocr_engine::get_file_name(nullptr), "");
}

TEST(OcrLogTest, ALineLongerThanTheBufferIsCutTo8191Bytes) {
  OcrLogCapture capture;
  const std::string body(10000, 'x');
  OCR_LOGI("[OCR][INFO][%s:9]%s", body.c_str());
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1u);
  // The buffer has 8192 bytes and one is taken by the terminating zero. The cut falls at the end,
  // so the prefix stays whole.
  EXPECT_EQ(lines[0].second.size(), 8191u);
  EXPECT_EQ(lines[0].second.rfind("[OCR][INFO][ocr_log_test.cpp:9]xxx", 0), 0u);
}

TEST(OcrLogTest, ANullSinkIsRefusedThroughTheOldOneAndTheNewOneServesTheInferenceEngineToo) {
  {
    OcrLogCapture capture;
    // The refusal is logged at level 2 through the sink that is still in place, which is why the
    // capture can see it.
    EXPECT_EQ(ocr_engine::ocr_log_set_logger(nullptr), -1);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, 2);
    EXPECT_EQ(lines[0].second.rfind("[OCR][ERROR][ocr_log.cpp:78]logger invalid[", 0), 0u);
    // The capture is still the sink.
    OCR_LOGW("[OCR][WARN][%s:3]still here");
    EXPECT_TRUE(capture.has("still here"));
    // The inference engine's own failures reach it.
    KESTO_REPORT("model is nullptr");
    EXPECT_TRUE(capture.has("model is nullptr"));
  }
  {
    // Below ERROR the refusal is silent.
    OcrLogCapture capture(1);
    // Level 1 drops the level 2 message, but the call still reports the failure through its return
    // value.
    EXPECT_EQ(ocr_engine::ocr_log_set_logger(nullptr), -1);
    EXPECT_TRUE(capture.lines().empty());
  }
}

TEST(OcrMemoryTest, TheAllocatorKeepsWhatItHoldsAcrossAGrowth) {
  auto* p = static_cast<char*>(ocr_engine::ocr_malloc(16));
  ASSERT_NE(p, nullptr);
  // The 16 characters fill the block with no terminating zero, so they are copied and compared by
  // length and not as a string.
  std::memcpy(p, "0123456789abcdef", 16);
  p = static_cast<char*>(ocr_engine::ocr_realloc(p, 1 << 20));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, "0123456789abcdef", 16), 0);
  ocr_engine::ocr_free(p);
  // Freeing a null pointer must be accepted and do nothing.
  ocr_engine::ocr_free(nullptr);
}

}  // namespace
