#pragma once
// Helpers the abilities share for feeding networks.

namespace cv {
class Mat;
}

namespace qzface {

class FaceUtil {
 public:
  // Writes the image planar, one channel after the other, as floats. With
  // subtract_mean each value is pixel * scale + shift - mean[c] * scale;
  // without, the pixel itself.
  template <typename T>
  static void set_net_data(T* dst, const cv::Mat& image, bool subtract_mean, const float* mean,
                           float scale, float shift);
};

}  // namespace qzface
