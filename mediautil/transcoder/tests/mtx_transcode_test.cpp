/*
 * Drives the transcoder through its exported C functions, as a host does, and judges it by return
 * codes, files left on disk, log text and callbacks. The library's state spans the process, so
 * most cases open with mtx_trans_init, and the fixture closes them with mtx_trans_destroy. A start
 * hands out the id that register and stop then take. Callbacks arrive on worker threads and are
 * gathered in Notifications objects, which must outlive the tasks that point at them. The last
 * case looks at the built shared library itself.
 */
#include "mediautil/transcoder/mtx_transcode.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "mediautil/transcoder/tests/fixtures.h"
#include "mediautil/transcoder/tests/notifications.h"

namespace mtx {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using testing::Notifications;

// Each case starts from an uninitialised library and leaves it so.
class TranscodeInterfaceTest : public testing::ScratchTest {
 protected:
  void TearDown() override {
    // This comes before the folder is removed: destroy waits for running workers, so none is still
    // writing there. A case that has already called destroy may meet it twice, as it also returns
    // 0 on an uninitialised library.
    mtx_trans_destroy();
    ScratchTest::TearDown();
  }
  std::string logIn(const fs::path& folder) const {
    return testing::readText(slog::get_log_name(folder.string()));
  }
};

TEST_F(TranscodeInterfaceTest, NothingBeforeInit) {
  file_meta_info info{5, 5, 5, 5, 5};
  EXPECT_EQ(mtx_trans_check(fixture("hd720.mov").c_str(), &info), -2);
  // A refused call leaves the record as it was: five fields of 5 still add up to 25.
  EXPECT_EQ(info.width + info.height + info.bitrate + info.fps + info.duration, 25);
  EXPECT_EQ(mtx_trans_get_video_thumb(fixture("hd720.mov").c_str(), out("t.jpg").c_str()), -2);
  EXPECT_FALSE(fs::exists(out("t.jpg")));
  EXPECT_EQ(mtx_trans_compress_start(fixture("hd720.mov").c_str(), out("c.mp4").c_str()), -2);
  // Id 0 has no task either, yet the answer is -2 and not -7: the missing init is reported ahead
  // of the unknown id.
  EXPECT_EQ(mtx_trans_compress_stop(0), -2);
  EXPECT_EQ(mtx_trans_register_compress_notify(0, nullptr, nullptr), -2);
  EXPECT_EQ(mtx_trans_destroy(), 0);
}

TEST_F(TranscodeInterfaceTest, ASecondInitKeepsTheFirstFolder) {
  const fs::path first = dir_ / "first", second = dir_ / "second";
  ASSERT_EQ(mtx_trans_init(first.c_str()), 0);
  ASSERT_EQ(mtx_trans_init(second.c_str()), 0);
  file_meta_info info{};
  EXPECT_EQ(mtx_trans_check(fixture("ntsc.mp4").c_str(), &info), 0);
  // The fraction is cut off, not rounded: 29.97 frames a second come back as 29.
  EXPECT_EQ(info.fps, 29);
  EXPECT_EQ(mtx_trans_check(nullptr, &info), -1);
  EXPECT_EQ(mtx_trans_check(fixture("ntsc.mp4").c_str(), nullptr), -1);
  EXPECT_EQ(mtx_trans_get_video_thumb(fixture("hd720.mov").c_str(), out("t.jpg").c_str()), 0);
  EXPECT_TRUE(fs::exists(out("t.jpg")));
  EXPECT_EQ(mtx_trans_get_video_thumb(fixture("audio.mp4").c_str(), out("a.jpg").c_str()), -6);
  EXPECT_EQ(mtx_trans_destroy(), 0);
  const std::string text = logIn(first);
  EXPECT_NE(text.find("enter [mtx_trans_init], Welcome to libmtx_transcode! version:1.0.0.4"),
            std::string::npos);
  EXPECT_NE(text.find("enter [mtx_trans_check]"), std::string::npos);
  EXPECT_NE(text.find("Say good bye, libmtx_transcode!"), std::string::npos);
  // The second init returned 0 but its folder was ignored, so no log file may have appeared there.
  EXPECT_FALSE(fs::exists(slog::get_log_name(second.string())));
  // After destroy the library answers -2 again, and a new init takes its folder.
  EXPECT_EQ(mtx_trans_check(fixture("ntsc.mp4").c_str(), &info), -2);
  ASSERT_EQ(mtx_trans_init(second.c_str()), 0);
  EXPECT_EQ(mtx_trans_check(fixture("ntsc.mp4").c_str(), &info), 0);
  mtx_trans_destroy();
  EXPECT_NE(logIn(second).find("enter [mtx_trans_check]"), std::string::npos);
}

TEST_F(TranscodeInterfaceTest, StartsThatFailGiveNoIdAndKeepNoSlot) {
  ASSERT_EQ(mtx_trans_init(dir_.c_str()), 0);
  const struct {
    std::string source;
    int result;
  } cases[] = {
      {fixture("low.mp4"), -100},
      {fixture("clip.mkv"), -8},
      {out("missing.mp4"), -10},
      {fixture("audio.mp4"), -10},
  };
  // A failed start that kept its slot would push the later successful start, which must get id 0,
  // to a higher id.
  for (const auto& c : cases)
    EXPECT_EQ(mtx_trans_compress_start(c.source.c_str(), out("x.mp4").c_str()), c.result) << c.source;
  EXPECT_EQ(mtx_trans_compress_start(nullptr, out("x.mp4").c_str()), -1);
  // The slots of the failed starts are free again.
  EXPECT_EQ(mtx_trans_compress_start(fixture("tiny.mp4").c_str(), out("t.mp4").c_str()), 0);
  // Slot 0 holds the one task. 256 and -1 lie outside the table, 1 and 255 inside it but empty,
  // and both kinds answer -7.
  for (const int id : {256, -1, 1, 255}) EXPECT_EQ(mtx_trans_compress_stop(id), -7) << id;
  for (const int id : {256, -1, 1}) EXPECT_EQ(mtx_trans_register_compress_notify(id, nullptr, nullptr), -7);
  EXPECT_EQ(mtx_trans_compress_stop(0), 0);
  // The first stop emptied the slot, so the same id is now unknown.
  EXPECT_EQ(mtx_trans_compress_stop(0), -7);
}

TEST_F(TranscodeInterfaceTest, TheTableHas256SlotsAndReusesFreedIds) {
  ASSERT_EQ(mtx_trans_init(dir_.c_str()), 0);
  const std::string source = fixture("tiny.mp4");
  // Ids are given out from the lowest free slot up. Finished tasks keep theirs until they are
  // stopped, so the table fills however fast the tiny video is compressed.
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(mtx_trans_compress_start(source.c_str(), out("t" + std::to_string(i) + ".mp4").c_str()),
              i);
  // A full table gives -1, the same code as a null path.
  EXPECT_EQ(mtx_trans_compress_start(source.c_str(), out("full.mp4").c_str()), -1);
  EXPECT_EQ(mtx_trans_compress_stop(7), 0);
  // With 255 slots taken, 7 is the only id that can be given.
  EXPECT_EQ(mtx_trans_compress_start(source.c_str(), out("seven.mp4").c_str()), 7);
  EXPECT_EQ(mtx_trans_compress_stop(1), 0);
  EXPECT_EQ(mtx_trans_compress_start(source.c_str(), out("one.mp4").c_str()), 1);
  // Tasks 0 and 2 kept their ids.
  Notifications n;
  // Registering succeeds only for an id that holds a task, so 0 here shows that the slots on
  // either side of 1 were left alone.
  EXPECT_EQ(mtx_trans_register_compress_notify(0, &Notifications::callback, &n), 0);
  EXPECT_EQ(mtx_trans_register_compress_notify(2, &Notifications::callback, &n), 0);
  EXPECT_EQ(mtx_trans_compress_stop(0), 0);
  EXPECT_EQ(mtx_trans_compress_stop(2), 0);
  EXPECT_EQ(mtx_trans_destroy(), 0);  // waits for the rest
  EXPECT_EQ(mtx_trans_compress_stop(3), -2);
}

TEST_F(TranscodeInterfaceTest, AFinishedTaskIsStoppedAtOnceAndHearsNoLateCallback) {
  ASSERT_EQ(mtx_trans_init(dir_.c_str()), 0);
  // Six seconds of video: the callback is in place long before the task ends.
  const int id = mtx_trans_compress_start(fixture("hd720.mov").c_str(), out("t.mp4").c_str());
  ASSERT_EQ(id, 0);
  Notifications first, late;
  ASSERT_EQ(mtx_trans_register_compress_notify(id, &Notifications::callback, &first), 0);
  ASSERT_TRUE(first.waitForEnd());
  EXPECT_EQ(first.all().back().info.progress, 100);
  // The slot outlives the work, so registering still succeeds; the end already reported to the
  // first receiver is not repeated to this one.
  EXPECT_EQ(mtx_trans_register_compress_notify(id, &Notifications::callback, &late), 0);
  EXPECT_EQ(mtx_trans_compress_stop(id), 0);
  EXPECT_TRUE(late.all().empty());
  EXPECT_TRUE(fs::exists(out("t.mp4")));
}

TEST_F(TranscodeInterfaceTest, DestroyWaitsForRunningTasks) {
  ASSERT_EQ(mtx_trans_init(dir_.c_str()), 0);
  Notifications a, b;
  const int first = mtx_trans_compress_start(fixture("hd1080.mp4").c_str(), out("a.mp4").c_str());
  const int second = mtx_trans_compress_start(fixture("hd720.mov").c_str(), out("b.mp4").c_str());
  ASSERT_EQ(first, 0);
  ASSERT_EQ(second, 1);
  ASSERT_EQ(mtx_trans_register_compress_notify(first, &Notifications::callback, &a), 0);
  ASSERT_EQ(mtx_trans_register_compress_notify(second, &Notifications::callback, &b), 0);
  // Three reports from each task show that both workers are well under way before destroy is
  // called.
  ASSERT_TRUE(a.waitForCount(3));
  ASSERT_TRUE(b.waitForCount(3));
  EXPECT_EQ(mtx_trans_destroy(), 0);
  // Both workers have ended: nothing more arrives, and what they wrote stays.
  const size_t countA = a.all().size(), countB = b.all().size();
  file_meta_info info{};
  EXPECT_EQ(mtx_trans_check(fixture("hd720.mov").c_str(), &info), -2);
  EXPECT_EQ(a.all().size(), countA);
  EXPECT_EQ(b.all().size(), countB);
  EXPECT_TRUE(fs::exists(out("a.mp4")));
  EXPECT_TRUE(fs::exists(out("b.mp4")));
}

TEST(TranscodeLibraryTest, ExportsItsSevenFunctions) {
  // The filter keeps defined dynamic symbols of code, weak, data and zeroed data, so a helper that
  // leaks out of the library shows up as an extra name.
  const std::string symbols =
      testing::run("nm -D --defined-only '" MTX_TRANSCODE_LIBRARY "' | awk '$2 ~ /[TWDB]/ {print $3}'");
  std::vector<std::string> names;
  std::istringstream lines(symbols);
  for (std::string s; std::getline(lines, s);)
    if (!s.empty()) names.push_back(s);
  // Sorted because the order of the symbol table carries no meaning; the expected list is
  // alphabetical too.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{
                       "mtx_trans_check", "mtx_trans_compress_start", "mtx_trans_compress_stop",
                       "mtx_trans_destroy", "mtx_trans_get_video_thumb", "mtx_trans_init",
                       "mtx_trans_register_compress_notify"}));
  void* lib = dlopen(MTX_TRANSCODE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  // Looked up through the handle, so the call goes to the library file just opened.
  auto check = reinterpret_cast<int32_t (*)(const char*, file_meta_info*)>(dlsym(lib, "mtx_trans_check"));
  ASSERT_NE(check, nullptr);
  file_meta_info info{};
  // The path does not matter: without an init the answer is -2 before the file is considered.
  EXPECT_EQ(check("x", &info), -2);
  dlclose(lib);
}

}  // namespace
}  // namespace mtx
