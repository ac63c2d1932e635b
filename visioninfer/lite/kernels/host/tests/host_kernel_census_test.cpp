// The host kernels of the engine: exactly these keys, each recorded with the
// file that registers it, and each one the kernel registry creates.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "visioninfer/lite/core/op_registry.h"

namespace varsok::lite {
namespace {

// Key "op,target,precision,layout,alias" to the source file registering it.
const std::map<std::string, std::string> kHostKernels = {
    {"arg_max,kHost,kAny,kNCHW,fp32", "argmax_compute.cpp"},
    {"arg_max,kHost,kAny,kNCHW,int16", "argmax_compute.cpp"},
    {"arg_max,kHost,kAny,kNCHW,int32", "argmax_compute.cpp"},
    {"arg_max,kHost,kAny,kNCHW,int64", "argmax_compute.cpp"},
    {"arg_max,kHost,kAny,kNCHW,uint8", "argmax_compute.cpp"},
    {"assign,kHost,kAny,kAny,def", "assign_compute.cpp"},
    {"assign,kHost,kAny,kAny,def_tensor_array", "assign_compute.cpp"},
    {"box_coder,kHost,kFloat,kNCHW,def", "box_coder_compute.cpp"},
    {"conditional_block,kHost,kAny,kAny,def", "conditional_block_compute.cpp"},
    {"cos,kHost,kFloat,kNCHW,def", "cos_compute.cpp"},
    {"crf_decoding,kHost,kFloat,kNCHW,def", "crf_decoding_compute.cpp"},
    {"crop,kHost,kFloat,kAny,def", "crop_compute.cpp"},
    {"crop,kHost,kInt32,kAny,def", "crop_compute.cpp"},
    {"crop_tensor,kHost,kFloat,kAny,def", "crop_tensor_compute.cpp"},
    {"crop_tensor,kHost,kFloat,kAny,int32_precision", "crop_tensor_compute.cpp"},
    {"ctc_align,kHost,kInt32,kNCHW,def", "ctc_align_compute.cpp"},
    {"ctc_align,kHost,kInt64,kNCHW,def", "ctc_align_compute.cpp"},
    {"deformable_conv,kHost,kFloat,kNCHW,def", "deformable_conv_compute.cpp"},
    {"equal,kHost,kFloat,kAny,def", "compare_compute.cpp"},
    {"equal,kHost,kInt32,kAny,def", "compare_compute.cpp"},
    {"expand,kHost,kFloat,kAny,def", "expand_compute.cpp"},
    {"expand,kHost,kInt32,kAny,def", "expand_compute.cpp"},
    {"expand_as,kHost,kFloat,kAny,def", "expand_as_compute.cpp"},
    {"expand_v2,kHost,kFloat,kAny,def", "expand_v2_compute.cpp"},
    {"expand_v2,kHost,kInt32,kAny,def", "expand_v2_compute.cpp"},
    {"expand_v2,kHost,kInt64,kAny,def", "expand_v2_compute.cpp"},
    {"feed,kHost,kAny,kAny,def", "feed_compute.cpp"},
    {"fetch,kHost,kAny,kAny,def", "fetch_compute.cpp"},
    {"fill_constant,kHost,kAny,kNCHW,def", "fill_constant_compute.cpp"},
    {"fill_constant_batch_size_like,kHost,kAny,kNCHW,def",
     "fill_constant_batch_size_like_compute.cpp"},
    {"flatten,kHost,kAny,kAny,def", "reshape_compute.cpp"},
    {"flatten2,kHost,kAny,kAny,def", "reshape_compute.cpp"},
    {"flatten_contiguous_range,kHost,kAny,kAny,def", "flatten_compute.cpp"},
    {"gather,kHost,kFloat,kNCHW,int32int32", "gather_compute.cpp"},
    {"gather,kHost,kFloat,kNCHW,int32int64", "gather_compute.cpp"},
    {"gather,kHost,kFloat,kNCHW,int64int32", "gather_compute.cpp"},
    {"gather,kHost,kFloat,kNCHW,int64int64", "gather_compute.cpp"},
    {"greater_equal,kHost,kFloat,kAny,def", "compare_compute.cpp"},
    {"greater_equal,kHost,kInt64,kAny,def", "compare_compute.cpp"},
    {"greater_than,kHost,kFloat,kAny,def", "compare_compute.cpp"},
    {"greater_than,kHost,kInt32,kAny,def", "compare_compute.cpp"},
    {"greater_than,kHost,kInt64,kAny,def", "compare_compute.cpp"},
    {"is_empty,kHost,kAny,kAny,def", "is_empty_compute.cpp"},
    {"less_equal,kHost,kFloat,kAny,def", "compare_compute.cpp"},
    {"less_than,kHost,kFloat,kAny,def", "compare_compute.cpp"},
    {"less_than,kHost,kInt32,kAny,def", "compare_compute.cpp"},
    {"less_than,kHost,kInt64,kAny,def", "compare_compute.cpp"},
    {"lod_array_length,kHost,kAny,kAny,def", "lod_array_length_compute.cpp"},
    {"logical_and,kHost,kAny,kAny,def", "logical_compute.cpp"},
    {"logical_not,kHost,kAny,kAny,def", "logical_compute.cpp"},
    {"logical_or,kHost,kAny,kAny,def", "logical_compute.cpp"},
    {"logical_xor,kHost,kAny,kAny,def", "logical_compute.cpp"},
    {"matrix_nms,kHost,kFloat,kNCHW,def", "matrix_nms_compute.cpp"},
    {"multiclass_nms,kHost,kFloat,kNCHW,def", "multiclass_nms_compute.cpp"},
    {"multiclass_nms2,kHost,kFloat,kNCHW,def", "multiclass_nms_compute.cpp"},
    {"multiclass_nms3,kHost,kFloat,kNCHW,def", "multiclass_nms_compute.cpp"},
    {"not_equal,kHost,kFloat,kAny,def", "compare_compute.cpp"},
    {"one_hot,kHost,kAny,kAny,def", "one_hot_compute.cpp"},
    {"one_hot_v2,kHost,kAny,kAny,def", "one_hot_compute.cpp"},
    {"one_hot_v2,kHost,kAny,kAny,one_hot_v2_int32", "one_hot_compute.cpp"},
    {"pad3d,kHost,kFloat,kNCHW,def", "pad3d_compute.cpp"},
    {"pixel_shuffle,kHost,kFloat,kNCHW,def", "pixel_shuffle_compute.cpp"},
    {"print,kHost,kAny,kAny,def", "print_compute.cpp"},
    {"range,kHost,kFloat,kAny,def", "range_compute.cpp"},
    {"range,kHost,kInt32,kAny,def", "range_compute.cpp"},
    {"read_from_array,kHost,kAny,kAny,def", "read_from_array_compute.cpp"},
    {"reduce_all,kHost,kFloat,kNCHW,def", "reduce_all_compute.cpp"},
    {"reshape,kHost,kAny,kAny,def", "reshape_compute.cpp"},
    {"reshape2,kHost,kAny,kAny,def", "reshape_compute.cpp"},
    {"retinanet_detection_output,kHost,kFloat,kNCHW,def", "retinanet_detection_output_compute.cpp"},
    {"select_input,kHost,kAny,kNCHW,def", "select_input_compute.cpp"},
    {"sequence_unpad,kHost,kFloat,kNCHW,def", "sequence_unpad_compute.cpp"},
    {"shape,kHost,kAny,kAny,def", "shape_compute.cpp"},
    {"shuffle_channel,kHost,kFloat,kNCHW,def", "shuffle_channel_compute.cpp"},
    {"sin,kHost,kFloat,kNCHW,def", "sin_compute.cpp"},
    {"squeeze,kHost,kAny,kAny,def", "squeeze_compute.cpp"},
    {"squeeze2,kHost,kAny,kAny,def", "squeeze_compute.cpp"},
    {"stack,kHost,kFloat,kAny,def", "stack_compute.cpp"},
    {"stack,kHost,kInt32,kAny,def", "stack_compute.cpp"},
    {"strided_slice,kHost,kFloat,kNCHW,def", "strided_slice_compute.cpp"},
    {"strided_slice,kHost,kInt32,kNCHW,def", "strided_slice_compute.cpp"},
    {"strided_slice,kHost,kInt64,kNCHW,def", "strided_slice_compute.cpp"},
    {"tensor_array_to_tensor,kHost,kFloat,kNCHW,def", "tensor_array_to_tensor_compute.cpp"},
    {"uniform_random,kHost,kAny,kAny,def", "uniform_random_compute.cpp"},
    {"unsqueeze,kHost,kAny,kAny,def", "unsqueeze_compute.cpp"},
    {"unsqueeze2,kHost,kAny,kAny,def", "unsqueeze_compute.cpp"},
    {"unstack,kHost,kFloat,kAny,def", "unstack_compute.cpp"},
    {"unstack,kHost,kFloat,kAny,unstack_int32", "unstack_compute.cpp"},
    {"where_index,kHost,kAny,kAny,def", "where_index_compute.cpp"},
    {"while,kHost,kAny,kAny,def", "while_compute.cpp"},
    {"write_to_array,kHost,kAny,kAny,def", "write_to_array_compute.cpp"},
};

// The operators whose host kernels came first; the rest came after.
const std::set<std::string> kFirstOps = {
    "arg_max",         "crf_decoding",     "deformable_conv",
    "expand",          "expand_as",        "feed",
    "fetch",           "fill_constant",    "fill_constant_batch_size_like",
    "flatten",         "flatten2",         "gather",
    "is_empty",        "lod_array_length", "multiclass_nms",
    "multiclass_nms2", "multiclass_nms3",  "range",
    "reduce_all",      "reshape",          "reshape2",
    "shape",           "squeeze",          "squeeze2",
    "stack",           "unsqueeze",        "unsqueeze2",
    "unstack"};

// Splits a census key at its commas: "range,kHost,kFloat,kAny,def" gives five fields, with the op
// at 0, precision at 2, layout at 3 and alias at 4. An empty key gives no fields, so a caller must
// know the key is well formed, or check the size, before it indexes the result.
std::vector<std::string> Fields(const std::string& key) {
  std::vector<std::string> fields;
  std::stringstream in(key);
  // getline drops the comma it stops at and fails once the text is used up, which ends the loop.
  // An empty field between two commas is still kept, so later fields do not shift.
  for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
  return fields;
}

// Turns a printed enum name back into its value by asking the name function about each value from
// first to last, both included. One template serves precision and layout, since T is deduced from
// the arguments.
template <typename T>
T Parse(const std::string& text, T first, T last, const std::string& (*name)(T)) {
  // The loop counts in int because an enum has no ++. A value outside first to last is not found
  // even if its name would match, so an enum that grows past last needs the caller's bound moved.
  for (auto v = static_cast<int>(first); v <= static_cast<int>(last); ++v) {
    if (name(static_cast<T>(v)) == text) return static_cast<T>(v);
  }
  // ADD_FAILURE marks the test failed but does not leave the function, so a value still has to be
  // returned. Both callers pass kUnk as first.
  ADD_FAILURE() << text;
  return first;
}

// Compares the collector's record of registrations with the table in both directions: a kernel
// missing from the table fails it, and so does a table entry that nothing registers or that names
// another file.
TEST(HostKernelCensusTest, ExactlyTheseKeysWithTheirFiles) {
  std::map<std::string, std::string> recorded;
  for (const auto& [key, file] : OpKernelInfoCollector::Global().kernel2path()) {
    // The commas on both sides make this match the whole target field, not a piece of an op name
    // or of a longer target name. Kernels of other targets are left out of the comparison.
    if (key.find(",kHost,") != std::string::npos) recorded.emplace(key, file);
  }
  EXPECT_EQ(recorded, kHostKernels);
  // The totals are written out as well as the table, so adding or removing a kernel means changing
  // the table, this number and one of the two group counts below.
  EXPECT_EQ(kHostKernels.size(), 91u);
  size_t first = 0;
  // count gives 0 or 1 for a set, so this adds up keys and not operators: arg_max alone
  // contributes 5, one for each alias. The whole op name must match, so flatten_contiguous_range
  // is not counted under flatten.
  for (const auto& [key, file] : kHostKernels) first += kFirstOps.count(Fields(key)[0]);
  EXPECT_EQ(first, 39u);
  // The remainder is every key whose op is not in kFirstOps: 91 - 39 = 52.
  EXPECT_EQ(kHostKernels.size() - first, 52u);
}

// The test above reads the collector's record; this one asks the factory for each kernel, so a key
// that is recorded but cannot be created is caught here.
TEST(HostKernelCensusTest, EveryKeyCreatesItsKernel) {
  for (const auto& [key, file] : kHostKernels) {
    const std::vector<std::string> f = Fields(key);
    // Checked before f[2], f[3] and f[4] are read. ASSERT ends the whole test on a malformed key,
    // while the EXPECT at the end of the loop lets the remaining keys run.
    ASSERT_EQ(f.size(), 5u) << key;
    // The target field is not parsed, as kHost is passed to the factory directly. Precision and
    // layout must be spelled in the table just as the Repr functions print them, such as kFloat or
    // kNCHW.
    const auto precision =
        Parse(f[2], PrecisionType::kUnk, PrecisionType::kDouble, &lite_api::PrecisionRepr);
    const auto layout =
        Parse(f[3], DataLayoutType::kUnk, DataLayoutType::kImageNW, &lite_api::DataLayoutRepr);
    bool found = false;
    // One op, precision and layout can yield several kernels, such as the four for gather, so the
    // list is searched for the alias. An empty list leaves found false and fails the key.
    for (auto& kernel :
         KernelFactory::Global().Create(f[0], TargetType::kHost, precision, layout)) {
      // Keeping the earlier value of found stops a later kernel with another alias from undoing a
      // match.
      found = found || kernel->alias() == f[4];
    }
    EXPECT_TRUE(found) << key;
  }
}

}  // namespace
}  // namespace varsok::lite
