#pragma once
// How tensors lie in RGBA images, four elements to a texel, and conversion of
// host data between NCHW order and those images. Default is the layout of
// kImageDefault tensors, Folder of kImageFolder, NWBlock of kImageNW; the
// others lay out convolution filters. Images hold 32-bit floats, or half
// floats when the runtime's precision is fp16.

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite {

class CLImageConverterBase {
 public:
  CLImageConverterBase();
  virtual ~CLImageConverterBase() = default;

  // Reads `nchw` from its start in NCHW order and writes every texel of the image.
  virtual void NCHWToImage(float* nchw, void* image, const DDimLite& tensor_dim) = 0;
  // Appends the tensor's elements to `nchw`; only the width of `image_dim` is read.
  virtual void ImageToNCHW(void* image, float* nchw, const DDimLite& image_dim,
                           const DDimLite& tensor_dim) = 0;
  // {width, height} in texels. Throws for a shape the layout cannot hold
  // (a wrong rank, a negative dimension, or a zero dimension it divides by).
  virtual DDimLite InitImageDimInfoWith(const DDimLite& tensor_dim) = 0;

  bool use_fp16() const { return use_fp16_; }

 protected:
  bool use_fp16_;
};

class CLImageConverterDefault : public CLImageConverterBase {
 public:
  DDimLite InitImageDimInfoWith(const DDimLite& tensor_dim) override;
  void NCHWToImage(float* nchw, void* image, const DDimLite& tensor_dim) override;
  void ImageToNCHW(void* image, float* nchw, const DDimLite& image_dim,
                   const DDimLite& tensor_dim) override;
};

class CLImageConverterFolder : public CLImageConverterBase {
 public:
  DDimLite InitImageDimInfoWith(const DDimLite& tensor_dim) override;
  void NCHWToImage(float* nchw, void* image, const DDimLite& tensor_dim) override;
  void ImageToNCHW(void* image, float* nchw, const DDimLite& image_dim,
                   const DDimLite& tensor_dim) override;
  int GetCBlock() const { return c_block_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }

 private:
  int c_block_{0};
  int width_{0};
  int height_{0};
};

class CLImageConverterNormal : public CLImageConverterBase {
 public:
  DDimLite InitImageDimInfoWith(const DDimLite& tensor_dim) override;
  void NCHWToImage(float* nchw, void* image, const DDimLite& tensor_dim) override;
  void ImageToNCHW(void* image, float* nchw, const DDimLite& image_dim,
                   const DDimLite& tensor_dim) override;
  int GetCBlock() const { return c_block_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }

 private:
  int c_block_{0};
  int width_{0};
  int height_{0};
};

class CLImageConverterNWBlock : public CLImageConverterBase {
 public:
  DDimLite InitImageDimInfoWith(const DDimLite& tensor_dim) override;
  void NCHWToImage(float* nchw, void* image, const DDimLite& tensor_dim) override;
  void ImageToNCHW(void* image, float* nchw, const DDimLite& image_dim,
                   const DDimLite& tensor_dim) override;
};

class CLImageConverterDWBlock : public CLImageConverterBase {
 public:
  DDimLite InitImageDimInfoWith(const DDimLite& tensor_dim) override;
  void NCHWToImage(float* nchw, void* image, const DDimLite& tensor_dim) override;
  void ImageToNCHW(void* image, float* nchw, const DDimLite& image_dim,
                   const DDimLite& tensor_dim) override;
};

class CLImageConverterNBlock : public CLImageConverterBase {
 public:
  DDimLite InitImageDimInfoWith(const DDimLite& tensor_dim) override;
  void NCHWToImage(float* nchw, void* image, const DDimLite& tensor_dim) override;
  // Filters are never read back in this layout: does nothing.
  void ImageToNCHW(void* image, float* nchw, const DDimLite& image_dim,
                   const DDimLite& tensor_dim) override;
};

// The image is filled by other means; both conversions do nothing.
class CLImageConverterWinoTransWeight : public CLImageConverterBase {
 public:
  DDimLite InitImageDimInfoWith(const DDimLite& tensor_dim) override;
  void NCHWToImage(float* nchw, void* image, const DDimLite& tensor_dim) override;
  void ImageToNCHW(void* image, float* nchw, const DDimLite& image_dim,
                   const DDimLite& tensor_dim) override;
};

}  // namespace varsok::lite
