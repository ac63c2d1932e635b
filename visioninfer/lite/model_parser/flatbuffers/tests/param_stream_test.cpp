/*
 * Tests the two single-file forms that hold parameters: a stream of size-prefixed records, and one
 * combined table. Valid bytes come from fixtures or from the writer, while Payload, Record and
 * StreamOf nest to build by hand what the writer would not produce: a table, its size fields, then
 * the stream header. The bytes are read into a Scope, and the tests compare the tensors found
 * there or expect an exception. Layout numbers in the tests follow from those helpers, so a change
 * to the format has to be made in both.
 */
#include "visioninfer/lite/model_parser/flatbuffers/param_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "visioninfer/lite/model_parser/base/io.h"
#include "visioninfer/lite/model_parser/flatbuffers/param_desc.h"
#include "visioninfer/lite/model_parser/flatbuffers/param_generated.h"
#include "visioninfer/lite/model_parser/tests/test_files.h"

namespace varsok::lite::fbs {
namespace {

using lite::testing::Fixture;
using lite::testing::PutTensor;
using lite::testing::TempDir;
using lite::testing::Values;

// Copies the value's bytes in memory order, so the result is little-endian on a little-endian
// host: Le<uint16_t>(6) gives the bytes 06 00.
template <typename T>
std::string Le(T v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

std::unique_ptr<model_parser::Buffer> ToBuffer(const std::string& bytes) {
  auto buffer = std::make_unique<model_parser::Buffer>();
  // The buffer has to be given its size before the copy. A caller that passes a raw pointer to a
  // view must keep the returned owner in a variable for as long as the view is used.
  buffer->ResetLazy(bytes.size());
  std::memcpy(buffer->data(), bytes.data(), bytes.size());
  return buffer;
}

// The two LoD fields of a hand-built record.
struct StoredLoD {
  // Kept apart from the packed list so that a test can name a number of levels that the list does
  // not hold.
  int32_t level = 0;
  // Each level's length followed by its offsets; when empty, the field is left out of the table.
  std::vector<int64_t> packed;
};

// A ParamDesc table built field by field, for what our writer never produces.
std::string Payload(const std::string& name, int32_t data_type, const std::vector<int64_t>& dims,
                    const std::string& data, uint8_t variable_type = 1, bool with_dim = true,
                    const StoredLoD& lod = {}) {
  // FlatBuffers does not allow a string or vector to be created while a table is being built, so
  // the name, dims, offsets and data are all made before the tensor builder starts.
  flatbuffers::FlatBufferBuilder fbb;
  auto n = fbb.CreateString(name);
  auto dim = with_dim ? fbb.CreateVector(dims) : 0;
  auto packed = lod.packed.empty() ? 0 : fbb.CreateVector(lod.packed);
  auto bytes = fbb.CreateVector(reinterpret_cast<const int8_t*>(data.data()), data.size());
  proto::ParamDesc_::LoDTensorDescBuilder t(fbb);
  if (with_dim) t.add_dim(dim);
  if (!lod.packed.empty()) t.add_lod(packed);
  t.add_lod_level(lod.level);
  t.add_data(bytes);
  // The cast lets a test store type numbers that the reader has to refuse, such as 16.
  t.add_data_type(static_cast<proto::VarType_::Type>(data_type));
  auto tensor = t.Finish();
  // The union tag is given separately from the table it labels, so a tag of 2 can be put on a LoD
  // tensor table to test that the reader looks at the tag.
  fbb.Finish(proto::CreateParamDesc(fbb, 0, n, static_cast<proto::ParamDesc_::VariableDesc>(
                                                   variable_type),
                                    tensor.Union()));
  // The string copies the bytes out, since the builder's memory goes away on return.
  return {reinterpret_cast<const char*>(fbb.GetBufferPointer()), fbb.GetSize()};
}

// The first size counts everything after itself, and the second counts itself and the padding. A
// payload of 100 bytes with 7 bytes of padding gives 111 and 11, and takes 115 bytes in the
// stream.
std::string Record(const std::string& payload, const std::string& pad = "") {
  return Le<uint32_t>(static_cast<uint32_t>(payload.size() + 4 + pad.size())) +
         Le<uint32_t>(static_cast<uint32_t>(4 + pad.size())) + pad + payload;
}

// The header is a version, an extension size of 0, the summary size, the record count and the
// largest tensor size. The summary size covers the last two, 2 + 4 = 6 bytes, plus filler, so it
// must not be below 6. The 64 is simply larger than the data of the valid records built here; it
// is not computed from them.
std::string StreamOf(const std::vector<std::string>& records, uint16_t summary = 6) {
  std::string out = Le<uint16_t>(0) + Le<uint16_t>(0) + Le<uint16_t>(summary) +
                    Le<uint16_t>(static_cast<uint16_t>(records.size())) + Le<uint32_t>(64);
  out += std::string(summary - 6, 'x');
  for (const auto& r : records) out += r;
  return out;
}

void ReadStream(const std::string& bytes, Scope* scope) {
  model_parser::StringBufferReader reader(bytes);
  ParamDeserializer deserializer(&reader);
  deserializer.ForwardRead(scope);
}

std::string WriteStream(const Scope& scope, const std::set<std::string>& names, TempDir* dir) {
  {
    // The inner block destroys the serializer and the writer before the file is read back, so
    // whatever the writer does on closing is done by then.
    model_parser::BinaryFileWriter writer(*dir / "stream");
    ParamSerializer serializer(&writer, 0);
    serializer.ForwardWrite(scope, names);
  }
  return lite::testing::ReadFile(*dir / "stream");
}

TEST(FbsParamTest, ReadsTheGeneratorsRecord) {
  // The view gets a raw pointer, so the buffer is held in a variable that outlives it.
  auto buffer = ToBuffer(Fixture("param_w.fbs.bin"));
  const ParamDescView view(buffer.get());
  EXPECT_EQ(view.Name(), "w");
  EXPECT_EQ(view.Dim(), (std::vector<int64_t>{2}));
  EXPECT_EQ(view.GetDataType(), VarDataType::FP32);
  // Two FP32 values of 4 bytes each.
  ASSERT_EQ(view.byte_size(), 8u);
  TensorLite tensor;
  FillTensor(&tensor, view);
  EXPECT_EQ(Values<float>(tensor), (std::vector<float>{1.5f, -2.0f}));
  EXPECT_TRUE(tensor.persistable());
}

TEST(FbsParamTest, AnEmptyStreamIsTheGeneratorsTwelveBytes) {
  TempDir dir;
  Scope scope;
  // With no names the stream is just its fixed header: 2 + 2 + 2 + 2 + 4 = 12 bytes.
  EXPECT_EQ(WriteStream(scope, {}, &dir), Fixture("stream_empty.bin"));
  Scope loaded;
  ReadStream(Fixture("stream_empty.bin"), &loaded);
  EXPECT_TRUE(loaded.LocalVarNames().empty());
}

TEST(FbsParamTest, StreamRoundTripsEveryElementType) {
  TempDir dir;
  Scope scope;
  // The values are chosen to show a lost sign or a cut width: -300 does not fit in 8 bits, and 1
  // << 50 does not fit in 32.
  PutTensor<float>(&scope, "f", {2}, {1.5f, -2.0f});
  PutTensor<int8_t>(&scope, "i8", {3}, {-1, 0, 1});
  PutTensor<int32_t>(&scope, "i32", {1, 1}, {-7});
  PutTensor<bool>(&scope, "b", {2}, {true, false});
  PutTensor<int64_t>(&scope, "i64", {}, {int64_t{1} << 50});  // a scalar: one element
  PutTensor<int16_t>(&scope, "i16", {2}, {-300, 300});
  // The tensor is filled as uint16_t and then relabelled, which works because both types take two
  // bytes per element.
  PutTensor<uint16_t>(&scope, "h", {1}, {0x3c00})->set_precision(PrecisionType::kFP16);
  // No elements, so this covers a record without data as well as the sort order.
  PutTensor<float>(&scope, "B", {0}, {});
  const std::set<std::string> names = {"f", "i8", "i32", "b", "i64", "i16", "h", "B"};
  const std::string bytes = WriteStream(scope, names, &dir);
  // The largest size counts bool as 0 bytes: i64 has 8, f has 8.
  uint32_t largest = 0;
  // The largest size follows four 16-bit fields, so it starts at byte 8 and the first record
  // starts at byte 12.
  std::memcpy(&largest, bytes.data() + 8, 4);
  EXPECT_EQ(largest, 8u);
  // Records are in byte order: "B" before "b".
  uint32_t record = 0;
  std::memcpy(&record, bytes.data() + 12, 4);
  // The payload begins after the record's two 4-byte sizes. The record size leaves out its own
  // field but counts the header size, so with no padding the payload is record - 4 bytes long.
  auto first_buffer = ToBuffer(bytes.substr(12 + 8, record - 4));
  EXPECT_EQ(ParamDescView(first_buffer.get()).Name(), "B");

  Scope loaded;
  ReadStream(bytes, &loaded);
  const auto& get = [&](const char* n) -> const TensorLite& {
    return loaded.FindVar(n)->Get<TensorLite>();
  };
  EXPECT_EQ(Values<float>(get("f")), (std::vector<float>{1.5f, -2.0f}));
  EXPECT_EQ(Values<int8_t>(get("i8")), (std::vector<int8_t>{-1, 0, 1}));
  EXPECT_EQ(Values<int32_t>(get("i32")), (std::vector<int32_t>{-7}));
  EXPECT_EQ(get("b").precision(), PrecisionType::kBool);
  EXPECT_EQ(Values<bool>(get("b")), (std::vector<bool>{true, false}));
  EXPECT_TRUE(get("i64").dims().empty());
  EXPECT_EQ(Values<int64_t>(get("i64")), (std::vector<int64_t>{int64_t{1} << 50}));
  EXPECT_EQ(Values<int16_t>(get("i16")), (std::vector<int16_t>{-300, 300}));
  EXPECT_EQ(get("h").precision(), PrecisionType::kFP16);
  EXPECT_EQ(get("h").dims().data(), (std::vector<int64_t>{1}));
  EXPECT_EQ(get("B").dims().data(), (std::vector<int64_t>{0}));
}

// BOOL is stored as 0, the field's default, and FlatBuffers leaves out a field that equals its
// default. A reader must therefore take a missing type as BOOL and not as an error.
TEST(FbsParamTest, BoolParametersCarryNoTypeField) {
  ParamDesc param;
  param.SetName("b");
  param.SetDataType(VarDataType::BOOL);
  // Serializes the record; data() is read only after this.
  param.SyncBuffer();
  const auto* table = flatbuffers::GetRoot<proto::ParamDesc>(param.data());
  const auto* tensor = table->variable_as_LoDTensorDesc();
  ASSERT_NE(tensor, nullptr);
  // CheckField asks the table whether the field is stored. The ordinary accessor would give BOOL
  // either way.
  EXPECT_FALSE(reinterpret_cast<const flatbuffers::Table*>(tensor)->CheckField(
      proto::ParamDesc_::LoDTensorDesc::VT_DATA_TYPE));
  // The dims and the data are written even though both are empty.
  EXPECT_NE(tensor->dim(), nullptr);
  EXPECT_NE(tensor->data(), nullptr);
  EXPECT_THROW(param.Sync(), std::exception);
}

TEST(FbsParamTest, ReaderSkipsExtensionsAndPadding) {
  const std::string w = Payload("w", 5, {1}, Le<float>(4.0f));
  // Three parts have to be skipped by their sizes: the 3-byte extension, the 3 summary bytes
  // beyond the usual 6 (hence 9), and the 7 bytes of record padding. Missing any of them would
  // shift every later field.
  std::string bytes = Le<uint16_t>(0) + Le<uint16_t>(3) + "ext" + Le<uint16_t>(9) +
                      Le<uint16_t>(1) + Le<uint32_t>(4) + "sum" + Record(w, "padding");
  Scope scope;
  ReadStream(bytes, &scope);
  EXPECT_EQ(Values<float>(scope.FindVar("w")->Get<TensorLite>()), (std::vector<float>{4.0f}));
}

TEST(FbsParamTest, FillsExistingAndAncestorVariables) {
  Scope root;
  Scope& child = root.NewScope();
  // The variable lives in the parent and differs from the record in type, shape and LoD, so the
  // checks below show what loading replaces and what it keeps.
  TensorLite* old = PutTensor<int32_t>(&root, "w", {3}, {1, 2, 3});
  old->set_lod({{0, 3}});
  ReadStream(StreamOf({Record(Payload("w", 5, {1}, Le<float>(4.0f)))}), &child);
  // Reading through the child fills the variable found in its parent and does not create a local
  // one to hide it.
  EXPECT_EQ(child.FindLocalVar("w"), nullptr);
  const auto& t = root.FindVar("w")->Get<TensorLite>();
  EXPECT_EQ(t.precision(), PrecisionType::kFloat);
  EXPECT_EQ(Values<float>(t), (std::vector<float>{4.0f}));
  // The record carries no offsets, so the old ones stay, while type, shape and values are
  // replaced.
  EXPECT_EQ(t.lod(), (LoD{{0, 3}}));
  EXPECT_TRUE(t.persistable());
}

// Combined parameters holding one int8 tensor of one value per name.
std::string CombinedOf(const std::vector<std::string>& names) {
  CombinedParamsDesc desc;
  for (size_t i = 0; i < names.size(); ++i) {
    TensorLite tensor;
    tensor.Resize({1});
    *tensor.mutable_data<int8_t>() = static_cast<int8_t>(i + 1);
    // Values count from 1 by position, so a test can tell which of the listed parameters a
    // variable was filled from.
    FillParam(names[i], tensor, desc.AddParamDesc());
  }
  desc.SyncBuffer();
  return {reinterpret_cast<const char*>(desc.data()), desc.buf_size()};
}

void ReadCombined(const std::string& bytes, Scope* scope) {
  const CombinedParamsDescView view(ToBuffer(bytes));
  deprecated::SetScopeWithCombinedParams(scope, view);
}

// A NUL inside a name is part of it, as our writer stores it; of two
// parameters of one name the later one's values stay.
TEST(FbsParamTest, NamesKeepTheirNulBytesAndALaterRecordReplaces) {
  const std::string a = "a";
  // The explicit length keeps all three characters; built from the literal alone, the string would
  // end at the NUL and equal a.
  const std::string a_nul_x("a\0x", 3);
  using Read = void (*)(const std::string&, Scope*);
  const auto stream_of = [](const std::vector<std::string>& names) {
    std::vector<std::string> records;
    for (size_t i = 0; i < names.size(); ++i) {
      // Type 21 is stored for INT8, so each record holds one byte with its position from 1, the
      // same values that CombinedOf writes.
      records.push_back(Record(Payload(names[i], 21, {1}, std::string(1, char(i + 1)))));
    }
    return StreamOf(records);
  };
  struct Form {
    const char* what;
    std::string (*bytes)(const std::vector<std::string>&);
    Read read;
  };
  // The unary plus turns the lambda, which captures nothing, into the plain function pointer that
  // Form stores.
  const Form forms[] = {{"stream", +stream_of, ReadStream}, {"combined", CombinedOf, ReadCombined}};
  for (const auto& form : forms) {
    Scope scope;
    ASSERT_NO_THROW(form.read(form.bytes({a, a_nul_x}), &scope)) << form.what;
    auto names = scope.LocalVarNames();
    // Sorted so that the test does not depend on the order in which the scope lists its variables.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{a, a_nul_x})) << form.what;
    EXPECT_EQ(Values<int8_t>(scope.FindVar(a)->Get<TensorLite>()), (std::vector<int8_t>{1}))
        << form.what;
    EXPECT_EQ(Values<int8_t>(scope.FindVar(a_nul_x)->Get<TensorLite>()),
              (std::vector<int8_t>{2}))
        << form.what;
    Scope twice;
    // The positions give the values 1, 2 and 3. The name with the NUL comes first and last, so it
    // must end with 3, and the two names must still make only two variables.
    ASSERT_NO_THROW(form.read(form.bytes({a_nul_x, a, a_nul_x}), &twice)) << form.what;
    EXPECT_EQ(twice.LocalVarNames().size(), 2u) << form.what;
    EXPECT_EQ(Values<int8_t>(twice.FindVar(a)->Get<TensorLite>()), (std::vector<int8_t>{2}))
        << form.what;
    EXPECT_EQ(Values<int8_t>(twice.FindVar(a_nul_x)->Get<TensorLite>()),
              (std::vector<int8_t>{3}))
        << form.what;
  }
}

TEST(FbsParamTest, RejectsMalformedStreams) {
  const std::string w = Payload("w", 5, {1}, Le<float>(4.0f));
  const std::string good = StreamOf({Record(w)});
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string version_one = good;
  // Changes the low byte of the 16-bit version that opens the stream and leaves the rest valid.
  version_one[0] = 1;
  // Several rows are built so that a weaker check would let them pass. Dims of -1 and -1 multiply
  // to 1, which matches the 4 data bytes, and two dims of 1 << 40 multiply to 2^80, which does not
  // fit in 64 bits. The FP64 and SIZE_T rows carry the 8 bytes their dims ask for, leaving the
  // type as the reason to refuse. The missing record row announces two records but is cut to the
  // length of a stream with one.
  const Case cases[] = {
      {"stream version 1", version_one},
      {"summary shorter than 6", Le<uint16_t>(0) + Le<uint16_t>(0) + Le<uint16_t>(5) +
                                     Le<uint16_t>(1) + Le<uint16_t>(0) + "x" + Record(w)},
      {"extension past the stream", Le<uint16_t>(0) + Le<uint16_t>(100)},
      {"header below 4", StreamOf({Le<uint32_t>(w.size() + 4) + Le<uint32_t>(3) + w})},
      {"header above the record", StreamOf({Le<uint32_t>(8) + Le<uint32_t>(12) + w})},
      {"record past the stream", StreamOf({Le<uint32_t>(w.size() + 400) + Le<uint32_t>(4) + w})},
      {"one record missing", StreamOf({Record(w), Record(w)}).substr(0, good.size())},
      {"payload of 4 bytes", StreamOf({Record(w.substr(0, 4))})},
      {"payload cut", StreamOf({Record(w.substr(0, w.size() - 5))})},
      {"union tag 2", StreamOf({Record(Payload("w", 5, {1}, Le<float>(1), 2))})},
      {"no dim", StreamOf({Record(Payload("w", 5, {1}, Le<float>(1), 1, false))})},
      {"FP64", StreamOf({Record(Payload("w", 6, {1}, std::string(8, '\0')))})},
      {"UINT8", StreamOf({Record(Payload("w", 20, {1}, "\x01"))})},
      {"SIZE_T", StreamOf({Record(Payload("w", 19, {1}, std::string(8, '\0')))})},
      {"type 16", StreamOf({Record(Payload("w", 16, {1}, "\x01"))})},
      {"dims larger than the data", StreamOf({Record(Payload("w", 5, {1000000}, Le<float>(1)))})},
      {"data larger than the dims", StreamOf({Record(Payload("w", 5, {1}, std::string(8, '\0')))})},
      {"negative dims", StreamOf({Record(Payload("w", 5, {-1, -1}, Le<float>(1)))})},
      {"overflowing dims",
       StreamOf({Record(Payload("w", 5, {int64_t{1} << 40, int64_t{1} << 40}, Le<float>(1)))})},
  };
  // Sequence offsets that do not hold exactly the levels they name.
  const StoredLoD bad_lods[] = {
      {1, {}},  {2, {1, 0}}, {1, {3, 0, 1}},  {1, {2, 0, 1, 7}},          {0, {1, 0}},
      {-1, {}}, {1, {-1}},   {1, {2, 0, -1}}, {1, {int64_t{1} << 62, 0}},
  };
  // Read each row above as a level count and then length-prefixed levels. {1, {3, 0, 1}} promises
  // three offsets and has two, {1, {2, 0, 1, 7}} has a 7 left over, {2, {1, 0}} holds one level of
  // two, and {0, {1, 0}} holds a level that the count denies. The others use a negative count,
  // length or offset, a missing list, or a length of 1 << 62 that no list can match.
  std::vector<Case> lod_cases;
  for (const auto& lod : bad_lods) {
    lod_cases.push_back(
        {"LoD", StreamOf({Record(Payload("w", 5, {1}, Le<float>(1), 1, true, lod))})});
  }
  for (const auto& c : cases) {
    // A new scope for each case, so variables left by a failed read cannot affect the next one.
    Scope scope;
    EXPECT_THROW(ReadStream(c.bytes, &scope), std::exception) << c.what;
  }
  // These cases share one label, so the row number tells them apart in a failure.
  for (size_t i = 0; i < lod_cases.size(); ++i) {
    Scope scope;
    EXPECT_THROW(ReadStream(lod_cases[i].bytes, &scope), std::exception) << "LoD row " << i;
  }
  Scope scope;
  // The stream itself is valid here; the read must fail because w already holds an int and not a
  // tensor.
  scope.Var("w")->GetMutable<int>();
  EXPECT_THROW(ReadStream(good, &scope), std::exception) << "variable of another type";
  // A record that verifies but whose dims are not 8-byte aligned.
  Scope misaligned;
  EXPECT_THROW(ReadStream(Fixture("stream_misaligned_dims.bin"), &misaligned), std::exception);
}

TEST(FbsParamTest, WriterRefusesWhatItCannotStore) {
  TempDir dir;
  for (PrecisionType p : {PrecisionType::kUInt8, PrecisionType::kDouble, PrecisionType::kUnk}) {
    Scope scope;
    PutTensor<uint8_t>(&scope, "u", {8}, std::vector<uint8_t>(8))->set_precision(p);
    EXPECT_THROW(WriteStream(scope, {"u"}, &dir), std::exception);
  }
  Scope scope;
  EXPECT_THROW(WriteStream(scope, {"missing"}, &dir), std::exception);
  scope.Var("int")->GetMutable<int>();
  EXPECT_THROW(WriteStream(scope, {"int"}, &dir), std::exception);
  // More names than the 16-bit count holds fail before the summary.
  std::set<std::string> many;
  // The largest 16-bit count is 65535, so 65536 names are one too many.
  for (int i = 0; i < 65536; ++i) many.insert(std::to_string(i));
  model_parser::BinaryFileWriter writer(dir / "many");
  ParamSerializer serializer(&writer, 0);
  EXPECT_THROW(serializer.ForwardWrite(scope, many), std::exception);
  // A tensor whose shape outgrew its bytes.
  TensorLite* small = PutTensor<float>(&scope, "s", {1}, {1.0f});
  // The shape now asks for 4 floats, 16 bytes, while the tensor holds the 4 bytes of one float.
  small->Resize(std::vector<int64_t>{4});
  EXPECT_THROW(WriteStream(scope, {"s"}, &dir), std::exception);
}

// Both single-file parameter forms keep a tensor's sequence offsets, and read
// them as the levels-then-lengths layout of param_desc.h.
TEST(FbsParamTest, SequenceOffsetsRoundTripInBothForms) {
  // The last level is empty, which must come back as a level of its own and not be dropped.
  const LoD lod = {{0, 1, 3}, {0, 2, 3, 5}, {}};
  Scope scope;
  PutTensor<float>(&scope, "w", {3}, {1, 2, 3})->set_lod(lod);
  PutTensor<float>(&scope, "plain", {1}, {4});
  TempDir dir;
  Scope streamed;
  ReadStream(WriteStream(scope, {"plain", "w"}, &dir), &streamed);
  EXPECT_EQ(streamed.FindVar("w")->Get<TensorLite>().lod(), lod);
  EXPECT_TRUE(streamed.FindVar("plain")->Get<TensorLite>().lod().empty());

  CombinedParamsDesc desc;
  deprecated::SetCombinedParamsWithScope(scope, {"plain", "w"}, &desc);
  desc.SyncBuffer();
  const CombinedParamsDescView view(
      ToBuffer(std::string(reinterpret_cast<const char*>(desc.data()), desc.buf_size())));
  // The names come from a sorted set, so plain is parameter 0 and w is parameter 1.
  EXPECT_EQ(view.GetParamDesc(1)->LoD(), lod);
  Scope combined;
  deprecated::SetScopeWithCombinedParams(&combined, view);
  EXPECT_EQ(combined.FindVar("w")->Get<TensorLite>().lod(), lod);

  // The stored layout: three levels, each its length then its offsets.
  Scope read;
  // The list reads as length 3 with 0 1 3, length 4 with 0 2 3 5, and length 0 with nothing, which
  // are the three levels of lod.
  ReadStream(StreamOf({Record(Payload("w", 5, {1}, Le<float>(1), 1, true,
                                      {3, {3, 0, 1, 3, 4, 0, 2, 3, 5, 0}}))}),
             &read);
  EXPECT_EQ(read.FindVar("w")->Get<TensorLite>().lod(), lod);

  // An offset the signed layout cannot hold is refused when written.
  PutTensor<float>(&scope, "huge", {1}, {1})->set_lod({{0, uint64_t{1} << 63}});
  // The offset 1 << 63 is one more than the largest int64_t.
  CombinedParamsDesc refused;
  EXPECT_THROW(deprecated::SetCombinedParamsWithScope(scope, {"huge"}, &refused), std::exception);
}

TEST(FbsParamTest, CombinedParamsRoundTrip) {
  Scope scope;
  PutTensor<float>(&scope, "b", {2}, {1, 2});
  PutTensor<int8_t>(&scope, "a", {1}, {-5});
  CombinedParamsDesc desc;
  // The parameters follow the order of the name set, so a comes first although b was put into the
  // scope first.
  deprecated::SetCombinedParamsWithScope(scope, {"a", "b"}, &desc);
  ASSERT_EQ(desc.GetParamsSize(), 2u);
  EXPECT_EQ(desc.GetParamDesc(0)->Name(), "a");
  desc.SyncBuffer();
  const CombinedParamsDescView view(
      ToBuffer(std::string(reinterpret_cast<const char*>(desc.data()), desc.buf_size())));
  ASSERT_EQ(view.GetParamsSize(), 2u);
  EXPECT_THROW(view.GetParamDesc(2), std::exception);
  Scope loaded;
  deprecated::SetScopeWithCombinedParams(&loaded, view);
  EXPECT_EQ(Values<int8_t>(loaded.FindVar("a")->Get<TensorLite>()), (std::vector<int8_t>{-5}));
  EXPECT_EQ(Values<float>(loaded.FindVar("b")->Get<TensorLite>()), (std::vector<float>{1, 2}));

  // A list with no parameters is valid and reads as size 0, unlike the table further down that has
  // no list at all.
  CombinedParamsDesc empty;
  empty.SyncBuffer();
  const CombinedParamsDescView none(
      ToBuffer(std::string(reinterpret_cast<const char*>(empty.data()), empty.buf_size())));
  EXPECT_EQ(none.GetParamsSize(), 0u);

  flatbuffers::FlatBufferBuilder fbb;
  // No parameter list is given, so the field is absent from the table, and the view must refuse
  // it.
  fbb.Finish(proto::CreateCombinedParamsDesc(fbb));
  EXPECT_THROW(CombinedParamsDescView(ToBuffer(
                   std::string(reinterpret_cast<const char*>(fbb.GetBufferPointer()),
                               fbb.GetSize()))),
               std::exception);
  EXPECT_THROW(CombinedParamsDescView(ToBuffer("\x04\0\0\0")), std::exception);
  EXPECT_THROW(CombinedParamsDescView(ToBuffer(std::string("\0\0\0\0\0\0\0\0", 8))),
               std::exception);
}

TEST(FbsParamTest, AddedParametersStartAsEmptyBoolTensors) {
  CombinedParamsDesc desc;
  desc.AddParamDesc();
  const ParamDescReadAPI* param = desc.GetParamDesc(0);
  EXPECT_EQ(param->GetDataType(), VarDataType::BOOL);
  EXPECT_TRUE(param->Dim().empty());
  EXPECT_EQ(param->byte_size(), 0u);
  ParamDesc owned;
  // The number 21 means INT8 in stored records, but the engine's own enum is numbered differently
  // and the setter refuses it.
  EXPECT_THROW(owned.SetDataType(static_cast<VarDataType>(21)), std::exception);
}

}  // namespace
}  // namespace varsok::lite::fbs
