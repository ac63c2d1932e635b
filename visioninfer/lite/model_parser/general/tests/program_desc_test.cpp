/*
 * Pins the defaults, index checks and lookup rules of the general program description, working
 * from an empty program or operator filled through its setters. The cases also fix what happens
 * when a name is set twice, when a whole map is replaced and when an operator is copied.
 */
#include "visioninfer/lite/model_parser/general/program_desc.h"

#include <gtest/gtest.h>

#include <exception>

namespace varsok::lite::general {
namespace {

TEST(ProgramDescTest, NewProgramAndIndexChecks) {
  ProgramDesc program;
  EXPECT_EQ(program.BlocksSize(), 0u);
  EXPECT_TRUE(program.HasVersion());
  EXPECT_EQ(program.Version(), 0);
  EXPECT_FALSE(program.HasOpVersionMap());
  EXPECT_THROW(program.GetBlock<BlockDesc>(0), std::exception);

  // A new block starts with all its indices at 0, including the parent and forward ones; AddBlock
  // does not number it by position.
  auto* block = program.AddBlock<BlockDesc>();
  EXPECT_EQ(block->Idx(), 0);
  EXPECT_EQ(block->ParentIdx(), 0);
  EXPECT_EQ(block->ForwardBlockIdx(), 0);
  EXPECT_EQ(program.GetBlock<BlockDesc>(0), block);
  EXPECT_THROW(program.GetBlock<BlockDesc>(-1), std::exception);
  EXPECT_THROW(program.GetBlock<BlockDesc>(1), std::exception);

  auto* var = block->AddVar<VarDesc>();
  EXPECT_EQ(var->Name(), "");
  EXPECT_EQ(var->GetType(), VarDataType::BOOL);
  EXPECT_EQ(var->GetDataType(), VarDataType::BOOL);
  EXPECT_FALSE(var->Persistable());
  EXPECT_TRUE(var->GetShape().empty());
  EXPECT_THROW(block->GetVar<VarDesc>(-1), std::exception);
  EXPECT_THROW(block->GetOp<OpDesc>(0), std::exception);
  block->AddOp<OpDesc>();
  EXPECT_EQ(block->OpsSize(), 1u);
  block->ClearOps();
  EXPECT_EQ(block->OpsSize(), 0u);
}

TEST(ProgramDescTest, OpVersions) {
  ProgramDesc program;
  auto* versions = program.GetOpVersionMap<OpVersionMap>();
  EXPECT_EQ(versions->GetOpVersionByName("conv2d"), -1);
  // Version 0 counts as an entry: the map is no longer empty, and the lookup gives 0 instead of
  // -1.
  versions->AddOpVersion("conv2d", 0);
  EXPECT_TRUE(program.HasOpVersionMap());
  EXPECT_EQ(versions->GetOpVersionByName("conv2d"), 0);
  versions->AddOpVersion("conv2d", 2);
  EXPECT_EQ(versions->GetOpVersionByName("conv2d"), 2);
  // The whole map is replaced, so "conv2d" is gone. The earlier pointer still works because the
  // map object is a member of the program and only its contents change.
  program.SetOpVersionMap({{"relu", 1}});
  EXPECT_EQ(versions->GetOpVersionByName("conv2d"), -1);
  EXPECT_EQ(versions->GetOpVersionByName("relu"), 1);
}

TEST(OpDescTest, AttributesKeepTheirExactType) {
  OpDesc op;
  op.SetAttr<int32_t>("axis", 1);
  // Setting the same name with another type replaces both value and type. One name remains, and it
  // reads as LONG only, even though the value 1 would fit an int32_t.
  op.SetAttr<int64_t>("axis", 1);
  EXPECT_EQ(op.AttrNames(), std::vector<std::string>{"axis"});
  EXPECT_EQ(op.GetAttrType("axis"), OpAttrType::LONG);
  EXPECT_EQ(op.GetAttr<int64_t>("axis"), 1);
  EXPECT_THROW(op.GetAttr<int32_t>("axis"), std::exception);
  EXPECT_THROW(op.GetAttr<float>("missing"), std::exception);
  EXPECT_THROW(op.GetAttrType("missing"), std::exception);

  struct Case {
    const char* name;
    OpAttrType type;
  };
  op.SetAttr<float>("f", 0.5f);
  // The explicit length keeps the embedded zero byte; built from the literal alone, the string
  // would end after "x".
  op.SetAttr<std::string>("s", std::string("x\0y", 3));
  op.SetAttr<std::vector<int32_t>>("is", {1, 2});
  op.SetAttr<std::vector<float>>("fs", {1.5f});
  op.SetAttr<std::vector<std::string>>("ss", {"a"});
  op.SetAttr<bool>("b", true);
  // 2 to the power 40 does not fit in 32 bits, so narrowing anywhere on the way would show.
  op.SetAttr<std::vector<int64_t>>("ls", {int64_t{1} << 40});
  const Case cases[] = {{"f", OpAttrType::FLOAT},    {"s", OpAttrType::STRING},
                        {"is", OpAttrType::INTS},    {"fs", OpAttrType::FLOATS},
                        {"ss", OpAttrType::STRINGS}, {"b", OpAttrType::BOOLEAN},
                        {"ls", OpAttrType::LONGS}};
  for (const auto& c : cases) EXPECT_EQ(op.GetAttrType(c.name), c.type) << c.name;
  EXPECT_EQ(op.GetAttr<std::string>("s").size(), 3u);
  EXPECT_EQ(op.GetAttr<std::vector<int64_t>>("ls")[0], int64_t{1} << 40);
  EXPECT_THROW(op.GetAttr<std::vector<int64_t>>("is"), std::exception);
}

// Changing the copy's attribute and input must leave the original's untouched, so the two may not
// share storage that a setter writes to.
TEST(OpDescTest, CopiesAreDeep) {
  OpDesc op;
  op.SetAttr<std::vector<float>>("scales", {1.0f});
  op.SetInput("X", {"a"});
  OpDesc copy = op;
  copy.SetAttr<std::vector<float>>("scales", {2.0f, 3.0f});
  copy.SetInput("X", {"b"});
  EXPECT_EQ(op.GetAttr<std::vector<float>>("scales"), std::vector<float>{1.0f});
  EXPECT_EQ(op.Input("X"), std::vector<std::string>{"a"});
}

TEST(OpDescTest, ArgumentsInByteOrder) {
  OpDesc op;
  op.SetInput("X", {"a", "b"});
  op.SetInput("Bias", {"c"});
  op.SetInput("Filter", {"a"});
  EXPECT_EQ(op.InputArgumentNames(), (std::vector<std::string>{"Bias", "Filter", "X"}));
  // Parameters come in the order Bias, Filter, X, giving "c", then "a", then "a" and "b". The
  // variable "a" stays twice because two parameters read it.
  EXPECT_EQ(op.input_vars(), (std::vector<std::string>{"c", "a", "a", "b"}));
  // Lower case sorts after upper case in byte order, so "x" comes last and is a different
  // parameter from "X". Bound to nothing, it still exists and reads as an empty list, while the
  // unset "Y" throws.
  op.SetInput("x", {});
  EXPECT_EQ(op.InputArgumentNames().back(), "x");
  EXPECT_TRUE(op.Input("x").empty());
  EXPECT_THROW(op.Input("Y"), std::exception);
  EXPECT_THROW(op.Output("Out"), std::exception);
  op.SetOutput("Out", {"o"});
  EXPECT_TRUE(op.HasOutput("Out"));
  EXPECT_EQ(op.output_vars(), std::vector<std::string>{"o"});
}

}  // namespace
}  // namespace varsok::lite::general
