/*
 * Checks the tensor stream from three sides: against a stored fixture in both directions, by round
 * trips through a file, and with inputs that must be refused. The fixture pins the exact byte
 * layout, which a round trip alone could not, as a matching mistake in reader and writer would
 * cancel out. Malformed streams are mostly made by splicing the fixture at fixed offsets, so those
 * offsets and the fixture have to change together.
 */
#include "visioninfer/lite/model_parser/pb/lod_tensor_stream.h"

#include <gtest/gtest.h>

#include <cstring>

#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/model_parser/base/io.h"
#include "visioninfer/lite/model_parser/tests/test_files.h"

namespace varsok::lite::model_parser::pb {
namespace {

using lite::testing::Fixture;
using lite::testing::PutTensor;
using lite::testing::TempDir;
using lite::testing::Values;

// Copies the value in the host's byte order, which matches the stream format on a little-endian
// host.
std::string Le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string Le64(uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

// The fixture: stream version, L = 1, B = 24 and three offsets (44 bytes), the
// tensor version at 44, D at 48, the description from 52 (its element type at 53).
constexpr size_t kTensorVersion = 44;
constexpr size_t kDescSize = 48;
// One past the description's start, because the field tag takes the byte at 52.
constexpr size_t kElementType = 53;

TEST(LoDTensorStreamTest, ReadsTheGeneratorsStream) {
  const std::string bytes = Fixture("lod_tensor.bin");
  StringBufferReader reader(bytes);
  TensorLite tensor;
  LoDTensorDeserializer().ForwardRead(&tensor, &reader);
  // Proves that the reader consumed the whole fixture and not a byte less.
  EXPECT_TRUE(reader.ReachEnd());
  EXPECT_EQ(tensor.dims().data(), (std::vector<int64_t>{2}));
  EXPECT_EQ(tensor.precision(), PrecisionType::kFloat);
  EXPECT_TRUE(tensor.persistable());
  EXPECT_EQ(tensor.lod(), (LoD{{0, 1, 2}}));
  EXPECT_EQ(Values<float>(tensor), (std::vector<float>{1.5f, -2.0f}));
}

TEST(LoDTensorStreamTest, WritesWhatTheGeneratorWrites) {
  // The description bytes come from the protobuf runtime on both sides, so the
  // whole stream must agree.
  TempDir dir;
  Scope scope;
  TensorLite* tensor = PutTensor<float>(&scope, "w", {2}, {1.5f, -2.0f});
  tensor->set_lod({{0, 1, 2}});
  {
    // The inner scope destroys the writer before the file is read back for comparison.
    BinaryFileWriter writer(dir / "w");
    LoDTensorSerializer().ForwardWrite(*tensor, &writer, 0);
  }
  EXPECT_EQ(lite::testing::ReadFile(dir / "w"), Fixture("lod_tensor.bin"));
}

// Writes the same tensor twice and reads it twice. With no separator between streams, the second
// read works only if the first stopped exactly at its end; reusing one saver and one loader also
// shows that their scratch buffers carry nothing over.
template <typename T>
void RoundTrip(PrecisionType precision, std::vector<int64_t> dims, std::vector<T> values,
               const LoD& lod) {
  TempDir dir;
  Scope scope;
  TensorLite* tensor = PutTensor<T>(&scope, "t", dims, values);
  tensor->set_lod(lod);
  LoDTensorSerializer saver;
  {
    BinaryFileWriter writer(dir / "t");
    // Two streams back to back through one serializer.
    saver.ForwardWrite(*tensor, &writer);
    saver.ForwardWrite(*tensor, &writer);
  }
  BinaryFileReader reader(dir / "t");
  LoDTensorDeserializer loader;
  for (int i = 0; i < 2; ++i) {
    // A fresh tensor each time, so values left from the first stream cannot make the second pass.
    TensorLite back;
    loader.ForwardRead(&back, &reader);
    EXPECT_EQ(back.precision(), precision);
    EXPECT_EQ(back.dims().data(), dims);
    EXPECT_EQ(back.lod(), lod);
    EXPECT_EQ(Values<T>(back), values);
  }
  EXPECT_TRUE(reader.ReachEnd());
}

TEST(LoDTensorStreamTest, RoundTripsEveryElementType) {
  RoundTrip<int16_t>(PrecisionType::kInt16, {3}, {1, -2, 30000}, {});
  RoundTrip<int32_t>(PrecisionType::kInt32, {1, 2}, {7, -7}, {{0, 2}});
  // 2^40 does not fit in 32 bits, so a narrowed element would show up, and two levels of different
  // length exercise the level loop.
  RoundTrip<int64_t>(PrecisionType::kInt64, {2}, {int64_t{1} << 40, -1}, {{0, 1}, {0, 1, 2}});
  RoundTrip<float>(PrecisionType::kFloat, {}, {3.25f}, {});  // a scalar counts one element
  RoundTrip<int8_t>(PrecisionType::kInt8, {2, 2}, {-128, 127, 0, 1}, {});
}

TEST(LoDTensorStreamTest, WritesLevelSizesInBytes) {
  TempDir dir;
  Scope scope;
  TensorLite* tensor = PutTensor<int32_t>(&scope, "t", {}, {5});
  tensor->set_lod({{0, 1, 3}});
  {
    BinaryFileWriter writer(dir / "t");
    LoDTensorSerializer().ForwardWrite(*tensor, &writer);
  }
  const std::string bytes = lite::testing::ReadFile(dir / "t");
  uint64_t size = 0;
  // The first level's size follows the 4-byte version and the 8-byte level count, hence offset 12.
  // Three offsets of 8 bytes make 24; a count of entries would give 3.
  std::memcpy(&size, bytes.data() + 12, 8);
  EXPECT_EQ(size, 24u);
}

TEST(LoDTensorStreamTest, RefusesTensorsItCannotWrite) {
  Scope scope;
  TempDir dir;
  // The refused calls share this writer and may leave partial streams in it, which is harmless
  // because the file is never read.
  BinaryFileWriter writer(dir / "t");
  LoDTensorSerializer saver;
  PutTensor<bool>(&scope, "b", {1}, {true});
  PutTensor<double>(&scope, "d", {1}, {1.0});
  PutTensor<uint8_t>(&scope, "u", {1}, {1});
  for (const char* name : {"b", "d", "u"}) {
    EXPECT_THROW(saver.ForwardWrite(scope.FindVar(name)->Get<TensorLite>(), &writer),
                 std::exception)
        << name;
  }
  TensorLite* f = PutTensor<float>(&scope, "f", {1}, {1.0f});
  EXPECT_THROW(saver.ForwardWrite(*f, &writer, 1), std::exception);
  // Only the target changes, so the host check is what refuses this otherwise writable tensor.
  f->set_target(TargetType::kOpenCL);
  EXPECT_THROW(saver.ForwardWrite(*f, &writer), std::exception);
  // A shape larger than what the tensor holds would be read past its bytes.
  TensorLite* small = PutTensor<float>(&scope, "s", {1}, {1.0f});
  // Four floats need 16 bytes, but the tensor was filled with one float of 4.
  small->Resize(std::vector<int64_t>{4});
  EXPECT_THROW(saver.ForwardWrite(*small, &writer), std::exception);
}

TEST(LoDTensorStreamTest, RejectsMalformedStreams) {
  const std::string good = Fixture("lod_tensor.bin");
  // Starts at the description's length, so a case can swap the tensor version and keep everything
  // after it.
  const std::string tail = good.substr(kDescSize);
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string fp64 = good;
  // Both element type codes used here are below 128 and fit in one varint byte, so the description
  // keeps its length and still parses; the refusal comes from the type alone.
  fp64[kElementType] = 6;
  std::string uint8 = good;
  uint8[kElementType] = 20;
  std::string negative_d = good;
  const int32_t minus_one = -1;
  std::memcpy(negative_d.data() + kDescSize, &minus_one, 4);
  // TensorDesc{FP32, dims {1000000}} with 8 bytes of data.
  const std::string big = "\x08\x05\x10\xc0\x84\x3d";
  // Each case is valid up to the field it spoils, so the intended check is the one reached. A
  // level size of 20 fails the multiple-of-8 test, whereas 2^62 passes that test and fails against
  // the bytes left. In the last case 1000000 floats need 4000000 bytes and only 8 follow, which
  // must be noticed before the tensor is sized.
  const Case cases[] = {
      {"empty", ""},
      {"stream version 1", Le32(1) + good.substr(4)},
      {"tensor version 1", good.substr(0, kTensorVersion) + Le32(1) + tail},
      {"level size not a multiple of 8", Le32(0) + Le64(1) + Le64(20) + good.substr(20)},
      {"level count past the stream", Le32(0) + Le64(uint64_t{1} << 60) + good.substr(12)},
      {"level size past the stream", Le32(0) + Le64(1) + Le64(uint64_t{1} << 62) + good.substr(20)},
      {"negative description size", negative_d},
      {"FP64 element type", fp64},
      {"UINT8 element type", uint8},
      {"data cut short", good.substr(0, good.size() - 1)},
      {"dims larger than the data",
       Le32(0) + Le64(0) + Le32(0) + Le32(6) + big + std::string(8, '\0')},
  };
  for (const auto& c : cases) {
    StringBufferReader reader(c.bytes);
    TensorLite tensor;
    EXPECT_THROW(LoDTensorDeserializer().ForwardRead(&tensor, &reader), std::exception) << c.what;
  }
}

}  // namespace
}  // namespace varsok::lite::model_parser::pb
