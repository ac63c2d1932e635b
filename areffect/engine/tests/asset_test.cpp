/*
 * Tests loading, rewriting and writing of files through Asset, and the thinner UnixFile next to
 * it. An Asset does not touch its file when constructed: read_data fills its buffer, update_data
 * fills it from memory, and clear empties it. The mode given at construction decides what reads
 * and writes may do. Tests that need real files create them through a fixture with a fresh
 * temporary directory.
 */
#include "areffect/engine/base/io/asset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "areffect/engine/base/io/unix_file.h"

namespace {

namespace fs = std::filesystem;

class AssetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "areffect_asset_XXXXXX").string();
    // A failure here skips the test body, and dir_ stays empty, so TearDown has nothing to remove.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write_file(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

TEST_F(AssetTest, ReadsTheWholeFileWithATrailingZero) {
  const std::string bytes("shader\0body", 11);
  ae::Asset asset(write_file("s.glsl", bytes), ae::FILE_MODE_READ);
  EXPECT_FALSE(asset.is_available());
  EXPECT_EQ(asset.get_filedata(), nullptr);
  asset.read_data(false);
  ASSERT_TRUE(asset.is_available());
  EXPECT_EQ(asset.get_filesize(), 11);
  EXPECT_EQ(std::string(asset.get_filedata(), 11), bytes);
  // The buffer is one byte longer than get_filesize reports, so text can be used as a C string.
  // The zero inside the data still ends such a string early.
  EXPECT_EQ(asset.get_filedata()[11], 0);
  asset.clear();
  EXPECT_FALSE(asset.is_available());
  EXPECT_EQ(asset.get_filesize(), 0);
}

TEST_F(AssetTest, EmptyMissingWriteModeAndDirectoryReads) {
  ae::Asset empty(write_file("empty", ""), ae::FILE_MODE_READ);
  empty.read_data();
  EXPECT_TRUE(empty.is_available());
  EXPECT_EQ(empty.get_filesize(), 0);
  // An empty file differs from a missing one: it is available and has a buffer holding just the
  // terminating zero.
  ASSERT_NE(empty.get_filedata(), nullptr);
  EXPECT_EQ(empty.get_filedata()[0], 0);

  ae::Asset missing((dir_ / "nope").string(), ae::FILE_MODE_READ);
  missing.read_data();
  EXPECT_FALSE(missing.is_available());
  EXPECT_EQ(missing.get_filedata(), nullptr);

  // Write mode opens, so truncates, and reads nothing.
  const std::string path = write_file("w", "content");
  ae::Asset writer(path, ae::FILE_MODE_WRITE);
  writer.read_data();
  EXPECT_FALSE(writer.is_available());
  EXPECT_EQ(fs::file_size(path), 0u);

  ae::Asset folder(dir_.string(), ae::FILE_MODE_READ);
  folder.read_data();
  EXPECT_FALSE(folder.is_available());

  // A device that opens is read like an empty file.
  ae::Asset device("/dev/null", ae::FILE_MODE_READ);
  device.read_data();
  EXPECT_TRUE(device.is_available());
  EXPECT_EQ(device.get_filesize(), 0);
  ASSERT_NE(device.get_filedata(), nullptr);
  EXPECT_EQ(device.get_filedata()[0], 0);
  ae::io::UnixFile null_file("/dev/null", "rb");
  // Starts at -1 to show that the call really stores the 0.
  int64_t size = -1;
  EXPECT_TRUE(null_file.filesize(size));
  EXPECT_EQ(size, 0);
}

TEST_F(AssetTest, SequencePathsReadNothingAndLoseTheirFrameNumber) {
  struct Case {
    const char* path;
    const char* rewritten;
    int frame;
  };
  // The path is cut at its last '_' and ".seq" is appended again; the number is read up to the
  // first character that is not a digit, so "3x" gives 3.
  const Case cases[] = {
      {"dir/img_12.seq", "dir/img.seq", 12}, {"x_7.seq", "x.seq", 7}, {"a_b_3x.seq", "a_b.seq", 3},
      {"noframe.seq", "noframe.seq", 0},  // no '_': the path stays
      {"dir_1/img.seq", "dir.seq", 1},    // the last '_' may lie in a folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ae::Asset asset(c.path, ae::FILE_MODE_READ);
    EXPECT_TRUE(asset.is_seq());
    // A second object is probed so that read_data below still starts from the original path;
    // another pass over "a_b.seq" could cut it at its remaining '_'.
    ae::Asset probe(c.path, ae::FILE_MODE_READ);
    const auto [path, frame] = probe.seq_pre_process();
    EXPECT_EQ(path, c.rewritten);
    EXPECT_EQ(frame, c.frame);
    asset.read_data();
    EXPECT_FALSE(asset.is_available());
    EXPECT_EQ(asset.get_filename(), c.rewritten);
  }
  // The suffix must be at the very end and in lower case.
  for (const char* not_seq : {"a.SEQ", "a.seq.png", "noext", "a.seqx"}) {
    ae::Asset asset(not_seq, ae::FILE_MODE_READ);
    EXPECT_FALSE(asset.is_seq()) << not_seq;
  }
}

TEST_F(AssetTest, WritesFollowTheModeAndPosition) {
  const std::string path = write_file("out", "abcdef");
  ae::Asset update(path, ae::FILE_MODE_READ_UPDATE);
  // Writing at the start overwrites bytes in place and does not insert or truncate. The file is
  // read back while the Asset still exists, so write must leave nothing buffered.
  update.write("XY", 2, ae::SEEK_POSITION_START);
  EXPECT_EQ(read_file(path), "XYcdef");
  update.write("!", 1, ae::SEEK_POSITION_END);
  EXPECT_EQ(read_file(path), "XYcdef!");

  ae::Asset truncating(path, ae::FILE_MODE_WRITE);
  // Opening in write mode empties the file first, so its end is position 0 and the old text is
  // gone.
  truncating.write("new", 3, ae::SEEK_POSITION_END);
  EXPECT_EQ(read_file(path), "new");

  ae::Asset reader(path, ae::FILE_MODE_READ);
  // A write in read mode is dropped without any effect on the file.
  reader.write("zz", 2, ae::SEEK_POSITION_START);
  EXPECT_EQ(read_file(path), "new");

  // Read-and-update does not create a missing file.
  const std::string absent = (dir_ / "absent").string();
  ae::Asset none(absent, ae::FILE_MODE_READ_UPDATE);
  none.write("q", 1, ae::SEEK_POSITION_START);
  EXPECT_FALSE(fs::exists(absent));
}

TEST_F(AssetTest, UpdateDataCopiesAndTerminates) {
  ae::Asset asset("mem", ae::FILE_MODE_READ);
  std::string text = "hello";
  asset.update_data(text);
  // Changing the source afterwards shows that the asset holds its own copy.
  text[0] = 'j';
  ASSERT_TRUE(asset.is_available());
  EXPECT_STREQ(asset.get_filedata(), "hello");
  EXPECT_EQ(asset.get_filesize(), 5);
  asset.update_data("ab", 2);
  // The shorter text must get its own terminator, or the rest of "hello" would show through.
  EXPECT_STREQ(asset.get_filedata(), "ab");
}

TEST_F(AssetTest, UnixFileReportsShortReadsAndPositions) {
  const std::string path = write_file("f", "0123456789");
  ae::io::UnixFile file(path, "rb");
  ASSERT_TRUE(file.is_open());
  int64_t size = 0;
  EXPECT_TRUE(file.filesize(size));
  EXPECT_EQ(size, 10);
  char buf[16] = {};
  EXPECT_TRUE(file.read(buf, 4, 1));
  int64_t pos = 0;
  EXPECT_TRUE(file.tell(pos));
  EXPECT_EQ(pos, 4);
  // Six bytes are left and sixteen are asked for; a partial read counts as failure.
  EXPECT_FALSE(file.read(buf, 1, 16));  // short, at the end
  EXPECT_TRUE(file.seek(2, SEEK_SET));
  EXPECT_TRUE(file.close());
  // Closing twice is harmless but reports false the second time.
  EXPECT_FALSE(file.close());
  EXPECT_FALSE(file.open((dir_ / "missing").string(), "rb"));
  // No file is open at this point, yet flush reports success, unlike close.
  EXPECT_TRUE(file.flush());
}

}  // namespace
