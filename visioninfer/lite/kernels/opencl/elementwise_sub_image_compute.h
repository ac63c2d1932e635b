#pragma once
// X − Y on default-layout images; the fused form adds a rectifier.

#include "visioninfer/lite/kernels/opencl/elementwise_image_base.h"

namespace varsok::lite::kernels::opencl {

class ElementwiseSubImageCompute : public ElementwiseImageBase {
 public:
  std::string doc() const override { return "ElementwiseSub using cl::Image2D, kFP16"; }
  void PrepareForRun() override;
  void Run() override;

 protected:
  // Chooses the device function by how Y meets X and builds it.
  void Build(operators::ElementwiseParam* param);

 private:
  YPattern pattern_{YPattern::kSame};
};

}  // namespace varsok::lite::kernels::opencl
