/*
 * Hand-written descriptions of feed, fetch, copy and layout operators are attached to a Scope, and
 * the kernel parameters and output metadata that result are compared with what the scope holds. An
 * operator comes from the factory by its type name, Attach binds it to variables, and after that
 * its shapes are checked and inferred or a Probe is attached to read its parameter. The scope is
 * prepared before Attach, because a missing feed list or a value of the wrong type has to make
 * Attach throw. The last test reads the source file names recorded in the kernel registry.
 */
#include <gtest/gtest.h>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators {
namespace {

// The output parameter is fixed to "Out", while the input parameter differs: feed and fetch read
// "X", the copy and layout operators "Input". No attribute is set, so callers add their own or
// leave the defaults to be tested.
general::OpDesc Desc(const std::string& type, const std::string& in_param, const std::string& in,
                     const std::string& out) {
  general::OpDesc desc;
  desc.SetType(type);
  desc.SetInput(in_param, {in});
  desc.SetOutput("Out", {out});
  return desc;
}

using testing::Probe;

TEST(BoundaryOpsTest, FeedAndFetchBindTheirLists) {
  Scope scope;
  scope.Var("feed");
  // The tensor is created up front because fetch later takes x as its input, and an input variable
  // that holds nothing makes Attach throw.
  scope.Var("x")->GetMutable<TensorLite>();
  scope.Var("fetch");
  general::OpDesc feed = Desc("feed", "X", "feed", "x");
  feed.SetAttr<int32_t>("col", 1);
  auto op = OpLiteFactory::Global().Create("feed");
  ASSERT_TRUE(op->Attach(feed, &scope));
  EXPECT_TRUE(op->CheckShape());
  EXPECT_EQ(op->DebugString(), "feed");
  // The variable was created without a value, so the list type seen here was given to it by
  // Attach.
  EXPECT_TRUE(scope.FindVar("feed")->IsType<std::vector<TensorLite>>());
  Probe probe;
  op->AttachKernel(&probe);
  const auto& param = probe.Param<FeedParam>();
  EXPECT_EQ(param.col, 1);
  // Addresses are compared, not contents: the kernel must work on the scope's own list and tensor,
  // since a copy would hide its writes from other operators.
  EXPECT_EQ(param.feed_list, scope.FindVar("feed")->GetMutable<std::vector<TensorLite>>());
  EXPECT_EQ(param.output, scope.FindVar("x")->GetMutable<TensorLite>());

  general::OpDesc fetch = Desc("fetch", "X", "x", "fetch");
  fetch.SetAttr<int32_t>("col", 0);
  auto fetch_op = OpLiteFactory::Global().Create("fetch");
  ASSERT_TRUE(fetch_op->Attach(fetch, &scope));
  EXPECT_TRUE(scope.FindVar("fetch")->IsType<std::vector<TensorLite>>());
  EXPECT_EQ(fetch_op->DebugString(), "fetch");
}

TEST(BoundaryOpsTest, AttachFailures) {
  struct Case {
    const char* what;
    general::OpDesc desc;
    std::function<void(Scope*)> prepare;
  };
  general::OpDesc feed = Desc("feed", "X", "feed", "x");
  feed.SetAttr<int32_t>("col", 0);
  // The value 0 is the same as in the valid feed description; only the stored type differs, and an
  // int32 attribute is not read from a float.
  general::OpDesc feed_float_col = Desc("feed", "X", "feed", "x");
  feed_float_col.SetAttr<float>("col", 0);
  general::OpDesc fetch = Desc("fetch", "X", "x", "fetch");
  fetch.SetAttr<int32_t>("col", 0);
  general::OpDesc copy = Desc("io_copy", "Input", "x", "y");
  copy.SetAttr<float>("process_type", 1);
  const Case cases[] = {
      {"feed list missing", feed, [](Scope* s) { s->Var("x"); }},
      {"feed list of another type", feed,
       [](Scope* s) {
         s->Var("feed")->GetMutable<int>();
         s->Var("x");
       }},
      {"col of another type", feed_float_col,
       [](Scope* s) {
         s->Var("feed");
         s->Var("x");
       }},
      {"fetch input holding nothing", fetch,
       [](Scope* s) {
         s->Var("x");
         s->Var("fetch");
       }},
      {"process_type of another type", copy,
       [](Scope* s) {
         s->Var("x")->GetMutable<TensorLite>();
         s->Var("y");
       }},
  };
  for (const auto& c : cases) {
    // A fresh scope for each case keeps a type fixed by one from reaching the next: the int put in
    // "feed" by the second case would make the third throw for the wrong reason.
    Scope scope;
    c.prepare(&scope);
    auto op = OpLiteFactory::Global().Create(c.desc.Type());
    EXPECT_THROW(op->Attach(c.desc, &scope), std::exception) << c.what;
  }
}

TEST(BoundaryOpsTest, CopyAndLayoutShapes) {
  Scope scope;
  auto* x = scope.Var("x")->GetMutable<TensorLite>();
  x->Resize(std::vector<int64_t>{1, 3, 224, 224});
  x->set_lod({{0, 1}});
  x->set_precision(PrecisionType::kFloat);
  x->set_persistable(true);
  for (const char* type : {"io_copy", "io_copy_once", "layout", "layout_once"}) {
    // Both marks are reset on each pass because the copy operators overwrite them. Without this, y
    // would still be kFloat and persistable from io_copy_once when layout runs, and its kInt8
    // expectation would fail.
    scope.Var("y")->GetMutable<TensorLite>()->set_precision(PrecisionType::kInt8);
    scope.Var("y")->GetMutable<TensorLite>()->set_persistable(false);
    auto op = OpLiteFactory::Global().Create(type);
    ASSERT_TRUE(op->Attach(Desc(type, "Input", "x", "y"), &scope));
    EXPECT_TRUE(op->CheckShape());
    EXPECT_TRUE(op->InferShapeImpl());
    const auto& y = scope.FindVar("y")->Get<TensorLite>();
    EXPECT_EQ(y.dims().data(), (std::vector<int64_t>{1, 3, 224, 224})) << type;
    EXPECT_EQ(y.lod(), x->lod());
    // With a start position of 0, rfind can match only at the beginning, so this is a prefix test:
    // true for io_copy and io_copy_once, false for both layout types.
    const bool copies = std::string(type).rfind("io_copy", 0) == 0;
    EXPECT_EQ(y.precision(), copies ? PrecisionType::kFloat : PrecisionType::kInt8) << type;
    EXPECT_EQ(y.persistable(), copies) << type;
    EXPECT_EQ(op->run_once(), std::string(type).find("once") != std::string::npos);
    Probe probe;
    op->AttachKernel(&probe);
    if (copies) {
      // The description has no process_type, so 0 is the default.
      EXPECT_EQ(probe.Param<IoCopyParam>().process_type, 0);
    } else {
      EXPECT_EQ(probe.Param<LayoutParam>().x, x);
    }
  }
  EXPECT_EQ(OpLiteFactory::Global().Create("io_copy_once")->DebugString(), "io_copy_once_op");
  EXPECT_EQ(OpLiteFactory::Global().Create("layout")->DebugString(), "layout_op");
}

TEST(BoundaryOpsTest, AnchorsRecordTheirSourceFiles) {
  EXPECT_EQ(touch_op_feed(), 0);
  EXPECT_EQ(touch_op_layout_once(), 0);
  // A lookup with at() throws for an operator without a recorded path, so a missing registration
  // fails here instead of adding an empty entry.
  EXPECT_EQ(OpKernelInfoCollector::Global().op2path().at("feed"), "feed_op.cpp");
  EXPECT_EQ(OpKernelInfoCollector::Global().op2path().at("layout_once"), "layout_once_op.cpp");
}

}  // namespace
}  // namespace varsok::lite::operators
