// Every OpenCL kernel with an output of no elements: the output is given its
// image or buffer as on any run, and only the launch of an empty range, which
// OpenCL refuses, is left out. Empty inputs whose outputs are not empty run.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/kernels/opencl/tests/kernel_test_values.h"
#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"
#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace {

using testing::Count;
using testing::CreateOpenCLKernel;
using testing::DownloadImage;
using testing::Ramp;
using testing::UploadImage;

using ImageFrame =
    kernels::opencl::ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault>;

// Resize comes first because the allocation takes its size from the dimensions. `v` may not hold
// more values than they allow; for {0} and an empty list nothing is copied.
void Host(TensorLite* t, const std::vector<int64_t>& dims, const std::vector<float>& v) {
  t->Resize(dims);
  std::copy(v.begin(), v.end(), t->mutable_data<float>());
}

void Device(TensorLite* t, const std::vector<int64_t>& dims) {
  t->Resize(dims);
  kernels::opencl::MutableBufferOf<float>(t);
}

// Uploads an input and shapes an output; `Outputs` lists what the run must
// allocate.
struct Tensors {
  // The records that the cases attach point into these slots, so this object has to live until the
  // launch is over. Slot 0 or the slots from 2 on hold inputs and slot 1 the output, except that
  // split puts its second output in slot 2. The largest case, concat of five, reaches slot 6.
  std::array<TensorLite, 8> t;
  TensorLite* Image(int i, const std::vector<int64_t>& dims) {
    UploadImage(&t[i], dims, Ramp(Count(dims), 1, 0.5f));
    return &t[i];
  }
  // Sets dimensions only and allocates nothing, so an image found on the tensor after the run was
  // put there by the kernel.
  TensorLite* Shaped(int i, const std::vector<int64_t>& dims) {
    t[i].Resize(dims);
    return &t[i];
  }
};

// One kernel to create and the way to feed it. Binding is a function rather than ready data, so
// that every case gets its own tensors when the test reaches it.
struct Case {
  std::string op, alias;
  // Attaches the record; returns the outputs.
  std::function<std::vector<TensorLite*>(KernelBase*, Tensors*)> bind;
  // The cases name no precision or layout and so take these defaults, which must agree with
  // ImageFrame, the type the test casts each kernel to.
  PrecisionType precision = PrecisionType::kFP16;
  DataLayoutType layout = DataLayoutType::kImageDefault;
};

// Builds the list without touching the device: the uploads happen inside the bind functions, when
// the test calls them. Every case must end in an output with at least one extent of 0, since the
// test checks numel() == 0 for all of them.
std::vector<Case> Cases() {
  const std::vector<int64_t> flat{1, 4, 0, 3};  // no rows
  std::vector<Case> cases;
  const auto add = [&](const std::string& op, const std::string& alias, auto bind) {
    cases.push_back({op, alias, bind});
  };
  // The capture is by value because the function runs after Cases() has returned, when a reference
  // to `flat` would dangle. The same holds for the other captures below.
  add("relu", "ImageDefault", [=](KernelBase* k, Tensors* s) {
    operators::ActivationParam p;
    p.act_type = ActivationType::kRelu;
    p.x = s->Image(0, flat);
    p.output = s->Shaped(1, flat);
    k->SetParam(p);
    return std::vector<TensorLite*>{p.output};
  });
  add("batch_norm", "def", [](KernelBase* k, Tensors* s) {
    operators::BatchNormParam p;
    p.x = s->Image(0, {0, 4, 2, 2});
    // The batch is what is empty here; the four channels remain, so each of the statistics still
    // has four values.
    for (int i : {2, 3, 4, 5}) Host(&s->t[i], {4}, {1, 2, 3, 4});
    p.scale = &s->t[2];
    p.bias = &s->t[3];
    p.mean = &s->t[4];
    p.variance = &s->t[5];
    p.y = s->Shaped(1, {0, 4, 2, 2});
    k->SetParam(p);
    return std::vector<TensorLite*>{p.y};
  });
  // No channels: Scale and its statistics hold none.
  add("batch_norm", "def", [](KernelBase* k, Tensors* s) {
    operators::BatchNormParam p;
    p.x = s->Image(0, {1, 0, 2, 2});
    Host(&s->t[2], {0}, {});
    // One empty tensor can serve as all four, as there is no value in which they could differ.
    p.scale = p.bias = p.mean = p.variance = &s->t[2];
    p.y = s->Shaped(1, {1, 0, 2, 2});
    k->SetParam(p);
    return std::vector<TensorLite*>{p.y};
  });
  for (const char* op : {"bilinear_interp", "nearest_interp"}) {
    add(op, "ImageDefault", [](KernelBase* k, Tensors* s) {
      operators::InterpolateParam p;
      p.x = s->Image(0, {1, 4, 2, 2});
      // Only the output is empty: the input has its 2 x 2 planes, and the missing rows come from
      // the requested size.
      p.output = s->Shaped(1, {1, 4, 0, 3});
      k->SetParam(p);
      return std::vector<TensorLite*>{p.output};
    });
  }
  add("box_coder", "ImageDefault", [](KernelBase* k, Tensors* s) {
    operators::BoxCoderParam p;
    p.code_type = "decode_center_size";
    p.prior_box = s->Image(0, {3, 4});
    p.target_box = s->Image(2, {0, 3, 4});
    p.output_box = s->Shaped(1, {0, 3, 4});
    k->SetParam(p);
    return std::vector<TensorLite*>{p.output_box};
  });
  add("clip", "def", [=](KernelBase* k, Tensors* s) {
    operators::ClipParam p;
    p.X = s->Image(0, flat);
    p.Out = s->Shaped(1, flat);
    p.max = 1;
    k->SetParam(p);
    return std::vector<TensorLite*>{p.Out};
  });
  for (int inputs : {2, 3, 5}) {
    add("concat", "ImageDefault", [inputs](KernelBase* k, Tensors* s) {
      operators::ConcatParam p;
      // The inputs start at slot 2 to leave slot 1 to the output. Their channels add up along axis
      // 1, so five inputs of 4 give 20, while the 0 rows stay.
      for (int i = 0; i < inputs; ++i) p.x.push_back(s->Image(2 + i, {1, 4, 0, 2}));
      p.output = s->Shaped(1, {1, 4 * inputs, 0, 2});
      p.axis = 1;
      k->SetParam(p);
      return std::vector<TensorLite*>{p.output};
    });
  }
  add("dropout", "image2d", [=](KernelBase* k, Tensors* s) {
    operators::DropoutParam p;
    p.x = s->Image(0, flat);
    p.output = s->Shaped(1, flat);
    k->SetParam(p);
    return std::vector<TensorLite*>{p.output};
  });
  for (const char* op : {"elementwise_add", "elementwise_sub", "elementwise_mul"}) {
    add(op, "def", [=](KernelBase* k, Tensors* s) {
      operators::ElementwiseParam p;
      p.x = s->Image(0, flat);
      p.y = s->Image(2, flat);
      p.output = s->Shaped(1, flat);
      k->SetParam(p);
      return std::vector<TensorLite*>{p.output};
    });
  }
  add("expand", "image2d", [](KernelBase* k, Tensors* s) {
    operators::ExpandParam p;
    p.x = s->Image(0, {1, 1, 0, 2});
    p.expand_times = {1, 1, 2, 2};
    // Each extent is multiplied by its factor: the rows give 0 * 2 = 0 and the columns 2 * 2 = 4.
    p.output = s->Shaped(1, {1, 1, 0, 4});
    k->SetParam(p);
    return std::vector<TensorLite*>{p.output};
  });
  add("grid_sampler", "ImageDefault", [](KernelBase* k, Tensors* s) {
    operators::GridSamplerParam p;
    p.X = s->Image(0, {1, 4, 0, 3});
    // The grid holds one pair of coordinates per output pixel, so its 0 x 3 extents are the
    // output's rows and columns.
    p.Grid = s->Image(2, {1, 0, 3, 2});
    p.Output = s->Shaped(1, {1, 4, 0, 3});
    k->SetParam(p);
    return std::vector<TensorLite*>{p.Output};
  });
  add("instance_norm", "ImageDefault", [](KernelBase* k, Tensors* s) {
    operators::InstanceNormParam p;
    p.x = s->Image(0, {0, 4, 2, 2});
    Host(&s->t[2], {4}, {1, 1, 1, 1});
    Host(&s->t[3], {4}, {0, 0, 0, 0});
    p.scale = &s->t[2];
    p.bias = &s->t[3];
    p.y = s->Shaped(1, {0, 4, 2, 2});
    k->SetParam(p);
    return std::vector<TensorLite*>{p.y};
  });
  add("lrn", "ImageDefault", [=](KernelBase* k, Tensors* s) {
    operators::LrnParam p;
    p.X = s->Image(0, flat);
    p.Out = s->Shaped(1, flat);
    k->SetParam(p);
    return std::vector<TensorLite*>{p.Out};
  });
  add("pad2d", "ImageDefault", [](KernelBase* k, Tensors* s) {
    operators::Pad2dParam p;
    // The empty extent has to be the batch: padding adds 1 + 1 to the rows and columns, so planes
    // without rows would give an output that is not empty.
    p.x = s->Image(0, {0, 4, 2, 2});
    p.paddings = {1, 1, 1, 1};
    p.output = s->Shaped(1, {0, 4, 4, 4});
    k->SetParam(p);
    return std::vector<TensorLite*>{p.output};
  });
  add("pixel_shuffle", "image2d", [](KernelBase* k, Tensors* s) {
    operators::PixelShuffleParam p;
    p.X = s->Image(0, {1, 4, 0, 2});
    p.upscale_factor = 2;
    // A factor of 2 turns 2 * 2 = 4 channels into one and doubles both sides of the plane, so 0 x
    // 2 becomes 0 x 4.
    p.Out = s->Shaped(1, {1, 1, 0, 4});
    k->SetParam(p);
    return std::vector<TensorLite*>{p.Out};
  });
  add("pool2d", "image2d", [](KernelBase* k, Tensors* s) {
    operators::PoolParam p;
    p.x = s->Image(0, {0, 4, 2, 2});
    p.pooling_type = "max";
    p.ksize = {2, 2};
    p.strides = {2, 2};
    p.paddings = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{0, 0, 0, 0});
    // A 2 x 2 window fits a 2 x 2 plane once, so the planes are 1 x 1 and only the batch makes the
    // output empty.
    p.output = s->Shaped(1, {0, 4, 1, 1});
    k->SetParam(p);
    return std::vector<TensorLite*>{p.output};
  });
  add("reduce_mean", "def", [](KernelBase* k, Tensors* s) {
    operators::ReduceParam p;
    p.X = s->Image(0, {0, 4, 2, 2});
    p.dim = {1};
    p.keep_dim = true;
    p.Out = s->Shaped(1, {0, 1, 2, 2});
    k->SetParam(p);
    return std::vector<TensorLite*>{p.Out};
  });
  add("reshape2", "image2d", [](KernelBase* k, Tensors* s) {
    operators::ReshapeParam p;
    p.x = s->Image(0, {0, 4, 2, 2});
    // The 4 * 2 * 2 = 16 elements per batch entry go into one dimension, and the batch of 0 is
    // kept.
    p.output = s->Shaped(1, {0, 16});
    k->SetParam(p);
    return std::vector<TensorLite*>{p.output};
  });
  add("scale", "def", [=](KernelBase* k, Tensors* s) {
    operators::ScaleParam p;
    p.x = s->Image(0, flat);
    p.output = s->Shaped(1, flat);
    k->SetParam(p);
    return std::vector<TensorLite*>{p.output};
  });
  add("shuffle_channel", "def", [=](KernelBase* k, Tensors* s) {
    operators::ShuffleChannelParam p;
    p.x = s->Image(0, flat);
    p.group = 2;
    p.output = s->Shaped(1, flat);
    k->SetParam(p);
    return std::vector<TensorLite*>{p.output};
  });
  add("split", "def", [](KernelBase* k, Tensors* s) {
    operators::SplitParam p;
    p.x = s->Image(0, {1, 4, 0, 2});
    p.axis = 1;
    // Both halves of the 4 channels are returned, so the test checks the image of each output and
    // not just the first.
    p.output = {s->Shaped(1, {1, 2, 0, 2}), s->Shaped(2, {1, 2, 0, 2})};
    k->SetParam(p);
    return p.output;
  });
  for (const std::vector<int32_t>& axis : {std::vector<int32_t>{0, 2, 3, 1}, {0, 1, 3, 2}}) {
    add("transpose", "image2d", [axis](KernelBase* k, Tensors* s) {
      operators::TransposeParam p;
      p.x = s->Image(0, {1, 4, 0, 2});
      p.axis = axis;
      // The output gets no extents here. Permuting {1, 4, 0, 2} gives {1, 0, 2, 4} for the first
      // order and {1, 4, 2, 0} for the second, so the rows of 0 end up in another position each
      // time.
      p.output = s->Shaped(1, {});
      k->SetParam(p);
      return std::vector<TensorLite*>{p.output};
    });
  }
  // No columns: the work sizes count blocks of W columns without dividing by 0.
  const std::vector<int64_t> narrow{1, 4, 2, 0};
  add("concat", "ImageDefault", [=](KernelBase* k, Tensors* s) {
    operators::ConcatParam p;
    p.x = {s->Image(2, narrow), s->Image(3, narrow)};
    p.output = s->Shaped(1, {1, 8, 2, 0});
    p.axis = 1;
    k->SetParam(p);
    return std::vector<TensorLite*>{p.output};
  });
  add("shuffle_channel", "def", [=](KernelBase* k, Tensors* s) {
    operators::ShuffleChannelParam p;
    p.x = s->Image(0, narrow);
    p.group = 2;
    p.output = s->Shaped(1, narrow);
    k->SetParam(p);
    return std::vector<TensorLite*>{p.output};
  });
  add("dropout", "image2d", [=](KernelBase* k, Tensors* s) {
    operators::DropoutParam p;
    p.x = s->Image(0, narrow);
    p.output = s->Shaped(1, narrow);
    k->SetParam(p);
    return std::vector<TensorLite*>{p.output};
  });
  // Unlike the case above, this one leaves scale and bias unset and has an empty width instead of
  // an empty batch.
  add("instance_norm", "ImageDefault", [=](KernelBase* k, Tensors* s) {
    operators::InstanceNormParam p;
    p.x = s->Image(0, narrow);
    p.y = s->Shaped(1, narrow);
    k->SetParam(p);
    return std::vector<TensorLite*>{p.y};
  });
  add("sin", "image2d", [=](KernelBase* k, Tensors* s) {
    operators::TrigonometricParam p;
    p.X = s->Image(0, flat);
    p.Out = s->Shaped(1, flat);
    k->SetParam(p);
    return std::vector<TensorLite*>{p.Out};
  });
  return cases;
}

class EmptyExtentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }
};

TEST_F(EmptyExtentTest, EveryImageKernelGivesAnEmptyOutputItsImageAndLaunchesNothing) {
  for (const Case& c : Cases()) {
    // Names the kernel in any failure below, since all cases share the same checks.
    SCOPED_TRACE(c.op + " " + c.alias);
    auto k = CreateOpenCLKernel(c.op, c.precision, c.layout, c.alias);
    ASSERT_NE(k, nullptr);
    // New tensors for each case: with reused ones, an image from the case before could pass for
    // one that this kernel allocated.
    Tensors s;
    const std::vector<TensorLite*> outputs = c.bind(k.get(), &s);
    ASSERT_NO_THROW(k->Launch());
    for (const TensorLite* out : outputs) {
      EXPECT_EQ(out->numel(), 0);
      EXPECT_EQ(out->target(), TargetType::kOpenCL);
      EXPECT_NE(out->buffer()->data(), nullptr);
      EXPECT_TRUE(out->buffer()->cl_use_image2d());
    }
    // The kernel is new, so a null event shows that nothing was launched in its lifetime. The
    // static_cast is not checked at run time: a case with another precision or layout would need
    // the matching ImageKernel type here.
    EXPECT_EQ(static_cast<ImageFrame*>(k.get())->last_event(), nullptr);
  }
}

// An output that an earlier run filled keeps its image and the earlier
// launch's event when it becomes empty; a later shape grows it again.
TEST_F(EmptyExtentTest, AnOutputThatBecomesEmptyKeepsItsImageAndTheLastEvent) {
  auto k =
      CreateOpenCLKernel("dropout", PrecisionType::kFP16, DataLayoutType::kImageDefault, "image2d");
  ASSERT_NE(k, nullptr);
  TensorLite x, out;
  operators::DropoutParam p;
  p.x = &x;
  p.output = &out;
  p.dropout_implementation = "upscale_in_train";
  k->SetParam(p);
  // SetParam is called once, outside; the record points to `x` and `out`, so each launch sees the
  // dimensions set just before it.
  const auto run = [&](const std::vector<int64_t>& dims) {
    UploadImage(&x, dims, Ramp(Count(dims), 1, 1));
    out.Resize(dims);
    k->Launch();
  };
  auto* frame = static_cast<ImageFrame*>(k.get());
  run({1, 4, 2, 2});
  void* event = frame->last_event();
  ASSERT_NE(event, nullptr);
  // The address is kept to tell whether the empty run reuses the image or allocates another.
  const void* image = out.buffer()->data();
  run({1, 4, 0, 2});
  EXPECT_EQ(frame->last_event(), event);
  EXPECT_EQ(out.buffer()->data(), image);
  run({2, 4, 3, 2});
  EXPECT_NE(frame->last_event(), event);
  // With upscale_in_train the values pass through unchanged, so the 2 * 4 * 3 * 2 = 48 inputs are
  // expected back as they are.
  EXPECT_EQ(DownloadImage(out), Ramp(48, 1, 1));
}

// The layout kernels and the copies at the edges of an OpenCL segment give
// an empty tensor its buffer or image on the device.
TEST_F(EmptyExtentTest, CopiesAndLayoutsCarryAnEmptyTensor) {
  // The steps form a chain and their order matters: `host` is copied to `device`, that becomes
  // `image`, that becomes `back`, and `back` is then the input of both the fc kernel and the copy
  // to the host.
  TensorLite host, device, image, back, out;
  host.Resize({0, 3, 2, 2});
  host.mutable_data<float>();
  operators::IoCopyParam copy;
  copy.x = &host;
  copy.y = &device;
  auto to_device =
      CreateOpenCLKernel("io_copy", PrecisionType::kAny, DataLayoutType::kAny, "host_to_device");
  ASSERT_NE(to_device, nullptr);
  to_device->SetParam(copy);
  // Resizing after SetParam is fine, because the record holds a pointer and the dimensions are
  // needed only at the launch.
  device.Resize(host.dims());
  ASSERT_NO_THROW(to_device->Launch());
  EXPECT_EQ(device.target(), TargetType::kOpenCL);
  EXPECT_EQ(device.memory_size(), 0u);
  // The tensor counts 0 bytes and yet needs a real buffer, which cannot be made with a size of 0,
  // as OpenCL refuses that.
  EXPECT_NE(device.buffer()->data(), nullptr);

  operators::LayoutParam to_image_param;
  to_image_param.x = &device;
  to_image_param.y = &image;
  image.Resize(device.dims());
  auto to_image = CreateOpenCLKernel("layout", PrecisionType::kAny, DataLayoutType::kImageDefault,
                                     "NCHW_to_ImageDefault");
  ASSERT_NE(to_image, nullptr);
  to_image->SetParam(to_image_param);
  ASSERT_NO_THROW(to_image->Launch());
  EXPECT_TRUE(image.buffer()->cl_use_image2d());

  operators::LayoutParam to_buffer_param;
  to_buffer_param.x = &image;
  to_buffer_param.y = &back;
  back.Resize(image.dims());
  auto to_buffer = CreateOpenCLKernel("layout", PrecisionType::kAny, DataLayoutType::kNCHW,
                                      "ImageDefault_to_NCHW");
  ASSERT_NE(to_buffer, nullptr);
  to_buffer->SetParam(to_buffer_param);
  ASSERT_NO_THROW(to_buffer->Launch());
  EXPECT_EQ(back.target(), TargetType::kOpenCL);
  EXPECT_EQ(back.memory_size(), 0u);
  EXPECT_NE(back.buffer()->data(), nullptr);

  // Each row of `back` has 3 * 2 * 2 = 12 values, which matches the 12 rows of `w`; with no rows
  // in the batch the product is 0 x 2.
  operators::FcParam fc;
  TensorLite w, bias;
  Host(&w, {12, 2}, Ramp(24, 0, 1));
  Host(&bias, {2}, {1, 2});
  fc.input = &back;
  fc.w = &w;
  fc.bias = &bias;
  fc.output = &out;
  out.Resize({0, 2});
  auto fc_kernel = CreateOpenCLKernel("fc", PrecisionType::kFloat, DataLayoutType::kNCHW, "def");
  ASSERT_NE(fc_kernel, nullptr);
  fc_kernel->SetParam(fc);
  ASSERT_NO_THROW(fc_kernel->Launch());
  EXPECT_EQ(out.target(), TargetType::kOpenCL);
  EXPECT_NE(out.buffer()->data(), nullptr);
  using FloatFrame = kernels::opencl::ImageKernel<PrecisionType::kFloat, DataLayoutType::kNCHW>;
  // This kernel is registered for float and NCHW, so the cast needs that instantiation of the
  // frame and not ImageFrame.
  EXPECT_EQ(static_cast<FloatFrame*>(fc_kernel.get())->last_event(), nullptr);

  TensorLite shape;
  operators::ShapeParam sp;
  TensorLite scalar;
  // A tensor of rank 0 has an empty list of dimensions, so it is the shape output, not the input's
  // extents, that contains the 0.
  scalar.Resize(std::vector<int64_t>{});
  sp.Input = &scalar;
  sp.Out = &shape;
  shape.Resize({0});
  auto shape_kernel = CreateOpenCLKernel("shape", PrecisionType::kAny, DataLayoutType::kAny, "def");
  ASSERT_NE(shape_kernel, nullptr);
  shape_kernel->SetParam(sp);
  ASSERT_NO_THROW(shape_kernel->Launch());
  EXPECT_EQ(shape.target(), TargetType::kOpenCL);
  EXPECT_NE(shape.buffer()->data(), nullptr);

  operators::IoCopyParam back_copy;
  TensorLite fetched;
  // Reads the buffer that the second layout kernel allocated, which closes the round trip begun at
  // `host`.
  back_copy.x = &back;
  back_copy.y = &fetched;
  auto to_host =
      CreateOpenCLKernel("io_copy", PrecisionType::kAny, DataLayoutType::kAny, "device_to_host");
  ASSERT_NE(to_host, nullptr);
  to_host->SetParam(back_copy);
  ASSERT_NO_THROW(to_host->Launch());
  EXPECT_EQ(fetched.memory_size(), 0u);
}

// Empty inputs with outputs that are not: the loops over the input run zero
// times and what the output gets follows from the rest of the definition.
TEST_F(EmptyExtentTest, EmptyInputsFillOutputsThatAreNotEmpty) {
  // Constant padding of planes without rows or columns is all border.
  {
    TensorLite x, out;
    UploadImage(&x, {1, 3, 0, 0}, {});
    out.Resize({1, 3, 2, 3});
    operators::Pad2dParam p;
    p.x = &x;
    p.output = &out;
    // The output follows as 0 + 1 + 1 = 2 rows and 0 + 2 + 1 = 3 columns, so 3 channels give 18
    // values. The pad value 2.5 is exact in half precision, which allows the comparison with ==.
    p.paddings = {1, 1, 2, 1};
    p.pad_value = 2.5f;
    auto k = CreateOpenCLKernel("pad2d", PrecisionType::kFP16, DataLayoutType::kImageDefault,
                                "ImageDefault");
    ASSERT_NE(k, nullptr);
    k->SetParam(p);
    k->Launch();
    EXPECT_EQ(DownloadImage(out), std::vector<float>(18, 2.5f));
  }
  // Resizing an input of no rows reads past its image on every tap: 0.
  for (const char* op : {"nearest_interp", "bilinear_interp"}) {
    // The tensors are declared inside the loop, so the second kernel cannot inherit the first
    // one's zeros.
    TensorLite x, out;
    UploadImage(&x, {1, 4, 0, 2}, {});
    out.Resize({1, 4, 2, 3});
    operators::InterpolateParam p;
    p.x = &x;
    p.output = &out;
    auto k =
        CreateOpenCLKernel(op, PrecisionType::kFP16, DataLayoutType::kImageDefault, "ImageDefault");
    ASSERT_NE(k, nullptr);
    k->SetParam(p);
    ASSERT_NO_THROW(k->Launch()) << op;
    EXPECT_EQ(DownloadImage(out), std::vector<float>(24, 0.0f)) << op;
  }
}

}  // namespace
}  // namespace varsok::lite
