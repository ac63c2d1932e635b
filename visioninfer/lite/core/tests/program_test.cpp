/*
 * Builds small program descriptions, turns them into runnable programs and checks what ran through
 * the log that Calls() returns. RuntimeProgram picks a kernel per operator and runs it against a
 * scope, while Program prepares the scopes and creates operators without kernels. MakeProgram
 * supplies the descriptions and the fixture a scope whose variables already exist, which has to be
 * so before a program is built. The log is shared by the whole process, so it is reset before each
 * use that counts its entries.
 */
#include "visioninfer/lite/core/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "visioninfer/lite/backends/opencl/cl_context.h"
#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/tests/test_ops.h"

namespace varsok::lite {
namespace {

using testing_ops::Calls;

// An OpenCL kernel for "copy", so that programs can place one there.
class ClCopyKernel
    : public KernelLite<TargetType::kOpenCL, PrecisionType::kFloat, DataLayoutType::kImageDefault> {
 public:
  // Leaves a mark in the log and touches no tensor, so a variable it "writes" gets no device block
  // from it.
  void Run() override { Calls().push_back("run:cl"); }
};
// Being a namespace-scope object, it registers the kernel during static initialization, before a
// test body asks for one. The alias "image" is the second field of a stored kernel type such as
// "copy/image/5/1/4"; the numbers after it are the target (OpenCL), the precision (float) and the
// layout (ImageDefault).
const KernelRegistrar kClCopy("copy", TargetType::kOpenCL, PrecisionType::kFloat,
                              DataLayoutType::kImageDefault, [] {
                                auto k = std::make_unique<ClCopyKernel>();
                                k->set_op_type("copy");
                                k->set_alias("image");
                                return std::unique_ptr<KernelBase>(std::move(k));
                              });

// One operator with a single input "X" and a single output "Out". An empty kernel_type means that
// the attribute is not set at all, which leaves the choice of kernel to the program.
struct OpSpec {
  std::string type;
  std::string x;
  std::string out;
  std::string kernel_type;
};

// The operators go into block 0; further blocks get an index and stay empty. That lets a test ask
// for a valid block index without caring about its contents.
std::shared_ptr<general::ProgramDesc> MakeProgram(const std::vector<OpSpec>& ops, int blocks = 1) {
  auto program = std::make_shared<general::ProgramDesc>();
  for (int b = 0; b < blocks; ++b) {
    auto* block = program->AddBlock<general::BlockDesc>();
    block->SetIdx(b);
    if (b > 0) continue;
    for (const auto& spec : ops) {
      auto* op = block->AddOp<general::OpDesc>();
      op->SetType(spec.type);
      op->SetInput("X", {spec.x});
      op->SetOutput("Out", {spec.out});
      if (!spec.kernel_type.empty()) {
        op->SetAttr<std::string>(kKernelTypeAttr, spec.kernel_type);
      }
    }
  }
  return program;
}

// Each test gets a new fixture object and so new scopes, but the call log outlives them, which is
// why SetUp clears it.
class RuntimeProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    testing_ops::Reset();
    // The scope belongs to root_, which destroys its children with itself; exec_ is a plain
    // pointer that must not be deleted.
    exec_ = &root_.NewScope();
    auto* x = exec_->Var("x")->GetMutable<TensorLite>();
    // A 2x2 float tensor with memory behind it, so that kernels have a real host input and shape
    // inference has dimensions to pass on.
    x->Resize({2, 2});
    x->mutable_data<float>();
    // Loaders create every variable before the program is built.
    for (const char* name : {"y", "z", "w", "v", "feed", "fetch"}) exec_->Var(name);
  }
  Scope root_;
  Scope* exec_{nullptr};
};

// With no stored type, "copy" gets its host kernel although x86 kernels for it are registered, and
// "x86_only" falls through to x86. A stored type names one kernel as
// operator/alias/target/precision/layout: "copy/alt/2/1/1" picks alias alt on x86 (2) with float
// (1) and NCHW (1).
TEST_F(RuntimeProgramTest, HostKernelsComeFirstAndStoredTypesPickExactly) {
  auto program = MakeProgram({{"copy", "x", "y", ""},
                              {"copy", "y", "z", "copy/def/2/1/1"},
                              {"copy", "z", "w", "copy/alt/2/1/1"},
                              {"x86_only", "w", "v", ""}});
  RuntimeProgram runtime(program, exec_);
  // The outer index is the block, the inner one the operator's position within it.
  const auto& insts = runtime.instructions()[0];
  ASSERT_EQ(insts.size(), 4u);
  EXPECT_EQ(insts[0].kernel()->summary(), "copy:host/float/NCHW(def)");
  EXPECT_EQ(insts[1].kernel()->summary(), "copy:x86/float/NCHW(def)");
  EXPECT_EQ(insts[2].kernel()->summary(), "copy:x86/float/NCHW(alt)");
  EXPECT_EQ(insts[3].kernel()->summary(), "x86_only:x86/any/any(def)");
  std::ostringstream text;
  text << insts[0];
  EXPECT_EQ(text.str(), "copy:host/float/NCHW(def)\t(counts)");

  // A stored type is not a hint with a fallback. An alias nobody registered, a string with one
  // field too few and a target without such a kernel (3) each stop the build, even though the host
  // kernel would have fitted.
  EXPECT_THROW(RuntimeProgram(MakeProgram({{"copy", "x", "y", "copy/nope/2/1/1"}}), exec_),
               std::exception);
  EXPECT_THROW(RuntimeProgram(MakeProgram({{"copy", "x", "y", "copy/def/2/1"}}), exec_),
               std::exception);
  EXPECT_THROW(RuntimeProgram(MakeProgram({{"copy", "x", "y", "copy/def/3/1/1"}}), exec_),
               std::exception);
}

TEST_F(RuntimeProgramTest, BuildFailures) {
  auto program = MakeProgram({{"copy", "x", "y", ""}}, 2);
  // With two blocks the valid indexes are 0 and 1, so -1 and 2 lie just outside at either end.
  EXPECT_THROW(RuntimeProgram(program, exec_, -1), std::exception);
  EXPECT_THROW(RuntimeProgram(program, exec_, 2), std::exception);
  EXPECT_NO_THROW(RuntimeProgram(program, exec_, 1));  // an empty block is fine
  EXPECT_THROW(RuntimeProgram(nullptr, exec_), std::exception);
  // A description without blocks fails with the default index as well, since there is no block to
  // build from.
  EXPECT_THROW(RuntimeProgram(std::make_shared<general::ProgramDesc>(), exec_), std::exception);
  EXPECT_THROW(RuntimeProgram(MakeProgram({{"unknown_op", "x", "y", ""}}), exec_), std::exception);
  // An operator for which no kernel exists cannot become an instruction.
  EXPECT_THROW(RuntimeProgram(MakeProgram({{"kernelless", "x", "y", ""}}), exec_), std::exception);
}

// An attach that answers false is not acted on: the operator stays in the
// program with what it bound and runs like any other.
TEST_F(RuntimeProgramTest, ARefusedAttachKeepsTheOperator) {
  auto refused = MakeProgram({{"copy", "x", "y", ""}});
  // The attribute is set on the description before the program is built from it, so the operator
  // sees it when it attaches.
  refused->GetBlock<general::BlockDesc>(0)->GetOp<general::OpDesc>(0)->SetAttr<bool>(
      "refuse_attach", true);
  RuntimeProgram runtime(refused, exec_);
  ASSERT_EQ(runtime.instructions()[0].size(), 1u);
  runtime.Run();
  // The output took the input's dimensions, which shows that the operator really ran and was not
  // just kept in the list.
  EXPECT_EQ(exec_->FindVar("y")->Get<TensorLite>().dims(),
            exec_->FindVar("x")->Get<TensorLite>().dims());

  // PrepareWorkspace works from variable descriptions, which MakeProgram does not add. The direct
  // RuntimeProgram above did without them because the fixture had created the variables.
  for (const char* name : {"x", "y"}) {
    auto* var = refused->GetBlock<general::BlockDesc>(0)->AddVar<general::VarDesc>();
    var->SetName(name);
    var->SetType(VarDataType::LOD_TENSOR);
  }
  Program prog(std::make_shared<Scope>());
  prog.PrepareWorkspace(refused);
  prog.Build(refused);
  ASSERT_EQ(prog.ops().size(), 1u);
  EXPECT_EQ(prog.ops()[0].size(), 1u);
}

// Four instructions run three times, and the log must match in full. The first run infers,
// prepares and runs "copy" and then "once"; the second and third add just "run:copy/def". So
// inference and preparation are not repeated while nothing changes, "once" is skipped after its
// first run, and feed and fetch leave no entry.
TEST_F(RuntimeProgramTest, RunSkipsFeedAndFetchAndRunOnceOperators) {
  auto program = MakeProgram({{"feed", "feed", "x", ""},
                              {"copy", "x", "y", ""},
                              {"once", "y", "z", ""},
                              {"fetch", "z", "fetch", ""}});
  RuntimeProgram runtime(program, exec_);
  const auto& insts = runtime.instructions()[0];
  EXPECT_TRUE(insts[0].is_feed_fetch_op());
  EXPECT_TRUE(insts[3].is_feed_fetch_op());
  // Feed still gets a kernel and an instruction; skipping happens at run time, so the instruction
  // indexes match the operator indexes.
  EXPECT_EQ(insts[0].kernel()->summary(), "feed:host/any/any(def)");
  runtime.Run();
  runtime.Run();
  runtime.Run();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"infer:copy", "prepare:def", "run:copy/def",
                                               "infer:once", "prepare:def", "run:once/def",
                                               "run:copy/def", "run:copy/def"}));
  // Being skipped does not count as having run.
  EXPECT_FALSE(insts[0].has_run());
  EXPECT_TRUE(insts[2].has_run());
  // The shape travelled from x through y to z, so both operators inferred theirs in order.
  EXPECT_EQ(exec_->FindVar("z")->Get<TensorLite>().dims(), DDimLite({2, 2}));
}

TEST_F(RuntimeProgramTest, ShapeCheckOnceAndFailedInference) {
  auto program = MakeProgram({{"plain", "x", "y", ""}});
  program->GetBlock<general::BlockDesc>(0)->GetOp<general::OpDesc>(0)->SetAttr<bool>("bad_shape",
                                                                                     true);
  // Construction succeeds with the bad attribute. The shape check belongs to running, so a caller
  // must be ready for Run to throw even after a successful build.
  RuntimeProgram bad(program, exec_);
  EXPECT_THROW(bad.Run(), std::exception);

  auto failing = MakeProgram({{"copy", "x", "y", ""}});
  failing->GetBlock<general::BlockDesc>(0)->GetOp<general::OpDesc>(0)->SetAttr<bool>("fail_infer",
                                                                                     true);
  RuntimeProgram runtime(failing, exec_);
  EXPECT_THROW(runtime.Run(), std::exception);
  // Counting kernel runs matters here: the exception has to come before the kernel, which would
  // otherwise work on an output without a valid shape.
  EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "run:copy/def"), 0);
}

// The first two operators are pinned to OpenCL and the third is left to the program, which gives
// it the host kernel. The kernels have to agree on one underlying OpenCL context, because OpenCL
// memory objects belong to the context they were created in.
TEST_F(RuntimeProgramTest, OpenCLKernelsShareTheProgramsContext) {
  auto program = MakeProgram({{"copy", "x", "y", "copy/image/5/1/4"},
                              {"copy", "y", "z", "copy/image/5/1/4"},
                              {"copy", "z", "w", ""}});
  RuntimeProgram runtime(program, exec_);
  auto& insts = runtime.mutable_instructions();
  auto* first = insts[0].mutable_kernel()->mutable_context();
  auto* second = insts[1].mutable_kernel()->mutable_context();
  ASSERT_TRUE(first->Is<OpenCLContext>());
  ASSERT_NE(first->As<OpenCLContext>().cl_context(), nullptr);
  EXPECT_EQ(first->As<OpenCLContext>().cl_context(), second->As<OpenCLContext>().cl_context());
  EXPECT_TRUE(insts[2].mutable_kernel()->mutable_context()->Is<HostContext>());
  // The host copy at the end reads z, the output of an OpenCL kernel. It is not refused because
  // ClCopyKernel allocates nothing, so z has no block on the device.
  runtime.Run();
  EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "run:cl"), 2);
}

// A host kernel is never handed a tensor whose block is on the device: a
// pinned kernel on each side of a variable, with no copy between them, is
// refused before the host kernel runs, for inputs and outputs alike.
TEST_F(RuntimeProgramTest, HostKernelsRefuseTensorsOnTheDevice) {
  struct Case {
    const char* what;
    const char* kernel_type;  // empty: the host kernel
    const char* on_device;    // the variable whose block is moved to OpenCL; empty: none
    bool runs;
  };
  // The device cases cover both sides of the operator with a host and an x86 kernel, so the rule
  // must treat x86 as host memory too. The last row is the counterpart: an OpenCL kernel accepts
  // the same device input.
  const Case cases[] = {
      {"all on the host, host kernel", "", "", true},
      {"all on the host, x86 kernel", "copy/def/2/1/1", "", true},
      {"device input, host kernel", "", "x", false},
      {"device input, x86 kernel", "copy/def/2/1/1", "x", false},
      {"device output, host kernel", "", "y", false},
      {"device output, x86 kernel", "copy/alt/2/1/1", "y", false},
      {"device input, OpenCL kernel", "copy/image/5/1/4", "x", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The count below is per case, so the log and the scope both start afresh on each turn.
    testing_ops::Reset();
    Scope& exec = root_.NewScope();
    exec.Var("x")->GetMutable<TensorLite>()->Resize({2, 2});
    exec.Var("x")->GetMutable<TensorLite>()->mutable_data<float>();
    exec.Var("y")->GetMutable<TensorLite>();
    // Looks at the first character, so an empty string means that no variable is moved.
    if (*c.on_device) {
      // For x this replaces the host block made above, as the tensor is asked for memory on
      // another target. For y it is the first block the tensor gets.
      auto* t = exec.Var(c.on_device)->GetMutable<TensorLite>();
      t->Resize({2, 2});
      t->mutable_data<float>(TargetType::kOpenCL);
    }
    // The program is built after the move and still builds. Where a tensor lives is checked by
    // Run, not by the constructor.
    RuntimeProgram runtime(MakeProgram({{"copy", "x", "y", c.kernel_type}}), &exec);
    if (c.runs) {
      EXPECT_NO_THROW(runtime.Run());
    } else {
      EXPECT_THROW(runtime.Run(), std::exception);
    }
    // rfind with position 0 is a prefix test, so "run:cl" and "run:copy/..." both count. A refused
    // case must give 0: throwing after the kernel had run would be too late.
    const auto ran = std::count_if(Calls().begin(), Calls().end(),
                                   [](const std::string& s) { return s.rfind("run:", 0) == 0; });
    EXPECT_EQ(ran, c.runs ? 1 : 0);
  }
  // The elements of a tensor array are checked one by one.
  testing_ops::Reset();
  Scope& exec = root_.NewScope();
  exec.Var("x")->GetMutable<TensorLite>()->Resize({2, 2});
  exec.Var("x")->GetMutable<TensorLite>()->mutable_data<float>();
  exec.Var("y")->GetMutable<TensorLite>();
  RuntimeProgram runtime(MakeProgram({{"copy", "x", "y", ""}}), &exec);
  // The extra input is added to the instruction's own operator after the build. The check has to
  // read the inputs when it runs to notice it.
  auto* op_desc = runtime.mutable_instructions()[0].mutable_op()->mutable_op_info();
  op_desc->SetInput("Arrays", {"arr"});
  // The element on the device is the second of two, so a check that stopped at the first would let
  // it through. The first element has no memory at all and must not cause a refusal.
  auto* arr = exec.Var("arr")->GetMutable<std::vector<TensorLite>>();
  arr->resize(2);
  (*arr)[1].Resize({1});
  (*arr)[1].mutable_data<float>(TargetType::kOpenCL);
  EXPECT_THROW(runtime.Run(), std::exception);
  (*arr)[1] = TensorLite();
  // Replacing the element by an empty tensor drops its device block, and the same program then
  // runs. A refusal leaves the instruction usable.
  EXPECT_NO_THROW(runtime.Run());
}

// NewContext hands out a context of the kind that fits the target, and separate OpenCL contexts
// wrap one shared cl_context. A target it cannot serve throws, and so does As with the wrong kind,
// so callers should ask Is first when unsure.
TEST_F(RuntimeProgramTest, ContextsForEachTarget) {
  auto& scheduler = ContextScheduler::Global();
  EXPECT_TRUE(scheduler.NewContext(TargetType::kHost)->Is<HostContext>());
  EXPECT_TRUE(scheduler.NewContext(TargetType::kX86)->Is<X86Context>());
  auto a = scheduler.NewContext(TargetType::kOpenCL);
  auto b = scheduler.NewContext(TargetType::kOpenCL);
  EXPECT_NE(a->As<OpenCLContext>().cl_context(), nullptr);
  EXPECT_EQ(a->As<OpenCLContext>().cl_context(), b->As<OpenCLContext>().cl_context());
  EXPECT_THROW(scheduler.NewContext(TargetType::kCUDA), std::exception);
  EXPECT_THROW(a->As<HostContext>(), std::exception);
}

TEST_F(RuntimeProgramTest, SaveToProgramRecordsKernelsAndNamedVariables) {
  auto program = MakeProgram({{"feed", "feed", "x", ""},
                              {"copy", "x", "y", "copy/alt/2/1/1"},
                              {"fetch", "y", "fetch", ""}});
  auto* block = program->GetBlock<general::BlockDesc>(0);
  // Three descriptions with a deliberately wrong shape {7} and type INT8. Whatever shows up in the
  // saved program with these values was taken from here and not from the live 2x2 float tensors.
  // "unused" is named by no operator, and y and fetch have no description.
  for (const char* name : {"unused", "x", "feed"}) {
    auto* var = block->AddVar<general::VarDesc>();
    var->SetName(name);
    var->SetType(VarDataType::LOD_TENSOR);
    var->SetDataType(VarDataType::INT8);
    var->SetShape({7});
    var->SetPersistable(std::string(name) == "x");
  }
  RuntimeProgram runtime(program, exec_);
  // Running first gives y its dimensions, which the saved description takes from the scope.
  runtime.Run();
  // Run skips fetch, so nothing else here gives the variable a type; this makes it a tensor before
  // saving.
  exec_->FindVar("fetch")->GetMutable<TensorLite>();

  // Saving rewrites the block, so it works on a copy and leaves the program that the runtime was
  // built from as it was.
  auto saved = std::make_shared<general::ProgramDesc>(*program);
  runtime.SaveToProgram(saved);
  auto* out = saved->GetBlock<general::BlockDesc>(0);
  std::vector<std::string> names;
  for (size_t i = 0; i < out->VarsSize(); ++i) {
    names.push_back(out->GetVar<general::VarDesc>(static_cast<int32_t>(i))->Name());
  }
  // Variables are listed in the order in which the operators first name them, each once although x
  // and y occur twice. "unused" is gone, while y and fetch are new.
  EXPECT_EQ(names, (std::vector<std::string>{"feed", "x", "y", "fetch"}));
  const auto* feed = out->GetVar<general::VarDesc>(0);
  EXPECT_TRUE(feed->GetShape().empty());                // no shape for feed
  EXPECT_EQ(feed->GetDataType(), VarDataType::BOOL);    // nor a data type
  EXPECT_EQ(feed->GetType(), VarDataType::LOD_TENSOR);  // but the old type
  const auto* x = out->GetVar<general::VarDesc>(1);
  // The old description wins over the scope, where x is really 2x2.
  EXPECT_EQ(x->GetShape(), std::vector<int64_t>{7});  // from the old description
  EXPECT_EQ(x->GetDataType(), VarDataType::INT8);
  EXPECT_TRUE(x->Persistable());
  const auto* y = out->GetVar<general::VarDesc>(2);  // from the scope and the kernel
  EXPECT_EQ(y->GetType(), VarDataType::LOD_TENSOR);
  EXPECT_EQ(y->GetShape(), (std::vector<int64_t>{2, 2}));
  // There is no old description of y to consult, so its data type follows from the precision of
  // the kernel, float.
  EXPECT_EQ(y->GetDataType(), VarDataType::FP32);
  EXPECT_TRUE(out->GetVar<general::VarDesc>(3)->GetShape().empty());

  // The kernel actually chosen is written back as an attribute, also for feed, which had none:
  // host (1), any precision (4), any layout (2).
  ASSERT_EQ(out->OpsSize(), 3u);
  EXPECT_EQ(out->GetOp<general::OpDesc>(0)->GetAttr<std::string>(kKernelTypeAttr),
            "feed/def/1/4/2");
  EXPECT_EQ(out->GetOp<general::OpDesc>(1)->GetAttr<std::string>(kKernelTypeAttr),
            "copy/alt/2/1/1");
  EXPECT_EQ(out->GetOp<general::OpDesc>(1)->Input("X"), std::vector<std::string>{"x"});

  // The saved description loads again with the same kernels.
  RuntimeProgram reloaded(saved, exec_);
  // Without the stored attribute the reload would have picked the host kernel, as it does for an
  // unpinned "copy".
  EXPECT_EQ(reloaded.instructions()[0][1].kernel()->summary(), "copy:x86/float/NCHW(alt)");

  // The runtime holds one block of instructions and is given a description with two; this and a
  // null description are refused.
  EXPECT_THROW(runtime.SaveToProgram(MakeProgram({}, 2)), std::exception);
  EXPECT_THROW(runtime.SaveToProgram(nullptr), std::exception);
}

// The variable descriptions decide where each variable goes: persistable tensors are weights, the
// rest temporaries in the execution scope. The weight has its value in the root scope before the
// workspace is prepared, as a loader would leave it.
TEST(ProgramTest, PrepareWorkspaceSortsWeightsFromTemporaries) {
  auto root = std::make_shared<Scope>();
  auto* w = root->Var("w")->GetMutable<TensorLite>();
  w->Resize({3});
  w->mutable_data<float>()[2] = 4.5f;
  auto program = MakeProgram({{"copy", "a", "b", ""}});
  auto* block = program->GetBlock<general::BlockDesc>(0);
  struct VarSpec {
    const char* name;
    VarDataType type;
    VarDataType data_type;
    bool persistable;
    std::vector<int64_t> shape;
  };
  // Each row exercises one branch. "feed" is marked persistable yet must not become a weight,
  // because of its FEED_MINIBATCH type; "list" is a tensor array; "d" has a data type that gets no
  // entry in the type map.
  const VarSpec vars[] = {{"w", VarDataType::LOD_TENSOR, VarDataType::FP32, true, {3}},
                          {"a", VarDataType::LOD_TENSOR, VarDataType::INT64, false, {1, 5}},
                          {"list", VarDataType::LOD_TENSOR_ARRAY, VarDataType::BOOL, false, {}},
                          {"d", VarDataType::LOD_TENSOR, VarDataType::FP64, false, {}},
                          {"b", VarDataType::LOD_TENSOR, VarDataType::FP32, false, {}},
                          {"feed", VarDataType::FEED_MINIBATCH, VarDataType::BOOL, true, {}}};
  for (const auto& v : vars) {
    auto* var = block->AddVar<general::VarDesc>();
    var->SetName(v.name);
    var->SetType(v.type);
    var->SetDataType(v.data_type);
    var->SetPersistable(v.persistable);
    var->SetShape(v.shape);
  }
  Program prog(root);
  // Naming "w" asks for a private copy of that weight in the execution scope. The workspace can be
  // prepared once per Program; the second call throws.
  prog.PrepareWorkspace(program, {"w"});
  EXPECT_THROW(prog.PrepareWorkspace(program), std::exception);
  EXPECT_EQ(prog.weights(), std::vector<std::string>{"w"});
  // feed and fetch come first, although fetch has no description at all. The others follow in the
  // order of the block, not by name.
  EXPECT_EQ(prog.tmp_vars(), (std::vector<std::string>{"feed", "fetch", "a", "list", "d", "b"}));
  EXPECT_EQ(prog.var_type_map().at("a"),
            Type::GetTensorTy(TargetType::kUnk, PrecisionType::kInt64, DataLayoutType::kUnk));
  EXPECT_EQ(prog.var_type_map().at("list"),
            Type::GetTensorListTy(TargetType::kUnk, PrecisionType::kUnk, DataLayoutType::kUnk));
  EXPECT_EQ(prog.var_type_map().count("d"), 0u);  // FP64 has no precision
  EXPECT_TRUE(root->FindVar("feed")->IsType<std::vector<TensorLite>>());
  Scope* exec = prog.exec_scope();
  EXPECT_EQ(exec->FindVar("a")->Get<TensorLite>().dims(), DDimLite({1, 5}));
  // FindVar would also find the weight in the root, so the local lookup is what proves that a
  // clone exists.
  const Variable* clone = exec->FindLocalVar("w");
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->Get<TensorLite>().data<float>()[2], 4.5f);
  // The clone has the same values in a block of its own, so writing to it does not change the
  // root's weight.
  EXPECT_NE(clone->Get<TensorLite>().buffer(), w->buffer());

  prog.Build(program);
  EXPECT_EQ(prog.ops().size(), 1u);
  EXPECT_EQ(prog.ops()[0].size(), 1u);
  // Build creates and attaches operators but picks no kernels, unlike RuntimeProgram. A second
  // Build on the same Program throws.
  EXPECT_EQ(prog.ops()[0][0]->kernel(), nullptr);
  EXPECT_THROW(prog.Build(program), std::exception);

  auto clash = std::make_shared<Scope>();
  // A variable keeps the type it was first given, so a feed that already holds an int cannot
  // become the list of tensors that the workspace needs.
  clash->Var("feed")->GetMutable<int>();
  Program bad(clash);
  EXPECT_THROW(bad.PrepareWorkspace(program), std::exception);
}

}  // namespace
}  // namespace varsok::lite
