// Writes the seed corpus of visioninfer_op_shape_fuzzer: one single-file model
// per operator family, with declared shapes, shape tensors among the weights
// and the attributes each family reads; and, given a second folder, models of
// the host kernels for visioninfer_model_run_fuzzer; given a third, models
// of the OpenCL kernels for visioninfer_opencl_model_fuzzer. Run by hand:
//   visioninfer_op_shape_seeds visioninfer/lite/fuzz/corpus/op_shape \
//       visioninfer/lite/fuzz/corpus/model visioninfer/lite/fuzz/corpus/opencl_model
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "visioninfer/lite/core/kernel.h"
#include "visioninfer/lite/core/program.h"
#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/model_parser/general/program_desc.h"
#include "visioninfer/lite/model_parser/model_parser.h"

namespace {

using namespace varsok::lite;

// Builds small models operation by operation and saves each one as a single-file fuzzing seed. A
// builder function receives a fresh Seed, declares variables, stores weight values in the scope
// and adds operations to the current block; main then saves program and scope under the builder's
// table name. Builders whose models are meant to run also call Feed and Fetch, and Feed may queue
// sequence offsets that Save appends behind the model, where FeedLod looks for them. Inside a
// builder a weight or variable is declared before the operations that name it, and a sub-block is
// created before the operation that carries its index.
class Seed {
 public:
  // Block 0 exists from the start, so Var, Weight and Op can be called at once; it matches
  // block_index_, which starts at 0.
  Seed() { block_ = program_.AddBlock<general::BlockDesc>(); }

  // A variable of the block with its declared shape.
  void Var(const std::string& name, const std::vector<int64_t>& shape,
           VarDataType type = VarDataType::FP32) {
    auto* var = block_->AddVar<general::VarDesc>();
    var->SetName(name);
    var->SetType(VarDataType::LOD_TENSOR);
    // SetType only says that the variable is a tensor; this element type is what FeedRunInputs
    // switches on to choose how a fed input is filled. Computed outputs are mostly declared with
    // the shape {}, because shape inference gives them their extents later.
    var->SetDataType(type);
    var->SetShape(shape);
  }
  // A persistable tensor with its values and, for the sequence operators, a LoD.
  template <typename T>
  void Weight(const std::string& name, const std::vector<int64_t>& shape,
              const std::vector<T>& values, const LoD& lod = {}) {
    // The element type declared in the program must agree with the one stored in the scope, so it
    // is derived from T. Anything but int32_t and int64_t is declared FP32, which makes float the
    // one other type to use here: double values would be stored as doubles under an FP32
    // declaration.
    Var(name, shape,
        std::is_same_v<T, int32_t>   ? VarDataType::INT32
        : std::is_same_v<T, int64_t> ? VarDataType::INT64
                                     : VarDataType::FP32);
    // Var has just appended the variable, so it is the last one of the block: with three variables
    // present its index is 2. Nothing may add another variable between the two calls, or the
    // persistable mark would land on the wrong one.
    block_->GetVar<general::VarDesc>(static_cast<int32_t>(block_->VarsSize() - 1))
        ->SetPersistable(true);
    auto* t = scope_.Var(name)->GetMutable<TensorLite>();
    t->Resize(shape);
    // The shape has to be set before this call, because the buffer is sized from the tensor's
    // current extents.
    T* data = t->mutable_data<T>();
    // The loop counts the values and not the shape's elements, so the caller must pass exactly as
    // many values as the shape holds. Conv's filter shows the sum: {4, 2, 3, 3} has 4 · 2 · 3 · 3
    // = 72 elements and comes with Floats(72, 0.5f).
    for (size_t i = 0; i < values.size(); ++i) data[i] = values[i];
    // These offsets live on the scope's tensor. A model that has to run over particular sequences
    // passes its offsets to Feed instead, since stored parameters do not carry them.
    t->set_lod(lod);
  }
  // A variable of another kind than a tensor, as tensor arrays are.
  void Array(const std::string& name) {
    // No shape, element type or scope tensor is set: the entry just declares the name, so that
    // operations can refer to an array by it.
    auto* var = block_->AddVar<general::VarDesc>();
    var->SetName(name);
    var->SetType(VarDataType::LOD_TENSOR_ARRAY);
  }
  // Appends an operation to the current block, so the order of calls is the order in which the
  // operations are attached and run. An argument may be given an empty name list, as {"H0", {}} in
  // Recurrent, which sets the argument without any variable. The returned pointer is there for
  // setting attributes, and the builders finish with one operation before they add the next, so
  // nothing depends on the pointer after the block has grown.
  general::OpDesc* Op(const std::string& type,
                      const std::vector<std::pair<std::string, std::vector<std::string>>>& in,
                      const std::vector<std::pair<std::string, std::vector<std::string>>>& out) {
    auto* op = block_->AddOp<general::OpDesc>();
    op->SetType(type);
    for (const auto& [arg, names] : in) op->SetInput(arg, names);
    for (const auto& [arg, names] : out) op->SetOutput(arg, names);
    return op;
  }
  // A model input fed at column `col`, or an output fetched from one. The
  // model-run fuzzer gives a fed input the LoD level of its window in the
  // file's tail; `lod` (at most 7 offsets below 256) fills that window.
  void Feed(const std::string& name, const std::vector<int64_t>& shape, VarDataType type, int col,
            const std::vector<uint64_t>& lod = {}) {
    // The feed list must be declared before the operation that reads from it, hence the call ahead
    // of Var and Op.
    Boundary();
    Var(name, shape, type);
    Op("feed", {{"X", {"feed"}}}, {{"Out", {name}}})->SetAttr<int32_t>("col", col);
    if (!lod.empty()) {
      // Offsets are kept by column, and a gap is filled with empty lists. If column 2 is the only
      // one with offsets, columns 0 and 1 get empty lists, Save writes zero windows for them, and
      // FeedLod reads a zero count as no LoD. Columns past the last one with offsets get no window
      // of their own.
      if (fed_lods_.size() <= static_cast<size_t>(col)) fed_lods_.resize(col + 1);
      fed_lods_[col] = lod;
    }
  }
  // Unlike Feed, this does not declare `name`; the builder must have done so. Fetch columns are
  // numbered on their own, from 0, apart from the feed columns.
  void Fetch(const std::string& name, int col) {
    Boundary();
    Op("fetch", {{"X", {name}}}, {{"Out", {"fetch"}}})->SetAttr<int32_t>("col", col);
  }
  // The model, then the fed inputs' LoD windows, the last input's first so
  // that input i's window ends 8·i bytes before the end. The loader reads
  // no further than the parameters.
  void Save(const std::string& path) const {
    // The model has to be written first, because the windows go behind it in append mode and must
    // be the last bytes of the file. `path` carries no extension; the file reopened below is path
    // + ".nb".
    SaveModelNaive(path, scope_, program_);
    // Without queued offsets the file ends with the model itself, and a fuzzer that feeds such a
    // seed takes its windows from the model's own last bytes.
    if (fed_lods_.empty()) return;
    std::ofstream file(path + ".nb", std::ios::binary | std::ios::app);
    // The test decrements after comparing, so an unsigned index can run down to 0 without
    // wrapping: three columns are written as 2, 1, 0. Column 0 thus fills the last eight bytes,
    // column 1 the eight before them, which is where FeedLod looks.
    for (size_t i = fed_lods_.size(); i-- > 0;) {
      char window[8] = {};
      const auto& lod = fed_lods_[i];
      // FeedLod takes the count byte modulo 8, so a count of 8 would read back as 0 and drop the
      // LoD. Seven offsets and the count also fill the eight bytes exactly.
      if (lod.size() > 7) std::abort();
      // A count of at most 7 leaves the byte's top bit clear, so FeedLod takes the offsets as
      // absolute positions instead of summing steps. The offsets {0, 3, 4} become the bytes 3, 0,
      // 3, 4 and four zeros, and with four rows in the input none of them is capped.
      window[0] = static_cast<char>(lod.size());
      for (size_t k = 0; k < lod.size(); ++k) {
        // Each offset has one byte, so a larger one would be cut to its low eight bits and
        // describe other sequences; stopping the tool is better than writing that seed.
        if (lod[k] > 255) std::abort();
        window[k + 1] = static_cast<char>(lod[k]);
      }
      file.write(window, sizeof window);
    }
  }
  // A sub-block for control ops; ops and variables go to `block` from now on.
  int AddBlock() {
    // Adding a block may move the blocks already held by the program, so the current one is looked
    // up again by its index instead of keeping the old pointer. The current block stays selected;
    // the returned number is the new block's index, 1 for the first call on a Seed, and InBlock
    // switches to it.
    const auto current = static_cast<int32_t>(block_index_);
    program_.AddBlock<general::BlockDesc>();
    block_ = program_.GetBlock<general::BlockDesc>(current);
    return static_cast<int>(program_.BlocksSize() - 1);
  }
  // Index and pointer change together, because AddBlock relies on the index to find the current
  // block again. `block` is 0 or a number that AddBlock returned.
  void InBlock(int block) {
    block_index_ = static_cast<size_t>(block);
    block_ = program_.GetBlock<general::BlockDesc>(block);
  }

 private:
  // The feed and fetch lists, declared once.
  void Boundary() {
    // Both Feed and Fetch call this, and the flag keeps the two lists from being declared twice.
    // The variables go into whichever block is current at the first call, so that call belongs in
    // block 0, before any switch to a sub-block.
    if (boundary_) return;
    boundary_ = true;
    for (const auto& [name, type] : {std::pair{"feed", VarDataType::FEED_MINIBATCH},
                                     std::pair{"fetch", VarDataType::FETCH_LIST}}) {
      auto* var = block_->AddVar<general::VarDesc>();
      var->SetName(name);
      var->SetType(type);
      var->SetPersistable(true);
    }
  }

  bool boundary_ = false;
  general::ProgramDesc program_;
  // Sequence offsets by feed column, empty where a column has none; the list is as long as the
  // highest column with offsets plus one, and Save writes one window for each entry.
  std::vector<std::vector<uint64_t>> fed_lods_;
  // Points into program_, so a Seed is passed by reference: a copied pointer would still refer to
  // the other object's program.
  general::BlockDesc* block_;
  // The position of block_ in the program, kept because an index stays valid when adding blocks
  // moves them.
  size_t block_index_ = 0;
  Scope scope_;
};

using Ints = std::vector<int32_t>;
using Floats = std::vector<float>;

// Covers the three convolution forms on one input. The plain one takes SAME padding, under which a
// side of 7 at stride 2 gives 4, whatever the explicit paddings say; its output y is therefore {1,
// 4, 4, 4} and can feed the transposed convolution, whose filter starts with those 4 channels.
void Conv(Seed& s) {
  s.Var("x", {1, 2, 7, 7});
  s.Var("y", {});
  s.Var("z", {});
  s.Var("t", {});
  s.Weight<float>("w", {4, 2, 3, 3}, Floats(72, 0.5f));
  s.Weight<float>("b", {4}, Floats(4, 1));
  s.Weight<float>("wt", {4, 2, 3, 3}, Floats(72, 0.5f));
  s.Weight<float>("wd", {2, 1, 3, 3}, Floats(18, 0.5f));
  auto* conv =
      s.Op("conv2d", {{"Input", {"x"}}, {"Filter", {"w"}}, {"Bias", {"b"}}}, {{"Output", {"y"}}});
  conv->SetAttr<Ints>("strides", {2, 2});
  conv->SetAttr<Ints>("paddings", {1, 1});
  conv->SetAttr<Ints>("dilations", {2, 2});
  conv->SetAttr<int32_t>("groups", 1);
  conv->SetAttr<std::string>("padding_algorithm", "SAME");
  conv->SetAttr<bool>("with_act", true);
  conv->SetAttr<std::string>("act_type", "relu6");
  conv->SetAttr<float>("fuse_brelu_threshold", 6);
  // Two channels in two groups leave one input channel per filter, hence wd's shape {2, 1, 3, 3}.
  // The paddings have four entries, one for each side, where the plain convolution uses the
  // two-entry form.
  auto* depthwise =
      s.Op("depthwise_conv2d", {{"Input", {"x"}}, {"Filter", {"wd"}}}, {{"Output", {"z"}}});
  depthwise->SetAttr<Ints>("strides", {1, 1});
  depthwise->SetAttr<Ints>("paddings", {0, 0, 1, 1});
  depthwise->SetAttr<Ints>("dilations", {1, 1});
  depthwise->SetAttr<int32_t>("groups", 2);
  auto* transpose =
      s.Op("conv2d_transpose", {{"Input", {"y"}}, {"Filter", {"wt"}}}, {{"Output", {"t"}}});
  transpose->SetAttr<Ints>("strides", {2, 2});
  transpose->SetAttr<Ints>("paddings", {1, 1});
  transpose->SetAttr<Ints>("dilations", {1, 1});
  transpose->SetAttr<int32_t>("groups", 1);
  // From y's side of 4 the other attributes give (4 - 1) · 2 - 2 · 1 + 3 = 7. The requested 8
  // stays below 7 plus the stride of 2, the range in which a transposed convolution's size is open
  // to choice.
  transpose->SetAttr<Ints>("output_size", {8, 8});
  transpose->SetAttr<Ints>("output_padding", {1, 0});
}

// One input goes through three pools that differ in how the output size is found. For a side of 7,
// SAME at stride 2 gives 4, the global pool gives 1 whatever ksize says, and the adaptive pool
// treats ksize as the output size and gives 3.
void Pool(Seed& s) {
  s.Var("x", {1, 3, 7, 7});
  for (const char* out : {"a", "b", "c"}) s.Var(out, {});
  const struct {
    const char* out;
    bool global, adaptive, ceil;
    const char* algorithm;
  } pools[] = {{"a", false, false, true, "SAME"},
               {"b", true, false, false, ""},
               {"c", false, true, false, "VALID"}};
  for (const auto& p : pools) {
    auto* op = s.Op("pool2d", {{"X", {"x"}}}, {{"Out", {p.out}}});
    op->SetAttr<std::string>("pooling_type", "avg");
    op->SetAttr<Ints>("ksize", {3, 3});
    op->SetAttr<bool>("global_pooling", p.global);
    op->SetAttr<Ints>("strides", {2, 2});
    op->SetAttr<Ints>("paddings", {1, 1});
    op->SetAttr<bool>("adaptive", p.adaptive);
    op->SetAttr<bool>("ceil_mode", p.ceil);
    op->SetAttr<std::string>("padding_algorithm", p.algorithm);
  }
}

// The three products share x of shape {2, 3, 4}. With two leading dimensions kept as rows, fc and
// mul both see a 6 by 4 matrix, which fits w of {4, 5} and gives {2, 3, 5}; matmul instead
// multiplies batch by batch, {2, 3, 4} with {2, 4, 3}, and gives {2, 3, 3}.
void Dense(Seed& s) {
  s.Var("x", {2, 3, 4});
  for (const char* out : {"fc", "mul", "mm"}) s.Var(out, {});
  s.Weight<float>("w", {4, 5}, Floats(20, 1));
  s.Weight<float>("b", {5}, Floats(5, 1));
  s.Weight<float>("y", {2, 4, 3}, Floats(24, 1));
  auto* fc = s.Op("fc", {{"Input", {"x"}}, {"W", {"w"}}, {"Bias", {"b"}}}, {{"Out", {"fc"}}});
  fc->SetAttr<int32_t>("in_num_col_dims", 2);
  fc->SetAttr<std::string>("activation_type", "relu");
  auto* mul = s.Op("mul", {{"X", {"x"}}, {"Y", {"w"}}}, {{"Out", {"mul"}}});
  mul->SetAttr<int32_t>("x_num_col_dims", 2);
  mul->SetAttr<int32_t>("y_num_col_dims", 1);
  auto* mm = s.Op("matmul", {{"X", {"x"}}, {"Y", {"y"}}}, {{"Out", {"mm"}}});
  mm->SetAttr<bool>("transpose_X", false);
  mm->SetAttr<bool>("transpose_Y", false);
  mm->SetAttr<float>("alpha", 1);
}

// Each operation reads the output of the one before it, so the inferred shape {2, 3, 4} has to
// travel through the whole chain. The weight alpha has three values because prelu's channel mode
// wants one per channel, the extent at axis 1; it also serves as the quantiser's input scale.
void Pointwise(Seed& s) {
  s.Var("x", {2, 3, 4});
  for (const char* out : {"s", "p", "d", "m", "r", "q", "c", "f"}) s.Var(out, {});
  s.Weight<float>("alpha", {3}, Floats(3, 0.1f));
  auto* scale = s.Op("scale", {{"X", {"x"}}}, {{"Out", {"s"}}});
  scale->SetAttr<float>("scale", 2);
  scale->SetAttr<float>("bias", 1);
  scale->SetAttr<bool>("bias_after_scale", true);
  scale->SetAttr<std::string>("activation_type", "leaky_relu");
  scale->SetAttr<float>("alpha", 0.1f);
  s.Op("softmax", {{"X", {"s"}}}, {{"Out", {"p"}}})->SetAttr<int32_t>("axis", 1);
  auto* dropout = s.Op("dropout", {{"X", {"p"}}}, {{"Out", {"d"}}, {"Mask", {"m"}}});
  dropout->SetAttr<float>("dropout_prob", 0.5f);
  // is_test is an int32_t here and a bool in X86ReduceTransposeModel, so the seeds show the
  // operator both attribute types.
  dropout->SetAttr<int32_t>("is_test", 0);
  dropout->SetAttr<bool>("fix_seed", true);
  dropout->SetAttr<int32_t>("seed", 1);
  s.Op("relu6", {{"X", {"d"}}}, {{"Out", {"r"}}})->SetAttr<float>("threshold", 6);
  auto* prelu = s.Op("prelu", {{"X", {"r"}}, {"Alpha", {"alpha"}}}, {{"Out", {"q"}}});
  prelu->SetAttr<std::string>("mode", "channel");
  s.Op("calib", {{"Input", {"q"}}}, {{"Out", {"c"}}})->SetAttr<float>("scale", 0.5f);
  auto* fake = s.Op("fake_quantize_moving_average_abs_max", {{"X", {"c"}}, {"InScale", {"alpha"}}},
                    {{"Out", {"f"}}, {"OutScale", {"m"}}});
  fake->SetAttr<int32_t>("bit_length", 8);
}

// With axis 1 the shape {3, 4} of y lines up with the middle of {2, 3, 4, 5}: the 2 before it and
// the 5 after it are broadcast. The fused operation then reads a, so it depends on the shape that
// the addition inferred.
void Elementwise(Seed& s) {
  s.Var("x", {2, 3, 4, 5});
  s.Var("y", {3, 4});
  s.Var("a", {});
  s.Var("b", {});
  s.Op("elementwise_add", {{"X", {"x"}}, {"Y", {"y"}}}, {{"Out", {"a"}}})
      ->SetAttr<int32_t>("axis", 1);
  auto* fused =
      s.Op("fusion_elementwise_mul_activation", {{"X", {"a"}}, {"Y", {"y"}}}, {{"Out", {"b"}}});
  fused->SetAttr<int32_t>("axis", 1);
  fused->SetAttr<std::string>("act_type", "relu");
}

// Operations that change height and width, with sizes taken from attributes as well as from
// weights. The int32 weights hold small sizes and pads that fit x's 4 by 6 plane, so that the
// unmutated seed gets past the checks and mutations start from a model with plausible numbers.
void Spatial(Seed& s) {
  s.Var("x", {1, 2, 4, 6});
  for (const char* out : {"t", "xs", "p", "v", "i1", "i2", "sh", "g"}) s.Var(out, {});
  s.Var("theta", {2, 2, 3});
  s.Weight<int32_t>("pads", {1, 1, 1, 4}, {1, 0, 2, 1});
  s.Weight<int32_t>("size", {2}, {5, 7});
  s.Weight<int32_t>("h", {1}, {3});
  s.Weight<int32_t>("w", {1}, {9});
  s.Weight<float>("factor", {1}, {1.5f});
  s.Weight<int32_t>("grid", {4}, {2, 2, 5, 6});
  auto* t = s.Op("transpose2", {{"X", {"x"}}}, {{"Out", {"t"}}, {"XShape", {"xs"}}});
  t->SetAttr<Ints>("axis", {0, 1, 3, 2});
  // Both pads receive the Paddings weight, and variable_paddings decides whether it counts. For x
  // the attribute {1, 1, 2, 2} applies and 4 by 6 becomes 6 by 10; for t, a 6 by 4 plane, the
  // weight {1, 0, 2, 1} applies and gives 7 by 7. Reflection needs pads smaller than the extent,
  // which holds for both.
  for (const auto& [in, out] : {std::pair{"x", "p"}, {"t", "v"}}) {
    auto* pad = s.Op("pad2d", {{"X", {in}}, {"Paddings", {"pads"}}}, {{"Out", {out}}});
    pad->SetAttr<Ints>("paddings", {1, 1, 2, 2});
    pad->SetAttr<std::string>("mode", "reflect");
    pad->SetAttr<float>("pad_value", 0);
    pad->SetAttr<std::string>("data_format", "NCHW");
    // `in` is a const char*, so comparing it to "t" directly would compare addresses; the string
    // makes it a comparison of text.
    pad->SetAttr<bool>("variable_paddings", std::string(in) == "t");
  }
  // Three sources of the output size are present at once: the OutSize weight asks for 5 by 7, the
  // Scale weight of 1.5 for 6 by 9 and the attribute of 2 for 8 by 12. A mutation that drops one
  // leaves the operator with another.
  auto* v1 = s.Op("bilinear_interp", {{"X", {"x"}}, {"OutSize", {"size"}}, {"Scale", {"factor"}}},
                  {{"Out", {"i1"}}});
  v1->SetAttr<float>("scale", 2);
  v1->SetAttr<bool>("align_corners", false);
  v1->SetAttr<int32_t>("align_mode", 0);
  v1->SetAttr<std::string>("interp_method", "Bilinear");
  // Height and width come as two one-element tensors, 3 and 9, while the attribute scales height
  // and width separately. The input p is the padded plane, so this operation depends on the pad
  // above it.
  auto* v2 =
      s.Op("nearest_interp_v2", {{"X", {"p"}}, {"SizeTensor", {"h", "w"}}}, {{"Out", {"i2"}}});
  v2->SetAttr<Floats>("scale", {2, 3});
  v2->SetAttr<bool>("align_corners", true);
  v2->SetAttr<std::string>("interp_method", "Nearest");
  s.Op("shuffle_channel", {{"X", {"x"}}}, {{"Out", {"sh"}}})->SetAttr<int32_t>("group", 2);
  auto* grid =
      s.Op("affine_grid", {{"Theta", {"theta"}}, {"OutputShape", {"grid"}}}, {{"Output", {"g"}}});
  // The attribute is left empty, so the size has to come from the OutputShape weight {2, 2, 5, 6};
  // its leading 2 equals the number of matrices in theta, and the grid is {2, 5, 6, 2}.
  grid->SetAttr<Ints>("output_shape", {});
}

// The shapes of the three box operators have to agree with their attributes. With axis 0 the ten
// priors run along the second dimension of target, {8, 10, 4}, and the four numbers at the end of
// each shape are the box coordinates.
void Boxes(Seed& s) {
  s.Var("target", {8, 10, 4});
  s.Var("head", {1, 18, 5, 5});
  s.Var("feature", {1, 4, 5, 5});
  s.Var("image", {1, 3, 40, 40});
  for (const char* out : {"decoded", "boxes", "scores", "priors", "variances"}) s.Var(out, {});
  s.Weight<float>("prior", {10, 4}, Floats(40, 1));
  s.Weight<float>("prior_var", {10, 4}, Floats(40, 0.1f));
  s.Weight<int32_t>("img_size", {1, 2}, {40, 40});
  auto* coder =
      s.Op("box_coder",
           {{"PriorBox", {"prior"}}, {"PriorBoxVar", {"prior_var"}}, {"TargetBox", {"target"}}},
           {{"OutputBox", {"decoded"}}});
  coder->SetAttr<std::string>("code_type", "decode_center_size");
  coder->SetAttr<bool>("box_normalized", true);
  coder->SetAttr<int32_t>("axis", 0);
  auto* yolo = s.Op("yolo_box", {{"X", {"head"}}, {"ImgSize", {"img_size"}}},
                    {{"Boxes", {"boxes"}}, {"Scores", {"scores"}}});
  // Four numbers make two anchors, and each needs 5 + class_num = 9 channels, which gives the 18
  // channels of head. A 5 by 5 grid at a ratio of 8 also matches the stored image size of 40 by
  // 40.
  yolo->SetAttr<Ints>("anchors", {10, 13, 16, 30});
  yolo->SetAttr<int32_t>("class_num", 4);
  yolo->SetAttr<float>("conf_thresh", 0.01f);
  yolo->SetAttr<int32_t>("downsample_ratio", 8);
  auto* prior = s.Op("prior_box", {{"Input", {"feature"}}, {"Image", {"image"}}},
                     {{"Boxes", {"priors"}}, {"Variances", {"variances"}}});
  prior->SetAttr<bool>("clip", true);
  prior->SetAttr<Floats>("min_sizes", {8});
  prior->SetAttr<Floats>("max_sizes", {16});
  prior->SetAttr<Floats>("aspect_ratios", {1, 2});
  prior->SetAttr<Floats>("variances", {0.1f, 0.1f, 0.2f, 0.2f});
  prior->SetAttr<float>("offset", 0.5f);
}

// Three normalisations in a chain over an input with three channels, so the four statistics are
// each three values long. They share the scale and bias weights, and instance_norm and
// affine_channel each read the output before them.
void Norms(Seed& s) {
  s.Var("x", {2, 3, 4, 4});
  for (const char* out : {"y", "mo", "vo", "sm", "sv", "i", "ism", "isv", "a"}) s.Var(out, {});
  for (const char* stat : {"scale", "bias", "mean", "var"})
    s.Weight<float>(stat, {3}, Floats(3, 1));
  auto* bn = s.Op("batch_norm",
                  {{"X", {"x"}},
                   {"Scale", {"scale"}},
                   {"Bias", {"bias"}},
                   {"Mean", {"mean"}},
                   {"Variance", {"var"}}},
                  {{"Y", {"y"}},
                   {"MeanOut", {"mo"}},
                   {"VarianceOut", {"vo"}},
                   {"SavedMean", {"sm"}},
                   {"SavedVariance", {"sv"}}});
  // Training mode is chosen so that the moving and saved statistics, four outputs besides Y, take
  // part in the operation.
  bn->SetAttr<bool>("is_test", false);
  bn->SetAttr<float>("epsilon", 1e-5f);
  bn->SetAttr<float>("momentum", 0.9f);
  bn->SetAttr<std::string>("data_layout", "NCHW");
  auto* in = s.Op("instance_norm", {{"X", {"y"}}, {"Scale", {"scale"}}, {"Bias", {"bias"}}},
                  {{"Y", {"i"}}, {"SavedMean", {"ism"}}, {"SavedVariance", {"isv"}}});
  in->SetAttr<float>("epsilon", 1e-5f);
  in->SetAttr<std::string>("activation_type", "relu");
  auto* affine = s.Op("affine_channel", {{"X", {"i"}}, {"Scale", {"scale"}}, {"Bias", {"bias"}}},
                      {{"Out", {"a"}}});
  affine->SetAttr<std::string>("data_layout", "NCHW");
}

using Texts = std::vector<std::string>;
using Longs = std::vector<int64_t>;

// Flattening x of {2, 3, 4, 5} at axis 2 gives {2 · 3, 4 · 5} = {6, 20}; at axis 1, or over the
// range from 1 to the last axis, it gives {2, 60}. The gather then takes columns 1 and 0 of the
// first result, with the axis read from a weight, and gives {6, 2}.
void ReshapeGather(Seed& s) {
  s.Var("x", {2, 3, 4, 5});
  for (const char* out : {"f", "f2", "xs", "fr", "frs", "c", "ct", "g"}) s.Var(out, {});
  s.Weight<int32_t>("crop_shape", {4}, {1, 2, 3, 3});
  s.Weight<int32_t>("index", {2}, {1, 0});
  s.Weight<int32_t>("axis", {1}, {1});
  s.Op("flatten", {{"X", {"x"}}}, {{"Out", {"f"}}})->SetAttr<int32_t>("axis", 2);
  s.Op("flatten2", {{"X", {"x"}}}, {{"Out", {"f2"}}, {"XShape", {"xs"}}})
      ->SetAttr<int32_t>("axis", 1);
  auto* range =
      s.Op("flatten_contiguous_range", {{"X", {"x"}}}, {{"Out", {"fr"}}, {"XShape", {"frs"}}});
  range->SetAttr<int32_t>("start_axis", 1);
  // A negative axis counts from the end, so -1 is axis 3 of this four-dimensional input.
  range->SetAttr<int32_t>("stop_axis", -1);
  auto* crop = s.Op("crop", {{"X", {"x"}}, {"Y", {"crop_shape"}}}, {{"Out", {"c"}}});
  crop->SetAttr<Ints>("offsets", {0, 0, 1, 1});
  crop->SetAttr<Ints>("shape", {-1, 2, 2, 2});
  auto* crop_tensor =
      s.Op("crop_tensor", {{"X", {"x"}}, {"Shape", {"crop_shape"}}}, {{"Out", {"ct"}}});
  crop_tensor->SetAttr<Ints>("offsets", {0, 0, 0, 0});
  crop_tensor->SetAttr<Ints>("shape", {-1, 4});
  s.Op("gather", {{"X", {"f"}}, {"Index", {"index"}}, {"Axis", {"axis"}}}, {{"Out", {"g"}}});
}

// All these operations read x itself instead of each other, so one that refuses a mutated
// attribute leaves the inputs of the rest untouched.
void ActivationsNorms(Seed& s) {
  s.Var("x", {2, 4, 3, 3});
  for (const char* out :
       {"sq", "sw", "hs", "hg", "rc", "p", "sg", "n", "nm", "gm", "gv", "gy", "l", "a"}) {
    s.Var(out, {});
  }
  s.Weight<float>("scale", {4}, Floats(4, 1));
  s.Weight<float>("axpy_scale", {2, 4}, Floats(8, 0.5f));
  s.Op("square", {{"X", {"x"}}}, {{"Out", {"sq"}}});
  s.Op("swish", {{"X", {"x"}}}, {{"Out", {"sw"}}})->SetAttr<float>("beta", 1.5f);
  auto* hard_swish = s.Op("hard_swish", {{"X", {"x"}}}, {{"Out", {"hs"}}});
  hard_swish->SetAttr<float>("threshold", 6);
  hard_swish->SetAttr<float>("scale", 6);
  hard_swish->SetAttr<float>("offset", 3);
  auto* hard_sigmoid = s.Op("hard_sigmoid", {{"X", {"x"}}}, {{"Out", {"hg"}}});
  hard_sigmoid->SetAttr<float>("slope", 0.2f);
  hard_sigmoid->SetAttr<float>("offset", 0.5f);
  s.Op("relu_clipped", {{"X", {"x"}}}, {{"Out", {"rc"}}})->SetAttr<float>("Relu_clipped_coef", 3);
  // The attribute keys follow each operator's own spelling, as the capital in Relu_clipped_coef
  // above shows; a key spelled otherwise would leave the operator without its attribute.
  s.Op("pow", {{"X", {"x"}}}, {{"Out", {"p"}}})->SetAttr<float>("factor", 2);
  s.Op("sign", {{"X", {"x"}}}, {{"Out", {"sg"}}});
  s.Op("negative", {{"X", {"x"}}}, {{"Out", {"n"}}});
  auto* norm = s.Op("norm", {{"X", {"x"}}}, {{"Out", {"nm"}}});
  norm->SetAttr<int32_t>("axis", 1);
  norm->SetAttr<float>("epsilon", 1e-10f);
  // Four channels in two groups give two channels per group. One four-value weight serves as both
  // Scale and Bias, since each needs one value per channel.
  auto* group = s.Op("group_norm", {{"X", {"x"}}, {"Scale", {"scale"}}, {"Bias", {"scale"}}},
                     {{"SavedMean", {"gm"}}, {"SavedVariance", {"gv"}}, {"Y", {"gy"}}});
  group->SetAttr<float>("epsilon", 1e-5f);
  group->SetAttr<int32_t>("groups", 2);
  group->SetAttr<int32_t>("channels", 4);
  auto* lrn = s.Op("lrn", {{"X", {"x"}}}, {{"Out", {"l"}}});
  lrn->SetAttr<int32_t>("n", 3);
  lrn->SetAttr<float>("alpha", 1e-4f);
  lrn->SetAttr<float>("beta", 0.75f);
  lrn->SetAttr<float>("k", 1);
  // The scale has one value for each batch and channel of x, hence {2, 4}, and applies to the
  // whole 3 by 3 plane of that channel.
  s.Op("axpy", {{"Scale", {"axpy_scale"}}, {"X", {"x"}}, {"Bias", {"x"}}}, {{"Out", {"a"}}});
}

// Three GRU forms share the weight w. With a hidden size of 4 a GRU weight has three blocks of 4
// columns, so its shape is {4, 12}, and the inputs of gru_unit and gru are 12 wide for the same
// reason.
void Recurrent(Seed& s) {
  s.Var("x", {5, 2, 8});
  for (const char* out :
       {"drop", "reserve", "out", "state", "gate", "reset", "hidden", "bg", "br", "bh", "h"}) {
    s.Var(out, {});
  }
  s.Weight<float>("pre", {1, 2, 4}, Floats(8, 0));
  s.Weight<float>("w", {4, 12}, Floats(48, 0.1f));
  s.Weight<float>("step", {2, 12}, Floats(24, 1));
  s.Weight<float>("prev", {2, 4}, Floats(8, 0));
  // The offsets split the five rows into two sequences, rows 0 to 1 and rows 2 to 4. The last
  // offset has to equal the number of rows.
  s.Weight<float>("seq", {5, 12}, Floats(60, 1), {{0, 2, 5}});
  auto* rnn = s.Op("rnn", {{"Input", {"x"}}, {"PreState", {"pre"}}, {"WeightList", {"w"}}},
                   {{"DropoutState", {"drop"}},
                    {"Reserve", {"reserve"}},
                    {"Out", {"out"}},
                    {"State", {"state"}}});
  rnn->SetAttr<float>("dropout_prob", 0);
  rnn->SetAttr<bool>("is_bidirec", true);
  rnn->SetAttr<int32_t>("input_size", 8);
  rnn->SetAttr<int32_t>("hidden_size", 4);
  rnn->SetAttr<int32_t>("num_layers", 1);
  rnn->SetAttr<std::string>("mode", "GRU");
  rnn->SetAttr<bool>("is_test", true);
  rnn->SetAttr<int32_t>("seed", 0);
  auto* unit = s.Op("gru_unit", {{"Input", {"step"}}, {"HiddenPrev", {"prev"}}, {"Weight", {"w"}}},
                    {{"Gate", {"gate"}}, {"ResetHiddenPrev", {"reset"}}, {"Hidden", {"hidden"}}});
  // gru_unit takes its activations as integers, whereas gru below takes them as names, so the two
  // need separate attributes.
  unit->SetAttr<int32_t>("gate_activation", 1);
  unit->SetAttr<int32_t>("activation", 2);
  unit->SetAttr<bool>("origin_mode", false);
  // H0 and Bias are present with empty lists: both are optional inputs, and this form exercises
  // the operator without them.
  auto* gru = s.Op("gru", {{"Input", {"seq"}}, {"H0", {}}, {"Weight", {"w"}}, {"Bias", {}}},
                   {{"BatchGate", {"bg"}},
                    {"BatchResetHiddenPrev", {"br"}},
                    {"BatchHidden", {"bh"}},
                    {"Hidden", {"h"}}});
  gru->SetAttr<std::string>("gate_activation", "sigmoid");
  gru->SetAttr<std::string>("activation", "tanh");
  gru->SetAttr<bool>("is_reverse", false);
}

// The type doubles as the output's name, which keeps the four results apart without a second list.
// Axes 1 and -1 are the last two of {2, 3, 4}, and since they are kept as ones the result is {2,
// 1, 1}.
void Reductions(Seed& s) {
  s.Var("x", {2, 3, 4});
  const char* types[] = {"reduce_all", "reduce_max", "reduce_prod", "reduce_sum"};
  for (const char* type : types) {
    s.Var(type, {});
    auto* op = s.Op(type, {{"X", {"x"}}}, {{"Out", {type}}});
    op->SetAttr<Ints>("dim", {1, -1});
    op->SetAttr<bool>("keep_dim", true);
    op->SetAttr<bool>("reduce_all", false);
  }
}

// Region and proposal operators over a 5 by 5 feature map. A 40 by 40 image makes each cell 8
// pixels wide, the step that anchor_generator gets as its stride.
void BoxesProposals(Seed& s) {
  s.Var("x", {1, 4, 5, 5});
  s.Var("image", {1, 3, 40, 40});
  for (const char* out : {"sampled", "decoded", "boxes", "vars", "anchors", "avars", "clipped",
                          "pooled", "rois", "probs", "rois2", "probs2"}) {
    s.Var(out, {});
  }
  s.Weight<float>("grid", {1, 5, 5, 2}, Floats(50, 0));
  s.Weight<float>("loc", {10, 4}, Floats(40, 1));
  s.Weight<float>("prior", {1, 10, 8}, Floats(80, 1));
  s.Weight<float>("im_info", {1, 3}, {40, 40, 1});
  s.Weight<float>("regions", {3, 4}, Floats(12, 1));
  s.Weight<float>("scores", {1, 2, 5, 5}, Floats(50, 0.5f));
  s.Weight<float>("deltas", {1, 8, 5, 5}, Floats(200, 0));
  // Two anchors per cell fix three shapes: anchor_boxes is {5, 5, 2, 4}, scores has 2 channels,
  // and deltas has 2 · 4 = 8. Changing the number of anchors means changing all three.
  s.Weight<float>("anchor_boxes", {5, 5, 2, 4}, Floats(200, 1));
  s.Op("grid_sampler", {{"X", {"x"}}, {"Grid", {"grid"}}}, {{"Output", {"sampled"}}});
  auto* decode =
      s.Op("decode_bboxes", {{"Loc", {"loc"}}, {"Prior", {"prior"}}}, {{"Bbox", {"decoded"}}});
  decode->SetAttr<int32_t>("batch_num", 1);
  decode->SetAttr<int32_t>("num_priors", 10);
  decode->SetAttr<int32_t>("num_loc_classes", 1);
  decode->SetAttr<bool>("share_location", true);
  decode->SetAttr<bool>("variance_encoded_in_target", false);
  decode->SetAttr<std::string>("code_type", "center_size");
  auto* density = s.Op("density_prior_box", {{"Input", {"x"}}, {"Image", {"image"}}},
                       {{"Boxes", {"boxes"}}, {"Variances", {"vars"}}});
  density->SetAttr<bool>("clip", true);
  density->SetAttr<Floats>("fixed_sizes", {8});
  density->SetAttr<Floats>("fixed_ratios", {1});
  density->SetAttr<Floats>("variances", {0.1f, 0.1f, 0.2f, 0.2f});
  // A density of 2 places 2 · 2 boxes in each cell for each fixed ratio, so one size and one ratio
  // give 4 boxes per cell.
  density->SetAttr<Ints>("densities", {2});
  density->SetAttr<float>("offset", 0.5f);
  auto* anchors = s.Op("anchor_generator", {{"Input", {"x"}}},
                       {{"Anchors", {"anchors"}}, {"Variances", {"avars"}}});
  // Two sizes times one ratio are two anchors per cell, which matches the layout of anchor_boxes.
  anchors->SetAttr<Floats>("anchor_sizes", {16, 32});
  anchors->SetAttr<Floats>("aspect_ratios", {1});
  anchors->SetAttr<Floats>("stride", {8, 8});
  s.Op("box_clip", {{"Input", {"regions"}}, {"ImInfo", {"im_info"}}}, {{"Output", {"clipped"}}});
  auto* roi = s.Op("roi_align", {{"X", {"x"}}, {"ROIs", {"regions"}}}, {{"Out", {"pooled"}}});
  roi->SetAttr<float>("spatial_scale", 0.25f);
  roi->SetAttr<int32_t>("pooled_height", 2);
  roi->SetAttr<int32_t>("pooled_width", 2);
  roi->SetAttr<int32_t>("sampling_ratio", -1);
  // The second version of the operator takes the image size under another argument name, and
  // `image` holds that name, not the variable declared at the top. Each version writes to its own
  // pair of outputs.
  for (const auto& [type, image, rois, probs] :
       {std::tuple{"generate_proposals", "ImInfo", "rois", "probs"},
        std::tuple{"generate_proposals_v2", "ImShape", "rois2", "probs2"}}) {
    auto* op = s.Op(type,
                    {{"Scores", {"scores"}},
                     {"BboxDeltas", {"deltas"}},
                     {image, {"im_info"}},
                     {"Anchors", {"anchor_boxes"}},
                     {"Variances", {"anchor_boxes"}}},
                    {{"RpnRois", {rois}}, {"RpnRoiProbs", {probs}}});
    op->SetAttr<int32_t>("pre_nms_topN", 100);
    op->SetAttr<int32_t>("post_nms_topN", 10);
    op->SetAttr<float>("nms_thresh", 0.7f);
    op->SetAttr<float>("min_size", 0.1f);
    op->SetAttr<float>("eta", 1);
  }
}

// Most operations here read seq, five rows cut into sequences of 2 and 3 rows by {0, 2, 5}. The
// other weights are sized to it: rows has one row per sequence, lengths holds 2 and 3, and the
// filter has 12 rows for a window of 3 rows of width 4.
void Sequences(Seed& s) {
  const LoD two = {{0, 2, 5}};
  s.Weight<float>("seq", {5, 4}, Floats(20, 1), two);
  s.Weight<float>("rows", {2, 4}, Floats(8, 1));
  s.Weight<float>("pad_value", {1}, {0});
  s.Weight<float>("padded", {2, 3, 4}, Floats(24, 1));
  s.Weight<int64_t>("lengths", {2}, {2, 3});
  s.Weight<float>("filter", {12, 3}, Floats(36, 0.1f));
  s.Weight<float>("table", {10, 4}, Floats(40, 1));
  s.Weight<int64_t>("ids", {5, 1}, {1, 2, 3, 4, 5}, two);
  s.Var("image", {1, 2, 6, 6});
  for (const char* out : {"e", "ea", "p", "pl", "u", "m", "r", "rv", "i", "sp", "si", "sc", "spc",
                          "re", "g1", "g2", "g3"}) {
    s.Var(out, {});
  }
  s.Op("sequence_expand", {{"X", {"rows"}}, {"Y", {"seq"}}}, {{"Out", {"e"}}})
      ->SetAttr<int32_t>("ref_level", -1);
  s.Op("sequence_expand_as", {{"X", {"rows"}}, {"Y", {"seq"}}}, {{"Out", {"ea"}}});
  // A padded length of -1 asks for the longest sequence, so lengths 2 and 3 give {2, 3, 4}, the
  // same shape that sequence_unpad reads from the weight padded.
  s.Op("sequence_pad", {{"X", {"seq"}}, {"PadValue", {"pad_value"}}},
       {{"Out", {"p"}}, {"Length", {"pl"}}})
      ->SetAttr<int32_t>("padded_length", -1);
  s.Op("sequence_unpad", {{"X", {"padded"}}, {"Length", {"lengths"}}}, {{"Out", {"u"}}});
  auto* mask = s.Op("sequence_mask", {{"X", {"lengths"}}}, {{"Y", {"m"}}});
  mask->SetAttr<int32_t>("maxlen", 4);
  mask->SetAttr<int32_t>("out_dtype", 5);
  // Each sequence must hold a whole number of new rows: 2 · 4 values become 4 rows of 2 and 3 · 4
  // values become 6, so the offsets turn into {0, 4, 10}.
  s.Op("sequence_reshape", {{"X", {"seq"}}}, {{"Out", {"r"}}})->SetAttr<int32_t>("new_dim", 2);
  s.Op("sequence_reverse", {{"X", {"seq"}}}, {{"Y", {"rv"}}});
  // A side of 6 padded by 1 on both ends gives (6 + 2 - 3) / 2 + 1 = 3 windows in whole numbers,
  // so the image yields 9 rows of 2 · 3 · 3 = 18 values.
  auto* im2seq = s.Op("im2sequence", {{"X", {"image"}}, {"Y", {}}}, {{"Out", {"i"}}});
  im2seq->SetAttr<Ints>("strides", {2, 2});
  im2seq->SetAttr<Ints>("paddings", {1, 1, 1, 1});
  im2seq->SetAttr<Ints>("kernels", {3, 3});
  im2seq->SetAttr<Ints>("out_stride", {1, 1});
  s.Op("sequence_pool", {{"X", {"seq"}}}, {{"Out", {"sp"}}, {"MaxIndex", {"si"}}})
      ->SetAttr<std::string>("pooltype", "MAX");
  auto* conv = s.Op("sequence_conv", {{"X", {"seq"}}, {"Filter", {"filter"}}}, {{"Out", {"sc"}}});
  conv->SetAttr<int32_t>("contextStart", -1);
  conv->SetAttr<int32_t>("contextStride", 1);
  conv->SetAttr<int32_t>("contextLength", 3);
  // There is one pooling type for each input, so the list of types and the list of names have to
  // stay equally long.
  s.Op("sequence_pool_concat", {{"X", {"seq", "seq"}}}, {{"Out", {"spc"}}})
      ->SetAttr<Texts>("pooltype", {"SUM", "MAX"});
  s.Op("sequence_reverse_embedding", {{"W", {"table"}}, {"Ids", {"ids"}}}, {{"Out", {"re"}}})
      ->SetAttr<int64_t>("padding_idx", -1);
  s.Op("search_group_padding", {{"X", {"seq"}}},
       {{"Out_emb_padding", {"g1"}}, {"Out_new", {"g2"}}, {"Out_padding", {"g3"}}})
      ->SetAttr<int32_t>("pad_id", 0);
}

// Quantisers, then operations that make tensors or copy them. Several operations write the same
// output names, which is enough for shape inference, where each call simply sets the output's
// shape again.
void QuantCreation(Seed& s) {
  s.Var("x", {2, 3});
  for (const char* out : {"q", "qs", "d", "ds", "cw", "cws", "cd", "co", "as", "av", "sh", "u"}) {
    s.Var(out, {});
  }
  s.Array("arr");
  s.Array("arr_out");
  s.Weight<float>("in_scale", {1}, {1});
  s.Weight<int32_t>("shape", {2}, {2, 3});
  for (const char* type : {"fake_quantize_range_abs_max", "fake_quantize_abs_max"}) {
    s.Op(type, {{"X", {"x"}}, {"InScale", {"in_scale"}}}, {{"Out", {"q"}}, {"OutScale", {"qs"}}})
        ->SetAttr<int32_t>("bit_length", 8);
  }
  s.Op("fake_quantize_dequantize_moving_average_abs_max", {{"X", {"x"}}, {"InScale", {"in_scale"}}},
       {{"Out", {"d"}}, {"OutScale", {"ds"}}})
      ->SetAttr<int32_t>("bit_length", 8);
  s.Op("fake_quantize_dequantize_abs_max", {{"X", {"x"}}}, {{"Out", {"d"}}, {"OutScale", {"ds"}}})
      ->SetAttr<int32_t>("bit_length", 8);
  auto* channel = s.Op("fake_channel_wise_quantize_dequantize_abs_max", {{"X", {"x"}}},
                       {{"Out", {"cw"}}, {"OutScale", {"cws"}}});
  channel->SetAttr<int32_t>("quant_axis", 0);
  channel->SetAttr<int32_t>("bit_length", 8);
  // The name "absent" is declared nowhere in this block, so the seed reaches the case of a scale
  // list whose second entry finds no variable.
  s.Op("fake_channel_wise_dequantize_max_abs", {{"X", {"x"}}, {"Scales", {"in_scale", "absent"}}},
       {{"Out", {"cd"}}})
      ->SetAttr<Ints>("quant_bits", {8});
  s.Op("calib_once", {{"Input", {"in_scale"}}}, {{"Out", {"co"}}});
  s.Op("assign", {{"X", {"x"}}}, {{"Out", {"as"}}});
  // The same operator copies a whole tensor array here and a plain tensor above, two kinds of
  // variable under one type.
  s.Op("assign", {{"X", {"arr"}}}, {{"Out", {"arr_out"}}});
  auto* value = s.Op("assign_value", {}, {{"Out", {"av"}}});
  value->SetAttr<Ints>("shape", {2, 2});
  value->SetAttr<int32_t>("dtype", 2);
  // The shape {2, 2} needs exactly four values.
  value->SetAttr<Ints>("int32_values", {1, 2, 3, 4});
  s.Op("shape", {{"Input", {"x"}}}, {{"Out", {"sh"}}});
  // The size is given twice, as the tensor {2, 3} and as the attribute {4}, so a mutation that
  // removes the tensor still leaves a size. The attribute is a list of int64_t here, unlike the
  // int32_t lists used for most shapes.
  auto* random = s.Op("uniform_random", {{"ShapeTensor", {"shape"}}}, {{"Out", {"u"}}});
  random->SetAttr<Longs>("shape", {4});
  random->SetAttr<float>("min", -1);
  random->SetAttr<float>("max", 1);
  random->SetAttr<int32_t>("seed", 1);
  random->SetAttr<int32_t>("dtype", 5);
}

// Control operators with their shapes only: the fuzzer that reads this seed attaches, checks and
// infers, and does not run them.
void Control(Seed& s) {
  s.Var("x", {4, 2});
  s.Weight<float>("mask", {4, 1}, Floats(4, 1));
  for (const char* out : {"sub_out", "len", "yes", "no", "merged", "cond_out", "printed"}) {
    s.Var(out, {});
  }
  s.Array("arr");
  s.Weight<float>("cond", {1}, {1});
  auto* sub = s.Op("subgraph", {{"Inputs", {"x"}}}, {{"Outputs", {"sub_out"}}});
  sub->SetAttr<Texts>("input_data_names", {"x"});
  sub->SetAttr<Texts>("output_data_names", {"sub_out"});
  // Index 0 is the block that holds this operation. It is in range without a second block, which
  // suffices for attaching; a model that runs its sub-block needs one of its own, as in
  // ArraysConditionalModel.
  sub->SetAttr<int32_t>("sub_block", 0);
  s.Op("lod_array_length", {{"X", {"arr"}}}, {{"Out", {"len"}}});
  s.Op("split_lod_tensor", {{"X", {"x"}}, {"Mask", {"mask"}}},
       {{"OutTrue", {"yes"}}, {"OutFalse", {"no"}}})
      ->SetAttr<int32_t>("level", 0);
  // The mask has one row for each of x's four rows, and the merge reads the two halves that the
  // split above has written, so their order matters.
  s.Op("merge_lod_tensor",
       {{"X", {"x"}}, {"Mask", {"mask"}}, {"InTrue", {"yes"}}, {"InFalse", {"no"}}},
       {{"Out", {"merged"}}})
      ->SetAttr<int32_t>("level", 0);
  auto* block =
      s.Op("conditional_block", {{"Cond", {"cond"}}, {"Input", {"x"}}}, {{"Out", {"cond_out"}}});
  block->SetAttr<bool>("is_scalar_condition", true);
  block->SetAttr<int32_t>("sub_block", 0);
  auto* print = s.Op("print", {{"In", {"x"}}}, {{"Out", {"printed"}}});
  print->SetAttr<int32_t>("first_n", -1);
  print->SetAttr<std::string>("message", "x");
  print->SetAttr<int32_t>("summarize", 20);
  for (const char* flag : {"print_tensor_name", "print_tensor_type", "print_tensor_shape",
                           "print_tensor_lod", "print_tensor_layout", "is_forward"}) {
    print->SetAttr<bool>(flag, true);
  }
  print->SetAttr<std::string>("print_phase", "BOTH");
}

// The weight shapes follow the widths of the two inputs. The match weight w is {4, 2, 6}: the
// width of x, dim_t and the width of y. The sequences pair up as 2 with 3 rows and 3 with 1 row,
// which makes 2 · 3 + 3 · 1 = 9 cells for each of the two channels, 18 in all.
void SearchMatch(Seed& s) {
  s.Weight<float>("x", {5, 4}, Floats(20, 1), {{0, 2, 5}});
  s.Weight<float>("y", {4, 6}, Floats(24, 1), {{0, 3, 4}});
  s.Weight<float>("w", {4, 2, 6}, Floats(48, 0.1f));
  s.Weight<float>("wi", {3, 2, 4}, Floats(24, 0.1f));
  s.Weight<float>("wh", {3, 2, 2}, Floats(12, 0.1f));
  s.Weight<float>("att", {4, 2}, Floats(8, 1), {{0, 2, 4}});
  s.Weight<float>("att_src", {2, 1}, {1, 0}, {{0, 1, 2}});
  for (const char* out :
       {"mm", "tmp", "dp", "gr", "t1", "t2", "t3", "sm", "cat", "vc", "col", "am", "begin", "ar"}) {
    s.Var(out, {});
  }
  s.Op("match_matrix_tensor", {{"X", {"x"}}, {"W", {"w"}}, {"Y", {"y"}}},
       {{"Out", {"mm"}}, {"Tmp", {"tmp"}}})
      ->SetAttr<int32_t>("dim_t", 2);
  s.Op("search_seq_depadding", {{"Pad", {"x"}}, {"Src", {"x"}}}, {{"Out", {"dp"}}});
  // For an input width of 4 and a hidden size of 2, wi is {3, 2, 4} and wh is {3, 2, 2}; the
  // leading 3 separates the gates and the candidate of the recurrent unit.
  auto* grnn = s.Op("search_grnn", {{"X", {"x"}}, {"Wi", {"wi"}}, {"Wh", {"wh"}}},
                    {{"Out", {"gr"}},
                     {"tmp_buffer", {"t1"}},
                     {"idx_sorted_by_width", {"t2"}},
                     {"layout_input", {"t3"}}});
  grnn->SetAttr<int32_t>("num_input", 4);
  grnn->SetAttr<int32_t>("num_hidden", 2);
  s.Op("search_seq_softmax", {{"X", {"x"}}}, {{"Out", {"sm"}}});
  s.Op("sequence_concat", {{"X", {"x", "x"}}}, {{"Out", {"cat"}}});
  auto* var_conv =
      s.Op("var_conv_2d", {{"X", {"x"}}, {"W", {"w"}}}, {{"Out", {"vc"}}, {"Col", {"col"}}});
  for (const char* setting :
       {"OutputChannel", "InputChannel", "KernelH", "KernelW", "StrideH", "StrideW"}) {
    var_conv->SetAttr<int32_t>(setting, 1);
  }
  // Two operators share the same arguments. The source ids are 1 and 0, one per sequence, so with
  // a pad id of 0 the second sequence consists of padding.
  for (const char* type : {"attention_padding_mask", "search_attention_padding_mask"}) {
    auto* mask = s.Op(type, {{"X", {"att"}}, {"Y", {"att_src"}}},
                      {{"Out", {"am"}}, {"pad_begin", {"begin"}}});
    mask->SetAttr<int32_t>("pad_id", 0);
    mask->SetAttr<float>("mask", -1e9f);
  }
  for (const char* type : {"sequence_arithmetic", "search_seq_arithmetic"}) {
    s.Op(type, {{"X", {"x"}}, {"Y", {"x"}}}, {{"Out", {"ar"}}})->SetAttr<int32_t>("op_type", 1);
  }
}

// Proposal boxes come in two levels, of 3 and 2 boxes, each with scores under the same offsets as
// its boxes. Together they are 5 candidates, one more than the 4 that the collecting operation may
// keep.
void Detection(Seed& s) {
  s.Weight<float>("r0", {3, 4}, Floats(12, 1), {{0, 3}});
  s.Weight<float>("r1", {2, 4}, Floats(8, 1), {{0, 2}});
  s.Weight<float>("s0", {3, 1}, Floats(3, 0.5f), {{0, 3}});
  s.Weight<float>("s1", {2, 1}, Floats(2, 0.5f), {{0, 2}});
  s.Weight<float>("boxes", {1, 6, 4}, Floats(24, 1));
  s.Weight<float>("scores", {1, 3, 6}, Floats(18, 0.5f));
  for (const char* out : {"fpn", "l2", "l3", "l4", "restore", "n2", "n3", "n4", "nms", "index"}) {
    s.Var(out, {});
  }
  s.Op("collect_fpn_proposals",
       {{"MultiLevelRois", {"r0", "r1"}}, {"MultiLevelScores", {"s0", "s1"}}},
       {{"FpnRois", {"fpn"}}})
      ->SetAttr<int32_t>("post_nms_topN", 4);
  // Levels 2 to 4 are three, so both MultiFpnRois and MultiLevelRoIsNum must name three outputs;
  // the two level attributes and these lists change together.
  auto* distribute = s.Op("distribute_fpn_proposals", {{"FpnRois", {"r0"}}},
                          {{"MultiFpnRois", {"l2", "l3", "l4"}},
                           {"MultiLevelRoIsNum", {"n2", "n3", "n4"}},
                           {"RestoreIndex", {"restore"}}});
  distribute->SetAttr<int32_t>("min_level", 2);
  distribute->SetAttr<int32_t>("max_level", 4);
  distribute->SetAttr<int32_t>("refer_level", 4);
  distribute->SetAttr<int32_t>("refer_scale", 224);
  // Six boxes and three classes: the scores are laid out by class first, {1, 3, 6}. Class 0 is the
  // background and takes no part.
  auto* nms = s.Op("matrix_nms", {{"BBoxes", {"boxes"}}, {"Scores", {"scores"}}},
                   {{"Out", {"nms"}}, {"Index", {"index"}}});
  nms->SetAttr<int32_t>("background_label", 0);
  nms->SetAttr<float>("score_threshold", 0.1f);
  nms->SetAttr<float>("post_threshold", 0.1f);
  nms->SetAttr<int32_t>("nms_top_k", 10);
  nms->SetAttr<int32_t>("keep_top_k", 5);
  nms->SetAttr<bool>("normalized", true);
  nms->SetAttr<bool>("use_gaussian", false);
  nms->SetAttr<float>("gaussian_sigma", 2);
}

// The transition weight has 3 + 2 rows for three tags, the two extra ones being the start and the
// stop weights. The decoder is given both input forms, sequences by offsets {0, 2, 6} and a padded
// batch with lengths 2 and 4, which describe the same two lengths.
void Decoding(Seed& s) {
  s.Weight<float>("emission", {6, 3}, Floats(18, 0.5f), {{0, 2, 6}});
  s.Weight<float>("transition", {5, 3}, Floats(15, 0.1f));
  s.Weight<float>("padded", {2, 4, 3}, Floats(24, 0.5f));
  s.Weight<int64_t>("length", {2}, {2, 4});
  // The offsets cut the labels into 0, 1 and 1, 0, 2, 2. With blanks of 0 removed and repeats
  // merged, these align to 1 and to 1, 2.
  s.Weight<int32_t>("labels", {6, 1}, {0, 1, 1, 0, 2, 2}, {{0, 2, 6}});
  for (const char* out : {"path", "padded_path", "aligned", "aligned_len"}) s.Var(out, {});
  s.Op("crf_decoding", {{"Emission", {"emission"}}, {"Transition", {"transition"}}},
       {{"ViterbiPath", {"path"}}});
  s.Op("crf_decoding",
       {{"Emission", {"padded"}}, {"Transition", {"transition"}}, {"Length", {"length"}}},
       {{"ViterbiPath", {"padded_path"}}});
  auto* align = s.Op("ctc_align", {{"Input", {"labels"}}, {"InputLength", {"length"}}},
                     {{"Output", {"aligned"}}, {"OutputLength", {"aligned_len"}}});
  align->SetAttr<int32_t>("blank", 0);
  align->SetAttr<bool>("merge_repeated", true);
  align->SetAttr<int32_t>("padding_value", 0);
}

// The eight channels suit the pixel shuffle: a factor of 2 needs a multiple of 4, and {1, 8, 6, 6}
// becomes {1, 2, 12, 12}. The pool gives (6 + 2 - 3) / 2 + 1 = 3 for each side.
void IndexShuffleScatter(Seed& s) {
  s.Var("x", {1, 8, 6, 6});
  s.Weight<float>("rows", {6, 3}, Floats(18, 1));
  s.Weight<int64_t>("ids", {2}, {0, 4});
  s.Weight<float>("updates", {2, 3}, Floats(6, 2));
  s.Weight<float>("low", {1}, {-0.5f});
  for (const char* out : {"pooled", "mask", "shuffled", "clipped", "scattered"}) s.Var(out, {});
  auto* pool =
      s.Op("max_pool2d_with_index", {{"X", {"x"}}}, {{"Out", {"pooled"}}, {"Mask", {"mask"}}});
  pool->SetAttr<Ints>("ksize", {3, 3});
  pool->SetAttr<bool>("global_pooling", false);
  pool->SetAttr<Ints>("strides", {2, 2});
  pool->SetAttr<Ints>("paddings", {1, 1});
  s.Op("pixel_shuffle", {{"X", {"x"}}}, {{"Out", {"shuffled"}}})
      ->SetAttr<int32_t>("upscale_factor", 2);
  // The lower bound comes both as a tensor, -0.5, and as an attribute, -1, while the upper one is
  // given by its attribute alone.
  auto* clip = s.Op("clip", {{"X", {"x"}}, {"Min", {"low"}}}, {{"Out", {"clipped"}}});
  clip->SetAttr<float>("min", -1);
  clip->SetAttr<float>("max", 1);
  // Both ids lie below the six rows of the target, and updates has one row of the same width for
  // each id.
  s.Op("scatter", {{"X", {"rows"}}, {"Ids", {"ids"}}, {"Updates", {"updates"}}},
       {{"Out", {"scattered"}}})
      ->SetAttr<bool>("overwrite", true);
}

// Models of the engine's own host kernels, for the model-run fuzzer.
void FlattenGatherShapeModel(Seed& s) {
  // The flattened input is {6, 20}, so the indices 5, 0 and 19 stay inside the columns and include
  // the last one. The gather gives {6, 3}, and since shape runs on that result, dims holds 6 and
  // 3.
  s.Feed("x", {2, 3, 4, 5}, VarDataType::FP32, 0);
  for (const char* out : {"flat", "xs", "picked", "dims"}) s.Var(out, {});
  s.Weight<int32_t>("index", {3}, {5, 0, 19});
  s.Weight<int32_t>("axis", {1}, {1});
  s.Op("flatten2", {{"X", {"x"}}}, {{"Out", {"flat"}}, {"XShape", {"xs"}}})
      ->SetAttr<int32_t>("axis", 2);
  s.Op("gather", {{"X", {"flat"}}, {"Index", {"index"}}, {"Axis", {"axis"}}},
       {{"Out", {"picked"}}});
  s.Op("shape", {{"Input", {"picked"}}}, {{"Out", {"dims"}}});
  s.Fetch("picked", 0);
  s.Fetch("dims", 1);
}

// FillRunInput makes element j false where j % 5 is 2, that is at 2, 7, 12, 17 and 22. Reducing
// {2, 3, 4} over axis 1 therefore gives true, true, false, false for the first batch and false,
// false, false, true for the second, so both outcomes occur.
void ReduceAllModel(Seed& s) {
  s.Feed("x", {2, 3, 4}, VarDataType::BOOL, 0);
  s.Var("all", {});
  auto* reduce = s.Op("reduce_all", {{"X", {"x"}}}, {{"Out", {"all"}}});
  reduce->SetAttr<Ints>("dim", {1});
  reduce->SetAttr<bool>("keep_dim", true);
  s.Fetch("all", 0);
}


// Trailing dimensions are aligned, so y of {3, 1} meets the 3 and the 4 of x, and its 1 is
// stretched over the 4. The sum reads the sine's output and must therefore come after it.
void UnaryCompare(Seed& s) {
  s.Var("x", {2, 3, 4});
  s.Var("y", {3, 1});
  for (const char* out : {"sin", "cos", "mean", "fill", "sum", "inc", "and", "not", "less"}) {
    s.Var(out, {});
  }
  s.Op("sin", {{"X", {"x"}}}, {{"Out", {"sin"}}});
  s.Op("cos", {{"X", {"x"}}}, {{"Out", {"cos"}}});
  s.Op("mean", {{"X", {"x"}}}, {{"Out", {"mean"}}});
  auto* fill = s.Op("fill_any_like", {{"X", {"x"}}}, {{"Out", {"fill"}}});
  fill->SetAttr<float>("value", 1.0f);
  fill->SetAttr<int32_t>("dtype", 5);
  s.Op("sum", {{"X", {"x", "sin"}}}, {{"Out", {"sum"}}});
  s.Op("increment", {{"X", {"x"}}}, {{"Out", {"inc"}}})->SetAttr<float>("step", 1.0f);
  s.Op("logical_and", {{"X", {"x"}}, {"Y", {"y"}}}, {{"Out", {"and"}}});
  s.Op("logical_not", {{"X", {"x"}}}, {{"Out", {"not"}}});
  auto* less = s.Op("less_than", {{"X", {"x"}}, {"Y", {"y"}}}, {{"Out", {"less"}}});
  less->SetAttr<int32_t>("axis", -1);
  less->SetAttr<bool>("force_cpu", false);
}

// Splitting {2, 3, 1} along axis 1 gives three tensors of {2, 1}, so the list of outputs, the
// extent and num all have to be 3.
void UnstackExpandPad(Seed& s) {
  s.Var("x", {2, 3, 1});
  s.Var("v", {1, 2, 3, 4, 5});
  for (const char* out : {"y0", "y1", "y2", "expanded", "padded"}) s.Var(out, {});
  s.Weight<int32_t>("target", {3}, {2, 3, 4});
  auto* unstack = s.Op("unstack", {{"X", {"x"}}}, {{"Y", {"y0", "y1", "y2"}}});
  unstack->SetAttr<int32_t>("axis", 1);
  unstack->SetAttr<int32_t>("num", 3);
  // The empty attribute leaves the target shape to the weight {2, 3, 4}, to which x of {2, 3, 1}
  // expands by stretching its last axis.
  s.Op("expand_v2", {{"X", {"x"}}, {"Shape", {"target"}}}, {{"Out", {"expanded"}}})
      ->SetAttr<Ints>("shape", {});
  auto* pad = s.Op("pad3d", {{"X", {"v"}}}, {{"Out", {"padded"}}});
  pad->SetAttr<std::string>("mode", "constant");
  pad->SetAttr<float>("value", 0.0f);
  // The pairs run from the last axis to the first: width gets 1 + 1, height 2 + 2 and depth 3 + 3,
  // so {1, 2, 3, 4, 5} becomes {1, 2, 9, 8, 7}.
  pad->SetAttr<Ints>("paddings", {1, 1, 2, 2, 3, 3});
  pad->SetAttr<std::string>("data_format", "NCDHW");
}

void Slices(Seed& s) {
  s.Var("x", {4, 10, 6});
  for (const char* out : {"sliced", "strided"}) s.Var(out, {});
  auto* slice = s.Op("slice", {{"Input", {"x"}}}, {{"Out", {"sliced"}}});
  slice->SetAttr<Ints>("axes", {1, 2});
  // On the axis of extent 10 the bounds -3 and -1 mean 7 and 9, which keeps two elements. On the
  // last axis one element is kept and decrease_axis removes the axis, so the result is {4, 2}.
  slice->SetAttr<Ints>("starts", {-3, 1});
  slice->SetAttr<Ints>("ends", {-1, 2});
  slice->SetAttr<Ints>("decrease_axis", {2});
  auto* strided = s.Op("strided_slice", {{"Input", {"x"}}}, {{"Out", {"strided"}}});
  strided->SetAttr<Ints>("axes", {1});
  strided->SetAttr<Ints>("infer_flags", {1});
  // The start is the last index of an axis of 10, and the negative stride walks backwards from it.
  strided->SetAttr<Ints>("starts", {9});
  strided->SetAttr<Ints>("ends", {-1});
  strided->SetAttr<Ints>("strides", {-2});
}

// Operators on arrays and branches, for shape inference alone. The mask holds 1, which selects the
// second input b, whose shape {2, 8} differs from a's.
void ControlArrays(Seed& s) {
  s.Var("a", {1, 8});
  s.Var("b", {2, 8});
  s.Weight<int32_t>("mask", {1}, {1});
  s.Weight<int64_t>("i", {1}, {0});
  s.Weight<float>("cond", {1}, {0});
  s.Array("arr");
  for (const char* out : {"picked", "joined", "index", "read", "empty"}) s.Var(out, {});
  s.Op("select_input", {{"X", {"a", "b"}}, {"Mask", {"mask"}}}, {{"Out", {"picked"}}});
  // The join precedes the write, so it meets the array before any operation has put a tensor into
  // it.
  auto* join = s.Op("tensor_array_to_tensor", {{"X", {"arr"}}},
                    {{"Out", {"joined"}}, {"OutIndex", {"index"}}});
  join->SetAttr<int32_t>("axis", 0);
  join->SetAttr<bool>("use_stack", true);
  s.Op("write_to_array", {{"X", {"a"}}, {"I", {"i"}}}, {{"Out", {"arr"}}});
  s.Op("read_from_array", {{"X", {"arr"}}, {"I", {"i"}}}, {{"Out", {"read"}}});
  s.Op("is_empty", {{"X", {"a"}}}, {{"Out", {"empty"}}});
  // The loop is for the seeds whose operations are attached but not run; model_run_fuzzer skips
  // any program that holds a "while".
  s.Op("while", {{"Condition", {"cond"}}}, {})->SetAttr<int32_t>("sub_block", 0);
}

// The ids reach 9, the last row of the ten-row table. The first lookup version drops the ids'
// trailing 1 and gives {3, 4}, the second keeps it and gives {3, 1, 4}.
void LookupProducts(Seed& s) {
  s.Var("x", {2, 3});
  s.Var("y", {3, 4});
  s.Var("w", {10, 4});
  s.Weight<int64_t>("ids", {3, 1}, {0, 4, 9});
  for (const char* out : {"emb", "emb2", "deq", "prod", "normed", "mean", "var"}) s.Var(out, {});
  for (const auto& [type, out] : {std::pair{"lookup_table", "emb"},
                                  std::pair{"lookup_table_v2", "emb2"},
                                  std::pair{"lookup_table_dequant", "deq"}}) {
    s.Op(type, {{"W", {"w"}}, {"Ids", {"ids"}}}, {{"Out", {out}}})
        ->SetAttr<int64_t>("padding_idx", -1);
  }
  auto* mm = s.Op("matmul_v2", {{"X", {"x"}}, {"Y", {"y"}}}, {{"Out", {"prod"}}});
  mm->SetAttr<bool>("trans_x", false);
  mm->SetAttr<bool>("trans_y", false);
  auto* norm = s.Op("layer_norm", {{"X", {"y"}}},
                    {{"Y", {"normed"}}, {"Mean", {"mean"}}, {"Variance", {"var"}}});
  norm->SetAttr<int32_t>("begin_norm_axis", 1);
  norm->SetAttr<float>("epsilon", 1e-5f);
}

// The same ids go through both one-hot versions: the first replaces the trailing 1 of {4, 1} by
// the depth and gives {4, 5}, the second appends the depth and gives {4, 1, 5}. The largest id, 3,
// is below the depth of 5.
void TopkOneHot(Seed& s) {
  s.Var("x", {4, 10});
  s.Weight<int32_t>("ids", {4, 1}, {0, 1, 2, 3});
  for (const char* out : {"top", "where", "hot", "hot2"}) s.Var(out, {});
  s.Op("top_k", {{"X", {"x"}}}, {{"Out", {"top"}}, {"Indices", {"where"}}})
      ->SetAttr<int32_t>("k", 3);
  for (const auto& [type, out] : {std::pair{"one_hot", "hot"}, std::pair{"one_hot_v2", "hot2"}}) {
    auto* hot = s.Op(type, {{"X", {"ids"}}}, {{"Out", {out}}});
    hot->SetAttr<int32_t>("depth", 5);
    hot->SetAttr<int32_t>("dtype", 5);
  }
}

// The LSTM shapes hang together by its hidden size of 2: input, weight and bias are 4 · 2 = 8
// wide. Without peepholes the bias needs no more than that, so turning use_peepholes on means
// widening b as well.
void LodLstmDeformable(Seed& s) {
  s.Var("x", {10, 8});
  s.Var("w", {2, 8});
  s.Var("b", {1, 8});
  s.Var("img", {1, 3, 5, 5});
  s.Var("f", {8, 3, 3, 3});
  s.Var("mask", {1, 9, 5, 5});
  s.Var("offset", {1, 18, 5, 5});
  for (const char* out : {"where", "reset", "hidden", "cell", "gate", "pre", "conv"}) {
    s.Var(out, {});
  }
  s.Op("where_index", {{"Condition", {"x"}}}, {{"Out", {"where"}}});
  // The new offsets give sequences of 4 and 6 rows and end at 10, the number of rows in x. Y is
  // empty, so they have to come from the attribute.
  s.Op("lod_reset", {{"X", {"x"}}, {"Y", {}}}, {{"Out", {"reset"}}})
      ->SetAttr<Ints>("target_lod", {0, 4, 10});
  auto* lstm = s.Op("lstm",
                    {{"Input", {"x"}}, {"Weight", {"w"}}, {"Bias", {"b"}}, {"H0", {}}, {"C0", {}}},
                    {{"Hidden", {"hidden"}},
                     {"Cell", {"cell"}},
                     {"BatchGate", {"gate"}},
                     {"BatchCellPreAct", {"pre"}}});
  lstm->SetAttr<bool>("use_peepholes", false);
  lstm->SetAttr<bool>("is_reverse", false);
  for (const char* act : {"gate_activation", "cell_activation", "candidate_activation"}) {
    lstm->SetAttr<std::string>(act, "tanh");
  }
  // A 3 by 3 kernel samples 9 points, which need 9 mask channels and 2 · 9 = 18 offset channels.
  // Padding of 1 keeps the 5 by 5 plane, so the extents of mask and offset match the output.
  auto* conv = s.Op("deformable_conv",
                    {{"Input", {"img"}}, {"Filter", {"f"}}, {"Mask", {"mask"}}, {"Offset", {"offset"}}},
                    {{"Output", {"conv"}}});
  conv->SetAttr<int32_t>("deformable_groups", 1);
  conv->SetAttr<int32_t>("im2col_step", 1);
  conv->SetAttr<Ints>("strides", {1, 1});
  conv->SetAttr<Ints>("paddings", {1, 1});
  conv->SetAttr<Ints>("dilations", {1, 1});
  conv->SetAttr<int32_t>("groups", 1);
}

// The fully connected operators map a width of 16 to 32, so w is {32, 16}, b has 32 values and
// out_size repeats the 32. The inputs are declared as plain variables, whose contents the shape
// fuzzer supplies.
void SearchSequence(Seed& s) {
  s.Var("x", {8, 16});
  s.Var("w", {32, 16});
  s.Var("b", {32});
  s.Var("cube", {2, 3, 4, 5});
  for (const char* out : {"soft", "pooled", "pos", "topk", "fc", "seq_fc", "prod"}) s.Var(out, {});
  s.Op("sequence_softmax", {{"X", {"x"}}}, {{"Out", {"soft"}}});
  auto* avg = s.Op("sequence_topk_avg_pooling", {{"X", {"x"}}, {"ROW", {"x"}}, {"COLUMN", {"x"}}},
                   {{"Out", {"pooled"}}, {"pos", {"pos"}}});
  avg->SetAttr<int32_t>("channel_num", 2);
  avg->SetAttr<Ints>("topks", {1, 3});
  auto* pool = s.Op("topk_pooling", {{"X", {"cube"}}, {"Y", {"cube"}}}, {{"Out", {"topk"}}});
  pool->SetAttr<int32_t>("top_k", 2);
  pool->SetAttr<int32_t>("feat_map_num", 1);
  auto* fc = s.Op("search_fc", {{"X", {"x"}}, {"W", {"w"}}, {"b", {"b"}}}, {{"Out", {"fc"}}});
  fc->SetAttr<int32_t>("out_size", 32);
  auto* seq = s.Op("search_seq_fc", {{"X", {"x"}}, {"W", {"w"}}, {"b", {"b"}}}, {{"Out", {"seq_fc"}}});
  seq->SetAttr<int32_t>("out_size", 32);
  seq->SetAttr<bool>("has_bias", true);
  auto* mm = s.Op("search_aligned_mat_mul", {{"X", {"x"}}, {"Y", {"x"}}}, {{"Out", {"prod"}}});
  mm->SetAttr<bool>("transpose_X", false);
  // x is multiplied by itself, which fits only with one side transposed, as its row width is 16 on
  // both sides.
  mm->SetAttr<bool>("transpose_Y", true);
  mm->SetAttr<float>("alpha", 1.0f);
}

// The accelerator's fused convolution blocks.
void VXUConvBlocks(Seed& s) {
  // The filter maps 16 channels to 32 with 3 by 3 kernels. Those four numbers appear again in
  // filter_dims, so a change of the filter's shape has to be made in both places.
  s.Var("x", {1, 16, 8, 8});
  s.Var("f", {32, 16, 3, 3});
  for (const char* v : {"fm", "b", "out", "om", "res", "cbam", "block", "bm"}) s.Var(v, {});
  auto* conv = s.Op("__vxu__conv2d", {{"Input", {"x"}}, {"Filter", {"f"}}, {"FilterMax", {"fm"}}},
                    {{"Output", {"out"}}, {"OutputMax", {"om"}}});
  conv->SetAttr<Ints>("strides", {1, 1});
  conv->SetAttr<Ints>("paddings", {1, 1});
  conv->SetAttr<Ints>("dilations", {1, 1});
  conv->SetAttr<int32_t>("groups", 1);
  conv->SetAttr<int32_t>("act_type", 1);
  conv->SetAttr<float>("act_param", 0.0f);
  conv->SetAttr<Ints>("filter_dims", {32, 16, 3, 3});
  conv->SetAttr<bool>("has_branch", false);
  conv->SetAttr<std::string>("padding_algorithm", "SAME");
  s.Op("__vxu__resnet50", {{"Input", {"x"}}, {"Filter", {"f"}}, {"Bias", {}}, {"MaxFilter", {}}},
       {{"Output", {"res"}}});
  // Its bias names "placeholder", which this block does not declare, while the operation above
  // leaves the bias list empty: one input is missing in two different ways.
  auto* cbam = s.Op("__vxu__resnet_cbam",
                    {{"Input", {"x"}}, {"Filter", {"f"}}, {"Bias", {"placeholder"}},
                     {"MaxFilter", {}}},
                    {{"Output", {"cbam"}}});
  cbam->SetAttr<float>("pool_p", 1.0f);
  auto* block = s.Op("__vxu__block_fuse_op",
                     {{"Input", {"x"}}, {"Filter", {"f"}}, {"FilterMax", {"fm"}}, {"Bias", {"b"}}},
                     {{"Output", {"block"}}, {"OutputMax", {"bm"}}});
  // The fused block describes its parts through parallel integer lists. One entry in each is the
  // smallest form in which no list is empty.
  for (const char* list : {"op_type", "place_x", "place_y", "place_z", "filter_dims", "strides",
                           "paddings", "dilations", "groups", "act_type", "block_lod"}) {
    block->SetAttr<Ints>(list, {1});
  }
  block->SetAttr<std::vector<float>>("act_param", {0.0f});
}

// The fused dense, encoder and matching-network operators.
void VXUDenseMatching(Seed& s) {
  // A few variables stand in for many arguments: w and rv fill most of the weight inputs, since
  // here the operators are attached and their shapes inferred, not run.
  s.Var("seq", {2, 8, 16});
  s.Var("mask", {2, 8});
  s.Var("w", {16, 4});
  s.Weight<int64_t>("id0", {7, 1}, {1, 2, 3, 4, 5, 6, 7}, {{0, 3, 7}});
  s.Var("table", {10, 16});
  s.Var("rv", {3, 4, 4});
  for (const char* v : {"enc", "emb", "fc", "top", "idx", "head", "att", "fw_pool", "rv_pool",
                        "att_pool", "concat", "emb_fw", "topk_out", "merged"}) {
    s.Var(v, {});
  }
  auto* enc = s.Op("__vxu__multi_encoder",
                   {{"Input", {"seq"}}, {"Mask", {"mask"}}, {"FCWeightMax", {"w"}},
                    {"FCWeight", {"w"}}, {"FCBias", {}}, {"LNScale", {}}, {"LNBias", {}}},
                   {{"Output", {"enc"}}});
  enc->SetAttr<int32_t>("n_layers", 1);
  // Two heads of 8 make 16, the width of seq.
  enc->SetAttr<int32_t>("head_num", 2);
  enc->SetAttr<int32_t>("size_per_head", 8);
  enc->SetAttr<std::string>("act_type", "gelu");
  enc->SetAttr<std::string>("precision", "int16");
  enc->SetAttr<bool>("enable_qkv_fusion", false);
  enc->SetAttr<Ints>("slice_axes", {1});
  enc->SetAttr<Ints>("slice_starts", {0});
  enc->SetAttr<Ints>("slice_ends", {1});
  // Two id lists need two tables, one for each, and the same variables serve for both. The ids go
  // up to 7 and the table has ten rows.
  auto* emb = s.Op("__vxu__embedding_with_eltwise_add",
                   {{"Ids", {"id0", "id0"}}, {"Tables", {"table", "table"}}}, {{"Output", {"emb"}}});
  emb->SetAttr<int64_t>("padding_idx", -1);
  auto* fc = s.Op("__vxu__fc", {{"Input", {"seq"}}, {"W", {"w"}}}, {{"Out", {"fc"}}});
  fc->SetAttr<int32_t>("in_num_col_dims", 2);
  fc->SetAttr<float>("w_max", 1.0f);
  auto* top = s.Op("__vxu__softmax_topk", {{"X", {"seq"}}}, {{"Out", {"top"}}, {"Indices", {"idx"}}});
  top->SetAttr<int32_t>("k", 3);
  auto* head = s.Op("__vxu__sfa_head", {{"Input", {"seq"}}}, {{"Output", {"head"}}});
  head->SetAttr<std::string>("op_type", "moment");
  auto* att = s.Op("__vxu__mmdnn_search_attention", {{"X", {"seq"}}, {"W", {"w"}}, {"b", {"w"}}},
                   {{"Out", {"att"}}});
  att->SetAttr<float>("W_max", 1.0f);
  att->SetAttr<int32_t>("pad_id", 0);
  for (const char* f : {"alpha0", "alpha1", "mask"}) att->SetAttr<float>(f, 1.0f);
  auto* grnn = s.Op("__vxu__mmdnn_bid_emb_grnn_att",
                    {{"id0", {"id0"}}, {"id1", {"id0"}}, {"emb_tbl", {"table"}},
                     {"grnn_fw_wh", {"rv"}}, {"grnn_fw_wi", {"rv"}}, {"grnn_rv_wh", {"rv"}},
                     {"grnn_rv_wi", {"rv"}}, {"att_fc_w", {"w"}}, {"att_fc_b", {"w"}}},
                    {{"grnn_fw_pool_out", {"fw_pool"}}, {"grnn_rv_pool_out", {"rv_pool"}},
                     {"att_pool_out", {"att_pool"}}, {"concat_3in1_out", {"concat"}},
                     {"emb_fw_out", {"emb_fw"}}});
  for (const char* maxs : {"grnn_fw_wh_maxs", "grnn_fw_wi_maxs", "grnn_rv_wh_maxs",
                           "grnn_rv_wi_maxs"}) {
    grnn->SetAttr<std::vector<float>>(maxs, {1.0f});
  }
  grnn->SetAttr<float>("att_fc_w_max", 1.0f);
  auto* match = s.Op("__vxu__mmdnn_match_conv_topk",
                     {{"input_x", {"seq"}}, {"input_y", {"seq"}}, {"input_w", {"w"}},
                      {"conv_w", {"w"}}},
                     {{"topk_out", {"topk_out"}}});
  match->SetAttr<float>("input_w_max", 1.0f);
  match->SetAttr<float>("conv_w_max", 1.0f);
  match->SetAttr<Ints>("topks", {1, 2});
  match->SetAttr<int32_t>("output_channel", 2);
  match->SetAttr<int32_t>("channel_num", 3);
  match->SetAttr<int32_t>("dim_t", 2);
  // The inputs are collected in a list first because ten of them take the same weight and can be
  // added in a loop.
  std::vector<std::pair<std::string, std::vector<std::string>>> merge_in = {
      {"concat_7in1_x", {"seq", "seq"}}, {"concat_topk_x", {"seq"}}};
  for (const char* in : {"grnn_fw_wh", "grnn_fw_wi", "grnn_rv_wh", "grnn_rv_wi", "fc0_w", "fc0_b",
                         "fc1_w", "fc1_b", "fc2_w", "fc2_b"}) {
    merge_in.push_back({in, {"w"}});
  }
  auto* merge = s.Op("__vxu__mmdnn_merge_all", merge_in, {{"out", {"merged"}}});
  for (const char* maxs : {"grnn_fw_wh_maxs", "grnn_fw_wi_maxs", "grnn_rv_wh_maxs",
                           "grnn_rv_wi_maxs"}) {
    merge->SetAttr<std::vector<float>>(maxs, {1.0f});
  }
  for (const char* max : {"fc0_w_max", "fc1_w_max", "fc2_w_max"}) merge->SetAttr<float>(max, 1.0f);
}

// Picks the operator's "def" host kernel at this precision and layout, off
// the builder's default places.
void OnHostKernel(general::OpDesc* op, PrecisionType precision, DataLayoutType layout) {
  // The attribute's text is what KernelBase::ParseKernelType takes apart again into operator,
  // alias and place. It starts from op->Type(), so the type must be set already, as Seed::Op does.
  op->SetAttr<std::string>(kKernelTypeAttr,
                           KernelBase::SerializeKernelType(
                               op->Type(), "def", Place(TargetType::kHost, precision, layout)));
}

// Comparisons (one on its int64 kernel), then the logical kernels over them.
void CompareLogicalModel(Seed& s) {
  // The fed values count up from -3, so x is -3, -2, -1 and 0, 1, 2. Against y of -1, 0, 1 the
  // first row is smaller throughout and the second nowhere, so lt is true three times and false
  // three times.
  s.Feed("x", {2, 3}, VarDataType::FP32, 0);
  s.Feed("ids", {4}, VarDataType::INT64, 1);
  s.Weight<float>("y", {3}, {-1, 0, 1});
  s.Weight<int64_t>("zero", {1}, {0});
  for (const char* out : {"lt", "eq", "both", "neither", "ge"}) s.Var(out, {}, VarDataType::BOOL);
  // The two attributes are the same for the three comparisons. The operation is returned so that
  // the caller can still pin one of them to a kernel.
  auto compare = [&s](const char* type, const char* x, const char* y, const char* out) {
    auto* op = s.Op(type, {{"X", {x}}, {"Y", {y}}}, {{"Out", {out}}});
    op->SetAttr<int32_t>("axis", -1);
    op->SetAttr<bool>("force_cpu", false);
    return op;
  };
  compare("less_than", "x", "y", "lt");
  // Comparing x with itself gives true throughout, so the logical_and below passes lt on unchanged
  // and logical_not inverts it.
  compare("equal", "x", "x", "eq");
  s.Op("logical_and", {{"X", {"lt"}}, {"Y", {"eq"}}}, {{"Out", {"both"}}});
  s.Op("logical_not", {{"X", {"both"}}}, {{"Out", {"neither"}}});
  // Both inputs hold int64_t values, so this comparison is pinned to the int64 kernel. The ids -3,
  // -2, -1, 0 against zero give false three times and then true.
  auto* ge = compare("greater_equal", "ids", "zero", "ge");
  OnHostKernel(ge, PrecisionType::kInt64, DataLayoutType::kAny);
  s.Fetch("neither", 0);
  s.Fetch("ge", 1);
}

// Viterbi paths of a padded batch of two sequences.
void CrfDecodingModel(Seed& s) {
  // The batch has room for three steps of three tags, and the lengths say that the second sequence
  // has one. Its step is fed -1, 0, 1; the start weights 0.5, 0, -0.5 and the stop weights 0, 1, 0
  // make the totals -0.5, 1, 0.5, so its path is tag 1.
  s.Feed("emission", {2, 3, 3}, VarDataType::FP32, 0);
  s.Weight<float>("transition", {5, 3}, {0.5f, 0, -0.5f, 0, 1, 0, 0.25f, -1, 0, 0, 0.5f, 0, -2, 0, 1});
  s.Weight<int64_t>("length", {2}, {3, 1});
  s.Var("path", {}, VarDataType::INT64);
  s.Op("crf_decoding",
       {{"Emission", {"emission"}}, {"Transition", {"transition"}}, {"Length", {"length"}}},
       {{"ViterbiPath", {"path"}}});
  s.Fetch("path", 0);
}

// CTC alignment of a padded int64 batch, on its kernel type.
void CtcAlignModel(Seed& s) {
  // The fed rows are -3, -2, -1, 0 and 1, 2, 3, -3, with lengths 4 and 1. Removing the blank 0
  // leaves three tokens in the first row and one in the second, so the output is -3, -2, -1, 9 and
  // 1, 9, 9, 9.
  s.Feed("tokens", {2, 4}, VarDataType::INT64, 0);
  s.Weight<int64_t>("lengths", {2}, {4, 1});
  s.Var("aligned", {}, VarDataType::INT64);
  s.Var("aligned_len", {}, VarDataType::INT64);
  auto* align = s.Op("ctc_align", {{"Input", {"tokens"}}, {"InputLength", {"lengths"}}},
                     {{"Output", {"aligned"}}, {"OutputLength", {"aligned_len"}}});
  align->SetAttr<int32_t>("blank", 0);
  align->SetAttr<bool>("merge_repeated", true);
  // The fill lies between -3 and 3, so 9 cannot be mistaken for a token.
  align->SetAttr<int32_t>("padding_value", 9);
  OnHostKernel(align, PrecisionType::kInt64, DataLayoutType::kNCHW);
  s.Fetch("aligned", 0);
  s.Fetch("aligned_len", 1);
}

// Pixel shuffle and where_index of the input, one-hot rows of fixed ids.
void ShuffleWhereOneHotModel(Seed& s) {
  // Sixteen values count from -3 to 3 and start over, so elements 3 and 10 are zero. where_index
  // thus reports 14 positions with four coordinates each, and the pixel shuffle turns {1, 4, 2, 2}
  // into {1, 1, 4, 4}.
  s.Feed("x", {1, 4, 2, 2}, VarDataType::FP32, 0);
  s.Weight<int64_t>("ids", {3, 1}, {0, 2, 1});
  s.Var("shuffled", {});
  s.Var("where", {}, VarDataType::INT64);
  s.Var("rows", {});
  s.Op("pixel_shuffle", {{"X", {"x"}}}, {{"Out", {"shuffled"}}})
      ->SetAttr<int32_t>("upscale_factor", 2);
  s.Op("where_index", {{"Condition", {"x"}}}, {{"Out", {"where"}}});
  auto* one_hot = s.Op("one_hot", {{"X", {"ids"}}}, {{"Out", {"rows"}}});
  // The largest id is 2, the last column at this depth; with allow_out_of_range off, a smaller
  // depth would make that id invalid.
  one_hot->SetAttr<int32_t>("depth", 3);
  one_hot->SetAttr<int32_t>("dtype", 5);
  one_hot->SetAttr<bool>("allow_out_of_range", false);
  s.Fetch("shuffled", 0);
  s.Fetch("where", 1);
  s.Fetch("rows", 2);
}

// The last axis is named as -1 and has extent 3, so three outputs of two elements arise. With the
// fed values -3 to 2, y0 is -3, 0 and y2 is -1, 2; the middle one is computed but not fetched.
void UnstackModel(Seed& s) {
  s.Feed("x", {2, 3}, VarDataType::FP32, 0);
  for (const char* out : {"y0", "y1", "y2"}) s.Var(out, {});
  auto* unstack = s.Op("unstack", {{"X", {"x"}}}, {{"Y", {"y0", "y1", "y2"}}});
  unstack->SetAttr<int32_t>("axis", -1);
  unstack->SetAttr<int32_t>("num", 3);
  s.Fetch("y0", 0);
  s.Fetch("y2", 1);
}

// The declared shape holds six elements, so the unmutated seed takes the answer false.
void IsEmptyModel(Seed& s) {
  s.Feed("x", {2, 3}, VarDataType::FP32, 0);
  s.Var("empty", {});
  s.Op("is_empty", {{"X", {"x"}}}, {{"Out", {"empty"}}});
  s.Fetch("empty", 0);
}

// print hands its input on to copied, so the fetch also covers that copy. It may print four of the
// six values, which takes the path that shortens a tensor.
void PrintUniformRandomModel(Seed& s) {
  s.Feed("x", {2, 3}, VarDataType::FP32, 0);
  s.Var("copied", {});
  s.Var("drawn", {});
  auto* print = s.Op("print", {{"In", {"x"}}}, {{"Out", {"copied"}}});
  print->SetAttr<int32_t>("first_n", 1);
  print->SetAttr<std::string>("message", "seed");
  print->SetAttr<int32_t>("summarize", 4);
  for (const char* flag : {"print_tensor_name", "print_tensor_type", "print_tensor_shape",
                           "print_tensor_lod", "print_tensor_layout", "is_forward"}) {
    print->SetAttr<bool>(flag, true);
  }
  print->SetAttr<std::string>("print_phase", "BOTH");
  // There is no input at all, so the size {2, 5} comes from the attribute, and the fixed seed
  // names one starting point for the generator.
  auto* random = s.Op("uniform_random", {}, {{"Out", {"drawn"}}});
  random->SetAttr<std::vector<int64_t>>("shape", {2, 5});
  random->SetAttr<float>("min", -1.0f);
  random->SetAttr<float>("max", 1.0f);
  random->SetAttr<int32_t>("seed", 7);
  random->SetAttr<int32_t>("dtype", 5);
  s.Fetch("copied", 0);
  s.Fetch("drawn", 1);
}

// Box decoding into matrix NMS, and RetinaNet over one level.
void DetectionHostModel(Seed& s) {
  // The priors are pixel boxes whose last pixel counts: from 0 to 9 is a width of 10 because
  // box_normalized is false, and all four are 10 by 10. The NMS reads the decoded boxes, so the
  // coder has to come first, and both operators use the same unnormalised convention.
  s.Feed("deltas", {1, 4, 4}, VarDataType::FP32, 0);
  s.Feed("scores", {1, 2, 4}, VarDataType::FP32, 1);
  s.Weight<float>("priors", {4, 4}, {0, 0, 9, 9, 4, 4, 13, 13, 20, 0, 29, 9, 0, 20, 9, 29});
  s.Weight<float>("level_boxes", {1, 4, 4}, Floats(16, 0.1f));
  s.Weight<float>("level_scores", {1, 4, 2}, {0.9f, 0.1f, 0.2f, 0.8f, 0.6f, 0.5f, 0, 0.7f});
  s.Weight<float>("im_info", {1, 3}, {40, 40, 1});
  for (const char* out : {"boxes", "nms", "ret"}) s.Var(out, {});
  s.Var("index", {}, VarDataType::INT32);
  auto* coder = s.Op("box_coder", {{"PriorBox", {"priors"}}, {"TargetBox", {"deltas"}}},
                     {{"OutputBox", {"boxes"}}});
  coder->SetAttr<std::string>("code_type", "decode_center_size");
  coder->SetAttr<bool>("box_normalized", false);
  coder->SetAttr<int32_t>("axis", 0);
  coder->SetAttr<std::vector<float>>("variance", {0.1f, 0.1f, 0.2f, 0.2f});
  auto* nms = s.Op("matrix_nms", {{"BBoxes", {"boxes"}}, {"Scores", {"scores"}}},
                   {{"Out", {"nms"}}, {"Index", {"index"}}});
  // With -1 no class is left out as background. The fed scores are -3, -2, -1, 0 for the first
  // class and 1, 2, 3, -3 for the second, so three of them pass the threshold of 0.1.
  nms->SetAttr<int32_t>("background_label", -1);
  nms->SetAttr<float>("score_threshold", 0.1f);
  nms->SetAttr<float>("post_threshold", 0.05f);
  nms->SetAttr<int32_t>("nms_top_k", -1);
  nms->SetAttr<int32_t>("keep_top_k", 5);
  nms->SetAttr<bool>("normalized", false);
  nms->SetAttr<bool>("use_gaussian", true);
  nms->SetAttr<float>("gaussian_sigma", 2.0f);
  auto* ret = s.Op("retinanet_detection_output",
                   {{"BBoxes", {"level_boxes"}}, {"Scores", {"level_scores"}},
                    {"Anchors", {"priors"}}, {"ImInfo", {"im_info"}}},
                   {{"Out", {"ret"}}});
  // Seven of the eight level scores exceed this threshold, the zero being the exception, and
  // keep_top_k then allows no more than four results.
  ret->SetAttr<float>("score_threshold", 0.05f);
  ret->SetAttr<int32_t>("nms_top_k", 10);
  ret->SetAttr<float>("nms_threshold", 0.3f);
  ret->SetAttr<float>("nms_eta", 1.0f);
  ret->SetAttr<int32_t>("keep_top_k", 4);
  s.Fetch("nms", 0);
  s.Fetch("index", 1);
  s.Fetch("ret", 2);
}

// Windows, pads and broadcasts: strided_slice on its int64 kernel, pad3d,
// crop_tensor, expand_v2 on its int32 kernel, sequence_unpad, and a
// deformable convolution.
void SlicePadExpandModel(Seed& s) {
  // Six operators that do not feed each other, so each fetched output shows one of them. The first
  // input has five dimensions for pad3d and crop_tensor, the second is int64 for the slice, and
  // the third is a padded batch of two sequences.
  s.Feed("x", {1, 1, 2, 3, 4}, VarDataType::FP32, 0);
  s.Feed("ids", {6}, VarDataType::INT64, 1);
  s.Feed("padded_seq", {2, 5, 3}, VarDataType::FP32, 2);
  s.Weight<int32_t>("small", {1, 3}, {1, 2, 3});
  s.Weight<int64_t>("length", {2}, {2, 4});
  s.Weight<float>("image", {1, 2, 4, 4}, Floats(32, 0.5f));
  s.Weight<float>("filter", {2, 2, 3, 3}, Floats(36, 0.25f));
  s.Weight<float>("offset", {1, 18, 4, 4}, Floats(288, 0.3f));
  s.Weight<float>("mask", {1, 9, 4, 4}, Floats(144, 1));
  for (const char* out : {"padded", "cropped", "unpadded", "conv"}) s.Var(out, {});
  s.Var("sliced", {}, VarDataType::INT64);
  s.Var("broadcast", {}, VarDataType::INT32);
  auto* pad = s.Op("pad3d", {{"X", {"x"}}}, {{"Out", {"padded"}}});
  // The pairs apply to width, height and depth: 4 + 1 + 2 = 7, 3 + 0 + 1 = 4 and 2 + 1 + 0 = 3,
  // which gives {1, 1, 3, 4, 7}. Reflection needs each pad below its extent, and the depth of 2
  // allows at most 1.
  pad->SetAttr<Ints>("paddings", {1, 2, 0, 1, 1, 0});
  pad->SetAttr<std::string>("mode", "reflect");
  pad->SetAttr<float>("value", 0.0f);
  pad->SetAttr<std::string>("data_format", "NCDHW");
  auto* slice = s.Op("strided_slice", {{"Input", {"ids"}}}, {{"Out", {"sliced"}}});
  slice->SetAttr<Ints>("axes", {0});
  // Walking back by 2 from the last of six elements takes indices 5, 3 and 1. The end of -7 lies
  // one place before the first element, which lets a backward slice run as far as index 0; -1
  // could not express that, as it means the last element.
  slice->SetAttr<Ints>("starts", {-1});
  slice->SetAttr<Ints>("ends", {-7});
  slice->SetAttr<Ints>("strides", {-2});
  slice->SetAttr<Ints>("infer_flags", {1});
  slice->SetAttr<Ints>("decrease_axis", {});
  OnHostKernel(slice, PrecisionType::kInt64, DataLayoutType::kNCHW);
  auto* crop = s.Op("crop_tensor", {{"X", {"x"}}}, {{"Out", {"cropped"}}});
  // The -1 keeps what remains of the third axis after its offset of 0, so the result is {1, 1, 2,
  // 2, 2}.
  crop->SetAttr<Ints>("shape", {1, 1, -1, 2, 2});
  crop->SetAttr<Ints>("offsets", {0, 0, 0, 1, 1});
  auto* expand = s.Op("expand_v2", {{"X", {"small"}}}, {{"Out", {"broadcast"}}});
  // The input {1, 3} gains a leading axis of 2 and has its 1 stretched to 4.
  expand->SetAttr<Ints>("shape", {2, 4, 3});
  OnHostKernel(expand, PrecisionType::kInt32, DataLayoutType::kAny);
  // The lengths 2 and 4 stay within the five padded steps and leave 2 + 4 = 6 rows of width 3.
  s.Op("sequence_unpad", {{"X", {"padded_seq"}}, {"Length", {"length"}}},
       {{"Out", {"unpadded"}}});
  // The offsets of 0.3 put the sampling points between pixels, so the kernel has to interpolate.
  // Stride 1 and padding 1 keep the 4 by 4 plane, the one for which offset and mask are declared.
  auto* conv = s.Op("deformable_conv",
                    {{"Input", {"image"}}, {"Filter", {"filter"}}, {"Mask", {"mask"}},
                     {"Offset", {"offset"}}},
                    {{"Output", {"conv"}}});
  conv->SetAttr<int32_t>("deformable_groups", 1);
  conv->SetAttr<int32_t>("im2col_step", 1);
  conv->SetAttr<Ints>("strides", {1, 1});
  conv->SetAttr<Ints>("paddings", {1, 1});
  conv->SetAttr<Ints>("dilations", {1, 1});
  conv->SetAttr<int32_t>("groups", 1);
  s.Fetch("padded", 0);
  s.Fetch("sliced", 1);
  s.Fetch("cropped", 2);
  s.Fetch("broadcast", 3);
  s.Fetch("unpadded", 4);
  s.Fetch("conv", 5);
}

// Tensor arrays, assign, select_input and a conditional block that runs a
// sub-block of its own.
void ArraysConditionalModel(Seed& s) {
  // The two writes fill positions 0 and 1 of the array, so the read at 1 finds the second. The
  // join stacks the two {2, 3} tensors on a new axis and gives {2, 2, 3}, and pick holds 1, which
  // selects copied.
  s.Feed("x", {2, 3}, VarDataType::FP32, 0);
  s.Weight<int64_t>("i0", {1}, {0});
  s.Weight<int64_t>("i1", {1}, {1});
  s.Weight<int32_t>("pick", {1}, {1});
  s.Array("arr");
  for (const char* out : {"read", "copied", "inner", "picked", "joined", "joined_index"}) {
    s.Var(out, {});
  }
  s.Op("write_to_array", {{"X", {"x"}}, {"I", {"i0"}}}, {{"Out", {"arr"}}});
  s.Op("write_to_array", {{"X", {"x"}}, {"I", {"i1"}}}, {{"Out", {"arr"}}});
  s.Op("read_from_array", {{"X", {"arr"}}, {"I", {"i1"}}}, {{"Out", {"read"}}});
  s.Op("assign", {{"X", {"x"}}}, {{"Out", {"copied"}}});
  // The block has to exist before the operation that carries its index. It is number 1, and the
  // calls that follow still add to block 0.
  const int body = s.AddBlock();
  auto* block = s.Op("conditional_block", {{"Cond", {"x"}}, {"Input", {"read"}}},
                     {{"Out", {"inner"}}});
  // With a condition that is not scalar, the branch depends on whether the condition tensor has
  // elements, not on their values; x has six, so the sub-block runs.
  block->SetAttr<bool>("is_scalar_condition", false);
  block->SetAttr<int32_t>("sub_block", body);
  s.Op("select_input", {{"X", {"x", "copied"}}, {"Mask", {"pick"}}}, {{"Out", {"picked"}}});
  auto* join = s.Op("tensor_array_to_tensor", {{"X", {"arr"}}},
                    {{"Out", {"joined"}}, {"OutIndex", {"joined_index"}}});
  join->SetAttr<int32_t>("axis", 0);
  join->SetAttr<bool>("use_stack", true);
  s.Fetch("inner", 0);
  s.Fetch("picked", 1);
  s.Fetch("joined", 2);
  // Only the body's own operation goes into the sub-block. It writes inner, which block 0 declares
  // and fetches, so the branch's result is visible outside; the last call makes block 0 current
  // again.
  s.InBlock(body);
  s.Op("assign", {{"X", {"read"}}}, {{"Out", {"inner"}}});
  s.InBlock(0);
}

}  // namespace

// The x86 kernels: scale, a trip through half floats, the eight activations,
// concat along a negative axis and mul on a folded input.
void X86ElementwiseCastModel(Seed& s) {
  // The fed x has the shape {2, 3, 4}. After the concatenation on the last axis it is {2, 3, 8},
  // which mul folds into 6 rows of 8 to fit w of {8, 5}; the result is {2, 3, 5}.
  s.Feed("x", {2, 3, 4}, VarDataType::FP32, 0);
  s.Weight<float>("w", {8, 5}, Floats(40, 0.125f));
  for (const char* v : {"s", "f", "a", "b", "c", "y", "out", "sq", "th", "ge", "ss", "re"}) {
    s.Var(v, {});
  }
  s.Var("h", {}, VarDataType::FP16);
  auto* scale = s.Op("scale", {{"X", {"x"}}}, {{"Out", {"s"}}});
  scale->SetAttr<float>("scale", 2.0f);
  scale->SetAttr<float>("bias", 0.5f);
  // The bias goes in before the factor, so the result is 2 · (x + 0.5): -3 becomes -5 and 3
  // becomes 7. These are small odd integers, which half floats hold exactly, so the two casts
  // below lose nothing.
  scale->SetAttr<bool>("bias_after_scale", false);
  auto* to_half = s.Op("cast", {{"X", {"s"}}}, {{"Out", {"h"}}});
  to_half->SetAttr<int32_t>("in_dtype", 5);
  to_half->SetAttr<int32_t>("out_dtype", 4);
  auto* back = s.Op("cast", {{"X", {"h"}}}, {{"Out", {"f"}}});
  back->SetAttr<int32_t>("in_dtype", 4);
  back->SetAttr<int32_t>("out_dtype", 5);
  s.Op("sigmoid", {{"X", {"f"}}}, {{"Out", {"a"}}});
  s.Op("relu6", {{"X", {"x"}}}, {{"Out", {"b"}}})->SetAttr<float>("threshold", 3.0f);
  s.Op("concat", {{"X", {"a", "b"}}}, {{"Out", {"c"}}})->SetAttr<int32_t>("axis", -1);
  auto* mul = s.Op("mul", {{"X", {"c"}}, {"Y", {"w"}}}, {{"Out", {"y"}}});
  mul->SetAttr<int32_t>("x_num_col_dims", 2);
  mul->SetAttr<int32_t>("y_num_col_dims", 1);
  s.Op("leaky_relu", {{"X", {"y"}}}, {{"Out", {"out"}}})->SetAttr<float>("alpha", 2.0f);
  s.Op("square", {{"X", {"x"}}}, {{"Out", {"sq"}}});
  s.Op("tanh", {{"X", {"sq"}}}, {{"Out", {"th"}}});
  s.Op("gelu", {{"X", {"th"}}}, {{"Out", {"ge"}}});
  s.Op("softsign", {{"X", {"ge"}}}, {{"Out", {"ss"}}});
  s.Op("relu", {{"X", {"ss"}}}, {{"Out", {"re"}}});
  s.Fetch("out", 0);
  s.Fetch("re", 1);
}

// conv2d with bias and relu → batch_norm → max pool → broadcast add →
// strided depthwise (8 lanes) → global average → reshape2 → softmax; and a
// depthwise of 12 channels (4 lanes) beside it.
void X86ConvPoolModel(Seed& s) {
  // The main chain goes from {1, 3, 8, 8} to 8 channels of 8 by 8, then 4 by 4 after the pool, 2
  // by 2 after the strided depthwise, and 1 by 1 after the average. The add's output a1 also feeds
  // the second branch, so the shapes of both depend on the first three steps.
  s.Feed("x", {1, 3, 8, 8}, VarDataType::FP32, 0);
  s.Weight<float>("f1", {8, 3, 3, 3}, Floats(216, 0.125f));
  s.Weight<float>("b1", {8}, Floats(8, 0.5f));
  // These six weights have one value for each of the 8 channels, so they can share one shape and
  // one value.
  for (const char* w : {"scale", "bias", "mean", "var", "add", "b2"}) {
    s.Weight<float>(w, {8}, Floats(8, 1));
  }
  s.Weight<float>("f2", {8, 1, 3, 3}, Floats(72, 0.25f));
  s.Weight<float>("f3", {12, 1, 3, 3}, Floats(108, 0.25f));
  s.Weight<float>("f4", {12, 8, 1, 1}, Floats(96, 0.25f));
  for (const char* v : {"c1", "n1", "p1", "a1", "d1", "g1", "flat", "flat_shape", "out", "e1",
                        "d2"}) {
    s.Var(v, {});
  }
  auto* conv = s.Op("conv2d", {{"Input", {"x"}}, {"Filter", {"f1"}}, {"Bias", {"b1"}}},
                    {{"Output", {"c1"}}});
  conv->SetAttr<Ints>("strides", {1, 1});
  conv->SetAttr<Ints>("paddings", {1, 1});
  conv->SetAttr<Ints>("dilations", {1, 1});
  conv->SetAttr<int32_t>("groups", 1);
  conv->SetAttr<bool>("with_act", true);
  conv->SetAttr<std::string>("act_type", "relu");
  auto* bn = s.Op("batch_norm",
                  {{"X", {"c1"}}, {"Scale", {"scale"}}, {"Bias", {"bias"}}, {"Mean", {"mean"}},
                   {"Variance", {"var"}}},
                  {{"Y", {"n1"}}});
  bn->SetAttr<bool>("is_test", true);
  bn->SetAttr<float>("epsilon", 1e-5f);
  bn->SetAttr<float>("momentum", 0.9f);
  bn->SetAttr<std::string>("data_layout", "NCHW");
  auto* pool = s.Op("pool2d", {{"X", {"n1"}}}, {{"Out", {"p1"}}});
  pool->SetAttr<std::string>("pooling_type", "max");
  pool->SetAttr<Ints>("ksize", {2, 2});
  pool->SetAttr<bool>("global_pooling", false);
  pool->SetAttr<Ints>("strides", {2, 2});
  pool->SetAttr<Ints>("paddings", {0, 0});
  auto* add = s.Op("elementwise_add", {{"X", {"p1"}}, {"Y", {"add"}}}, {{"Out", {"a1"}}});
  add->SetAttr<int32_t>("axis", 1);
  auto* dw = s.Op("depthwise_conv2d", {{"Input", {"a1"}}, {"Filter", {"f2"}}, {"Bias", {"b2"}}},
                  {{"Output", {"d1"}}});
  dw->SetAttr<Ints>("strides", {2, 2});
  dw->SetAttr<Ints>("paddings", {1, 1});
  dw->SetAttr<Ints>("dilations", {1, 1});
  dw->SetAttr<int32_t>("groups", 8);
  dw->SetAttr<bool>("with_act", true);
  dw->SetAttr<std::string>("act_type", "relu6");
  dw->SetAttr<float>("fuse_brelu_threshold", 6);
  auto* gap = s.Op("pool2d", {{"X", {"d1"}}}, {{"Out", {"g1"}}});
  gap->SetAttr<std::string>("pooling_type", "avg");
  gap->SetAttr<Ints>("ksize", {1, 1});
  gap->SetAttr<bool>("global_pooling", true);
  gap->SetAttr<Ints>("strides", {1, 1});
  gap->SetAttr<Ints>("paddings", {0, 0});
  auto* flat = s.Op("reshape2", {{"X", {"g1"}}}, {{"Out", {"flat"}}, {"XShape", {"flat_shape"}}});
  // A 0 copies the extent at the same place and -1 takes the rest, so {1, 8, 1, 1} becomes {1, 8}
  // and the softmax runs over the channels.
  flat->SetAttr<Ints>("shape", {0, -1});
  s.Op("softmax", {{"X", {"flat"}}}, {{"Out", {"out"}}})->SetAttr<int32_t>("axis", -1);
  // The 1 by 1 filter only widens 8 channels to 12 for the depthwise that follows. A dilation of 2
  // is set although a kernel of one point has nothing to spread, so the plane stays 4 by 4.
  auto* widen = s.Op("conv2d", {{"Input", {"a1"}}, {"Filter", {"f4"}}}, {{"Output", {"e1"}}});
  widen->SetAttr<Ints>("strides", {1, 1});
  widen->SetAttr<Ints>("paddings", {0, 0});
  widen->SetAttr<Ints>("dilations", {2, 2});
  widen->SetAttr<int32_t>("groups", 1);
  auto* dw4 = s.Op("depthwise_conv2d", {{"Input", {"e1"}}, {"Filter", {"f3"}}},
                   {{"Output", {"d2"}}});
  dw4->SetAttr<Ints>("strides", {1, 1});
  // The four-entry form pads one axis and leaves the other: the kernel of 3 shrinks the unpadded
  // side from 4 to 2, while the padded one stays 4.
  dw4->SetAttr<Ints>("paddings", {0, 0, 1, 1});
  dw4->SetAttr<Ints>("dilations", {1, 1});
  dw4->SetAttr<int32_t>("groups", 12);
  s.Fetch("out", 0);
  s.Fetch("d2", 1);
}

// Mid broadcasts, softmax on an inner axis, transpose2, reductions and
// dropout in both modes.
void X86ReduceTransposeModel(Seed& s) {
  // The factor y has its 1 in the middle, {2, 1, 4} against {2, 3, 4}, so the broadcast dimension
  // is neither the first nor the last.
  s.Feed("x", {2, 3, 4}, VarDataType::FP32, 0);
  s.Weight<float>("y", {2, 1, 4}, Floats(8, 0.5f));
  for (const char* v : {"m", "d", "sm", "t", "t_shape", "rm", "rs", "drop", "mask", "inf"}) {
    s.Var(v, {});
  }
  s.Op("elementwise_mul", {{"X", {"x"}}, {"Y", {"y"}}}, {{"Out", {"m"}}})
      ->SetAttr<int32_t>("axis", -1);
  s.Op("elementwise_sub", {{"X", {"m"}}, {"Y", {"x"}}}, {{"Out", {"d"}}})
      ->SetAttr<int32_t>("axis", -1);
  s.Op("softmax", {{"X", {"d"}}}, {{"Out", {"sm"}}})->SetAttr<int32_t>("axis", 1);
  s.Op("transpose2", {{"X", {"sm"}}}, {{"Out", {"t"}}, {"XShape", {"t_shape"}}})
      ->SetAttr<Ints>("axis", {2, 0, 1});
  auto* mean = s.Op("reduce_mean", {{"X", {"t"}}}, {{"Out", {"rm"}}});
  // The softmax made the three values along what is now the last axis add up to 1, so the mean
  // over the first and last axes is 4 / 12, about 0.333, for each of the two kept elements,
  // whatever was fed.
  mean->SetAttr<Ints>("dim", {0, -1});
  mean->SetAttr<bool>("keep_dim", true);
  mean->SetAttr<bool>("reduce_all", false);
  auto* sum = s.Op("reduce_sum", {{"X", {"t"}}}, {{"Out", {"rs"}}});
  sum->SetAttr<Ints>("dim", {1});
  sum->SetAttr<bool>("keep_dim", false);
  sum->SetAttr<bool>("reduce_all", false);
  // Training mode names a Mask output and fixes its seed, so the dropped elements repeat from run
  // to run. The second dropout reads the same rs in test mode and names no mask.
  auto* train = s.Op("dropout", {{"X", {"rs"}}}, {{"Out", {"drop"}}, {"Mask", {"mask"}}});
  train->SetAttr<float>("dropout_prob", 0.5f);
  train->SetAttr<bool>("is_test", false);
  train->SetAttr<bool>("fix_seed", true);
  train->SetAttr<int32_t>("seed", 1);
  train->SetAttr<std::string>("dropout_implementation", "upscale_in_train");
  auto* infer = s.Op("dropout", {{"X", {"rs"}}}, {{"Out", {"inf"}}});
  infer->SetAttr<float>("dropout_prob", 0.25f);
  infer->SetAttr<bool>("is_test", true);
  infer->SetAttr<bool>("fix_seed", false);
  infer->SetAttr<int32_t>("seed", 0);
  s.Fetch("rm", 0);
  s.Fetch("drop", 1);
  s.Fetch("inf", 2);
}

// Batched matmul, the two resizes sized by OutSize and by scale, density
// prior boxes and box decoding on both axes.
void X86MatMulResizeBoxesModel(Seed& s) {
  // The input is fed with four dimensions for the resizes and the prior boxes, then reshaped to
  // {2, 3, 4}, so that its batch of 2 meets the batch of wb and the product is {2, 3, 5}.
  s.Feed("x", {1, 2, 3, 4}, VarDataType::FP32, 0);
  s.Weight<float>("wb", {2, 4, 5}, Floats(40, 0.25f));
  s.Weight<int32_t>("out_size", {2}, {5, 6});
  s.Weight<float>("image", {1, 3, 12, 16}, Floats(576, 0.0f));
  s.Weight<float>("prior", {5, 4}, {0, 0, 2, 4, 1, 1, 3, 2, 0, 1, 4, 3, 2, 2, 5, 6, 1, 0, 2, 2});
  s.Weight<float>("prior3", {3, 4}, {0, 0, 2, 4, 1, 1, 3, 2, 0, 1, 4, 3});
  s.Weight<float>("offsets", {3, 5, 4}, Floats(60, 0.05f));
  for (const char* v : {"xs", "xs_shape", "mm", "bi", "ne", "pb", "pv", "dec0", "dec1"}) {
    s.Var(v, {});
  }
  auto* squeeze = s.Op("reshape2", {{"X", {"x"}}}, {{"Out", {"xs"}}, {"XShape", {"xs_shape"}}});
  squeeze->SetAttr<Ints>("shape", {2, 3, 4});
  auto* mm = s.Op("matmul", {{"X", {"xs"}}, {"Y", {"wb"}}}, {{"Out", {"mm"}}});
  mm->SetAttr<bool>("transpose_X", false);
  mm->SetAttr<bool>("transpose_Y", false);
  mm->SetAttr<float>("alpha", 0.5f);
  // This resize gets its size, 5 by 6, from a weight; the nearest one below gets it from the
  // factor 2, which turns 3 by 4 into 6 by 8.
  auto* bi = s.Op("bilinear_interp", {{"X", {"x"}}, {"OutSize", {"out_size"}}}, {{"Out", {"bi"}}});
  bi->SetAttr<bool>("align_corners", false);
  bi->SetAttr<int32_t>("align_mode", 0);
  bi->SetAttr<std::string>("interp_method", "bilinear");
  auto* ne = s.Op("nearest_interp", {{"X", {"x"}}}, {{"Out", {"ne"}}});
  ne->SetAttr<bool>("align_corners", true);
  ne->SetAttr<float>("scale", 2.0f);
  ne->SetAttr<std::string>("interp_method", "nearest");
  auto* pb = s.Op("density_prior_box", {{"Input", {"x"}}, {"Image", {"image"}}},
                  {{"Boxes", {"pb"}}, {"Variances", {"pv"}}});
  pb->SetAttr<bool>("clip", true);
  // Sizes and densities belong together by position, so the two lists must be equally long. Size 8
  // at density 2 gives 4 boxes and size 4 at density 1 gives one, for each of two ratios: 10 boxes
  // per cell, over 3 by 4 cells.
  pb->SetAttr<std::vector<float>>("fixed_sizes", {8, 4});
  pb->SetAttr<std::vector<float>>("fixed_ratios", {1, 2});
  pb->SetAttr<std::vector<float>>("variances", {0.1f, 0.1f, 0.2f, 0.2f});
  pb->SetAttr<Ints>("densities", {2, 1});
  pb->SetAttr<float>("offset", 0.5f);
  // The offsets are {3, 5, 4}. With axis 0 the priors run along the second dimension, so five are
  // needed; with axis 1 they run along the first, so prior3 has three. The second pass also brings
  // a variance list and unnormalised boxes.
  for (int axis : {0, 1}) {
    auto* dec = s.Op("box_coder",
                     {{"PriorBox", {axis == 0 ? "prior" : "prior3"}}, {"TargetBox", {"offsets"}}},
                     {{"OutputBox", {axis == 0 ? "dec0" : "dec1"}}});
    dec->SetAttr<std::string>("code_type", "decode_center_size");
    dec->SetAttr<bool>("box_normalized", axis == 0);
    dec->SetAttr<int32_t>("axis", axis);
    if (axis == 1) dec->SetAttr<std::vector<float>>("variance", {0.1f, 0.1f, 0.2f, 0.2f});
  }
  s.Fetch("mm", 0);
  s.Fetch("bi", 1);
  s.Fetch("ne", 2);
  s.Fetch("pb", 3);
  s.Fetch("dec0", 4);
  s.Fetch("dec1", 5);
}

// The x86 GRU, reversed with H0 and Bias over fed sequences of lengths 3
// and 1, into sequence pools; the seed's tail gives the fed LoD, which
// stored parameters cannot carry.
void X86GruSequencePoolModel(Seed& s) {
  // The input is 3 · 8 = 24 wide for a hidden size of 8. Its offsets {0, 3, 4} describe two
  // sequences, so h0 has two rows; a third sequence would need a third row there.
  s.Feed("proj", {4, 24}, VarDataType::FP32, 0, {0, 3, 4});
  s.Weight<float>("w", {8, 24}, Floats(192, 0.01f));
  s.Weight<float>("b", {1, 24}, Floats(24, 0.1f));
  s.Weight<float>("h0", {2, 8}, Floats(16, 0.2f));
  for (const char* v : {"gate", "reset", "batch_hidden", "hidden", "sum", "sum_at", "mx",
                        "mx_at", "px", "px_at"}) {
    s.Var(v, {});
  }
  auto* gru = s.Op("gru", {{"Input", {"proj"}}, {"H0", {"h0"}}, {"Weight", {"w"}}, {"Bias", {"b"}}},
                   {{"BatchGate", {"gate"}},
                    {"BatchResetHiddenPrev", {"reset"}},
                    {"BatchHidden", {"batch_hidden"}},
                    {"Hidden", {"hidden"}}});
  gru->SetAttr<std::string>("gate_activation", "sigmoid");
  gru->SetAttr<std::string>("activation", "tanh");
  gru->SetAttr<bool>("is_reverse", true);
  gru->SetAttr<bool>("origin_mode", true);
  // Each row gives a pool its input, type and two outputs. Two pools read the GRU's result, whose
  // LoD must have come through that operator, and the third reads the fed input directly. All of
  // them give one row per sequence, two here.
  const struct {
    const char *in, *type, *out, *at;
  } pools[] = {{"hidden", "SUM", "sum", "sum_at"},
               {"hidden", "MAX", "mx", "mx_at"},
               {"proj", "SQRT", "px", "px_at"}};
  for (const auto& p : pools) {
    auto* pool = s.Op("sequence_pool", {{"X", {p.in}}}, {{"Out", {p.out}}, {"MaxIndex", {p.at}}});
    pool->SetAttr<std::string>("pooltype", p.type);
  }
  s.Fetch("sum", 0);
  s.Fetch("mx", 1);
  s.Fetch("px", 2);
}

// The outputs fetched at columns 0, 1, ...
void FetchInOrder(Seed& s, const std::vector<const char*>& names) {
  // The position in the list is the column, so inserting a name in the middle renumbers the
  // outputs after it.
  for (size_t col = 0; col < names.size(); ++col) s.Fetch(names[col], static_cast<int>(col));
}

// Values that differ from element to element, so that selections and
// orders matter.
Floats Ramp(size_t n, float scale) {
  Floats v(n);
  // i % 7 is unsigned, and 0 - 3 would wrap to a huge number; the cast to int makes the
  // subtraction signed. With a scale of 1 the values are -3, -2, -1, 0, 1, 2, 3 and then -3 again,
  // the same pattern that FillRunInput feeds.
  for (size_t i = 0; i < n; ++i) v[i] = scale * static_cast<float>(static_cast<int>(i % 7) - 3);
  return v;
}

// The x86 sequence kernels over fed sequences, their LoDs in the seed's
// tail: reverse, expand_as, conv, group padding, reshape, concat and both
// arithmetic ops.
void X86SequenceKernelsModel(Seed& s) {
  // The three inputs have the same six rows but split them at 2, at 3 and at 1, so a kernel that
  // took its offsets from the wrong input would give a different result. The reversal of seq, for
  // instance, puts its rows in the order 1, 0, 5, 4, 3, 2.
  s.Feed("seq", {6, 4}, VarDataType::FP32, 0, {0, 2, 6});
  s.Feed("other", {6, 4}, VarDataType::FP32, 1, {0, 3, 6});
  s.Feed("x", {6, 4}, VarDataType::FP32, 2, {0, 1, 6});
  s.Weight<float>("rows", {2, 4}, Ramp(8, 1.0f));
  s.Weight<float>("filter", {12, 3}, Ramp(36, 0.1f));
  for (const char* v : {"rev", "rev_x", "expanded", "conv", "emb", "fresh", "padding", "reshaped",
                        "joined", "sum", "product"}) {
    s.Var(v, {});
  }
  s.Op("sequence_reverse", {{"X", {"seq"}}}, {{"Y", {"rev"}}});
  // rows has one row per sequence of seq; they are repeated 2 and 4 times and give six rows.
  s.Op("sequence_expand_as", {{"X", {"rows"}}, {"Y", {"seq"}}}, {{"Out", {"expanded"}}});
  auto* conv = s.Op("sequence_conv", {{"X", {"seq"}}, {"Filter", {"filter"}}}, {{"Out", {"conv"}}});
  // The window starts one row back and spans three, so it covers the previous, the current and the
  // next row. Three rows of width 4 make the filter's 12 rows.
  conv->SetAttr<int32_t>("contextStart", -1);
  conv->SetAttr<int32_t>("contextStride", 1);
  conv->SetAttr<int32_t>("contextLength", 3);
  conv->SetAttr<bool>("paddingTrainable", false);
  // Sequences of 2 and 4 rows are padded to the longer one, which gives 2 · 4 = 8 rows in emb. The
  // other two outputs must be named as well, though only emb is fetched.
  auto* group = s.Op("search_group_padding", {{"X", {"seq"}}},
                     {{"Out_emb_padding", {"emb"}}, {"Out_new", {"fresh"}},
                      {"Out_padding", {"padding"}}});
  group->SetAttr<int32_t>("pad_id", 3);
  auto* reshape = s.Op("sequence_reshape", {{"X", {"seq"}}}, {{"Out", {"reshaped"}}});
  // Doubling the width halves the rows, so each sequence needs an even number: 2 and 4 rows become
  // 1 and 2.
  reshape->SetAttr<int32_t>("new_dim", 8);
  auto* sum = s.Op("sequence_arithmetic", {{"X", {"seq"}}, {"Y", {"other"}}}, {{"Out", {"sum"}}});
  sum->SetAttr<int32_t>("op_type", 1);
  // Sequences are joined pair by pair: 2 + 1 and 4 + 5 rows make the offsets {0, 3, 12}. A plain
  // stacking of the two inputs would give the same twelve rows in another order.
  s.Op("sequence_concat", {{"X", {"seq", "x"}}}, {{"Out", {"joined"}}});
  auto* product =
      s.Op("search_seq_arithmetic", {{"X", {"x"}}, {"Y", {"seq"}}}, {{"Out", {"product"}}});
  product->SetAttr<int32_t>("op_type", 3);
  s.Op("sequence_reverse", {{"X", {"x"}}}, {{"Y", {"rev_x"}}});
  FetchInOrder(s, {"rev", "expanded", "conv", "emb", "reshaped", "joined", "sum", "rev_x",
                   "product"});
}

// The x86 search kernels over fed sequences, their LoDs in the seed's tail:
// match matrices through var_conv_2d into top-k pooling, the FC layers, the
// GRNN, the attention mask, the aligned matmul and de-padding; a second
// batch x enters the match, the FC and the GRNN last.
void X86SearchModel(Seed& s) {
  // Eight inputs with offsets make eight windows, 64 bytes behind the model. q has sequences of 2
  // and 3 rows, k of 3 and 1, and x of 1 and 4; inputs that are used together have equally many
  // sequences, which has to stay so.
  s.Feed("q", {5, 2}, VarDataType::FP32, 0, {0, 2, 5});
  s.Feed("k", {4, 2}, VarDataType::FP32, 1, {0, 3, 4});
  s.Feed("scores", {4, 2}, VarDataType::FP32, 2, {0, 2, 4});
  s.Feed("keys", {4, 1}, VarDataType::FP32, 3, {0, 2, 4});
  s.Feed("ax", {6, 4}, VarDataType::FP32, 4, {0, 3, 6});
  s.Feed("ay", {8, 5}, VarDataType::FP32, 5, {0, 4, 8});
  s.Feed("padded", {8, 2}, VarDataType::FP32, 6, {0, 4, 8});
  s.Feed("x", {5, 2}, VarDataType::FP32, 7, {0, 1, 5});
  // The shape is the width of q, dim_t and the width of k, all of them 2.
  s.Weight<float>("w", {2, 2, 2}, Ramp(8, 0.3f));
  s.Weight<float>("cw", {2, 18}, Ramp(36, 0.1f));
  s.Weight<float>("fw", {3, 2}, Ramp(6, 0.2f));
  s.Weight<float>("fb", {3}, Ramp(3, 1.0f));
  s.Weight<float>("wi", {3, 3, 2}, Ramp(18, 0.2f));
  s.Weight<float>("wh", {3, 3, 3}, Ramp(27, 0.1f));
  for (const char* v : {"mm", "tmp", "mm_x", "tmp_x", "conv", "col", "pool", "pos", "seq_fc",
                        "fc", "fc_x", "grnn", "grnn_tmp", "grnn_idx", "grnn_layout", "grnn_x",
                        "grnn_x_tmp", "grnn_x_idx", "grnn_x_layout", "masked", "pad_begin",
                        "aligned", "depadded"}) {
    s.Var(v, {});
  }
  // Used for q and again for x, so the names of both outputs are passed in. For q the match has 2
  // · (2 · 3 + 3 · 1) = 18 values.
  const auto match = [&](const char* x, const char* out, const char* tmp) {
    auto* op = s.Op("match_matrix_tensor", {{"X", {x}}, {"Y", {"k"}}, {"W", {"w"}}},
                    {{"Out", {out}}, {"Tmp", {tmp}}});
    op->SetAttr<int32_t>("dim_t", 2);
    op->SetAttr<bool>("fuse_relu", false);
  };
  match("q", "mm", "tmp");
  auto* conv = s.Op("var_conv_2d", {{"X", {"mm"}}, {"ROW", {"q"}}, {"COLUMN", {"k"}}, {"W", {"cw"}}},
                    {{"Out", {"conv"}}, {"Col", {"col"}}});
  // The filter cw is {2, 18}: one row per output channel, each with 2 · 3 · 3 values for the input
  // channels and the kernel. Changing a channel count or kernel size means changing cw too.
  conv->SetAttr<int32_t>("InputChannel", 2);
  conv->SetAttr<int32_t>("OutputChannel", 2);
  conv->SetAttr<int32_t>("KernelH", 3);
  conv->SetAttr<int32_t>("KernelW", 3);
  conv->SetAttr<int32_t>("StrideH", 1);
  conv->SetAttr<int32_t>("StrideW", 1);
  conv->SetAttr<bool>("fuse_relu", false);
  auto* pool = s.Op("sequence_topk_avg_pooling",
                    {{"X", {"conv"}}, {"ROW", {"q"}}, {"COLUMN", {"k"}}},
                    {{"Out", {"pool"}}, {"pos", {"pos"}}});
  // channel_num has to equal the convolution's output channels. Two channels with two top-k
  // settings give four averages for each row of q.
  pool->SetAttr<int32_t>("channel_num", 2);
  pool->SetAttr<Ints>("topks", {1, 2});
  auto* seq_fc = s.Op("search_seq_fc", {{"X", {"q"}}, {"W", {"fw"}}, {"b", {"fb"}}},
                      {{"Out", {"seq_fc"}}});
  // fw is {3, 2}, the output size by the width of q, and fb has one value for each output.
  seq_fc->SetAttr<int32_t>("out_size", 3);
  seq_fc->SetAttr<bool>("has_bias", true);
  const auto fc = [&](const char* x, const char* out) {
    auto* op = s.Op("search_fc", {{"X", {x}}, {"W", {"fw"}}, {"b", {"fb"}}}, {{"Out", {out}}});
    op->SetAttr<int32_t>("out_size", 3);
    op->SetAttr<bool>("fuse_relu", false);
  };
  fc("q", "fc");
  // `out` is a std::string so that the suffixes can be appended. The names built this way, such as
  // "grnn_x_tmp", have to appear in the list of variables above.
  const auto grnn = [&](const char* x, const std::string& out) {
    auto* op = s.Op("search_grnn", {{"X", {x}}, {"Wi", {"wi"}}, {"Wh", {"wh"}}},
                    {{"Out", {out}},
                     {"tmp_buffer", {out + "_tmp"}},
                     {"idx_sorted_by_width", {out + "_idx"}},
                     {"layout_input", {out + "_layout"}}});
    op->SetAttr<int32_t>("num_input", 2);
    op->SetAttr<int32_t>("num_hidden", 3);
  };
  grnn("q", "grnn");
  // The keys are fed as -3, -2, -1, 0 in two sequences of 2, so the last one equals the pad id and
  // the second sequence ends in padding. The two columns of scores match the two keys of each
  // sequence.
  auto* mask = s.Op("search_attention_padding_mask", {{"X", {"scores"}}, {"Y", {"keys"}}},
                    {{"Out", {"masked"}}, {"pad_begin", {"pad_begin"}}});
  mask->SetAttr<int32_t>("pad_id", 0);
  mask->SetAttr<float>("mask", -1000.0f);
  // The sequences are multiplied pair by pair: 3 rows of 4 by 4 rows of 5 give 3 by 5, twice, so
  // six rows of 5 in all. The sequence length of ay has to equal the width of ax.
  auto* aligned = s.Op("search_aligned_mat_mul", {{"X", {"ax"}}, {"Y", {"ay"}}},
                       {{"Out", {"aligned"}}});
  aligned->SetAttr<bool>("transpose_X", false);
  aligned->SetAttr<bool>("transpose_Y", false);
  aligned->SetAttr<float>("alpha", 1.0f);
  // Each padded sequence has 4 rows, and the lengths of q say to keep the first 2 and the first 3,
  // which leaves five rows.
  s.Op("search_seq_depadding", {{"Pad", {"padded"}}, {"Src", {"q"}}}, {{"Out", {"depadded"}}});
  // The fed input last: a LoD from the fuzzer may stop the run.
  match("x", "mm_x", "tmp_x");
  fc("x", "fc_x");
  grnn("x", "grnn_x");
  FetchInOrder(s, {"pool", "seq_fc", "fc", "grnn", "masked", "aligned", "depadded", "mm_x",
                   "fc_x", "grnn_x"});
}

// Pins the op to its OpenCL kernel of that alias, precision and layout.
general::OpDesc* OnOpenCL(general::OpDesc* op, const std::string& alias,
                          PrecisionType precision = PrecisionType::kFP16,
                          DataLayoutType layout = DataLayoutType::kImageDefault) {
  // The defaults describe half-precision image kernels, which most operations below use; the
  // copies, layout changes and buffer kernels pass their own precision and layout. The operation
  // is handed back so that attributes can be set in the same expression.
  op->SetAttr<std::string>(
      kKernelTypeAttr,
      KernelBase::SerializeKernelType(op->Type(), alias, Place(TargetType::kOpenCL, precision,
                                                               layout)));
  return op;
}

// Feeds `name` and brings it to the device as the image `name` + "_i".
std::string FeedImage(Seed& s, const std::string& name, const std::vector<int64_t>& shape,
                      int col) {
  // The input takes two steps, from the host to a device buffer and from the buffer to an image,
  // so "x" leaves "x_d" and "x_i" behind. Builders must not reuse these names, and must pass the
  // returned one to the image kernels, as `name` itself stays on the host.
  s.Feed(name, shape, VarDataType::FP32, col);
  s.Var(name + "_d", {});
  s.Var(name + "_i", {});
  OnOpenCL(s.Op("io_copy", {{"Input", {name}}}, {{"Out", {name + "_d"}}}), "host_to_device",
           PrecisionType::kAny, DataLayoutType::kAny);
  OnOpenCL(s.Op("layout", {{"Input", {name + "_d"}}}, {{"Out", {name + "_i"}}}),
           "NCHW_to_ImageDefault", PrecisionType::kAny, DataLayoutType::kImageDefault);
  return name + "_i";
}

// Brings the image `name` back to the host and fetches it at `col`.
void FetchImage(Seed& s, const std::string& name, int col) {
  // The way back mirrors FeedImage: image to buffer, then buffer to host, through `name` + "_b"
  // and `name` + "_h". The host copy is what gets fetched, so the fetch does not meet a device
  // tensor.
  s.Var(name + "_b", {});
  s.Var(name + "_h", {});
  OnOpenCL(s.Op("layout", {{"Input", {name}}}, {{"Out", {name + "_b"}}}), "ImageDefault_to_NCHW",
           PrecisionType::kAny, DataLayoutType::kNCHW);
  OnOpenCL(s.Op("io_copy", {{"Input", {name + "_b"}}}, {{"Out", {name + "_h"}}}),
           "device_to_host", PrecisionType::kAny, DataLayoutType::kAny);
  s.Fetch(name + "_h", col);
}

// Scale, the elementwise patterns (a persistable channel factor among them)
// and activations on images.
void OpenCLElementwiseModel(Seed& s) {
  // Images hold four channels per pixel, so the five channels of x need a second group with a
  // single channel in use, which reaches the kernels' handling of a remainder.
  const std::string x = FeedImage(s, "x", {1, 5, 3, 4}, 0);
  const std::string w = FeedImage(s, "w", {4}, 1);
  for (const char* v : {"s", "a", "b", "c", "d", "e", "r", "p", "h"}) s.Var(v, {});
  // k and alpha have one value for each of the five channels. They stay ordinary weights and do
  // not go through FeedImage, unlike w.
  s.Weight<float>("k", {5}, {0.5f, -1, 2, 0.25f, 3});
  s.Weight<float>("alpha", {5}, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
  auto* scale = OnOpenCL(s.Op("scale", {{"X", {x}}}, {{"Out", {"s"}}}), "def");
  scale->SetAttr<float>("scale", 2.0f);
  scale->SetAttr<float>("bias", 0.5f);
  scale->SetAttr<bool>("bias_after_scale", false);
  scale->SetAttr<std::string>("activation_type", "relu6");
  scale->SetAttr<float>("alpha", 6.0f);
  OnOpenCL(s.Op("elementwise_add", {{"X", {x}}, {"Y", {"s"}}}, {{"Out", {"a"}}}), "def")
      ->SetAttr<int32_t>("axis", -1);
  // w has four values and lines up with the width of 4 at axis 3, while the additions and products
  // with k line up at axis 1, the channels.
  OnOpenCL(s.Op("elementwise_sub", {{"X", {"a"}}, {"Y", {w}}}, {{"Out", {"b"}}}), "def")
      ->SetAttr<int32_t>("axis", 3);
  auto* fused = OnOpenCL(
      s.Op("fusion_elementwise_sub_activation", {{"X", {"b"}}, {"Y", {x}}}, {{"Out", {"c"}}}),
      "def");
  fused->SetAttr<int32_t>("axis", -1);
  fused->SetAttr<std::string>("act_type", "relu");
  OnOpenCL(s.Op("elementwise_mul", {{"X", {"c"}}, {"Y", {"k"}}}, {{"Out", {"d"}}}), "def")
      ->SetAttr<int32_t>("axis", 1);
  auto* add = OnOpenCL(
      s.Op("fusion_elementwise_add_activation", {{"X", {"d"}}, {"Y", {"k"}}}, {{"Out", {"e"}}}),
      "def");
  add->SetAttr<int32_t>("axis", 1);
  add->SetAttr<std::string>("act_type", "relu");
  OnOpenCL(s.Op("relu6", {{"X", {"e"}}}, {{"Out", {"r"}}}), "ImageDefault")
      ->SetAttr<float>("threshold", 6.0f);
  OnOpenCL(s.Op("prelu", {{"X", {"r"}}, {"Alpha", {"alpha"}}}, {{"Out", {"p"}}}), "def")
      ->SetAttr<std::string>("mode", "channel");
  auto* swish = OnOpenCL(s.Op("hard_swish", {{"X", {"p"}}}, {{"Out", {"h"}}}), "def");
  swish->SetAttr<float>("threshold", 6.0f);
  swish->SetAttr<float>("scale", 6.0f);
  swish->SetAttr<float>("offset", 3.0f);
  FetchImage(s, "h", 0);
}

// Concat on the channels and on the width, split, transpose and reshape.
void OpenCLDataMovementModel(Seed& s) {
  // Three and two channels are chosen so that the joined inputs do not start on a multiple of
  // four: in c, y begins at channel 3 and the second x at channel 5, inside a pixel of the image.
  const std::string x = FeedImage(s, "x", {1, 3, 2, 5}, 0);
  const std::string y = FeedImage(s, "y", {1, 2, 2, 5}, 1);
  for (const char* v : {"c", "c2", "c5", "s0", "s1", "t", "ts", "g", "r", "rs", "f", "fs"}) {
    s.Var(v, {});
  }
  OnOpenCL(s.Op("concat", {{"X", {x, y, x}}}, {{"Out", {"c"}}}), "ImageDefault")
      ->SetAttr<int32_t>("axis", 1);
  OnOpenCL(s.Op("concat", {{"X", {x, x}}}, {{"Out", {"c2"}}}), "ImageDefault")
      ->SetAttr<int32_t>("axis", -1);
  // Five inputs give 3 + 2 + 3 + 2 + 3 = 13 channels, which takes the case of more inputs than the
  // two and three above. Flattened from axis 1 this is {1, 13 · 2 · 5} = {1, 130}.
  OnOpenCL(s.Op("concat", {{"X", {x, y, x, y, x}}}, {{"Out", {"c5"}}}), "ImageDefault")
      ->SetAttr<int32_t>("axis", 1);
  auto* split = OnOpenCL(s.Op("split", {{"X", {"c"}}}, {{"Out", {"s0", "s1"}}}), "def");
  split->SetAttr<int32_t>("axis", 1);
  split->SetAttr<int32_t>("num", 0);
  // num is 0, so the sections decide, and they must add up to the 8 channels of c. The cut at 3
  // again falls inside a pixel.
  split->SetAttr<std::vector<int32_t>>("sections", {3, 5});
  OnOpenCL(s.Op("transpose2", {{"X", {"s1"}}}, {{"Out", {"t"}}, {"XShape", {"ts"}}}), "image2d")
      ->SetAttr<std::vector<int32_t>>("axis", {0, 2, 3, 1});
  OnOpenCL(s.Op("transpose", {{"X", {"c2"}}}, {{"Out", {"g"}}}), "image2d")
      ->SetAttr<std::vector<int32_t>>("axis", {3, 1, 0, 2});
  // s1 is {1, 5, 2, 5} and its transpose {1, 2, 5, 5}; these 50 elements fit {2, 25}, so the rank
  // drops from four to two.
  OnOpenCL(s.Op("reshape2", {{"X", {"t"}}}, {{"Out", {"r"}}, {"XShape", {"rs"}}}), "image2d")
      ->SetAttr<std::vector<int32_t>>("shape", {2, 25});
  auto* flatten =
      OnOpenCL(s.Op("flatten2", {{"X", {"c5"}}}, {{"Out", {"f"}}, {"XShape", {"fs"}}}), "image2d");
  flatten->SetAttr<int32_t>("axis", 1);
  FetchImage(s, "r", 0);
  FetchImage(s, "g", 1);
  FetchImage(s, "f", 2);
  FetchImage(s, "s0", 3);
}

// Nearest and bilinear resizes of both generations.
void OpenCLResizeModel(Seed& s) {
  // The plane of 3 by 4 is enlarged to 6 by 7 and shrunk to 2 by 2, and the two bilinear rows do
  // one side each way: 5 by 3 and 1 by 9. The batch of 2 and the five channels check that each
  // plane is read from its own place in the image.
  const std::string x = FeedImage(s, "x", {2, 5, 3, 4}, 0);
  for (const char* v : {"n", "b", "n2", "b2"}) s.Var(v, {});
  const struct {
    const char* type;
    const char* out;
    int out_h, out_w;
    bool align;
    int mode;
  } resizes[] = {{"nearest_interp", "n", 6, 7, false, 1},
                 {"bilinear_interp", "b", 5, 3, true, 1},
                 {"nearest_interp_v2", "n2", 2, 2, false, 0},
                 {"bilinear_interp_v2", "b2", 1, 9, false, 0}};
  for (const auto& r : resizes) {
    auto* op = OnOpenCL(s.Op(r.type, {{"X", {x}}}, {{"Out", {r.out}}}), "ImageDefault");
    op->SetAttr<int32_t>("out_h", r.out_h);
    op->SetAttr<int32_t>("out_w", r.out_w);
    op->SetAttr<bool>("align_corners", r.align);
    op->SetAttr<int32_t>("align_mode", r.mode);
    op->SetAttr<std::string>("interp_method", "bilinear");
    // The column is the row's position in the table, found by subtracting addresses. This works
    // because r is a reference to the array's element; a copy would have an unrelated address.
    FetchImage(s, r.out, static_cast<int>(&r - resizes));
  }
}

// The whole image chain: conv 3×3 with bias and ReLU, pool, a channel add,
// concat of three, bilinear resize, transpose to NHWC, reshape and split.
void OpenCLChainModel(Seed& s) {
  // The extents run from {1, 3, 8, 10} through {1, 4, 4, 5} after the pool and {1, 12, 4, 5} after
  // the concatenation to {1, 12, 7, 9} after the resize. An edit to one step therefore changes the
  // numbers that the later ones must fit.
  const std::string x = FeedImage(s, "x", {1, 3, 8, 10}, 0);
  for (const char* v : {"conv", "pool", "a", "c", "b", "t", "ts", "r", "rs", "s0", "s1"}) {
    s.Var(v, {});
  }
  s.Weight<float>("w", {4, 3, 3, 3}, Floats(108, 0.25f));
  s.Weight<float>("bias", {4}, {0.5f, -0.25f, 1.0f, -1.5f});
  s.Weight<float>("k", {4}, {-1.0f, 0.5f, 2.0f, 0.125f});
  auto* conv = OnOpenCL(s.Op("conv2d", {{"Input", {x}}, {"Filter", {"w"}}, {"Bias", {"bias"}}},
                             {{"Output", {"conv"}}}),
                        "image2d_pc");
  conv->SetAttr<Ints>("strides", {1, 1});
  conv->SetAttr<Ints>("paddings", {1, 1});
  conv->SetAttr<Ints>("dilations", {1, 1});
  conv->SetAttr<int32_t>("groups", 1);
  conv->SetAttr<bool>("with_act", true);
  conv->SetAttr<std::string>("act_type", "relu");
  auto* pool = OnOpenCL(s.Op("pool2d", {{"X", {"conv"}}}, {{"Out", {"pool"}}}), "image2d");
  pool->SetAttr<std::string>("pooling_type", "max");
  pool->SetAttr<Ints>("ksize", {2, 2});
  pool->SetAttr<bool>("global_pooling", false);
  pool->SetAttr<Ints>("strides", {2, 2});
  pool->SetAttr<Ints>("paddings", {0, 0});
  OnOpenCL(s.Op("elementwise_add", {{"X", {"pool"}}, {"Y", {"k"}}}, {{"Out", {"a"}}}), "def")
      ->SetAttr<int32_t>("axis", 1);
  OnOpenCL(s.Op("concat", {{"X", {"a", "pool", "a"}}}, {{"Out", {"c"}}}), "ImageDefault")
      ->SetAttr<int32_t>("axis", 1);
  auto* resize = OnOpenCL(s.Op("bilinear_interp", {{"X", {"c"}}}, {{"Out", {"b"}}}),
                          "ImageDefault");
  resize->SetAttr<int32_t>("out_h", 7);
  resize->SetAttr<int32_t>("out_w", 9);
  resize->SetAttr<bool>("align_corners", false);
  resize->SetAttr<int32_t>("align_mode", 0);
  resize->SetAttr<std::string>("interp_method", "bilinear");
  OnOpenCL(s.Op("transpose2", {{"X", {"b"}}}, {{"Out", {"t"}}, {"XShape", {"ts"}}}), "image2d")
      ->SetAttr<Ints>("axis", {0, 2, 3, 1});
  OnOpenCL(s.Op("reshape2", {{"X", {"t"}}}, {{"Out", {"r"}}, {"XShape", {"rs"}}}), "image2d")
      ->SetAttr<Ints>("shape", {-1, 7, 4, 9});
  auto* split = OnOpenCL(s.Op("split", {{"X", {"r"}}}, {{"Out", {"s0", "s1"}}}), "def");
  split->SetAttr<int32_t>("axis", 1);
  split->SetAttr<int32_t>("num", 0);
  // The sections add up to the 7 at axis 1 and give {3, 2, 4, 9} and {3, 5, 4, 9}.
  split->SetAttr<Ints>("sections", {2, 5});
  FetchImage(s, "s0", 0);
  FetchImage(s, "s1", 1);
}

// Dropout, pad2d, LRN and instance norm in a chain; the grid sampler and the
// box decoder on inputs of their own.
void OpenCLNormsSamplingModel(Seed& s) {
  // The grid has one pair of coordinates for each output point, 4 by 6, the same plane as x. The
  // coder's target {2, 3, 4} has three boxes along its second dimension, which with axis 0 match
  // the three priors and variances.
  const std::string x = FeedImage(s, "x", {1, 5, 4, 6}, 0);
  const std::string grid = FeedImage(s, "grid", {1, 4, 6, 2}, 1);
  const std::string prior = FeedImage(s, "prior", {3, 4}, 2);
  const std::string var = FeedImage(s, "var", {3, 4}, 3);
  const std::string target = FeedImage(s, "target", {2, 3, 4}, 4);
  for (const char* v : {"d", "m", "p", "l", "n", "nm", "nv", "g", "b"}) s.Var(v, {});
  s.Weight<float>("scale", {5}, {1, 0.5f, -1, 2, 0.25f});
  s.Weight<float>("bias", {5}, {0, 1, -0.5f, 0.25f, 2});
  auto* dropout = OnOpenCL(s.Op("dropout", {{"X", {x}}}, {{"Out", {"d"}}, {"Mask", {"m"}}}),
                           "image2d");
  dropout->SetAttr<float>("dropout_prob", 0.3f);
  dropout->SetAttr<bool>("is_test", true);
  dropout->SetAttr<bool>("fix_seed", false);
  dropout->SetAttr<int32_t>("seed", 0);
  // In test mode this implementation scales the input by 1 - 0.3 = 0.7 instead of dropping
  // elements, so the result does not depend on a seed.
  dropout->SetAttr<std::string>("dropout_implementation", "downgrade_in_infer");
  auto* pad = OnOpenCL(s.Op("pad2d", {{"X", {"d"}}}, {{"Out", {"p"}}}), "ImageDefault");
  // The height grows by 1 + 1 and the width by 2 + 1, so 4 by 6 becomes 6 by 9; reflection has
  // room for these pads on both axes.
  pad->SetAttr<Ints>("paddings", {1, 1, 2, 1});
  pad->SetAttr<std::string>("mode", "reflect");
  pad->SetAttr<float>("pad_value", 0.0f);
  pad->SetAttr<std::string>("data_format", "NCHW");
  auto* lrn = OnOpenCL(s.Op("lrn", {{"X", {"p"}}}, {{"Out", {"l"}}}), "ImageDefault");
  lrn->SetAttr<int32_t>("n", 5);
  lrn->SetAttr<float>("alpha", 1e-4f);
  lrn->SetAttr<float>("beta", 0.75f);
  lrn->SetAttr<float>("k", 1.0f);
  lrn->SetAttr<std::string>("norm_region", "AcrossChannels");
  OnOpenCL(s.Op("instance_norm", {{"X", {"l"}}, {"Scale", {"scale"}}, {"Bias", {"bias"}}},
                {{"Y", {"n"}}, {"SavedMean", {"nm"}}, {"SavedVariance", {"nv"}}}),
           "ImageDefault")
      ->SetAttr<float>("epsilon", 1e-5f);
  auto* sampler = OnOpenCL(s.Op("grid_sampler", {{"X", {x}}, {"Grid", {grid}}},
                                {{"Output", {"g"}}}),
                           "ImageDefault");
  sampler->SetAttr<bool>("align_corners", true);
  sampler->SetAttr<std::string>("padding_mode", "zeros");
  sampler->SetAttr<std::string>("mode", "bilinear");
  auto* coder = OnOpenCL(
      s.Op("box_coder", {{"PriorBox", {prior}}, {"PriorBoxVar", {var}}, {"TargetBox", {target}}},
           {{"OutputBox", {"b"}}}),
      "ImageDefault");
  coder->SetAttr<std::string>("code_type", "decode_center_size");
  coder->SetAttr<bool>("box_normalized", true);
  coder->SetAttr<int32_t>("axis", 0);
  FetchImage(s, "n", 0);
  FetchImage(s, "g", 1);
  FetchImage(s, "b", 2);
}

// Channel and space rearrangements, normalisation, reduction, clip and the
// trigonometric kernels on images.
void OpenCLImageKernelsModel(Seed& s) {
  // Eight channels suit both rearrangements: the pixel shuffle at factor 2 turns {1, 8, 2, 3} into
  // {1, 2, 4, 6}, and shuffle_channel splits them into two groups of four.
  const std::string x = FeedImage(s, "x", {1, 8, 2, 3}, 0);
  for (const char* v : {"ps", "sc", "ex", "bn", "rm", "cl", "si", "co"}) s.Var(v, {});
  OnOpenCL(s.Op("pixel_shuffle", {{"X", {x}}}, {{"Out", {"ps"}}}), "image2d")
      ->SetAttr<int32_t>("upscale_factor", 2);
  OnOpenCL(s.Op("shuffle_channel", {{"X", {x}}}, {{"Out", {"sc"}}}), "def")
      ->SetAttr<int32_t>("group", 2);
  // One factor per axis repeats the batch twice and the width three times: {1, 2, 4, 6} becomes
  // {2, 2, 4, 18}.
  OnOpenCL(s.Op("expand", {{"X", {"ps"}}}, {{"Out", {"ex"}}}), "image2d")
      ->SetAttr<std::vector<int32_t>>("expand_times", {2, 1, 1, 3});
  for (const char* w : {"scale", "bias", "mean", "var"}) {
    s.Weight<float>(w, {8}, Ramp(8, std::string(w) == "var" ? 0.0f : 0.25f));
  }
  // These variances are all above zero, so the normalisation divides by ordinary numbers, and they
  // differ by channel, so a mix-up of channels changes the result.
  s.Weight<float>("var1", {8}, {0.5f, 1, 1.5f, 2, 0.25f, 3, 1, 0.75f});
  auto* bn = OnOpenCL(s.Op("batch_norm",
                           {{"X", {"sc"}}, {"Scale", {"scale"}}, {"Bias", {"bias"}},
                            {"Mean", {"mean"}}, {"Variance", {"var1"}}},
                           {{"Y", {"bn"}}}),
                      "def");
  bn->SetAttr<float>("epsilon", 1e-5f);
  bn->SetAttr<float>("momentum", 0.9f);
  bn->SetAttr<std::string>("data_layout", "NCHW");
  bn->SetAttr<bool>("is_test", true);
  bn->SetAttr<bool>("use_global_stats", true);
  auto* rm = OnOpenCL(s.Op("reduce_mean", {{"X", {"bn"}}}, {{"Out", {"rm"}}}), "def");
  rm->SetAttr<std::vector<int32_t>>("dim", {1});
  rm->SetAttr<bool>("keep_dim", true);
  // The bounds are tighter than the fed range of -3 to 3, so clipping does change values before
  // the cosine reads them.
  auto* clip = OnOpenCL(s.Op("clip", {{"X", {"ex"}}}, {{"Out", {"cl"}}}), "def");
  clip->SetAttr<float>("min", -0.5f);
  clip->SetAttr<float>("max", 0.5f);
  OnOpenCL(s.Op("sin", {{"X", {x}}}, {{"Out", {"si"}}}), "image2d");
  OnOpenCL(s.Op("cos", {{"X", {"cl"}}}, {{"Out", {"co"}}}), "image2d");
  FetchImage(s, "rm", 0);
  FetchImage(s, "co", 1);
  FetchImage(s, "si", 2);
}

// Means without their kept axes: Out has a lower rank than the image it
// comes from, and the next kernel reads it in that rank's layout.
void OpenCLMeanDroppedAxesModel(Seed& s) {
  // Averaging over the channels leaves {2, 3, 4}, and over the height {2, 7, 4}. The relu after
  // the first is there as the reader of such a result; the second goes straight to the copy back,
  // which has to read the lower rank too.
  const std::string x = FeedImage(s, "x", {2, 7, 3, 4}, 0);
  for (const char* v : {"mc", "mr", "mh"}) s.Var(v, {});
  auto* over_c = OnOpenCL(s.Op("reduce_mean", {{"X", {x}}}, {{"Out", {"mc"}}}), "def");
  over_c->SetAttr<std::vector<int32_t>>("dim", {1});
  over_c->SetAttr<bool>("keep_dim", false);
  OnOpenCL(s.Op("relu", {{"X", {"mc"}}}, {{"Out", {"mr"}}}), "ImageDefault");
  auto* over_h = OnOpenCL(s.Op("reduce_mean", {{"X", {x}}}, {{"Out", {"mh"}}}), "def");
  over_h->SetAttr<std::vector<int32_t>>("dim", {2});
  over_h->SetAttr<bool>("keep_dim", false);
  FetchImage(s, "mr", 0);
  FetchImage(s, "mh", 1);
}

// Slice, fully connected and YOLO boxes on device buffers.
void OpenCLBufferKernelsModel(Seed& s) {
  // The buffer kernels need just one copy to the device and no change to an image, so these two
  // lambdas stand in for FeedImage and FetchImage and keep the same name endings.
  const auto buffer = [&](const std::string& name, const std::vector<int64_t>& shape, int col) {
    s.Feed(name, shape, VarDataType::FP32, col);
    s.Var(name + "_d", {});
    OnOpenCL(s.Op("io_copy", {{"Input", {name}}}, {{"Out", {name + "_d"}}}), "host_to_device",
             PrecisionType::kAny, DataLayoutType::kAny);
    return name + "_d";
  };
  const auto fetch = [&](const std::string& name, int col) {
    s.Var(name + "_h", {});
    OnOpenCL(s.Op("io_copy", {{"Input", {name}}}, {{"Out", {name + "_h"}}}), "device_to_host",
             PrecisionType::kAny, DataLayoutType::kAny);
    s.Fetch(name + "_h", col);
  };
  const std::string x = buffer("x", {2, 3, 4, 5}, 0);
  const std::string y = buffer("y", {1, 24, 4, 4}, 1);
  for (const char* v : {"sl", "fc", "boxes", "scores"}) s.Var(v, {});
  auto* slice = OnOpenCL(s.Op("slice", {{"Input", {x}}}, {{"Out", {"sl"}}}), "def",
                         PrecisionType::kFloat, DataLayoutType::kNCHW);
  slice->SetAttr<std::vector<int32_t>>("axes", {1, 3});
  slice->SetAttr<std::vector<int32_t>>("starts", {-2, 1});
  // The largest int32_t value means to the end of the axis, and the kernel has to clamp it. Axis 1
  // runs from 3 - 2 = 1 to 3 and axis 3 from 1 to 4, so {2, 3, 4, 5} becomes {2, 2, 4, 3}.
  slice->SetAttr<std::vector<int32_t>>("ends", {2147483647, 4});
  slice->SetAttr<std::vector<int32_t>>("decrease_axis", {});
  slice->SetAttr<std::vector<int32_t>>("infer_flags", {1, 1});
  // With one leading dimension kept, a row of the slice has 2 · 4 · 3 = 24 values, which is the
  // first extent of w. A change to the slice's bounds has to be followed here.
  s.Weight<float>("w", {24, 6}, Ramp(144, 0.125f));
  s.Weight<float>("b", {6}, Ramp(6, 0.5f));
  auto* fc = OnOpenCL(s.Op("fc", {{"Input", {"sl"}}, {"W", {"w"}}, {"Bias", {"b"}}},
                           {{"Out", {"fc"}}}),
                      "def", PrecisionType::kFloat, DataLayoutType::kNCHW);
  fc->SetAttr<int32_t>("in_num_col_dims", 1);
  fc->SetAttr<std::string>("activation_type", "relu");
  s.Weight<int32_t>("img", {1, 2}, {64, 96});
  auto* yolo = OnOpenCL(s.Op("yolo_box", {{"X", {y}}, {"ImgSize", {"img"}}},
                             {{"Boxes", {"boxes"}}, {"Scores", {"scores"}}}),
                        "def", PrecisionType::kAny, DataLayoutType::kNCHW);
  // Six numbers are three anchors, and each takes 5 + 3 channels, which gives the 24 channels of
  // y. Over 4 by 4 cells that makes 48 boxes.
  yolo->SetAttr<std::vector<int32_t>>("anchors", {10, 13, 16, 30, 33, 23});
  yolo->SetAttr<int32_t>("class_num", 3);
  yolo->SetAttr<float>("conf_thresh", 0.25f);
  yolo->SetAttr<int32_t>("downsample_ratio", 16);
  yolo->SetAttr<bool>("clip_bbox", true);
  yolo->SetAttr<float>("scale_x_y", 1.05f);
  fetch("fc", 0);
  fetch("boxes", 1);
  fetch("scores", 2);
}

// The slice of the buffer model pinned to the x86 kernel, its input left on
// the device: the host kernel must refuse the device tensor, not read its handle.
void OpenCLSliceOnHostModel(Seed& s) {
  s.Feed("x", {2, 3, 4, 5}, VarDataType::FP32, 0);
  s.Var("x_d", {});
  OnOpenCL(s.Op("io_copy", {{"Input", {"x"}}}, {{"Out", {"x_d"}}}), "host_to_device",
           PrecisionType::kAny, DataLayoutType::kAny);
  s.Var("sl", {});
  // The operation reads x_d directly, and this is the case the seed exists for: a copy back to the
  // host in between would give the kernel an ordinary host tensor. The attributes are those of the
  // buffer model, so the place of the input is what differs.
  auto* slice = s.Op("slice", {{"Input", {"x_d"}}}, {{"Out", {"sl"}}});
  slice->SetAttr<std::string>(
      kKernelTypeAttr,
      KernelBase::SerializeKernelType("slice", "def", Place(TargetType::kX86, PrecisionType::kFloat,
                                                            DataLayoutType::kNCHW)));
  slice->SetAttr<std::vector<int32_t>>("axes", {1, 3});
  slice->SetAttr<std::vector<int32_t>>("starts", {-2, 1});
  slice->SetAttr<std::vector<int32_t>>("ends", {2147483647, 4});
  slice->SetAttr<std::vector<int32_t>>("decrease_axis", {});
  slice->SetAttr<std::vector<int32_t>>("infer_flags", {1, 1});
  s.Fetch("sl", 0);
}

// The first folder is required and the other two are optional, but they are told apart by
// position: the OpenCL folder can be given only together with the model folder. A wrong count
// prints the usage and returns 2 before anything is written.
int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr,
                 "usage: %s OP_SHAPE_CORPUS_DIR [MODEL_CORPUS_DIR [OPENCL_MODEL_CORPUS_DIR]]\n",
                 argv[0]);
    return 2;
  }
  // The names become the file names of the corpus, so they must be unique within a table; two
  // equal ones would write to the same path.
  const std::vector<std::pair<const char*, std::function<void(Seed&)>>> families = {
      {"conv", Conv},
      {"pool", Pool},
      {"dense", Dense},
      {"pointwise", Pointwise},
      {"elementwise", Elementwise},
      {"spatial", Spatial},
      {"boxes", Boxes},
      {"norms", Norms},
      {"reshape_gather", ReshapeGather},
      {"activations_norms", ActivationsNorms},
      {"recurrent", Recurrent},
      {"reductions", Reductions},
      {"boxes_proposals", BoxesProposals},
      {"sequences", Sequences},
      {"quant_creation", QuantCreation},
      {"control", Control},
      {"search_match", SearchMatch},
      {"detection", Detection},
      {"decoding", Decoding},
      {"index_shuffle_scatter", IndexShuffleScatter},
      {"unary_compare", UnaryCompare},
      {"unstack_expand_pad", UnstackExpandPad},
      {"slices", Slices},
      {"control_arrays", ControlArrays},
      {"lookup_products", LookupProducts},
      {"topk_one_hot", TopkOneHot},
      {"lod_lstm_deformable", LodLstmDeformable},
      {"search_sequence", SearchSequence},
      {"vxu_conv_blocks", VXUConvBlocks},
      {"vxu_dense_matching", VXUDenseMatching}};
  for (const auto& [name, build] : families) {
    // The Seed is created inside the loop, so no variable, weight or queued offset of one family
    // ends up in the next one's file.
    Seed seed;
    build(seed);
    seed.Save(std::string(argv[1]) + "/" + name);
  }
  if (argc >= 3) {
    // The table is a temporary bound by the range-for, which keeps it alive until the loop ends,
    // so the references to name and build stay valid.
    for (const auto& [name, build] :
         std::vector<std::pair<const char*, std::function<void(Seed&)>>>{
             {"flatten_gather_shape", FlattenGatherShapeModel},
             {"reduce_all_bool", ReduceAllModel},
             {"unstack_last_axis", UnstackModel},
             {"is_empty", IsEmptyModel},
             {"compare_logical", CompareLogicalModel},
             {"crf_decoding_padded", CrfDecodingModel},
             {"ctc_align_padded", CtcAlignModel},
             {"shuffle_where_one_hot", ShuffleWhereOneHotModel},
             {"print_uniform_random", PrintUniformRandomModel},
             {"detection_host", DetectionHostModel},
             {"slice_pad_expand", SlicePadExpandModel},
             {"arrays_conditional", ArraysConditionalModel},
             {"x86_elementwise_cast", X86ElementwiseCastModel},
             {"x86_conv_pool", X86ConvPoolModel},
             {"x86_reduce_transpose", X86ReduceTransposeModel},
             {"x86_matmul_resize_boxes", X86MatMulResizeBoxesModel},
             {"x86_gru_sequence_pool", X86GruSequencePoolModel},
             {"x86_sequence_kernels", X86SequenceKernelsModel},
             {"x86_search", X86SearchModel}}) {
      Seed seed;
      build(seed);
      seed.Save(std::string(argv[2]) + "/" + name);
    }
  }
  // Four arguments imply that argv[2] is present as well, which the extra seed after the loop
  // relies on.
  if (argc == 4) {
    for (const auto& [name, build] : std::vector<std::pair<const char*, std::function<void(Seed&)>>>{
             {"opencl_elementwise", OpenCLElementwiseModel},
             {"opencl_data_movement", OpenCLDataMovementModel},
             {"opencl_resize", OpenCLResizeModel},
             {"opencl_chain", OpenCLChainModel},
             {"opencl_norms_sampling", OpenCLNormsSamplingModel},
             {"opencl_image_kernels", OpenCLImageKernelsModel},
             {"opencl_buffer_kernels", OpenCLBufferKernelsModel},
             {"opencl_mean_dropped_axes", OpenCLMeanDroppedAxesModel},
             {"opencl_slice_on_host", OpenCLSliceOnHostModel}}) {
      Seed seed;
      build(seed);
      seed.Save(std::string(argv[3]) + "/" + name);
    }
    // The model-run fuzzer fell on the same input.
    Seed seed;
    // The same model is built a second time and saved in the second folder, so the corpora of both
    // model fuzzers hold it.
    OpenCLSliceOnHostModel(seed);
    seed.Save(std::string(argv[2]) + "/opencl_slice_on_host");
  }
  return 0;
}
