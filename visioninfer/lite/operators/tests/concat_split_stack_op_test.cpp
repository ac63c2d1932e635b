#include <gtest/gtest.h>

#include <optional>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

class JoinOpsTest : public OpTest {};

general::OpDesc Concat(std::vector<std::string> inputs, int axis) {
  general::OpDesc desc;
  desc.SetType("concat");
  desc.SetInput("X", inputs);
  desc.SetOutput("Out", {"out"});
  desc.SetAttr<int32_t>("axis", axis);
  return desc;
}

TEST_F(JoinOpsTest, Concat) {
  Shape("a", {2, 3});
  Shape("b", {2, 5});
  Shape("c", {3, 3});
  Shape("d", {4, 3});
  EXPECT_EQ(Infer(Concat({"a", "b"}, 1), {"out"}), (std::vector<Dims>{{2, 8}}));
  EXPECT_EQ(Infer(Concat({"a", "b"}, -1), {"out"}), (std::vector<Dims>{{2, 8}}));
  EXPECT_EQ(Infer(Concat({"a", "c"}, 1), {"out"}), std::nullopt);
  general::OpDesc with_tensor = Concat({"a", "d"}, 1);
  Int32s("axis0", {0});
  with_tensor.SetInput("AxisTensor", {"axis0"});
  EXPECT_EQ(Infer(with_tensor, {"out"}), (std::vector<Dims>{{6, 3}}));
  Shape("u", {-1, 3});
  EXPECT_EQ(Infer(Concat({"u", "u"}, 0), {"out"}), (std::vector<Dims>{{-1, 3}}));
  EXPECT_EQ(Infer(Concat({"a"}, 0), {"out"}), (std::vector<Dims>{{2, 3}}));
  // Axes outside the rank are refused.
  EXPECT_EQ(Infer(Concat({"a", "b"}, 2), {"out"}), std::nullopt);
  EXPECT_EQ(Infer(Concat({"a", "b"}, -3), {"out"}), std::nullopt);
}

general::OpDesc Split(int outputs, int axis, int num, std::vector<int32_t> sections) {
  general::OpDesc desc;
  desc.SetType("split");
  desc.SetInput("X", {"x"});
  std::vector<std::string> names;
  for (int i = 0; i < outputs; ++i) names.push_back("o" + std::to_string(i));
  desc.SetOutput("Out", names);
  desc.SetAttr<int32_t>("axis", axis);
  desc.SetAttr<int32_t>("num", num);
  desc.SetAttr<std::vector<int32_t>>("sections", sections);
  return desc;
}

TEST_F(JoinOpsTest, Split) {
  Shape("x", {6, 4});
  EXPECT_EQ(Infer(Split(3, 0, 3, {}), {"o0", "o1", "o2"}),
            (std::vector<Dims>{{2, 4}, {2, 4}, {2, 4}}));
  EXPECT_EQ(Infer(Split(4, 0, 4, {}), {"o0", "o3"}), (std::vector<Dims>{{1, 4}, {1, 4}}));
  EXPECT_EQ(Infer(Split(2, 0, 0, {1, 5}), {"o0", "o1"}), (std::vector<Dims>{{1, 4}, {5, 4}}));
  EXPECT_EQ(Infer(Split(2, 0, 0, {2, -1}), {"o0", "o1"}), (std::vector<Dims>{{2, 4}, {-1, 4}}));
  EXPECT_EQ(Infer(Split(2, -2, 2, {1, 5}), {"o0"}), (std::vector<Dims>{{3, 4}}));
  EXPECT_EQ(Infer(Split(1, 0, 1, {}), {"o0"}), std::nullopt);
  EXPECT_EQ(Infer(Split(2, 2, 2, {}), {"o0"}), std::nullopt);
  EXPECT_EQ(Infer(Split(3, 0, 0, {1, 5}), {"o0"}), std::nullopt);  // too few sections
  // Sections tensors decide when "sections" is also given.
  auto* list = scope_.Var("sections_list")->GetMutable<std::vector<TensorLite>>();
  list->resize(2);
  for (int i = 0; i < 2; ++i) {
    (*list)[i].Resize(Dims{1});
    *(*list)[i].mutable_data<int32_t>() = 3 * i + 1;
  }
  general::OpDesc with_list = Split(2, 0, 2, {9, 9});
  with_list.SetInput("SectionsTensorList", {"sections_list"});
  EXPECT_EQ(Infer(with_list, {"o0", "o1"}), (std::vector<Dims>{{1, 4}, {4, 4}}));
}

general::OpDesc Stack(std::vector<std::string> inputs, int axis) {
  general::OpDesc desc;
  desc.SetType("stack");
  desc.SetInput("X", inputs);
  desc.SetOutput("Y", {"y"});
  desc.SetAttr<int32_t>("axis", axis);
  return desc;
}

TEST_F(JoinOpsTest, Stack) {
  Shape("a", {2, 4});
  Shape("b", {4, 5});
  EXPECT_EQ(Infer(Stack({"a", "a", "a"}, 0), {"y"}), (std::vector<Dims>{{3, 2, 4}}));
  EXPECT_EQ(Infer(Stack({"a", "a", "a"}, 1), {"y"}), (std::vector<Dims>{{2, 3, 4}}));
  EXPECT_EQ(Infer(Stack({"a", "a", "a"}, -1), {"y"}), (std::vector<Dims>{{2, 4, 3}}));
  EXPECT_EQ(Infer(Stack({"a", "a", "a"}, 2), {"y"}), (std::vector<Dims>{{2, 4, 3}}));
  EXPECT_EQ(Infer(Stack({"a", "b"}, 0), {"y"}), (std::vector<Dims>{{2, 2, 4}}));
  EXPECT_EQ(Infer(Stack({"a"}, 3), {"y"}), std::nullopt);
  EXPECT_EQ(Infer(Stack({"a"}, -4), {"y"}), std::nullopt);
}

}  // namespace
}  // namespace varsok::lite::operators::testing
