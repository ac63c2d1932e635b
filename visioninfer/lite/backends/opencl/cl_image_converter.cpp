#include "visioninfer/lite/backends/opencl/cl_image_converter.h"

#include <array>

#include "visioninfer/lite/backends/opencl/cl_half.h"
#include "visioninfer/lite/backends/opencl/cl_runtime.h"

namespace varsok::lite {
namespace {

bool RuntimeUsesFp16() { return CLRuntime::Global()->precision_ == lite_api::CL_PRECISION_FP16; }

using Dims4 = std::array<size_t, 4>;

// Dimensions as counts; a negative one is not a shape.
std::vector<size_t> Counts(const DDimLite& dim) {
  std::vector<size_t> counts;
  for (auto d : dim.data()) {
    Check(d >= 0);
    counts.push_back(static_cast<size_t>(d));
  }
  return counts;
}

// Shapes of fewer than four dimensions gain leading ones.
Dims4 Padded(const DDimLite& dim) {
  auto counts = Counts(dim);
  Check(counts.size() <= 4);
  Dims4 out{1, 1, 1, 1};
  std::copy(counts.begin(), counts.end(), out.begin() + static_cast<long>(4 - counts.size()));
  return out;
}

Dims4 Rank4(const DDimLite& dim) {
  Check(dim.size() == 4);
  auto counts = Counts(dim);
  return {counts[0], counts[1], counts[2], counts[3]};
}

size_t Blocks(size_t v) { return (v + 3) / 4; }

// How many planes of `per` texels fit in `extent`: a tensor with an extent
// of 0 has an image of no texel, and no plane to fill.
size_t Planes(size_t extent, size_t per) { return per == 0 ? 0 : extent / per; }

DDimLite ImageDims(size_t width, size_t height) {
  return DDimLite({static_cast<int64_t>(width), static_cast<int64_t>(height)});
}

class ImageAccess {
 public:
  ImageAccess(void* image, size_t width, bool fp16) : image_(image), width_(width), fp16_(fp16) {}
  void Store(size_t x, size_t y, size_t k, float v) const {
    const size_t i = (y * width_ + x) * 4 + k;
    if (fp16_) {
      static_cast<uint16_t*>(image_)[i] = Float2Half(v);
    } else {
      static_cast<float*>(image_)[i] = v;
    }
  }
  float Load(size_t x, size_t y, size_t k) const {
    const size_t i = (y * width_ + x) * 4 + k;
    return fp16_ ? Half2Float(static_cast<const uint16_t*>(image_)[i])
                 : static_cast<const float*>(image_)[i];
  }

 private:
  void* image_;
  size_t width_;
  bool fp16_;
};

// Four consecutive filters n share a texel: x = (n / 4) * W + w, y = c * H + h.
DDimLite FilterBlockDims(const DDimLite& tensor_dim) {
  const auto [N, C, H, W] = Rank4(tensor_dim);
  return ImageDims(W * Blocks(N), C * H);
}

// Visits (n, c, h, w) in NCHW order, or in (c, n, h, w) order for depthwise filters.
template <typename F>
void VisitFilters(bool channel_major, size_t filters, size_t C, size_t H, size_t W, F visit) {
  if (channel_major) {
    for (size_t c = 0; c < C; ++c)
      for (size_t n = 0; n < filters; ++n)
        for (size_t h = 0; h < H; ++h)
          for (size_t w = 0; w < W; ++w) visit(n, c, h, w);
  } else {
    for (size_t n = 0; n < filters; ++n)
      for (size_t c = 0; c < C; ++c)
        for (size_t h = 0; h < H; ++h)
          for (size_t w = 0; w < W; ++w) visit(n, c, h, w);
  }
}

void FiltersToImage(bool channel_major, float* nchw, void* image, const DDimLite& tensor_dim,
                    bool fp16) {
  const Dims4 d = Rank4(tensor_dim);
  const size_t N = d[0], H = d[2], W = d[3];
  const auto width = static_cast<size_t>(FilterBlockDims(tensor_dim)[0]);
  ImageAccess img(image, width, fp16);
  VisitFilters(channel_major, 4 * Planes(width, W), d[1], H, W,
               [&](size_t n, size_t c, size_t h, size_t w) {
                 img.Store((n / 4) * W + w, c * H + h, n % 4, n < N ? *nchw++ : 0.0f);
               });
}

void FiltersFromImage(bool channel_major, void* image, float* nchw, const DDimLite& image_dim,
                      const DDimLite& tensor_dim, bool fp16) {
  const Dims4 d = Rank4(tensor_dim);
  const size_t H = d[2], W = d[3];
  ImageAccess img(image, static_cast<size_t>(image_dim[0]), fp16);
  VisitFilters(channel_major, d[0], d[1], H, W, [&](size_t n, size_t c, size_t h, size_t w) {
    *nchw++ = img.Load((n / 4) * W + w, c * H + h, n % 4);
  });
}

// The Default layout's size, with the block fields that Folder and Normal keep.
DDimLite DefaultBlocks(const DDimLite& tensor_dim, int* c_block, int* block_width,
                       int* block_height) {
  const auto [N, C, H, W] = Padded(tensor_dim);
  const size_t width = W * Blocks(C);
  *block_width = static_cast<int>(W);
  *block_height = static_cast<int>(H);
  *c_block = static_cast<int>(Planes(width, W));
  return ImageDims(width, N * H);
}

}  // namespace

CLImageConverterBase::CLImageConverterBase() : use_fp16_(RuntimeUsesFp16()) {}

DDimLite CLImageConverterDefault::InitImageDimInfoWith(const DDimLite& tensor_dim) {
  const auto [N, C, H, W] = Padded(tensor_dim);
  return ImageDims(W * Blocks(C), N * H);
}

void CLImageConverterDefault::NCHWToImage(float* nchw, void* image, const DDimLite& tensor_dim) {
  // Plain variables: the fill lambda captures them (clang cannot capture bindings).
  const Dims4 d = Padded(tensor_dim);
  const size_t N = d[0], C = d[1], H = d[2], W = d[3];
  const DDimLite image_dim = InitImageDimInfoWith(tensor_dim);
  const auto width = static_cast<size_t>(image_dim[0]);
  const size_t blocks = Planes(width, W);
  // One image row segment per (n, c, h): consecutive w are four elements apart.
  auto fill = [&](auto* out, auto convert) {
    for (size_t n = 0; n < N; ++n) {
      for (size_t c = 0; c < 4 * blocks; ++c) {
        for (size_t h = 0; h < H; ++h) {
          auto* dst = out + ((n * H + h) * width + (c / 4) * W) * 4 + c % 4;
          if (c < C) {
            for (size_t w = 0; w < W; ++w) dst[4 * w] = convert(*nchw++);
          } else {
            for (size_t w = 0; w < W; ++w) dst[4 * w] = 0;
          }
        }
      }
    }
  };
  if (use_fp16_) {
    fill(static_cast<uint16_t*>(image), [](float v) { return Float2Half(v); });
  } else {
    fill(static_cast<float*>(image), [](float v) { return v; });
  }
}

void CLImageConverterDefault::ImageToNCHW(void* image, float* nchw, const DDimLite& image_dim,
                                          const DDimLite& tensor_dim) {
  const auto [N, C, H, W] = Padded(tensor_dim);
  ImageAccess img(image, static_cast<size_t>(image_dim[0]), use_fp16_);
  for (size_t n = 0; n < N; ++n) {
    for (size_t c = 0; c < C; ++c) {
      for (size_t h = 0; h < H; ++h) {
        for (size_t w = 0; w < W; ++w) *nchw++ = img.Load((c / 4) * W + w, n * H + h, c % 4);
      }
    }
  }
}

DDimLite CLImageConverterFolder::InitImageDimInfoWith(const DDimLite& tensor_dim) {
  const size_t rank = tensor_dim.size();
  Check(rank >= 1 && rank <= 4);
  if (rank <= 2) {
    const auto counts = Counts(tensor_dim);
    const size_t H = rank == 1 ? 1 : counts[0];
    const size_t W = counts.back();
    c_block_ = 1;
    width_ = static_cast<int>(Blocks(W));
    height_ = static_cast<int>(H);
    return ImageDims(Blocks(W), H);
  }
  return DefaultBlocks(tensor_dim, &c_block_, &width_, &height_);
}

void CLImageConverterFolder::NCHWToImage(float* nchw, void* image, const DDimLite& tensor_dim) {
  const size_t rank = tensor_dim.size();
  Check(rank >= 1 && rank <= 4);
  if (rank > 2) {
    CLImageConverterDefault().NCHWToImage(nchw, image, tensor_dim);
    return;
  }
  const auto counts = Counts(tensor_dim);
  const size_t H = rank == 1 ? 1 : counts[0];
  const size_t W = counts.back();
  const auto width = static_cast<size_t>(InitImageDimInfoWith(tensor_dim)[0]);
  ImageAccess img(image, width, use_fp16_);
  for (size_t h = 0; h < H; ++h) {
    for (size_t j = 0; j < 4 * width; ++j) img.Store(j / 4, h, j % 4, j < W ? nchw[j] : 0.0f);
    nchw += W;
  }
}

void CLImageConverterFolder::ImageToNCHW(void* image, float* nchw, const DDimLite& image_dim,
                                         const DDimLite& tensor_dim) {
  const size_t rank = tensor_dim.size();
  if (rank > 2) {
    CLImageConverterDefault().ImageToNCHW(image, nchw, image_dim, tensor_dim);
    return;
  }
  const auto counts = Counts(tensor_dim);
  const size_t H = rank == 2 ? counts[0] : 1;
  const size_t W = rank == 0 ? 1 : counts.back();
  ImageAccess img(image, static_cast<size_t>(image_dim[0]), use_fp16_);
  for (size_t h = 0; h < H; ++h) {
    for (size_t j = 0; j < W; ++j) *nchw++ = img.Load(j / 4, h, j % 4);
  }
}

DDimLite CLImageConverterNormal::InitImageDimInfoWith(const DDimLite& tensor_dim) {
  return DefaultBlocks(tensor_dim, &c_block_, &width_, &height_);
}

void CLImageConverterNormal::NCHWToImage(float* nchw, void* image, const DDimLite& tensor_dim) {
  Check(!tensor_dim.empty() && tensor_dim.size() <= 4);
  CLImageConverterDefault().NCHWToImage(nchw, image, tensor_dim);
}

void CLImageConverterNormal::ImageToNCHW(void* image, float* nchw, const DDimLite& image_dim,
                                         const DDimLite& tensor_dim) {
  CLImageConverterDefault().ImageToNCHW(image, nchw, image_dim, tensor_dim);
}

DDimLite CLImageConverterNWBlock::InitImageDimInfoWith(const DDimLite& tensor_dim) {
  return FilterBlockDims(tensor_dim);
}

void CLImageConverterNWBlock::NCHWToImage(float* nchw, void* image, const DDimLite& tensor_dim) {
  FiltersToImage(false, nchw, image, tensor_dim, use_fp16_);
}

void CLImageConverterNWBlock::ImageToNCHW(void* image, float* nchw, const DDimLite& image_dim,
                                          const DDimLite& tensor_dim) {
  FiltersFromImage(false, image, nchw, image_dim, tensor_dim, use_fp16_);
}

DDimLite CLImageConverterDWBlock::InitImageDimInfoWith(const DDimLite& tensor_dim) {
  return FilterBlockDims(tensor_dim);
}

void CLImageConverterDWBlock::NCHWToImage(float* nchw, void* image, const DDimLite& tensor_dim) {
  FiltersToImage(true, nchw, image, tensor_dim, use_fp16_);
}

void CLImageConverterDWBlock::ImageToNCHW(void* image, float* nchw, const DDimLite& image_dim,
                                          const DDimLite& tensor_dim) {
  FiltersFromImage(true, image, nchw, image_dim, tensor_dim, use_fp16_);
}

DDimLite CLImageConverterNBlock::InitImageDimInfoWith(const DDimLite& tensor_dim) {
  const auto [N, C, H, W] = Rank4(tensor_dim);
  return ImageDims(C, Blocks(N) * H * W);
}

void CLImageConverterNBlock::NCHWToImage(float* nchw, void* image, const DDimLite& tensor_dim) {
  const auto [N, C, H, W] = Rank4(tensor_dim);
  const DDimLite image_dim = InitImageDimInfoWith(tensor_dim);
  const auto width = static_cast<size_t>(image_dim[0]);
  const auto height = static_cast<size_t>(image_dim[1]);
  ImageAccess img(image, width, use_fp16_);
  for (size_t n = 0; n < 4 * Planes(height, H * W); ++n) {
    for (size_t c = 0; c < C; ++c) {
      for (size_t h = 0; h < H; ++h) {
        for (size_t w = 0; w < W; ++w) {
          img.Store(c, (n / 4) * H * W + h * W + w, n % 4, n < N ? *nchw++ : 0.0f);
        }
      }
    }
  }
}

void CLImageConverterNBlock::ImageToNCHW(void*, float*, const DDimLite&, const DDimLite&) {}

DDimLite CLImageConverterWinoTransWeight::InitImageDimInfoWith(const DDimLite& tensor_dim) {
  const auto [N, C, H, W] = Rank4(tensor_dim);
  return ImageDims(Blocks(C), 16 * N);
}

void CLImageConverterWinoTransWeight::NCHWToImage(float*, void*, const DDimLite&) {}

void CLImageConverterWinoTransWeight::ImageToNCHW(void*, float*, const DDimLite&, const DDimLite&) {
}

}  // namespace varsok::lite
