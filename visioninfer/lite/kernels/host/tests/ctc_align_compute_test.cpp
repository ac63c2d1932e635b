// The CTC align kernel: blanks and merged repeats over LoD-packed sequences
// (lengths, grouped levels included) and over padded rows, and the lengths
// and levels it refuses.
#include <gtest/gtest.h>

#include <optional>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/kernels/host/ctc_align_compute.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::host {
namespace {

using Dims = std::vector<int64_t>;
using Tokens = std::vector<int64_t>;

struct Result {
  Tokens tokens;
  Dims dims;
  LoD lod;
  Tokens lengths;
  bool operator==(const Result& o) const {
    return tokens == o.tokens && dims == o.dims && lod == o.lod && lengths == o.lengths;
  }
};

void PrintTo(const Result& r, std::ostream* os) {
  *os << ::testing::PrintToString(r.tokens) << " dims " << ::testing::PrintToString(r.dims)
      << " lod " << ::testing::PrintToString(r.lod) << " lengths "
      << ::testing::PrintToString(r.lengths);
}

struct Align {
  int32_t blank = 0;
  bool merge = true;
  int32_t padding = 0;

  template <typename T = int64_t>
  std::optional<Result> Run(const Dims& dims, const Tokens& tokens, const LoD& lod,
                            const std::optional<Tokens>& lengths = std::nullopt,
                            const std::optional<Dims>& out_dims = std::nullopt) const {
    const PrecisionType precision =
        std::is_same_v<T, int64_t> ? PrecisionType::kInt64 : PrecisionType::kInt32;
    TensorLite in, in_len, out, out_len;
    in.Resize(dims);
    std::copy(tokens.begin(), tokens.end(), in.mutable_data<T>());
    in.set_lod(lod);
    operators::CtcAlignParam param;
    param.Input = &in;
    param.Output = &out;
    out.Resize(out_dims.value_or(dims));
    if (lengths) {
      in_len.Resize(Dims{static_cast<int64_t>(lengths->size())});
      std::copy(lengths->begin(), lengths->end(), in_len.mutable_data<T>());
      out_len.Resize(Dims{dims[0], 1});
      param.InputLength = &in_len;
      param.OutputLength = &out_len;
    }
    param.blank = blank;
    param.merge_repeated = merge;
    param.padding_value = padding;
    auto kernels = KernelFactory::Global().Create("ctc_align", TargetType::kHost, precision,
                                                  DataLayoutType::kNCHW);
    kernels.front()->SetParam(param);
    try {
      kernels.front()->Run();
    } catch (const std::exception&) {
      return std::nullopt;
    }
    Result r{Tokens(out.data<T>(), out.data<T>() + out.numel()), out.dims().data(), out.lod(), {}};
    if (lengths) r.lengths = Tokens(out_len.data<T>(), out_len.data<T>() + dims[0]);
    return r;
  }
};

TEST(CtcAlignComputeTest, PackedSequences) {
  Align merge;
  EXPECT_EQ(merge.Run({5, 1}, {0, 1, 1, 0, 1}, {{3, 2}}), (Result{{1, 1}, {2, 1}, {{1, 1}}, {}}));
  Align keep{0, false, 0};
  EXPECT_EQ(keep.Run({5, 1}, {0, 1, 1, 0, 1}, {{3, 2}}), (Result{{1, 1, 1}, {3, 1}, {{2, 1}}, {}}));
  // A blank between repeats keeps both; a first token of −1 merges away.
  EXPECT_EQ(merge.Run({3, 1}, {2, 0, 2}, {{3}}), (Result{{2, 2}, {2, 1}, {{2}}, {}}));
  EXPECT_EQ(merge.Run({2, 1}, {-1, 3}, {{2}}), (Result{{3}, {1, 1}, {{1}}, {}}));
  // A negative blank drops nothing.
  Align none{-1, false, 0};
  EXPECT_EQ(none.Run({3, 1}, {0, 0, 5}, {{3}}), (Result{{0, 0, 5}, {3, 1}, {{3}}, {}}));
  // Nothing kept: one −1, and a zero per sequence.
  EXPECT_EQ(merge.Run({3, 1}, {0, 0, 0}, {{1, 2}}), (Result{{-1}, {1, 1}, {{0, 0}}, {}}));
  EXPECT_EQ(merge.Run({0, 1}, {}, {{}}), (Result{{-1}, {1, 1}, {{}}, {}}));
  // Two levels group sequences: 2 + 1 of [3, 2, 4] are 5 and 4 tokens.
  EXPECT_EQ(ToAbsOffset({{0, 2, 3}, {0, 3, 5, 9}}), (LoD{{0, 5, 9}, {0, 3, 5, 9}}));
  EXPECT_EQ(keep.Run({9, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {{2, 1}, {3, 2, 4}}),
            (Result{{1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 1}, {{5, 4}}, {}}));
  EXPECT_EQ(keep.Run<int32_t>({3, 1}, {4, 0, 4}, {{3}}), (Result{{4, 4}, {2, 1}, {{2}}, {}}));
  // A LoD that does not end at the data, or indexes past a level, is refused.
  EXPECT_EQ(merge.Run({5, 1}, {0, 1, 1, 0, 1}, {{3, 3}}), std::nullopt);
  EXPECT_EQ(merge.Run({5, 1}, {0, 1, 1, 0, 1}, {{2, 4}, {1, 4}}), std::nullopt);
}

TEST(CtcAlignComputeTest, PaddedRows) {
  Align align{0, true, 9};
  EXPECT_EQ(align.Run({2, 4}, {1, 1, 0, 2, 3, 0, 0, 0}, {}, Tokens{4, 1}),
            (Result{{1, 2, 9, 9, 3, 9, 9, 9}, {2, 4}, {}, {2, 1}}));
  EXPECT_EQ(align.Run({2, 2}, {1, 2, 3, 4}, {}, Tokens{0, 2}),
            (Result{{9, 9, 3, 4}, {2, 2}, {}, {0, 2}}));
  EXPECT_EQ(align.Run<int32_t>({1, 3}, {5, 5, 6}, {}, Tokens{3}),
            (Result{{5, 6, 9}, {1, 3}, {}, {2}}));
  // Lengths past the row, too few lengths, no lengths at all, another rank.
  EXPECT_EQ(align.Run({2, 2}, {1, 2, 3, 4}, {}, Tokens{3, 1}), std::nullopt);
  EXPECT_EQ(align.Run({2, 2}, {1, 2, 3, 4}, {}, Tokens{-1, 1}), std::nullopt);
  EXPECT_EQ(align.Run({2, 2}, {1, 2, 3, 4}, {}, Tokens{1}), std::nullopt);
  EXPECT_EQ(align.Run({2, 2}, {1, 2, 3, 4}, {}), std::nullopt);
  EXPECT_EQ(align.Run({2, 2, 1}, {1, 2, 3, 4}, {}, Tokens{1, 1}), std::nullopt);
  // Output's shape is the op's: it must take batch × width tokens, and one
  // with room to spare takes them first.
  EXPECT_EQ(align.Run({2, 2}, {1, 2, 3, 4}, {}, Tokens{0, 2}, Dims{1, 3}), std::nullopt);
  const auto longer = align.Run({2, 2}, {1, 2, 3, 4}, {}, Tokens{0, 2}, Dims{2, 3});
  ASSERT_TRUE(longer);
  EXPECT_EQ(Tokens(longer->tokens.begin(), longer->tokens.begin() + 4), (Tokens{9, 9, 3, 4}));
  EXPECT_EQ(longer->lengths, (Tokens{0, 2}));
}

}  // namespace
}  // namespace varsok::lite::kernels::host
