/*
 * Pins down the byte format of the builders and the behaviour of the table beneath them. Most
 * checks save a record into one table, compare the raw bytes, then load them into a second table
 * through a record with the same field order. The rest feed cut, oversized or misused input and
 * look at where the cursor stops, since a failed value must leave it at that value's start. File
 * tests work in a temporary directory of their own, made before each test and removed after it.
 */
#include "visioninfer/lite/model_parser/naive_buffer/naive_buffer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>

namespace varsok::lite::naive_buffer {
namespace {

// Copies everything the table holds, regardless of where its cursor stands.
std::string Bytes(const BinaryTable& table) {
  return {reinterpret_cast<const char*>(table.data()), static_cast<size_t>(table.size())};
}

// Returns the raw bytes, not hexadecimal text. Taking ints lets callers write values such as 0xFF,
// which a braced list of signed chars would reject as narrowing.
std::string Hex(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

// The record of the format's worked example: an int, a string and a list of int64.
struct Sample : StructBuilder {
  explicit Sample(BinaryTable* table) : StructBuilder(table) {
    NewInt32("i");
    NewStr("s");
    New<ListBuilder<Int64Builder>>("l");
  }
};

// The process id and the test name in the directory's name keep tests that run in parallel
// processes from sharing files.
class NaiveBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("naive_buffer_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) { return (dir_ / name).string(); }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::filesystem::path dir_;
};

// Integers are little-endian and lengths are 64-bit: 7 in 4 bytes, length 2 in 8, "xy", count 1 in
// 8, then element 1 in 8, which makes 30 bytes. The truncation test depends on these offsets.
const std::string kSampleBytes =
    Hex({7, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0x78, 0x79, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0,
         0, 0});

TEST_F(NaiveBufferTest, EncodesTheRecordFieldsInCreationOrder) {
  BinaryTable table;
  Sample record(&table);
  record.GetMutableField<Int32Builder>("i")->set(7);
  record.GetMutableField<StringBuilder>("s")->set("xy");
  record.GetMutableField<ListBuilder<Int64Builder>>("l")->AddNew()->set(1);
  record.Save();
  EXPECT_EQ(Bytes(table), kSampleBytes);
  // Saving leaves the cursor behind the last byte, so a further save would append.
  EXPECT_EQ(table.cursor_offset(), table.size());

  BinaryTable loaded;
  loaded.LoadFromMemory(kSampleBytes.data(), kSampleBytes.size());
  // Same fields in the same order as the writer; the bytes themselves name neither fields nor
  // types.
  Sample back(&loaded);
  back.Load();
  EXPECT_EQ(back.GetField<Int32Builder>("i").data(), 7);
  EXPECT_EQ(back.GetField<StringBuilder>("s").data(), "xy");
  EXPECT_EQ(RepeatedToVector(back.GetField<ListBuilder<Int64Builder>>("l")),
            std::vector<int64_t>{1});
}

TEST_F(NaiveBufferTest, EveryTruncationFailsAtTheValueItCuts) {
  // Value boundaries of the sample: int (4), string length (12), string bytes (14),
  // list count (22), element (30). A cut fails with the cursor at the last boundary.
  const std::vector<uint64_t> boundaries = {0, 4, 12, 14, 22, 30};
  // Stops before the full size, as 30 bytes load without error. For example, a cut at 13 leaves
  // the string one byte short: the last boundary is 12, but the expected cursor is 4, where the
  // string's length begins.
  for (size_t cut = 0; cut < kSampleBytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    BinaryTable table;
    table.LoadFromMemory(kSampleBytes.data(), cut);
    Sample record(&table);
    // Fields before the cut are read and advance the cursor; the field that fails does not.
    EXPECT_THROW(record.Load(), std::exception);
    uint64_t expected = 0;
    for (uint64_t b : boundaries)
      if (b <= cut) expected = b;
    // The string's length and bytes are one value.
    if (expected == 12) expected = 4;
    EXPECT_EQ(table.cursor_offset(), expected);
  }
}

TEST_F(NaiveBufferTest, PrimaryKindsRoundTripWithTheirWidths) {
  // The values are picked to expose mistakes in width, sign or byte order: -2 and 0xFFFFFFF0
  // differ in signedness, the smallest int64 needs all 64 bits, and each byte of
  // 0x0102030405060708 is different.
  struct AllKinds : StructBuilder {
    explicit AllKinds(BinaryTable* t) : StructBuilder(t) {
      NewBool("b", true);
      NewChar("c", 'q');
      NewInt32("i", -2);
      NewUInt32("u", 0xFFFFFFF0u);
      NewInt64("l", std::numeric_limits<int64_t>::min());
      NewUInt64("ul", 0x0102030405060708ull);
      NewFloat32("f", 1.5f);
      NewFloat64("d", -0.25);
      New<EnumBuilder<core::Type>>("e")->set(core::Type::Enum);
    }
  };
  BinaryTable table;
  AllKinds record(&table);
  record.Save();
  // 42 bytes, the sum of the widths: there is no padding between fields, and the enum takes 4
  // bytes.
  ASSERT_EQ(table.size(), 1u + 1 + 4 + 4 + 8 + 8 + 4 + 8 + 4);
  EXPECT_EQ(Bytes(table).substr(0, 6), Hex({1, 'q', 0xFE, 0xFF, 0xFF, 0xFF}));
  // "ul" starts at 1 + 1 + 4 + 4 + 8 = 18 and is stored lowest byte first.
  EXPECT_EQ(Bytes(table).substr(18, 8), Hex({8, 7, 6, 5, 4, 3, 2, 1}));

  BinaryTable loaded;
  const std::string bytes = Bytes(table);
  loaded.LoadFromMemory(bytes.data(), bytes.size());
  // Declares the same layout without initial values, so the values checked below must come from
  // the loaded bytes.
  struct Defaults : StructBuilder {
    explicit Defaults(BinaryTable* t) : StructBuilder(t) {
      NewBool("b");
      NewChar("c");
      NewInt32("i");
      NewUInt32("u");
      NewInt64("l");
      NewUInt64("ul");
      NewFloat32("f");
      NewFloat64("d");
      New<EnumBuilder<core::Type>>("e");
    }
  } back(&loaded);
  back.Load();
  EXPECT_TRUE(back.GetField<BoolBuilder>("b").data());
  EXPECT_EQ(back.GetField<CharBuilder>("c").data(), 'q');
  EXPECT_EQ(back.GetField<Int32Builder>("i").data(), -2);
  EXPECT_EQ(back.GetField<UInt32Builder>("u").data(), 0xFFFFFFF0u);
  EXPECT_EQ(back.GetField<Int64Builder>("l").data(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(back.GetField<UInt64Builder>("ul").data(), 0x0102030405060708ull);
  EXPECT_EQ(back.GetField<Float32Builder>("f").data(), 1.5f);
  EXPECT_EQ(back.GetField<Float64Builder>("d").data(), -0.25);
  EXPECT_EQ(back.GetField<EnumBuilder<core::Type>>("e").data(), core::Type::Enum);
  // Nothing is left over, so reading consumed exactly what saving produced.
  EXPECT_EQ(loaded.free_size(), 0u);
}

// Several builders report Unknown although they save and load normally: char, the unsigned
// integers, the raw list and the struct. Code that dispatches on type() cannot tell these apart.
TEST_F(NaiveBufferTest, BuilderTypeCodes) {
  BinaryTable t;
  EXPECT_EQ(BoolBuilder(&t).type(), core::Type::Bool);
  EXPECT_EQ(Int32Builder(&t).type(), core::Type::Int32);
  EXPECT_EQ(Int64Builder(&t).type(), core::Type::Int64);
  EXPECT_EQ(Float32Builder(&t).type(), core::Type::Float32);
  EXPECT_EQ(Float64Builder(&t).type(), core::Type::Float64);
  EXPECT_EQ(StringBuilder(&t).type(), core::Type::String);
  EXPECT_EQ(EnumBuilder<core::Type>(&t).type(), core::Type::Enum);
  EXPECT_EQ(ListBuilder<Int32Builder>(&t).type(), core::Type::List);
  EXPECT_EQ(CharBuilder(&t).type(), core::Type::Unknown);
  EXPECT_EQ(UInt32Builder(&t).type(), core::Type::Unknown);
  EXPECT_EQ(UInt64Builder(&t).type(), core::Type::Unknown);
  EXPECT_EQ(PrimaryListBuilder<char>(&t).type(), core::Type::Unknown);
  EXPECT_EQ(StructBuilder(&t).type(), core::Type::Unknown);
}

TEST_F(NaiveBufferTest, EmptyValuesAndBlobs) {
  BinaryTable table;
  StructBuilder empty(&table);
  empty.Save();
  // A struct adds no header or field count, so one without fields leaves no trace in the table.
  EXPECT_EQ(table.size(), 0u);
  StringBuilder(&table).Save();
  ListBuilder<StringBuilder>(&table).Save();
  // Two 8-byte zeros: the length of the empty string and the count of the empty list.
  EXPECT_EQ(Bytes(table), std::string(16, '\0'));

  BinaryTable blob_table;
  const char data[12] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b'};
  PrimaryListBuilder<char> blob(&blob_table);
  blob.set(data, sizeof data);
  blob.Save();
  EXPECT_EQ(Bytes(blob_table), Hex({12, 0, 0, 0, 0, 0, 0, 0}) + std::string(data, 12));

  BinaryTable loaded;
  const std::string bytes = Bytes(blob_table);
  loaded.LoadFromMemory(bytes.data(), bytes.size());
  PrimaryListBuilder<char> back(&loaded);
  back.Load();
  // The length is 8 bytes in the data but comes back as a signed 32-bit count.
  EXPECT_EQ(back.size(), 12);
  // Viewed inside the table, not copied.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(back.data()), loaded.data() + 8);
  EXPECT_EQ(std::string(back.data(), 12), std::string(data, 12));
}

TEST_F(NaiveBufferTest, RefusesMisuseAndImplausibleLengths) {
  // A count or length of 1 followed by one byte, so the same input is valid for both the list and
  // the blob below.
  const std::string two_strings = Hex({1, 0, 0, 0, 0, 0, 0, 0, 'a'});
  BinaryTable loaded;
  loaded.LoadFromMemory(two_strings.data(), two_strings.size());
  // A loaded table is read-only: neither saving into it nor asking it for more room is allowed.
  EXPECT_THROW(Int32Builder(&loaded, 1).Save(), std::exception);
  EXPECT_THROW(loaded.Require(1), std::exception);

  {  // A list that already holds elements.
    BinaryTable t;
    t.LoadFromMemory(two_strings.data(), two_strings.size());
    ListBuilder<CharBuilder> list(&t);
    list.AddNew();
    EXPECT_THROW(list.Load(), std::exception);
    // The refusal comes before the count is read, so the cursor has not moved.
    EXPECT_EQ(t.cursor_offset(), 0u);
  }
  {  // A blob that already holds data.
    BinaryTable t;
    t.LoadFromMemory(two_strings.data(), two_strings.size());
    PrimaryListBuilder<char> blob(&t);
    // The first load succeeds and leaves the blob holding "a"; that makes the second one an error.
    blob.Load();
    EXPECT_THROW(blob.Load(), std::exception);
  }
  {  // Blob lengths past the signed 32-bit count, a count past the data.
    // Little-endian 0x80000000 is 2147483648, one more than a signed 32-bit count can hold.
    const std::string huge = Hex({0, 0, 0, 0x80, 0, 0, 0, 0}) + "x";
    BinaryTable t;
    t.LoadFromMemory(huge.data(), huge.size());
    EXPECT_THROW(PrimaryListBuilder<char>(&t).Load(), std::exception);
    BinaryTable s;
    const std::string long_string = Hex({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + "x";
    s.LoadFromMemory(long_string.data(), long_string.size());
    EXPECT_THROW(StringBuilder(&s).Load(), std::exception);
    // Length and bytes count as one value, so the cursor returns to the start and the list below
    // reads the same 8 bytes as its count.
    EXPECT_EQ(s.cursor_offset(), 0u);
    ListBuilder<Int64Builder> list(&s);
    // Fails at the first element instead of reserving 2^64 - 1 of them.
    EXPECT_THROW(list.Load(), std::exception);
    // The element being read when the data ran out stays in the list, and the cursor stays behind
    // the count. After a failed load the list is therefore not empty.
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(s.cursor_offset(), 8u);
  }
  BinaryTable t;
  StructBuilder record(&t);
  record.NewInt32("x");
  // Field names are unique within a record, even between fields of different types.
  EXPECT_THROW(record.NewStr("x"), std::exception);
  EXPECT_THROW(record.GetField<Int32Builder>("y"), std::exception);
  ListBuilder<Int32Builder> list(&t);
  list.AddNew();
  EXPECT_THROW(list.Get(1), std::exception);
  EXPECT_THROW(list.GetMutable(1), std::exception);
  list.Clear();
  EXPECT_EQ(list.size(), 0u);
}

TEST_F(NaiveBufferTest, FilesSaveWholeBuffersAppendAndLoadRanges) {
  BinaryTable first;
  Int32Builder(&first, 0x11223344).Save();
  Int32Builder(&first, 0x55667788).Save();
  // The whole buffer is written even with the cursor moved back.
  BinaryTable second;
  // Makes room for 3 bytes without moving the cursor, so the table has size 3 and offset 0.
  second.Require(3);
  const std::string path = Path("model.nb");
  // The file ends up with 8 + 8 + 3 = 19 bytes; the offsets below are counted against that.
  first.SaveToFile(path);
  first.AppendToFile(path);
  second.AppendToFile(path);
  EXPECT_EQ(ReadFile(path), Bytes(first) + Bytes(first) + std::string(3, '\0'));
  EXPECT_EQ(second.size(), 3u);
  EXPECT_EQ(second.cursor_offset(), 0u);

  BinaryTable rest;
  // Without a length the rest of the file is read: bytes 12 to 18, the second value of the second
  // copy and the three zeros.
  rest.LoadFromFile(path, 12);
  EXPECT_EQ(Bytes(rest), Bytes(first).substr(4) + std::string(3, '\0'));
  EXPECT_FALSE(rest.is_mutable());
  BinaryTable range;
  // Offset 8, length 4: the first value of the second copy.
  range.LoadFromFile(path, 8, 4);
  Int32Builder value(&range);
  value.Load();
  EXPECT_EQ(value.data(), 0x11223344);
  BinaryTable at_end;
  // An offset equal to the file size is a valid, empty range; 20, one further, fails below.
  at_end.LoadFromFile(path, 19);
  EXPECT_EQ(at_end.size(), 0u);

  EXPECT_THROW(BinaryTable().LoadFromFile(Path("missing")), std::exception);
  // 10 + 10 = 20 runs past the 19 bytes; the range is refused, not shortened.
  EXPECT_THROW(BinaryTable().LoadFromFile(path, 10, 10), std::exception);
  EXPECT_THROW(BinaryTable().LoadFromFile(path, 20), std::exception);
  EXPECT_THROW(first.SaveToFile(Path("no/dir/x")), std::exception);
}

}  // namespace
}  // namespace varsok::lite::naive_buffer
