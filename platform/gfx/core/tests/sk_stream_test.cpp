/*
 * Exercises the memory, growing and file streams by reading back what went through them, including
 * the behaviour at the end of the data and after a failed open.
 */
#include "platform/gfx/core/sk_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace {

TEST(SkStreamTest, MemoryStreamReadsToTheEnd) {
  SkMemoryStream s("abcdef", 6);
  char buf[4] = {};
  EXPECT_EQ(s.read(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  // Four of the six bytes are already read, so a skip of 10 stops after 2.
  EXPECT_EQ(s.skip(10), 2u);
  EXPECT_TRUE(s.isAtEnd());
  EXPECT_EQ(s.read(buf, 1), 0u);
  EXPECT_TRUE(s.rewind());
  EXPECT_EQ(s.read(buf, 1), 1u);
}

TEST(SkStreamTest, DynamicStreamCollects) {
  SkDynamicMemoryWStream w;
  w.writeText("x=");
  w.writeDecAsText(-12);
  w.writeScalarAsText(0.5f);
  auto data = w.detachAsData();
  // The three writes join without separators: "x=", "-12" and "0.5".
  EXPECT_EQ(std::string(static_cast<const char*>(data->data()), data->size()), "x=-120.5");
  EXPECT_EQ(w.bytesWritten(), 0u);
}

TEST(SkStreamTest, FileStreamWritesAndReportsFailure) {
  auto dir = std::filesystem::path(testing::TempDir()) /
             ("gfx_stream_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
              std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / "out.txt";
  {
    // The scope destroys the stream before the file is read back.
    SkFILEWStream w(file.c_str());
    ASSERT_TRUE(w.isValid());
    EXPECT_TRUE(w.writeText("hello"));
    EXPECT_EQ(w.bytesWritten(), 5u);
  }
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "hello");
  // The directory "missing" was not created, so the file cannot be opened.
  SkFILEWStream bad((dir / "missing" / "x").c_str());
  EXPECT_FALSE(bad.isValid());
  EXPECT_FALSE(bad.write("a", 1));
  std::filesystem::remove_all(dir);
}

}  // namespace
