#include "visioninfer/lite/backends/opencl/cl_kernel_sources.h"

#include <string_view>

namespace varsok::lite {
namespace {

// Data-type macros come from the build options: CL_DTYPE_half, or
// CL_DTYPE_float with CL_DTYPE_FLOAT_FORCE for float compute. One activation
// macro at most selects what activation() applies.
constexpr std::string_view kPrelude = R"CLC(#pragma once
#pragma OPENCL EXTENSION cl_khr_fp16 : enable

#define MAX_VALUE FLT_MAX
#define MIN_VALUE -FLT_MAX

#ifdef CL_DTYPE_float
#define CL_DTYPE float
#define CL_DTYPE_CHAR f
#ifdef CL_DTYPE_FLOAT_FORCE
#define CL_COMPUTE_DTYPE float
#define CL_COMPUTE_DTYPE_CHAR f
#else
#define CL_COMPUTE_DTYPE half
#define CL_COMPUTE_DTYPE_CHAR h
#endif
#endif

#ifdef CL_DTYPE_half
#define CL_DTYPE half
#define CL_DTYPE_CHAR h
#define CL_COMPUTE_DTYPE half
#define CL_COMPUTE_DTYPE_CHAR h
#endif

#define GET_VEC_TYPE(type__, size__) type__##size__
#define VECTORIZED_TYPE(type__, size__) GET_VEC_TYPE(type__, size__)
#define CL_DTYPE4 VECTORIZED_TYPE(CL_DTYPE, 4)
#define CL_COMPUTE_DTYPE4 VECTORIZED_TYPE(CL_COMPUTE_DTYPE, 4)

#define _CONVERT_TYPE_TO(value, type) convert_##type(value)
#define CONVERT_TYPE_TO(value, type) _CONVERT_TYPE_TO(value, type)

__constant sampler_t SAMPLER =
    CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP | CLK_FILTER_NEAREST;

#define _READ_IMG_TYPE(type_char, img, sampler, pos) read_image##type_char(img, sampler, pos)
#define READ_IMG_TYPE(type_char, img, sampler, pos) _READ_IMG_TYPE(type_char, img, sampler, pos)
#define _WRITE_IMG_TYPE(type_char, img, pos, value) write_image##type_char(img, pos, value)
#define WRITE_IMG_TYPE(type_char, img, pos, value) _WRITE_IMG_TYPE(type_char, img, pos, value)

#ifdef CL_DTYPE_half
#define SELECT(a, b, mask) select(a, b, (ushort4)((mask) << 15))
#else
#define SELECT(a, b, mask) select(a, b, (uint4)((mask) << 31))
#endif

inline CL_DTYPE activation(CL_DTYPE in
#ifdef PRELU
                           ,
                           CL_DTYPE prelu_alpha
#endif
) {
  CL_DTYPE output = in;
#ifdef PRELU
  output = select(prelu_alpha * in, in, in >= (CL_DTYPE)0);
#endif
#ifdef RELU
  output = fmax(in, (CL_DTYPE)0);
#endif
#ifdef RELU6
  output = clamp(in, (CL_DTYPE)0, (CL_DTYPE)6);
#endif
#ifdef LEAKY_RELU
  output = select((CL_DTYPE)(LEAKY_RELU_ALPHA) * in, in, in >= (CL_DTYPE)0);
#endif
#ifdef HARD_SWISH
  output = fmin(fmax(in + (CL_DTYPE)ACT_OFFSET, (CL_DTYPE)0), (CL_DTYPE)ACT_THRESHOLD) * in /
           (CL_DTYPE)ACT_SCALE;
#endif
#ifdef HARD_SIGMOID
  output = clamp(in * (CL_DTYPE)HARD_SIGMOID_SLOPE + (CL_DTYPE)HARD_SIGMOID_OFFSET, (CL_DTYPE)0,
                 (CL_DTYPE)1);
#endif
  return output;
}

inline CL_DTYPE4 activation_type4(CL_DTYPE4 in
#ifdef PRELU
                                  ,
                                  CL_DTYPE4 prelu_alpha
#endif
) {
  CL_DTYPE4 output = in;
#ifdef PRELU
  output = select(prelu_alpha * in, in, isgreaterequal(in, (CL_DTYPE4)0));
#endif
#ifdef RELU
  output = fmax(in, (CL_DTYPE4)0);
#endif
#ifdef RELU6
  output = clamp(in, (CL_DTYPE4)0, (CL_DTYPE4)6);
#endif
#ifdef LEAKY_RELU
  output = select((CL_DTYPE4)(LEAKY_RELU_ALPHA) * in, in, isgreaterequal(in, (CL_DTYPE4)0));
#endif
#ifdef HARD_SWISH
  output = fmin(fmax(in + (CL_DTYPE4)ACT_OFFSET, (CL_DTYPE4)0), (CL_DTYPE4)ACT_THRESHOLD) * in /
           (CL_DTYPE4)ACT_SCALE;
#endif
#ifdef HARD_SIGMOID
  output = clamp(in * (CL_DTYPE4)HARD_SIGMOID_SLOPE + (CL_DTYPE4)HARD_SIGMOID_OFFSET,
                 (CL_DTYPE4)0, (CL_DTYPE4)1);
#endif
  return output;
}
)CLC";

// im2col always stores float and says so before the prelude.
constexpr std::string_view kIm2colHeader =
    "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n#define CL_DTYPE float\n";

constexpr const char* kFileNames[] = {
    "buffer/concat_kernel.cl",
    "buffer/depthwise_conv2d_kernel.cl",
    "buffer/elementwise_add_kernel.cl",
    "buffer/fc_kernel.cl",
    "buffer/im2col_kernel.cl",
    "buffer/mat_mul_kernel.cl",
    "buffer/pool_kernel.cl",
    "buffer/relu_kernel.cl",
    "buffer/sigmoid_kernel.cl",
    "buffer/slice_kernel.cl",
    "buffer/yolo_box_kernel.cl",
    "image/activation_kernel.cl",
    "image/batch_norm_kernel.cl",
    "image/bilinear_interp_kernel.cl",
    "image/box_coder_kernel.cl",
    "image/channel_add_kernel.cl",
    "image/clip_kernel.cl",
    "image/concat_default_kernel.cl",
    "image/concat_kernel.cl",
    "image/conv2d_1x1_default_kernel.cl",
    "image/conv2d_1x1_default_mali_kernel.cl",
    "image/conv2d_1x1_opt_kernel.cl",
    "image/conv2d_3x3_default_kernel.cl",
    "image/conv2d_3x3_kernel.cl",
    "image/conv2d_3x3_opt_kernel.cl",
    "image/conv2d_5x5_kernel.cl",
    "image/conv2d_5x5_opt_kernel.cl",
    "image/conv2d_7x7_kernel.cl",
    "image/conv2d_7x7_opt_kernel.cl",
    "image/conv2d_common_kernel.cl",
    "image/depthwise_conv2d_basic_kernel.cl",
    "image/depthwise_conv2d_kernel.cl",
    "image/dropout_kernel.cl",
    "image/elementwise_add_kernel.cl",
    "image/elementwise_mul_kernel.cl",
    "image/elementwise_sub_kernel.cl",
    "image/expand_kernel.cl",
    "image/grid_sampler_kernel.cl",
    "image/instance_norm_kernel.cl",
    "image/layout_kernel.cl",
    "image/lrn_kernel.cl",
    "image/nearest_interp_kernel.cl",
    "image/pad2d_kernel.cl",
    "image/pixel_shuffle_kernel.cl",
    "image/pool_kernel.cl",
    "image/reduce_kernel.cl",
    "image/reshape_kernel.cl",
    "image/scale_kernel.cl",
    "image/shuffle_channel_kernel.cl",
    "image/slice_kernel.cl",
    "image/split_kernel.cl",
    "image/transpose_kernel.cl",
    "image/trigonometric_kernel.cl",
};

struct Body {
  const char* file;
  const char* text;
};

// The device functions of each file, from backends/opencl/cl.
constexpr Body kBodies[] = {
#include "visioninfer/lite/backends/opencl/cl_kernel_bodies.inc"
    {nullptr, nullptr}};

std::map<std::string, std::vector<unsigned char>> BuildTable() {
  std::map<std::string, std::vector<unsigned char>> table;
  for (const char* name : kFileNames) {
    std::string text;
    if (std::string_view(name) == "buffer/im2col_kernel.cl") text += kIm2colHeader;
    text += kPrelude;
    for (const Body& body : kBodies) {
      if (body.file != nullptr && std::string_view(body.file) == name) text += body.text;
    }
    table.emplace(name, std::vector<unsigned char>(text.begin(), text.end()));
  }
  return table;
}

}  // namespace

std::map<std::string, std::vector<unsigned char>> opencl_kernels_files = BuildTable();

}  // namespace varsok::lite
