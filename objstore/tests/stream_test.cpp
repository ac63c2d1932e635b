/*
 * Checks how the memory, file and string streams keep to their bounds, move their positions and
 * report failures. File streams are built on a descriptor with a start offset or on a path, and
 * their positions count from that start. A successful seek returns the new position on the memory
 * and string streams but 0 on the file input stream. Reads and writes return the byte count, or -1
 * on failure, with the file streams keeping the system's error in last_error.
 */
#include "objstore/stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>

namespace tarvo::obx::cppsdk {
namespace {

// A temporary file, open for reading and writing and removed at the end of the test. Tests declare
// it before the streams that use its descriptor, so that it outlives them.
class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    // mkstemp writes the chosen name over the X's, so this must be a writable array, and the path
    // is copied from it only after the call.
    char pattern[] = "/tmp/obx-stream-XXXXXX";
    _fd = mkstemp(pattern);
    _path = pattern;
    // Writing leaves the descriptor's position just past the content; the range test relies on
    // that when it expects 1000.
    if (!content.empty())
      EXPECT_EQ(write(_fd, content.data(), content.size()), ssize_t(content.size()));
  }
  ~TempFile() {
    close(_fd);
    unlink(_path.c_str());
  }
  int fd() const { return _fd; }
  const std::string& path() const { return _path; }
  std::string read_all() const {
    // Seeking to the end yields the size but moves the shared position; pread then reads from
    // offset 0 without using it.
    std::string out(size_t(lseek(_fd, 0, SEEK_END)), '\0');
    EXPECT_EQ(pread(_fd, out.data(), out.size(), 0), ssize_t(out.size()));
    return out;
  }

 private:
  int _fd;
  std::string _path;
};

// The byte at offset i is the last decimal digit of i, so digits(12) is "012345678901" and a read
// at a wrong offset usually shows.
std::string digits(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += char('0' + i % 10);
  return s;
}

TEST(StreamTest, MemoryInputStreamStaysWithinItsBytes) {
  MemoryInputStream stream("0123456789");
  char buffer[16];
  // The end itself is a valid position, where reads give 0; one further is refused.
  EXPECT_EQ(stream.seek(10), 10);
  EXPECT_EQ(stream.read(buffer, 5), 0);
  EXPECT_EQ(stream.seek(11), -1);
  EXPECT_EQ(stream.tell(), 10) << "a refused seek changes nothing";
  EXPECT_EQ(stream.seek(6), 6);
  EXPECT_EQ(stream.read(buffer, 10), 4);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(stream.read(buffer, -1), -1);
  std::string text = "old";
  EXPECT_EQ(stream.read(3, &text), 0);
  EXPECT_EQ(text, "") << "a read into a text at the end empties it";
}

TEST(StreamTest, FileInputStreamReadsOnlyItsRange) {
  TempFile file(digits(1000));
  // Covers file offsets 100 to 149. Position 0 of the stream is offset 100, so the seek to 10
  // below reads from offset 110.
  FileInputStream stream(file.fd(), 100, 50);
  EXPECT_EQ(stream.tell(), 0);
  char buffer[80];
  EXPECT_EQ(stream.read(buffer, 80), 50);
  EXPECT_EQ(std::string(buffer, 50), digits(1000).substr(100, 50));
  EXPECT_EQ(stream.read(buffer, 80), 0);
  EXPECT_EQ(stream.seek(10), 0);
  EXPECT_EQ(stream.read(buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), digits(1000).substr(110, 5));
  // The descriptor's own position never moves.
  EXPECT_EQ(lseek(file.fd(), 0, SEEK_CUR), 1000);
  // A negative position is refused; one past the end is kept, and reads there give nothing.
  EXPECT_EQ(stream.seek(-1), -1);
  // Adding the start of 100 to this position would overflow int64_t.
  EXPECT_EQ(stream.seek(std::numeric_limits<int64_t>::max()), -1) << "past what the offset holds";
  EXPECT_EQ(stream.seek(500), 0);
  EXPECT_EQ(stream.tell(), 500);
  EXPECT_EQ(stream.read(buffer, 80), 0);
  // Unlike the memory stream, which empties the text at its end, the file stream leaves it as it
  // was.
  std::string past = "keep";
  EXPECT_EQ(stream.read(80, &past), 0);
  EXPECT_EQ(past, "keep");
  std::string text = "keep";
  EXPECT_EQ(stream.read(0, &text), 0);
  EXPECT_EQ(text, "keep");
}

// A read into a text takes all it is asked for that the range holds, however much that is.
TEST(StreamTest, AFileReadIntoATextTakesTheWholeRange) {
  const std::string content = digits(70 << 20);
  TempFile file(content);
  FileInputStream stream(file.fd(), 0, -1);
  std::string text;
  // Asks for 80 MiB of a 70 MiB file; the length of -1 lets the range run to the file's end.
  EXPECT_EQ(stream.read(int64_t(80) << 20, &text), int64_t(content.size()));
  EXPECT_EQ(text.size(), content.size());
  // Comparing only the tail shows that the last bytes are in place, without printing 70 MiB on a
  // failure.
  EXPECT_EQ(text.compare(text.size() - 10, 10, content, content.size() - 10, 10), 0);
}

TEST(StreamTest, FileInputStreamSizesAndFailures) {
  TempFile file(digits(300));
  EXPECT_EQ(FileInputStream(file.path()).get_size(), 300);
  // From offset 120 to the end of 300 bytes leaves 180.
  EXPECT_EQ(FileInputStream(file.fd(), 120, -1).get_size(), 180);
  // A failed open does not throw: it shows as a descriptor of -1 and a stored error.
  FileInputStream missing("/nonexistent/obx/file");
  EXPECT_EQ(missing.fd(), -1);
  EXPECT_NE(missing.last_error(), 0);
  char buffer[4];
  EXPECT_EQ(missing.read(buffer, 4), -1);
}

// A stream over a descriptor that never opened fails each read and write with the system's
// error for it, also where nothing is left to read; it never reads as an empty file.
TEST(StreamTest, ADescriptorThatNeverOpenedFailsWithItsError) {
  char buffer[4];
  FileInputStream whole(-1);
  EXPECT_EQ(whole.read(buffer, 4), -1);
  EXPECT_EQ(whole.last_error(), EBADF);
  FileInputStream range(-1, 0, 10);
  EXPECT_EQ(range.read(buffer, 4), -1);
  EXPECT_EQ(range.last_error(), EBADF);
  FileInputStream missing("/nonexistent/obx/file");
  EXPECT_EQ(missing.read(buffer, 4), -1) << "nothing is left of its size 0, yet it fails";
  // The read's own error is reported now, whatever the open had stored.
  EXPECT_EQ(missing.last_error(), EBADF);
  std::string text = "keep";
  EXPECT_EQ(missing.read(4, &text), -1);
  EXPECT_EQ(text, "keep");
  FileOutputStream out(-1, 0);
  EXPECT_EQ(out.write("ab", 2), -1);
  EXPECT_EQ(out.last_error(), EBADF);
}

TEST(StreamTest, FileOutputStreamWritesAtItsStart) {
  TempFile file("");
  // Writing at 4096 in an empty file leaves a gap before the data, hence the size of 4096 + 10 =
  // 4106, while tell counts from the start and gives 10.
  FileOutputStream stream(file.fd(), 4096);
  EXPECT_EQ(stream.write("abcdefghij", 10), 10);
  EXPECT_EQ(stream.tell(), 10);
  // Before its start lies another range's bytes: a negative position is refused.
  EXPECT_EQ(stream.seek(-1), -1);
  EXPECT_EQ(stream.tell(), 10);
  std::string all = file.read_all();
  ASSERT_EQ(all.size(), 4106u);
  EXPECT_EQ(all.substr(4096), "abcdefghij");
  // Reopened by path: never truncated.
  {
    FileOutputStream by_path(file.path(), 0);
    EXPECT_EQ(by_path.write(std::string("XY")), 2);
  }
  EXPECT_EQ(file.read_all().size(), 4106u);
  EXPECT_EQ(file.read_all().substr(0, 2), "XY");
}

TEST(StreamTest, StringOutputStreamOverwritesAndExtends) {
  std::string text = "12345678";
  StringOutputStream stream(&text);
  EXPECT_EQ(stream.write("abc", 3), 3);
  EXPECT_EQ(text, "abc45678");
  EXPECT_EQ(stream.seek(6), 6);
  // Positions 6 and 7 are overwritten and the third byte is appended, so the text grows from 8 to
  // 9.
  EXPECT_EQ(stream.write("XYZ", 3), 3);
  EXPECT_EQ(text, "abc456XYZ");
  EXPECT_EQ(stream.seek(12), 12);
  // The explicit length keeps the three zero bytes that the seek added; without it the expected
  // string would end at the first of them.
  EXPECT_EQ(text, std::string("abc456XYZ\0\0\0", 12));
  EXPECT_EQ(stream.seek(-1), -1);
}

TEST(StreamTest, WritingATextIsASlotOfItsOwn) {
  // A stream that takes texts its own way is reached through the interface.
  class TextCounting : public OutputStream {
   public:
    int64_t seek(int64_t) override { return 0; }
    int64_t tell() const override { return 0; }
    int64_t write(const char*, int64_t length) override { return length; }
    int64_t reserve(int64_t) override { return 0; }
    int64_t write(const std::string& text) override {
      ++texts;
      return int64_t(text.size());
    }
    int texts = 0;
  } counting;
  OutputStream& stream = counting;
  // Both overloads would return 3 here, so only the counter shows that the call reached the one
  // for texts.
  EXPECT_EQ(stream.write(std::string("abc")), 3);
  EXPECT_EQ(counting.texts, 1);
}

}  // namespace
}  // namespace tarvo::obx::cppsdk
