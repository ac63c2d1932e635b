// The kernel library's lookup: attribute keys, the order of preference, the
// per-thread cache, failures, and the generated-code layer's helpers.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "visioninfer/jit/helper.h"

namespace varsok::lite::jit {
namespace {

// Kernel types of the test's own, outside the library's table, so that the
// library's registrations never mix with these.
constexpr auto kTestType = static_cast<KernelType>(200);
// No kernel is ever registered under this type, which makes a lookup for it fail.
constexpr auto kUnregistered = static_cast<KernelType>(201);
template <typename T>
struct TestTuple : KernelTuple<kTestType, T, int, const T*, T*, int> {};
template <typename T>
struct UnregisteredTuple : KernelTuple<kUnregistered, T, int, const T*, T*, int> {};

// The bodies are empty because the tests compare only the addresses of these functions and never
// call them.
void ExpRefer(const float*, float*, int) {}
void ExpWide(const float*, float*, int) {}
void ExpReferDouble(const double*, double*, int) {}

// Counts how often the lookup asks ExpWideKernel, which tells a cached answer from a fresh search.
// It is atomic because a second thread's lookup adds to it as well.
std::atomic<int> wide_checks{0};

class ExpReferKernel : public ReferKernel<TestTuple<float>> {
 public:
  ExpReferKernel() : ReferKernel(ExpRefer) {}
};

class ExpReferDoubleKernel : public ReferKernel<TestTuple<double>> {
 public:
  ExpReferDoubleKernel() : ReferKernel(ExpReferDouble) {}
};

// Takes lengths above 7, as a library-backed kernel does.
class ExpWideKernel : public KernelMore<TestTuple<float>> {
 public:
  ExpWideKernel() : KernelMore(ExpWide) {}
  // The name is only a label that the candidate list reports; the function behind it is ExpWide.
  const char* ImplType() const override { return "MKL"; }
  bool CanBeUsed(const int& n) const override {
    ++wide_checks;
    return n > 7;
  }
};

// Runs while the program's globals are initialised, before any test. Both reference kernels go
// under one key although their element types differ, and the wide kernel goes into the other pool
// under the same key. The second registration runs only if the first returned true.
const bool kRegistered =
    JitKernelRegistrarFunctor<ReferKernelPool, CPUPlace, ExpReferKernel, ExpReferDoubleKernel>()(
        KernelKey(kTestType, CPUPlace())) &&
    JitKernelRegistrarFunctor<KernelPool, CPUPlace, ExpWideKernel>()(
        KernelKey(kTestType, CPUPlace()));

TEST(KernelLookupTest, AttributeKeys) {
  EXPECT_EQ(JitCodeKey<int>(-1), -1) << "sign-extended";
  // A 64-bit attribute keeps its bits above the lower 32.
  EXPECT_EQ(JitCodeKey<int64_t>(int64_t{1} << 40), int64_t{1} << 40);
  const seq_pool_attr_s a{3, 16, kSeqPoolSum}, b{9, 16, kSeqPoolSum}, c{3, 8, kSeqPoolSum},
      d{3, 16, kSeqPoolAverage};
  // As a consequence, one cached function serves sequences of any length with the same width and
  // pooling type, so it must take the row count from the attribute at each call.
  EXPECT_EQ(JitCodeKey(a), JitCodeKey(b)) << "rows are not part of the key";
  EXPECT_NE(JitCodeKey(a), JitCodeKey(c));
  EXPECT_NE(JitCodeKey(a), JitCodeKey(d));
  lstm_attr_s lstm{};
  lstm.width = 8;
  lstm.gate_act = kVSigmoid;
  lstm.cand_act = kVTanh;
  lstm.cell_act = kVTanh;
  lstm_attr_s peep = lstm;
  peep.peephole = true;
  // The two records differ only in the peephole flag, so a key without it would hand one cell's
  // function to the other.
  EXPECT_NE(JitCodeKey(lstm), JitCodeKey(peep));
  // The record's values hashed as consecutive little-endian 32-bit words.
  const rnn_attr_s rnn{8, kVSigmoid, kVTanh};
  // The bytes are written out and not built from the enumerators, so renumbering the kernel types
  // changes the key and fails here.
  const unsigned char bytes[12] = {8, 0, 0, 0, 28, 0, 0, 0, 31, 0, 0, 0};
  EXPECT_EQ(JitCodeKey(rnn), static_cast<int64_t>(XXH64(bytes, 12, 0)));
  // Five values give 20 bytes: the bool peephole also takes a full 32-bit word.
  const unsigned char lstm_bytes[20] = {8, 0, 0,  0, 28, 0, 0, 0, 31, 0,
                                        0, 0, 31, 0, 0,  0, 1, 0, 0,  0};
  EXPECT_EQ(JitCodeKey(peep), static_cast<int64_t>(XXH64(lstm_bytes, 20, 0)));
  emb_seq_pool_attr_s emb{};
  emb.table_width = 12;
  // Here the width itself is the key, without hashing.
  EXPECT_EQ(JitCodeKey(emb), 12);
  sgd_attr_s sgd{};
  sgd.grad_width = 5;
  EXPECT_EQ(JitCodeKey(sgd), 5);
  EXPECT_EQ(KernelKey(kVExp, CPUPlace()).hash(), 5633u);
  EXPECT_TRUE(KernelKey(kVExp, CPUPlace()) == KernelKey(kVExp, CPUPlace()));
  EXPECT_FALSE(KernelKey(kVExp, CPUPlace()) == KernelKey(kVMul, CPUPlace()));
}

TEST(KernelLookupTest, OrderOfPreferenceAndTheThreadsCache) {
  ASSERT_TRUE(kRegistered);
  using Funcs = std::vector<std::pair<std::string, TestTuple<float>::func_type>>;
  // 9 is above the wide kernel's limit of 7, so both accept, with the reference behind. 5 is not,
  // and only the reference is left.
  EXPECT_EQ(GetAllCandidateFuncsWithTypes<TestTuple<float>>(9),
            (Funcs{{"MKL", ExpWide}, {"Refer", ExpRefer}}));
  EXPECT_EQ(GetAllCandidateFuncsWithTypes<TestTuple<float>>(5), (Funcs{{"Refer", ExpRefer}}));
  // The double tuple shares the key but never gets the float objects.
  const auto doubles = GetAllCandidateFuncsWithTypes<TestTuple<double>>(9);
  // ExpWideKernel would accept length 9, so only its element type keeps it off this list.
  ASSERT_EQ(doubles.size(), 1u);
  EXPECT_EQ(doubles[0].first, "Refer");
  EXPECT_EQ(doubles[0].second, ExpReferDouble);

  auto& cache = KernelFuncs<TestTuple<float>, CPUPlace>::Cache();
  // The candidate lists above have already asked the wide kernel, so the counts below are taken
  // relative to this value.
  const int before = wide_checks;
  EXPECT_EQ(cache.At(9), ExpWide);
  EXPECT_EQ(cache.At(9), ExpWide);
  EXPECT_EQ(wide_checks, before + 1) << "the second lookup is cached";
  EXPECT_EQ(cache.At(5), ExpRefer);
  // Another thread builds its own entry and gets the same function.
  TestTuple<float>::func_type other = nullptr;
  // The thread is joined before the lambda's reference to the local goes out of scope and before
  // the result is read.
  std::thread([&other] { other = KernelFuncs<TestTuple<float>, CPUPlace>::Cache().At(9); }).join();
  EXPECT_EQ(other, ExpWide);
  // One question each for the first At(9), for At(5), where the wide kernel refuses, and for the
  // other thread's At(9).
  EXPECT_EQ(wide_checks, before + 3);
}

TEST(KernelLookupTest, AKernelTypeWithoutAReferenceFails) {
  auto& cache = KernelFuncs<UnregisteredTuple<float>, CPUPlace>::Cache();
  EXPECT_THROW(cache.At(4), std::exception);
  // A failed lookup must leave no entry behind, or this second call would return a null function
  // instead of throwing.
  EXPECT_THROW(cache.At(4), std::exception) << "nothing was cached";
  EXPECT_EQ(GetJitCode<TestTuple<float>>(4), nullptr) << "no code creator exists";
}

// Records the order in which a pool releases its objects.
std::vector<int> released;

class RecordingKernel : public ReferKernel<TestTuple<float>> {
 public:
  explicit RecordingKernel(int id) : ReferKernel(ExpRefer), id_(id) {}
  // The destructor is the only writer, so the vector holds the ids in the order of destruction.
  ~RecordingKernel() override { released.push_back(id_); }

 private:
  int id_;
};

TEST(KernelLookupTest, PoolsReleaseEachListNewestFirst) {
  released.clear();
  {
    // Locals are destroyed in reverse order of declaration, so the second pool goes first. The ids
    // raised by 10 tell the two pools apart.
    ReferKernelPool refer;
    KernelPool more;
    for (int id : {1, 2, 3}) {
      // One key for all three puts them in a single list, whose order of release is the pool's own
      // doing.
      refer.Insert(KernelKey(kTestType, CPUPlace()), std::make_unique<const RecordingKernel>(id));
      more.Insert(KernelKey(kTestType, CPUPlace()),
                  std::make_unique<const RecordingKernel>(id + 10));
    }
  }
  EXPECT_EQ(released, (std::vector<int>{13, 12, 11, 3, 2, 1}));
}

TEST(KernelLookupTest, PackedGroups) {
  int block = 0, rest = -1;
  // 100 is 12 blocks of 8 and a rest of 4; the rest takes a block of its own, which gives 13.
  EXPECT_EQ(packed_groups(100, 0, &block, &rest), std::vector<int>{13});
  EXPECT_EQ(block, 8);
  EXPECT_EQ(rest, 4);
  // 240 / 8 = 30 blocks, split into groups of at most 14: 14 + 14 + 2. A null pointer for the
  // block size is accepted.
  EXPECT_EQ(packed_groups(240, 0, nullptr, &rest), (std::vector<int>{14, 14, 2}));
  EXPECT_EQ(rest, 0);
  EXPECT_EQ(packed_groups(0, 0), std::vector<int>{});
  EXPECT_EQ(packed_groups(112, 0), std::vector<int>{14});
}

class FakeCode : public GenBase {
 public:
  std::string CodeName() const override { return "fake"; }
  size_t CodeSize() const override { return sizeof(bytes_); }
  // Points into the object itself, so the code is valid only as long as the object lives.
  const unsigned char* CodeStart() const override { return bytes_; }

 private:
  unsigned char bytes_[3] = {0xc3, 0x90, 0x01};
};

TEST(KernelLookupTest, GeneratedCodeIsAlignedAndDumpsToNumberedFiles) {
  auto code = std::make_unique<FakeCode>();
  // An ordinary heap allocation need not be aligned to 32 bytes, so this checks what the class
  // adds when it is created with new.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(code.get()) % 32, 0u);
  EXPECT_STREQ(code->ImplType(), "JitCode");
  // The process id in the name keeps parallel runs of the test out of each other's directory.
  const auto dir =
      std::filesystem::temp_directory_path() / ("jitcode_dump_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto cwd = std::filesystem::current_path();
  // dumpCode writes to the current directory, which belongs to the whole process, so it is
  // switched only for the three calls and then put back.
  std::filesystem::current_path(dir);
  code->dumpCode(code->CodeStart());
  // Null writes no file and does not fail: three calls leave two files.
  code->dumpCode(nullptr);
  code->dumpCode(code->CodeStart());
  std::filesystem::current_path(cwd);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  // The directory iterator gives its entries in no particular order. Sorting makes the choice of
  // names[0] repeatable.
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].rfind("varsok_jitcode_fake.", 0), 0u);
  std::ifstream file(dir / names[0], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, std::string("\xc3\x90\x01", 3));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace varsok::lite::jit
