/*
 * Checks how tensors in a scope travel to parameter files and back, singly and as a combined list
 * selected by a program's variables. Valid cases write from one scope and read into a fresh one,
 * so nothing can pass by finding the old tensor. One case compares with a stored fixture byte for
 * byte. Invalid cases build records by hand through the record types, so that their shape, element
 * type, version and data can disagree.
 */
#include "visioninfer/lite/model_parser/naive_buffer/param_desc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/model_parser/general/block_desc.h"
#include "visioninfer/lite/model_parser/general/program_desc.h"
#include "visioninfer/lite/model_parser/general/var_desc.h"

namespace varsok::lite {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Resizes before asking for the data pointer, because the allocation follows the shape. The values
// must number the product of the dims: the copy is not bounded by the tensor's size.
template <typename T>
TensorLite* PutTensor(Scope* scope, const std::string& name, std::vector<int64_t> dims,
                      const std::vector<T>& values) {
  auto* tensor = scope->Var(name)->GetMutable<TensorLite>();
  tensor->Resize(dims);
  T* data = tensor->mutable_data<T>();
  std::copy(values.begin(), values.end(), data);
  return tensor;
}

// A record built by hand, for the bytes a writer of ours never produces.
std::string Record(VarDataType type, std::vector<int64_t> dims, const std::string& data,
                   uint32_t tensor_version = 0, const std::string& name = "w") {
  naive_buffer::BinaryTable table;
  naive_buffer::proto::ParamDesc record(&table);
  record.GetMutableField<naive_buffer::StringBuilder>("name")->set(name);
  // Written as given, so that a caller can produce a version the loader refuses.
  record.GetMutableField<naive_buffer::UInt32Builder>("tensor_version")->set(tensor_version);
  auto* desc = record.GetMutableField<naive_buffer::proto::TensorDesc>("tensor_desc");
  desc->GetMutableField<naive_buffer::proto::VarDataTypeBuilder>("data_type")->set(type);
  auto* list = desc->GetMutableField<naive_buffer::ListBuilder<naive_buffer::Int64Builder>>("dims");
  for (auto d : dims) list->AddNew()->set(d);
  // The data goes in without regard to dims or type; the mismatches the refusal test needs depend
  // on that.
  record.GetMutableField<naive_buffer::PrimaryListBuilder<char>>("data")->set(data.data(),
                                                                             data.size());
  record.Save();
  return {reinterpret_cast<const char*>(table.data()), static_cast<size_t>(table.size())};
}

class NaiveParamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("naive_param_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) { return (dir_ / name).string(); }

  // Block 0 with the given (name, persistable) variables.
  static general::ProgramDesc Program(std::vector<std::pair<std::string, bool>> vars) {
    general::ProgramDesc program;
    auto* block = program.AddBlock<general::BlockDesc>();
    for (const auto& [name, persistable] : vars) {
      auto* var = block->AddVar<general::VarDesc>();
      var->SetName(name);
      var->SetPersistable(persistable);
    }
    return program;
  }

  std::filesystem::path dir_;
};

TEST_F(NaiveParamTest, SavesTheGeneratorsRecordAndLoadsIt) {
  Scope scope;
  PutTensor<float>(&scope, "w", {2, 2}, {1, 2, 3, 4});
  const std::string path = Path("w.nb");
  SaveParamNaive(path, scope, "w");
  const std::string fixture = ReadFile(std::string(VELACORD_TEST_DATA) + "/param_w.nb");
  // 52 fixed bytes, 1 for the name, 16 for two dims and 16 for four floats. Checking the size
  // first makes a damaged fixture show up before the full comparison.
  ASSERT_EQ(fixture.size(), 85u);
  EXPECT_EQ(ReadFile(path), fixture);

  Scope loaded;
  // Reads the fixture, not the file just saved, so loading is tested independently of the writer.
  LoadParamNaive(std::string(VELACORD_TEST_DATA) + "/param_w.nb", &loaded, "w");
  const auto& tensor = loaded.FindVar("w")->Get<TensorLite>();
  EXPECT_EQ(tensor.dims().data(), (std::vector<int64_t>{2, 2}));
  EXPECT_EQ(tensor.precision(), PrecisionType::kFloat);
  // Nothing set this flag on the saved tensor, and the record has no field for it: loading itself
  // marks the tensor persistable.
  EXPECT_TRUE(tensor.persistable());
  EXPECT_EQ(std::vector<float>(tensor.data<float>(), tensor.data<float>() + 4),
            (std::vector<float>{1, 2, 3, 4}));
  Scope other;
  // The file holds a record named "w"; asking for "v" fails because the stored name has to match.
  EXPECT_THROW(LoadParamNaive(path, &other, "v"), std::exception);
  EXPECT_THROW(LoadParamNaive(Path("missing.nb"), &other, "w"), std::exception);
}

TEST_F(NaiveParamTest, EveryWritableTypeRoundTripsWithItsLoD) {
  Scope scope;
  PutTensor<int8_t>(&scope, "i8", {3}, {-1, 0, 1});
  // 300 does not fit in 8 bits, 70000 not in 16 and 2^40 not in 32, so a value stored or read at a
  // narrower width would come back changed.
  PutTensor<int16_t>(&scope, "i16", {2}, {-300, 300});
  PutTensor<int32_t>(&scope, "i32", {1, 2}, {-70000, 70000});
  PutTensor<int64_t>(&scope, "i64", {1}, {int64_t{1} << 40});
  PutTensor<float>(&scope, "f", {2, 1}, {0.5f, -2})->set_lod({{0, 1, 2}});
  const std::string path = Path("params.nb");
  // "feed" is persistable but has no tensor in the scope, so saving succeeds only if it is skipped
  // by name. "tmp" is skipped because it is not persistable, and the second "f" must not yield a
  // second record.
  const auto program = Program({{"feed", true}, {"i8", true}, {"i16", true}, {"i32", true},
                                {"i64", true}, {"f", true}, {"f", true}, {"tmp", false}});
  SaveCombinedParamsNaive(path, scope, program);

  Scope loaded;
  // The last argument tells whether the first is a path or the bytes themselves; the second is the
  // offset at which the list starts.
  LoadCombinedParamsNaive(path, 0, &loaded, program, false);
  auto get = [&](const std::string& n) -> const TensorLite& {
    return loaded.FindVar(n)->Get<TensorLite>();
  };
  EXPECT_EQ(get("i8").precision(), PrecisionType::kInt8);
  EXPECT_EQ(get("i8").data<int8_t>()[0], -1);
  EXPECT_EQ(get("i16").data<int16_t>()[0], -300);
  EXPECT_EQ(get("i32").data<int32_t>()[1], 70000);
  EXPECT_EQ(get("i64").data<int64_t>()[0], int64_t{1} << 40);
  EXPECT_EQ(get("f").data<float>()[1], -2.0f);
  EXPECT_EQ(get("f").lod(), (LoD{{0, 1, 2}}));
  EXPECT_EQ(loaded.FindVar("feed"), nullptr);
  EXPECT_EQ(loaded.FindVar("tmp"), nullptr);

  // Five records, the repeated "f" once: the count leads the file.
  const std::string bytes = ReadFile(path);
  uint64_t count = 0;
  // Copied rather than cast, as the string's buffer has no guaranteed alignment for a uint64_t.
  // The comparison relies on a little-endian host.
  std::memcpy(&count, bytes.data(), 8);
  EXPECT_EQ(count, 5u);
  // The same bytes from memory, behind a prefix.
  Scope from_memory;
  // "prefix" is 6 bytes long, so offset 6 lands on the count.
  LoadCombinedParamsNaive("prefix" + bytes, 6, &from_memory, program, true);
  EXPECT_EQ(from_memory.FindVar("i16")->Get<TensorLite>().data<int16_t>()[1], 300);
  // Offset 3 lies beyond the 2 bytes given.
  EXPECT_THROW(LoadCombinedParamsNaive("ab", 3, &from_memory, program, true), std::exception);
}

TEST_F(NaiveParamTest, AppendedListsAreReadOneAtATime) {
  Scope scope;
  PutTensor<float>(&scope, "w", {1}, {1});
  const auto program = Program({{"w", true}});
  const std::string path = Path("twice.nb");
  SaveCombinedParamsNaive(path, scope, program);
  // The second save adds to the file instead of replacing it, so the size now, 8 for the count
  // plus 65 for the record, is the offset of the second list.
  const uint64_t first = ReadFile(path).size();
  scope.FindVar("w")->GetMutable<TensorLite>()->mutable_data<float>()[0] = 9;
  SaveCombinedParamsNaive(path, scope, program);
  Scope loaded;
  LoadCombinedParamsNaive(path, first, &loaded, program, false);
  // 9 is the value written by the second save; 1 would mean the offset was ignored.
  EXPECT_EQ(loaded.FindVar("w")->Get<TensorLite>().data<float>()[0], 9.0f);

  // An empty list satisfies a program with only "feed" and "fetch".
  WriteFile(Path("empty.nb"), std::string(8, '\0'));
  LoadCombinedParamsNaive(Path("empty.nb"), 0, &loaded, Program({{"feed", true}, {"fetch", true}}),
                          false);
  // The same empty list fails once the program has a parameter "w" that it does not supply.
  EXPECT_THROW(LoadCombinedParamsNaive(Path("empty.nb"), 0, &loaded, program, false),
               std::exception);
}

TEST_F(NaiveParamTest, RefusesRecordsThatDoNotMatchTheirData) {
  // Sixteen bytes, as needed by four FP32 elements. Several cases keep the byte count consistent
  // so that just the named property can cause the refusal: {-2, -2} also multiplies to 4, and 2^62
  // * 8 = 2^65 wraps to 0 in 64 bits, which would match the empty data. The bool and fp16 cases
  // likewise have data of the right size.
  const std::string four_floats(16, '\0');
  struct Case {
    const char* what;
    std::string record;
  } cases[] = {
      {"tensor version 1", Record(VarDataType::FP32, {2, 2}, four_floats, 1)},
      {"6 elements, 5 in the data", Record(VarDataType::FP32, {2, 3}, std::string(20, '\0'))},
      {"a partial element", Record(VarDataType::FP32, {1}, std::string(6, '\0'))},
      {"more data than elements", Record(VarDataType::FP32, {1}, four_floats)},
      {"negative dims", Record(VarDataType::FP32, {-2, -2}, four_floats)},
      {"dims that overflow", Record(VarDataType::INT8, {int64_t{1} << 62, 8}, "")},
      {"a huge shape with no data", Record(VarDataType::FP64, {int64_t{1} << 40}, "")},
      {"bool", Record(VarDataType::BOOL, {4}, "abcd")},
      {"fp16", Record(VarDataType::FP16, {2}, "abcd")},
      {"a variable kind", Record(VarDataType::LOD_TENSOR, {1}, "a")},
      {"another name", Record(VarDataType::INT8, {1}, "a", 0, "v")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("bad.nb");
    WriteFile(path, c.record);
    Scope scope;
    // A fresh scope for each case, so a variable created by an earlier attempt cannot influence
    // the next.
    EXPECT_THROW(LoadParamNaive(path, &scope, "w"), std::exception);
  }
  // Loaded types that cannot be written back.
  for (auto type : {VarDataType::FP64, VarDataType::UINT8}) {
    const std::string path = Path("ok.nb");
    // Two elements in both cases: 16 bytes as FP64, 2 bytes as UINT8.
    WriteFile(path, Record(type, {2}, std::string(type == VarDataType::FP64 ? 16 : 2, '\x01')));
    Scope scope;
    LoadParamNaive(path, &scope, "w");
    const auto& tensor = scope.FindVar("w")->Get<TensorLite>();
    EXPECT_EQ(tensor.precision(),
              type == VarDataType::FP64 ? PrecisionType::kDouble : PrecisionType::kUInt8);
    EXPECT_THROW(SaveParamNaive(Path("back.nb"), scope, "w"), std::exception);
  }
}

// Covers the three ways a variable can be unfit for saving: missing from the scope, holding
// something other than a tensor, or holding a tensor whose precision has no writable type.
TEST_F(NaiveParamTest, SavingNeedsATensorOfAWritablePrecision) {
  Scope scope;
  EXPECT_THROW(SaveParamNaive(Path("x.nb"), scope, "absent"), std::exception);
  *scope.Var("number")->GetMutable<int>() = 3;
  EXPECT_THROW(SaveParamNaive(Path("x.nb"), scope, "number"), std::exception);
  PutTensor<bool>(&scope, "flags", {1}, {true});
  EXPECT_THROW(SaveParamNaive(Path("x.nb"), scope, "flags"), std::exception);
  // A persistable variable without a tensor is an error in the combined form too; it is not left
  // out silently.
  EXPECT_THROW(SaveCombinedParamsNaive(Path("y.nb"), scope, Program({{"absent", true}})),
               std::exception);
  Scope loaded;
  *loaded.Var("w")->GetMutable<int>() = 1;
  WriteFile(Path("w.nb"), Record(VarDataType::INT8, {1}, "a"));
  // The record itself is valid. Loading fails because "w" already exists in the scope as an int
  // and is not turned into a tensor.
  EXPECT_THROW(LoadParamNaive(Path("w.nb"), &loaded, "w"), std::exception);
  EXPECT_THROW(LoadParamNaive(Path("w.nb"), nullptr, "w"), std::exception);
}

}  // namespace
}  // namespace varsok::lite
