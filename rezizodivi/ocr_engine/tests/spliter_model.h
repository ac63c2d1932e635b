#pragma once
// A streaming splitter model for tests: it passes feature 0 of every step (a segment's chord or
// a pen-up step's gap, in units of the stream norm) through as the split score and features
// 0..align_dim-1 as the alignment row.
#include <string>

#include "seqinfer/tests/model_writer.h"

namespace ocrtest {

inline std::string passThroughSpliterModel(int align_dim = 4) {
  seqinfer_test::ModelWriter w;
  for (int i = 0; i < 3; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("feats", {1, 8}, 1, 0);
  const int split = w.add_tensor("split", {1, 1}, 1, 1);
  const int align = w.add_tensor("align", {1, align_dim}, 1, 2);
  w.add_operator("cut", "slice", {x}, {split, align}, 0,
                 {seqinfer_test::AttrSpec::Ints("start", {0, 0}),
                  seqinfer_test::AttrSpec::Ints("end", {1, align_dim}), seqinfer_test::AttrSpec::Int("axis", 1)});
  w.set_inputs({x});
  w.set_outputs({split, align});
  const auto bytes = w.build();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace ocrtest
