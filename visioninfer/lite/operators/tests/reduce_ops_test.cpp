// The four reductions side by side: the same shape rule for a partial
// reduction, different answers to ranks, empty lists and dimensions outside X.
#include <gtest/gtest.h>

#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

// What one type answers: the inferred shape, or how it refused.
struct Answer {
  std::optional<Dims> out;
  bool lod_copied = false;
  enum { kShaped, kCheckFalse, kInferFalse, kThrows } how = kShaped;
};

Answer Shaped(Dims d, bool lod = false) { return {d, lod, Answer::kShaped}; }
const Answer kCheckFalse{std::nullopt, false, Answer::kCheckFalse};
const Answer kInferFalse{std::nullopt, false, Answer::kInferFalse};
const Answer kThrows{std::nullopt, false, Answer::kThrows};

class ReduceOpsTest : public OpTest {
 protected:
  // X with a LoD and Out with one of its own, so that a copy shows.
  Answer Run(const std::string& type, const Dims& x, const std::vector<int32_t>& dim, bool keep,
             bool all) {
    Shape("x", x)->set_lod({{0, 1}});
    Shape("out", {9})->set_lod({{0, 9}});
    auto desc = Desc(type)
                    .In("X", {"x"})
                    .Out("Out", {"out"})
                    .Ints("dim", dim)
                    .Attr("keep_dim", keep)
                    .Attr("reduce_all", all);
    try {
      auto op = Attach(desc);
      if (!op->CheckShape()) return kCheckFalse;
      if (!op->InferShapeImpl()) {
        EXPECT_EQ(Get("out")->dims().data(), Dims{9}) << type << " changed Out";
        return kInferFalse;
      }
    } catch (const std::exception&) {
      return kThrows;
    }
    return Shaped(Get("out")->dims().data(), Get("out")->lod() == LoD{{0, 1}});
  }
};

bool operator==(const Answer& a, const Answer& b) {
  return a.how == b.how && a.out == b.out && a.lod_copied == b.lod_copied;
}

void PrintTo(const Answer& a, std::ostream* os) {
  *os << "how " << a.how << " lod " << a.lod_copied << " dims";
  if (a.out) {
    for (int64_t d : *a.out) *os << " " << d;
  }
}

TEST_F(ReduceOpsTest, FourRulesSideBySide) {
  struct Case {
    Dims x;
    std::vector<int32_t> dim;
    bool keep, all;
    Answer reduce_all, reduce_max, reduce_prod, reduce_sum;
  };
  const Case cases[] = {
      // Partial reductions: the same shape, X's LoD unless dimension 0 goes.
      {{2, 3, 4},
       {-1},
       false,
       false,
       Shaped({2, 3}, true),
       Shaped({2, 3}, true),
       Shaped({2, 3}, true),
       Shaped({2, 3}, true)},
      {{2, 3, 4},
       {0},
       true,
       false,
       Shaped({1, 3, 4}),
       Shaped({1, 3, 4}),
       Shaped({1, 3, 4}),
       Shaped({1, 3, 4})},
      {{2, 3, 4}, {2, 0}, false, false, Shaped({3}), Shaped({3}), Shaped({3}), Shaped({3})},
      // A dimension named twice is reduced once.
      {{2, 3, 4},
       {1, 1},
       false,
       false,
       Shaped({2, 4}, true),
       Shaped({2, 4}, true),
       Shaped({2, 4}, true),
       Shaped({2, 4}, true)},
      // Every dimension listed: nothing left, except [1] for the product.
      {{2, 3}, {0, 1}, false, false, Shaped({}), Shaped({}), Shaped({1}), Shaped({})},
      // An empty list reduces everything, except for the sum, which then reduces nothing.
      {{2, 3, 4}, {}, false, false, Shaped({1}), Shaped({1}), Shaped({1}), Shaped({2, 3, 4}, true)},
      {{2, 3, 4},
       {},
       true,
       false,
       Shaped({1, 1, 1}),
       Shaped({1, 1, 1}),
       Shaped({1, 1, 1}),
       Shaped({2, 3, 4}, true)},
      // "reduce_all" is read by the product and the sum only.
      {{2, 3, 4},
       {1},
       false,
       true,
       Shaped({2, 4}, true),
       Shaped({2, 4}, true),
       Shaped({1}),
       Shaped({1})},
      {{2, 3, 4},
       {1},
       true,
       true,
       Shaped({2, 1, 4}, true),
       Shaped({2, 1, 4}, true),
       Shaped({1, 1, 1}),
       Shaped({1, 1, 1})},
      // Outside X: each type refuses in its own place, the sum even with "reduce_all".
      {{2, 3, 4}, {3}, false, false, kCheckFalse, kCheckFalse, kInferFalse, kThrows},
      {{2, 3, 4}, {-4}, false, false, kCheckFalse, kCheckFalse, kInferFalse, kThrows},
      {{2, 3, 4}, {3}, false, true, kCheckFalse, kCheckFalse, kInferFalse, kThrows},
      // Rank 7: no limit for the first two.
      {{1, 1, 1, 1, 1, 1, 2},
       {6},
       false,
       false,
       Shaped({1, 1, 1, 1, 1, 1}, true),
       Shaped({1, 1, 1, 1, 1, 1}, true),
       kInferFalse,
       kThrows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rank " << c.x.size() << " dims " << c.dim.size()
                                      << " keep " << c.keep << " all " << c.all);
    EXPECT_EQ(Run("reduce_all", c.x, c.dim, c.keep, c.all), c.reduce_all);
    EXPECT_EQ(Run("reduce_max", c.x, c.dim, c.keep, c.all), c.reduce_max);
    EXPECT_EQ(Run("reduce_prod", c.x, c.dim, c.keep, c.all), c.reduce_prod);
    EXPECT_EQ(Run("reduce_sum", c.x, c.dim, c.keep, c.all), c.reduce_sum);
  }
}

TEST_F(ReduceOpsTest, AttributesEachTypeNeeds) {
  Shape("x", {2, 3});
  // The first two read "keep_dim" only when present and never "reduce_all".
  for (const char* type : {"reduce_all", "reduce_max"}) {
    auto op = Attach(Desc(type).In("X", {"x"}).Out("Out", {"out"}).Ints("dim", {1}));
    Probe probe;
    const auto& r = KernelRecord<ReduceParam>(op.get(), &probe);
    EXPECT_FALSE(r.keep_dim);
    EXPECT_FALSE(r.reduce_all);
    EXPECT_EQ(op->DebugString(), type);
  }
  for (const char* type : {"reduce_prod", "reduce_sum"}) {
    auto op = OpLiteFactory::Global().Create(type);
    EXPECT_THROW(
        op->Attach(Desc(type).In("X", {"x"}).Out("Out", {"out"}).Ints("dim", {1}), &scope_),
        std::exception)
        << type;
  }
  EXPECT_EQ(OpLiteFactory::Global().Create("reduce_sum")->DebugString(), "reduce");
  // "reduce_max" reads X, so an empty variable does not attach; "reduce_all" gives it a tensor.
  scope_.Var("empty");
  auto max = OpLiteFactory::Global().Create("reduce_max");
  EXPECT_THROW(
      max->Attach(Desc("reduce_max").In("X", {"empty"}).Out("Out", {"out"}).Ints("dim", {}),
                  &scope_),
      std::exception);
  EXPECT_TRUE(Attach(Desc("reduce_all").In("X", {"empty"}).Out("Out", {"out"}).Ints("dim", {}))
                  ->CheckShape());
}

}  // namespace
}  // namespace varsok::lite::operators::testing
