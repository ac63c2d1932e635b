/*
 * Exercises saving and loading of whole models as single files, naive-buffer folders and protobuf
 * folders. The round trips start from one small program and a scope holding its parameter w, load
 * into a fresh scope and compare through ExpectSmallModel. Fixed model files and a Python check
 * tie the byte layout to a separate generator. Other tests alter bytes, names or kinds and expect
 * the loaders to throw.
 */
#include "visioninfer/lite/model_parser/model_parser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "visioninfer/lite/core/framework.pb.h"
#include "visioninfer/lite/model_parser/base/io.h"
#include "visioninfer/lite/model_parser/compatible_pb.h"
#include "visioninfer/lite/model_parser/general/program_desc.h"
#include "visioninfer/lite/model_parser/naive_buffer/param_desc.h"
#include "visioninfer/lite/model_parser/naive_buffer/program_desc.h"
#include "visioninfer/lite/model_parser/pb/lod_tensor_stream.h"
#include "visioninfer/lite/model_parser/tests/test_files.h"

namespace varsok::lite {
namespace {

using lite::testing::Fixture;
using lite::testing::PutTensor;
using lite::testing::ReadFile;
using lite::testing::TempDir;
using lite::testing::Values;
using lite::testing::WriteFile;

// The fixed model files hold the same values for w, so a change here breaks the tests that load
// them.
const std::vector<float> kW = {1.5f, -2.0f};

// feed -> x -> fetch with a persistable w, as the generator's models hold.
general::ProgramDesc SmallProgram() {
  general::ProgramDesc program;
  program.SetVersion(3);
  auto* block = program.AddBlock<general::BlockDesc>();
  const auto add = [&](const char* name, VarDataType kind, bool persistable) {
    auto* var = block->AddVar<general::VarDesc>();
    var->SetName(name);
    var->SetType(kind);
    var->SetPersistable(persistable);
    // Only LoD tensors get an element type; the feed and fetch variables are left without one.
    if (kind == VarDataType::LOD_TENSOR) var->SetDataType(VarDataType::FP32);
    return var;
  };
  // Feed and fetch are persistable like w but have no tensor in the scopes the tests save from, so
  // a save succeeds only if it passes over them.
  add("feed", VarDataType::FEED_MINIBATCH, true);
  add("x", VarDataType::LOD_TENSOR, false)->SetShape({1, 2});
  // The position counts: other tests reach w as variable 2 to rename it, retype it or copy it.
  add("w", VarDataType::LOD_TENSOR, true)->SetShape({2});
  add("fetch", VarDataType::FETCH_LIST, true);
  auto* feed = block->AddOp<general::OpDesc>();
  feed->SetType("feed");
  feed->SetInput("X", {"feed"});
  feed->SetOutput("Out", {"x"});
  feed->SetAttr<int32_t>("col", 0);
  return program;
}

// A failed ASSERT leaves only this helper, not the calling test, so the caller goes on with its
// next statement.
void ExpectSmallModel(const general::ProgramDesc& program, const Scope& scope) {
  ASSERT_EQ(program.BlocksSize(), 1u);
  const auto* block = program.GetBlock<general::BlockDesc>(0);
  ASSERT_EQ(block->VarsSize(), 4u);
  EXPECT_EQ(block->GetVar<general::VarDesc>(2)->Name(), "w");
  EXPECT_EQ(block->GetOp<general::OpDesc>(0)->Type(), "feed");
  const Variable* w = scope.FindVar("w");
  // Stops here if the parameter was not loaded, since the lines below dereference the pointer.
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Values<float>(w->Get<TensorLite>()), kW);
  EXPECT_TRUE(w->Get<TensorLite>().persistable());
}

// The parameter is the file name of a model in the test data folder.
class ModelParserTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ModelParserTest, LoadsTheGeneratorsSingleFileModels) {
  const std::string path = std::string(VELACORD_TEST_DATA) + "/" + GetParam();
  {
    Scope scope;
    general::ProgramDesc program;
    LoadModelNaiveFromFile(path, &scope, &program);
    ExpectSmallModel(program, scope);
  }
  Scope scope;
  general::ProgramDesc program;
  program.AddBlock<general::BlockDesc>();  // cleared by the memory loader
  LoadModelNaiveFromMemory(ReadFile(path), &scope, &program);
  ExpectSmallModel(program, scope);
}

// Each file becomes a test of its own, so a failure names the meta version or the padded variant
// that caused it.
INSTANTIATE_TEST_SUITE_P(Fixtures, ModelParserTest,
                         ::testing::Values("model_meta0.nb", "model_meta1.nb", "model_meta2.nb",
                                           "model_meta2_padded.nb"));

class SingleFileModelTest : public ::testing::Test {
 protected:
  // The variable belongs to the whole process and would change the format saved by later tests.
  // TearDown also runs after a failed assertion, so it is removed in that case too.
  void TearDown() override { ::unsetenv("VARSOK_LITE_MODEL_VERSION1"); }

  std::string Save(const std::string& name) {
    Scope scope;
    PutTensor<float>(&scope, "w", {2}, kW);
    // The saver is given the path without an extension and adds ".nb" itself, hence the longer
    // name on the next line.
    SaveModelNaive(dir_ / name, scope, SmallProgram());
    return ReadFile(dir_ / (name + ".nb"));
  }

  TempDir dir_;
};

TEST_F(SingleFileModelTest, SavesMetaVersionTwoAndOne) {
  for (bool v1 : {false, true}) {
    // Set in the second pass and left set until TearDown, so the order false, true matters. The
    // saver must look at the variable on every save, as both formats come from one process.
    if (v1) ::setenv("VARSOK_LITE_MODEL_VERSION1", "", 1);
    const std::string bytes = Save("m");
    uint16_t meta = 0;
    std::memcpy(&meta, bytes.data(), 2);
    EXPECT_EQ(meta, v1 ? 1 : 2);
    // The library version follows the two meta bytes in a field of 16, filled up with NULs: 9
    // characters and 7 zeros. The next field therefore starts at byte 18.
    EXPECT_EQ(bytes.substr(2, 16), version() + std::string(16 - version().size(), '\0'));
    EXPECT_EQ(version().size(), 9u);
    for (bool memory : {false, true}) {
      Scope scope;
      general::ProgramDesc program;
      if (memory) {
        LoadModelNaiveFromMemory(bytes, &scope, &program);
      } else {
        LoadModelNaiveFromFile(dir_ / "m.nb", &scope, &program);
      }
      ExpectSmallModel(program, scope);
      const auto* x = program.GetBlock<general::BlockDesc>(0)->GetVar<general::VarDesc>(1);
      EXPECT_EQ(x->GetShape(), (std::vector<int64_t>{1, 2}));
      EXPECT_EQ(program.Version(), 3);
    }
    // The second save goes to another name, so neither the path nor anything else that differs
    // between runs may enter the bytes.
    EXPECT_EQ(Save("again"), bytes);  // byte-identical saves
  }
}

TEST_F(SingleFileModelTest, ParametersKeepTheirSequenceOffsets) {
  // Two sequences of one element each, matching the two values of w.
  const LoD lod = {{0, 1, 2}};
  for (bool v1 : {false, true}) {
    if (v1) ::setenv("VARSOK_LITE_MODEL_VERSION1", "", 1);
    Scope saved;
    // PutTensor returns the stored tensor, so the offsets are attached before the save.
    PutTensor<float>(&saved, "w", {2}, kW)->set_lod(lod);
    SaveModelNaive(dir_ / "seq", saved, SmallProgram());
    Scope scope;
    general::ProgramDesc program;
    LoadModelNaiveFromFile(dir_ / "seq.nb", &scope, &program);
    ExpectSmallModel(program, scope);
    EXPECT_EQ(scope.FindVar("w")->Get<TensorLite>().lod(), lod) << "meta version " << (v1 ? 1 : 2);
  }
}

TEST_F(SingleFileModelTest, TheGeneratorReadsWhatThisSaves) {
  Save("m");
  const std::string command = std::string(VISIONINFER_PYTHON) + " " + VELACORD_TEST_DATA +
                              "/gen_models.py --check-fbs-model " + (dir_ / "m.nb");
  // A result of 0 means that the script accepted the file.
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(SingleFileModelTest, RefusesBrokenFiles) {
  const std::string good = Save("m");
  std::string meta3 = good;
  // The meta version is stored low byte first, so changing the first byte turns 2 into 3.
  meta3[0] = 3;
  std::string huge_program = good;
  const uint64_t size = uint64_t{1} << 40;
  // The program size is the 8-byte field after 2 bytes of meta version and 16 of library version,
  // so it starts at 18. A size of 2^40 has to be refused by comparing it with the data present.
  std::memcpy(huge_program.data() + 18, &size, 8);
  std::string short_program = good;
  const uint64_t two = 2;
  // A size of 2 lies within the file but leaves too little for a program.
  std::memcpy(short_program.data() + 18, &two, 8);
  std::string naive_huge = Fixture("model_meta0.nb");
  std::memcpy(naive_huge.data() + 18, &size, 8);
  // The header is 2 + 16 + 8 = 26 bytes, so a cut at 25 is one byte short. The remaining cases cut
  // or overstate the program or the parameters, for the FlatBuffers and the naive format alike.
  const std::pair<const char*, std::string> cases[] = {
      {"meta version 3", meta3},
      {"shorter than 26 bytes", good.substr(0, 25)},
      {"program past the end", huge_program},
      {"naive program past the end", naive_huge},
      {"program cut", short_program},
      {"parameters cut", good.substr(0, good.size() - 3)},
      {"meta 0 parameters cut", Fixture("model_meta0.nb").substr(0, 800)},
  };
  for (const auto& [what, bytes] : cases) {
    Scope scope;
    general::ProgramDesc program;
    EXPECT_THROW(LoadModelNaiveFromMemory(bytes, &scope, &program), std::exception) << what;
    WriteFile(dir_ / "bad.nb", bytes);
    // A failed load may leave content behind, and a FlatBuffers file is refused when the program
    // is not empty. A new program makes sure that the bytes cause the exception.
    general::ProgramDesc from_file;
    EXPECT_THROW(LoadModelNaiveFromFile(dir_ / "bad.nb", &scope, &from_file), std::exception)
        << what;
  }
  // A FlatBuffers model needs an empty program; meta version 0 clears it.
  Scope scope;
  general::ProgramDesc program;
  program.AddBlock<general::BlockDesc>();
  EXPECT_THROW(LoadModelNaiveFromFile(dir_ / "m.nb", &scope, &program), std::exception);
  LoadModelNaiveFromFile(std::string(VELACORD_TEST_DATA) + "/model_meta0.nb", &scope, &program);
  // A count of 1 and not 2 shows that the block added beforehand was cleared.
  EXPECT_EQ(program.BlocksSize(), 1u);
}

// The steps depend on each other: the conversion fills the record, Save() puts the record into the
// table, and only then does the table have the bytes to write.
void SaveNaiveProgram(const general::ProgramDesc& program, const std::string& path) {
  naive_buffer::BinaryTable table;
  naive_buffer::proto::ProgramDesc record(&table);
  naive_buffer::ProgramDesc desc(&record);
  TransformProgramDescCppToAny(program, &desc);
  record.Save();
  table.SaveToFile(path);
}

TEST(NaiveModelDirTest, LoadsCombinedAndSeparateForms) {
  TempDir dir;
  Scope saved;
  PutTensor<float>(&saved, "w", {2}, kW);
  const general::ProgramDesc program = SmallProgram();
  // Both parameter forms are put into one folder, a single param.nb and one file named after w, so
  // the flag passed to the loader alone decides which is read.
  SaveNaiveProgram(program, dir / "__model__.nb");
  SaveCombinedParamsNaive(dir / "param.nb", saved, program);
  SaveParamNaive(dir / "w.nb", saved, "w");
  for (bool combined : {true, false}) {
    Scope scope;
    general::ProgramDesc loaded;
    LoadModelNaive(dir.str(), &scope, &loaded, combined);
    ExpectSmallModel(loaded, scope);
  }
  Scope scope;
  general::ProgramDesc loaded;
  // From memory, the program and the combined parameters are passed as two separate buffers.
  LoadModelNaiveFromMemory(ReadFile(dir / "__model__.nb"), ReadFile(dir / "param.nb"), &scope,
                           &loaded);
  ExpectSmallModel(loaded, scope);
}

TEST(NaiveModelDirTest, ParameterNamesStayInsideTheFolder) {
  // The separate form derives a file name from each parameter name, so a name that is a parent
  // folder or contains a separator must make the load throw.
  for (const char* name : {"../w", "..", "a/b"}) {
    TempDir dir;
    general::ProgramDesc program = SmallProgram();
    program.GetBlock<general::BlockDesc>(0)->GetVar<general::VarDesc>(2)->SetName(name);
    SaveNaiveProgram(program, dir / "__model__.nb");
    Scope scope;
    general::ProgramDesc loaded;
    EXPECT_THROW(LoadModelNaive(dir.str(), &scope, &loaded, false), std::exception) << name;
  }
}

TEST(PbModelDirTest, SavesAndLoadsBothForms) {
  TempDir dir;
  Scope saved;
  PutTensor<float>(&saved, "w", {2}, kW);
  const general::ProgramDesc program = SmallProgram();
  SaveModelPb(dir / "separate", saved, program, false);
  // Neither folder level exists yet, so the saver has to create both.
  SaveModelPb(dir / "combined/deeper", saved, program, true);
  {
    Scope scope;
    general::ProgramDesc loaded;
    // The separate form is found through the folder alone; the two file paths stay empty.
    LoadModelPb(dir / "separate", "", "", &scope, &loaded);
    ExpectSmallModel(loaded, scope);
    EXPECT_EQ(loaded.GetBlock<general::BlockDesc>(0)->GetVar<general::VarDesc>(1)->GetShape(),
              (std::vector<int64_t>{1, 2}));
  }
  {
    Scope scope;
    general::ProgramDesc loaded;
    // The combined form is the reverse: no folder, but a path for the program and one for the
    // parameters.
    LoadModelPb("", dir / "combined/deeper/model", dir / "combined/deeper/params", &scope,
                &loaded, true);
    ExpectSmallModel(loaded, scope);
  }
  Scope scope;
  general::ProgramDesc loaded;
  const CxxModelBuffer buffer(ReadFile(dir / "combined/deeper/model"),
                              ReadFile(dir / "combined/deeper/params"));
  // With a buffer, the paths are all empty and the content comes from memory.
  LoadModelPb("", "", "", &scope, &loaded, true, buffer);
  ExpectSmallModel(loaded, scope);
  // The separate form takes no buffer.
  EXPECT_THROW(LoadModelPb(dir / "separate", "", "", &scope, &loaded, false, buffer),
               std::exception);
}

TEST(PbModelDirTest, CombinedFormsKeepEveryPersistableTensorInOrder) {
  TempDir dir;
  Scope saved;
  PutTensor<float>(&saved, "w", {2}, kW);
  // An int32_t tensor beside the float one shows that the element type comes from the stream, as
  // the program gives B none.
  PutTensor<int32_t>(&saved, "B", {1}, {4});
  general::ProgramDesc program = SmallProgram();
  auto* block = program.GetBlock<general::BlockDesc>(0);
  auto* b = block->AddVar<general::VarDesc>();
  b->SetName("B");
  b->SetType(VarDataType::LOD_TENSOR);
  b->SetPersistable(true);
  auto* twice = block->AddVar<general::VarDesc>();
  *twice = *block->GetVar<general::VarDesc>(2);  // w listed twice
  SaveCombinedParamsPb(dir / "params", saved, program);
  // B first, then w twice.
  model_parser::BinaryFileReader reader(dir / "params");
  model_parser::pb::LoDTensorDeserializer loader;
  Scope check;
  // The names are supplied here by the test in the expected order: "B" sorts before "w" in byte
  // order although it was added later. Wrong order would put the float data into B.
  for (const char* name : {"B", "w", "w"}) LoadLoDTensor(&loader, &reader, check.Var(name));
  EXPECT_TRUE(reader.ReachEnd());
  EXPECT_EQ(Values<int32_t>(check.FindVar("B")->Get<TensorLite>()), (std::vector<int32_t>{4}));

  Scope scope;
  // The loader takes the names and their order from the program, so it must be the program the
  // file was saved with.
  LoadCombinedParamsPb(dir / "params", &scope, program);
  EXPECT_EQ(Values<float>(scope.FindVar("w")->Get<TensorLite>()), kW);
  // Bytes after the last stream fail the load.
  AppendToFile(dir / "params", "x", 1);
  EXPECT_THROW(LoadCombinedParamsPb(dir / "params", &scope, program), std::exception);
}

TEST(PbModelDirTest, RefusesProgramsThatDoNotParse) {
  TempDir dir;
  WriteFile(dir / "__model__", "\x0a\x05\x08");
  EXPECT_THROW(LoadProgram(dir / "__model__"), std::exception);
  // A block without its required indices is incomplete.
  WriteFile(dir / "__model__", std::string("\x0a\x00", 2));
  EXPECT_THROW(LoadProgram(dir / "__model__"), std::exception);
  EXPECT_THROW(LoadProgram(dir / "missing"), std::exception);
  const framework::proto::ProgramDesc empty;
  WriteFile(dir / "__model__", empty.SerializeAsString());
  // A program without any field set is valid and loads as one with no blocks, unlike the broken
  // inputs above.
  EXPECT_EQ(LoadProgram(dir / "__model__")->blocks_size(), 0);
}

TEST(PbModelDirTest, SeparateFormRefusesUnsafeNamesAndOtherKinds) {
  TempDir dir;
  Scope saved;
  PutTensor<float>(&saved, "w", {2}, kW);
  general::ProgramDesc program = SmallProgram();
  // Without the flag the separate form is written, with the program in `__model__` and w in a file
  // of its own.
  SaveModelPb(dir.str(), saved, program);
  framework::proto::ProgramDesc message;
  ASSERT_TRUE(message.ParseFromString(ReadFile(dir / "__model__")));
  // Only the program is changed; the parameter file on disk keeps its name.
  message.mutable_blocks(0)->mutable_vars(2)->set_name("../w");
  WriteFile(dir / "__model__", message.SerializeAsString());
  Scope scope;
  general::ProgramDesc loaded;
  EXPECT_THROW(LoadModelPb(dir.str(), "", "", &scope, &loaded), std::exception);
  // The name is restored before the kind is changed, so the second exception is due to the kind
  // alone.
  message.mutable_blocks(0)->mutable_vars(2)->set_name("w");
  message.mutable_blocks(0)->mutable_vars(2)->mutable_type()->set_type(
      framework::proto::VarType_Type_SELECTED_ROWS);
  WriteFile(dir / "__model__", message.SerializeAsString());
  EXPECT_THROW(LoadModelPb(dir.str(), "", "", &scope, &loaded), std::exception);
  EXPECT_THROW(TensorToStream(), std::exception);
}

}  // namespace
}  // namespace varsok::lite
