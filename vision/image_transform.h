#pragma once
// Pixel conversions behind the image-instance entries: colour reordering
// with OpenCV and NV21 decoding with rotation and mirroring.

namespace cv {
class Mat;
}

namespace qzface {

class ImageTransform {
 public:
  enum StatusCode {
    kSuccess = 0,
    kTargetNotOffered = 2,
    kInvalidInput = 3,
    kDecodeFailed = 4,
  };

  // RGB to BGR; only target type 1 is offered.
  static int transform_image_rgb(int height, int width, const unsigned char* data,
                                 int target_type, cv::Mat& out);
  static int _rgba_to_bgr(int height, int width, const unsigned char* data, cv::Mat& out);
  static int _bgra_to_bgr(int height, int width, const unsigned char* data, cv::Mat& out);
  // NV21 to B, G, R, A (alpha 255), turned clockwise by `angle` (a multiple
  // of 90 after bringing it into [0, 360)) and then mirrored.
  static int _yuv420_to_bgra(int height, int width, const unsigned char* data, int angle,
                             int mirror, cv::Mat& out);
  static int _yuv420_to_bgr(int height, int width, const unsigned char* data, int angle,
                            int mirror, cv::Mat& out);
  // Moves the four-byte pixels of source rows [first_row, end_row) to their
  // rotated and mirrored places in dst (rotation 0, 90, 180 or 270).
  static int rotation_with_flip(const cv::Mat& src, unsigned int* dst, int first_row,
                                int end_row, int width, int height, int rotation, int mirror);
};

}  // namespace qzface
