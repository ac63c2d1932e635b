/*
 * Exercises the buffer, both readers and the file writer against real files and strings in memory.
 * Each test gets its own temporary directory, created before it and removed with its contents
 * afterwards. Failures are expected as exceptions, and several tests go on using a stream after
 * one to show that its position was kept.
 */
#include "visioninfer/lite/model_parser/base/io.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace varsok::lite::model_parser {
namespace {

class ByteStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep directories apart when tests run in parallel
    // processes.
    dir_ = std::filesystem::temp_directory_path() /
           ("io_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    // The temporary stream is destroyed at the end of this statement, so the bytes are flushed and
    // the file is closed before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::filesystem::path dir_;
};

TEST_F(ByteStreamTest, ResetLazyZeroHoldsOneByteAndSmallerKeepsStorage) {
  Buffer buffer;
  EXPECT_EQ(buffer.data(), nullptr);
  EXPECT_EQ(buffer.size(), 0u);
  buffer.ResetLazy(0);
  EXPECT_EQ(buffer.size(), 1u);
  ASSERT_NE(buffer.data(), nullptr);
  const std::string source = "abc";
  StringBufferReader reader(source);
  // A zero-byte read still demands a non-null target, which the one byte held after ResetLazy(0)
  // provides.
  reader.Read(buffer.data(), 0);
  EXPECT_EQ(reader.current(), 0u);

  buffer.ResetLazy(100);
  void* large = buffer.data();
  EXPECT_GE(buffer.capacity(), 100u);
  buffer.ResetLazy(10);
  // Ten bytes fit in the storage made for 100, so the pointer must not change while size() follows
  // the request.
  EXPECT_EQ(buffer.data(), large);
  EXPECT_EQ(buffer.size(), 10u);
}

TEST_F(ByteStreamTest, CopyDataFromCopiesTheOthersBytes) {
  Buffer source, target;
  source.ResetLazy(5);
  std::memcpy(source.data(), "hello", 5);
  target.ResetLazy(2);
  target.CopyDataFrom(source);
  // Two bytes were requested but five are copied, so the storage has to grow, yet size() remains
  // 2.
  EXPECT_GE(target.capacity(), 5u);
  EXPECT_EQ(std::string(static_cast<const char*>(target.data()), 5), "hello");
  EXPECT_EQ(target.size(), 2u);
}

TEST_F(ByteStreamTest, FileReaderCountsFromItsOffset) {
  const std::string path = WriteFile("f.bin", "0123456789");
  BinaryFileReader reader(path, 4);
  // Ten bytes less the offset of 4 leave 6, and positions count from the offset rather than from
  // the start of the file.
  EXPECT_EQ(reader.length(), 6u);
  EXPECT_EQ(reader.current(), 0u);
  EXPECT_EQ(reader.ReadToString(5), "45678");
  EXPECT_EQ(reader.current(), 5u);
  EXPECT_FALSE(reader.ReachEnd());
  char last = 0;
  reader.Read(&last, 1);
  EXPECT_EQ(last, '9');
  EXPECT_TRUE(reader.ReachEnd());
  EXPECT_THROW(reader.Read(&last, 1), std::exception);
  // Reading nothing succeeds even at the end, where reading one byte has just failed.
  EXPECT_EQ(reader.ReadToString(0), "");
}

TEST_F(ByteStreamTest, FileReaderRefusesMissingFilesOverreadsAndNullTargets) {
  EXPECT_THROW(BinaryFileReader((dir_ / "missing").string()), std::exception);
  const std::string path = WriteFile("short.bin", "abc");
  // The file has three bytes, so offset 4 lies beyond its end; offset 3 would still be accepted.
  EXPECT_THROW(BinaryFileReader(path, 4), std::exception);
  BinaryFileReader reader(path);
  char out[4];
  EXPECT_THROW(reader.Read(out, 4), std::exception);
  EXPECT_THROW(reader.Read(nullptr, 1), std::exception);
}

TEST_F(ByteStreamTest, MemoryReaderStopsAtItsEnd) {
  // The explicit length keeps the embedded zero byte, at which a plain literal would be cut to
  // "ab".
  const std::string source("ab\0cd", 5);
  StringBufferReader reader(source);
  EXPECT_EQ(reader.length(), 5u);
  EXPECT_EQ(reader.ReadToString(3), std::string("ab\0", 3));
  char out[8] = {};
  // Three bytes are asked for with two left. The refusal comes before anything is copied, so the
  // cursor stays at 3 and the later read of two still succeeds.
  EXPECT_THROW(reader.Read(out, 3), std::exception);
  EXPECT_EQ(reader.current(), 3u);
  EXPECT_THROW(reader.Read(nullptr, 1), std::exception);
  reader.Read(out, 2);
  EXPECT_EQ(std::string(out, 2), "cd");
  EXPECT_TRUE(reader.ReachEnd());
  EXPECT_THROW(reader.Read(out, 1), std::exception);
}

TEST_F(ByteStreamTest, FileWriterAlignsWithZeroBytes) {
  const std::string path = (dir_ / "out.bin").string();
  WriteFile("out.bin", "old contents that must go away entirely");
  {
    BinaryFileWriter writer(path);
    const std::string head(26, 'x');
    writer.Write(head.data(), head.size());
    // 26 bytes need 6 more to reach 32, and a second call on the boundary adds none.
    EXPECT_EQ(writer.Align(8), 6u);
    EXPECT_EQ(writer.current(), 32u);
    EXPECT_EQ(writer.Align(8), 0u);
    EXPECT_THROW(writer.Write(nullptr, 1), std::exception);
  }
  // The writer's scope has ended, so its output is flushed to disk. The old text was longer than
  // 32 bytes, so an exact match also proves the truncation.
  EXPECT_EQ(ReadFile(path), std::string(26, 'x') + std::string(6, '\0'));
  // Opening for writing creates a file but not the directories leading to it.
  EXPECT_THROW(BinaryFileWriter((dir_ / "no/such/dir").string()), std::exception);
}

}  // namespace
}  // namespace varsok::lite::model_parser
