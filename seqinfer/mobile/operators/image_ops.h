// Factories of the image layers ("image_conv", "image_conv_transpose",
// "image_pad", "image_pool", "interpolate", "image_bat_norm",
// "instance_norm") and their kernels. Images are channel-first (N, C, H, W)
// with the width fastest; each class lives in its own source.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "seqinfer/core/operator.h"
#include "seqinfer/kernels/gemm.h"

namespace zur_eredi::mobile {

// Whether x has the four dimensions (N, C, H, W) an image layer reads it by,
// and holds the elements they name; further dimensions are not read.
bool holds_image(const Tensor* x);

Operator* create_image_conv_op(const OperatorConfig& config);
Operator* create_image_conv_transpose_op(const OperatorConfig& config);
Operator* create_image_pad_op(const OperatorConfig& config);
Operator* create_image_pool_op(const OperatorConfig& config);
Operator* create_interpolate_op(const OperatorConfig& config);
Operator* create_image_bat_norm_op(const OperatorConfig& config);
Operator* create_instance_norm_op(const OperatorConfig& config);

// The run path an "image_conv" operator chose at set-up: "run_gemm",
// "run_gemm_pad" or "run_depthwise_3x3"; null for any other operator.
const char* image_conv_path(const Operator* op);

// The geometry both image convolutions read, each attribute checked as it
// is read (the reports name the members); false after a report. The
// operators hold it as a base, so the kernels use the members directly.
struct ImageConvGeometry {
  int32_t _group_num = 1;
  int32_t _kernel_num = 0;
  int32_t _kernel_h = 1;
  int32_t _kernel_w = 1;
  int32_t _pad_h = 0;
  int32_t _pad_w = 0;
  int32_t _stride_h = 1;
  int32_t _stride_w = 1;
  int32_t _dilation_h = 1;
  int32_t _dilation_w = 1;
  bool read_geometry(const AttributeMap& attributes);
};

// Rows (or columns) a convolution gives: (in + 2·pad − dilation·(kernel − 1)
// − 1) / stride + 1, the division truncating toward zero.
int64_t conv_out_size(int64_t in, int32_t kernel, int32_t pad, int32_t stride, int32_t dilation);

// Column matrix of one image x (dims (1, C, H, W)): row oh·OW + ow, column
// (c·kh + i)·kw + j holds x[c][oh·sh − ph + i·dh][ow·sw − pw + j·dw], or 0
// outside the image. col has OH·OW rows.
void kesto_im2col(const Array<4, const float>& x, const Array<2, float>& col, int32_t kernel_h,
                  int32_t kernel_w, int32_t pad_h, int32_t pad_w, int32_t stride_h,
                  int32_t stride_w, int32_t dilation_h, int32_t dilation_w);

// The same product's column matrix for weights re-laid kernel row, kernel
// column, channel: group g's block starts at column g·Cg·kh·kw and holds at
// (i·kw + j)·Cg + c the zero-padded image of group g at (oh·sh + i,
// ow·sw + j), channel g·Cg + c. t1 (H·W × Cg) and t2 (padded H·W × Cg) are
// scratch; positions beyond the padded image read as 0.
void kesto_im2col_pad(const Array<4, const float>& x, float* t1, float* t2,
                      const Array<2, float>& col, int32_t kernel_h, int32_t kernel_w,
                      int32_t pad_h, int32_t pad_w, int32_t stride_h, int32_t stride_w,
                      int32_t group);

// c_g = alpha·op(w_g)·op(a_g) + beta·c_g for group g of G: w_g the weight's
// rows g·Kg .. (g+1)·Kg − 1, a_g the column block g of a, c_g the rows of c
// like w_g's. INT8 weights scale row k by scale k. False (reported for a
// workspace that cannot grow) when the product could not run.
bool kesto_image_conv_gemm_wrapper(const Tensor* w, bool trans_w, const Array<2, const float>& a,
                                   bool trans_a, const Array<2, float>& c, float alpha, float beta,
                                   std::unique_ptr<GemmContext>& gemm_context, int32_t g,
                                   int32_t group);

// Each channel of x (C, H, W) into y (C, H + 2·pad_h, W + 2·pad_w) at
// (pad_h, pad_w), the border zero; both packed.
void kesto_pad(const Array<3, const float>& x, const Array<3, float>& y, int32_t pad_h,
               int32_t pad_w);

// The stride-1 3×3 convolution of each channel of the padded x (C, Hp, Wp)
// with its own nine weights (w row g), into y (K, OH, OW); C = K = group.
void kesto_conv_depthwise_3x3(const Array<3, const float>& x, const Array<2, const float>& w,
                              const Array<3, float>& y, int32_t group);

// `count` output values of one transposed-convolution image, i = (co·OH +
// y)·OW + x, gathered from the column matrix col (Co·kh·kw rows of H·W) of
// kernels reversed by kesto_reverse_weight: output (y, x) takes tap (r, s)
// of input (ty, tx) when y = sh·ty − ph + r·dh and x = sw·tx − pw + s·dw.
// The last output-padding rows and columns are left as they are.
void col2im_kernel(int64_t count, const float* col, int32_t unused, int32_t out_h, int32_t out_w,
                   int32_t kernel_h, int32_t kernel_w, int32_t pad_h, int32_t pad_w,
                   int32_t stride_h, int32_t stride_w, int32_t dilation_h, int32_t dilation_w,
                   int32_t in_h, int32_t in_w, int32_t output_padding_h, int32_t output_padding_w,
                   float* out);
// col2im_kernel for `images` images in a row, each from its own column
// matrix (the next one after the last).
void col2im(const float* col, int32_t channels, int32_t out_h, int32_t out_w, int32_t in_h,
            int32_t in_w, int32_t kernel_h, int32_t kernel_w, int32_t pad_h, int32_t pad_w,
            int32_t stride_h, int32_t stride_w, int32_t dilation_h, int32_t dilation_w,
            int32_t images, int32_t output_padding_h, int32_t output_padding_w, float* out);
// Each of the a·c kernels of d·e values rotated by 180 degrees from src to dst.
void kesto_reverse_weight(const float* src, float* dst, int32_t a, int32_t c, int32_t d,
                          int32_t e);

// The padding before an axis of `in` values that a convolution of `kernel`
// and `stride` needs for ceil(in / stride) outputs; `after` takes the larger
// half.
int32_t kesto_get_pad_size(int32_t in, int32_t kernel, int32_t stride, int32_t* before,
                           int32_t* after);
// Each channel of x (C, H, W) into y (C, H', W') at (top, left). "zero"
// writes only the interior (y cleared before); "replicate" fills the border
// with the edge values; any other mode writes nothing.
void kesto_pad_tblr(const Array<3, const float>& x, const Array<3, float>& y, int32_t top,
                    int32_t bottom, int32_t left, int32_t right, const std::string& mode);

// y = x·g[c] + b[c] over each (n, c) plane of H·W packed values.
void kesto_image_batch_norm(const Array<4, const float>& x, const Array<1, const float>& g,
                            const Array<1, const float>& b, const Array<4, float>& y);
// y[n][c][h][w] = x[n][c][h][w]·g[c·W + w] + b[c·W + w].
void kesto_image_batch_norm_1c1w(const Array<4, const float>& x, const Array<1, const float>& g,
                                 const Array<1, const float>& b, const Array<4, float>& y);
// Each column of y to zero mean and unit population variance over the rows.
void kesto_instance_norm(const Array<2, const float>& x, float epsilon, const Array<2, float>& y);

}  // namespace zur_eredi::mobile
