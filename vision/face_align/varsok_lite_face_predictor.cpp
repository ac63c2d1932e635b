/*
 * Turns a batch of 8-bit three-channel images into one planar float tensor, runs the network and
 * splits its outputs by image. init unpacks the model container, makes a predictor from its header
 * and gives it the content. The input shape is cached in members that are read again before each
 * batch, and these sizes decide both the resizing and the tensor layout. init has to succeed
 * before predict can give results.
 */
#include "vision/face_align/varsok_lite_face_predictor.h"

#include <map>
#include <opencv2/imgproc.hpp>

#include "vision/model_handler.h"

namespace TarvoFace {

// uninit comes first because the unique_ptr deletes the predictor only after this body has run.
VarsokLiteFacePredictor::~VarsokLiteFacePredictor() {
  if (predictor_) predictor_->uninit();
}

int VarsokLiteFacePredictor::init(const std::string&, int, const std::string&,
                                  const unsigned char* bytes, uint32_t count) {
  std::map<std::string, std::string> header;
  int64_t content_len = 0;
  unsigned char* content = nullptr;
  if (bytes == nullptr ||
      qzface::ModelHandler().parse(count, bytes, header, content_len, content) != 0)
    return -1;
  // Takes over the parsed buffer, so every return below frees it.
  const std::unique_ptr<unsigned char[]> owned(content);
  // The container chooses no engine type here: it comes from the default configuration, and any
  // type but 3 ends in -2.
  qzface_inference_get_default_conf(&conf_);
  qzface::INNPredictor* made = nullptr;
  if (conf_.type != 3 ||
      qzface::INNPredictorFactory::create_varsok_lite_predictor(conf_.varsok_lite, header, &made) !=
          0)
    return -2;
  predictor_.reset(made);
  if (predictor_->init(content_len, content) != 0) return -3;
  read_input_shape();
  return 0;
}

// Dimensions are batch, channels, height, width. Clearing first avoids stale sizes; missing
// trailing ones stay 0, so (1, 3) gives 3 channels and a 0 x 0 image.
void VarsokLiteFacePredictor::read_input_shape() {
  input_channels_ = input_height_ = input_width_ = 0;
  if (!predictor_) return;
  const auto dims = predictor_->get_input_shape().dims;
  if (dims.size() < 2) return;
  input_channels_ = dims[1];
  input_height_ = dims.size() > 2 ? dims[2] : 0;
  input_width_ = dims.size() > 3 ? dims[3] : 0;
}

int VarsokLiteFacePredictor::get_input_shape(int& channels, int& width, int& height) {
  channels = input_channels_;
  width = input_width_;
  height = input_height_;
  return 0;
}

int VarsokLiteFacePredictor::predict(const std::vector<cv::Mat>& images,
                                     std::vector<std::vector<std::vector<float>>>& outputs) {
  read_input_shape();
  if (images.empty()) return -1;
  if (!predictor_) return -2;
  const int c = input_channels_, h = input_height_, w = input_width_;
  qzface::Shape shape;
  shape.add_dims(images.size(), c, h, w);
  qzface::Tensor<float> input;
  if (!input.reshape(shape) || (input.count() > 0 && input.data == nullptr)) return -2;
  if (h >= 1 && w >= 1 && c >= 3) {
    // Widened before multiplying, so the plane size and the offsets built on it are computed in
    // size_t.
    const size_t plane = static_cast<size_t>(h) * w;
    for (size_t n = 0; n < images.size(); ++n) {
      // This copies only the Mat header. A resize allocates new pixels for it, so the caller's
      // image stays unchanged.
      cv::Mat image = images[n];
      if (image.type() != CV_8UC3) return -2;
      // The network reads exactly its input size.
      if (image.rows != h || image.cols != w) cv::resize(image, image, cv::Size(w, h));
      // Images lie one after another: with three 2 x 2 planes, image 1 starts at value 12.
      float* base = input.data + n * c * plane;
      for (int y = 0; y < h; ++y) {
        // Rows are fetched through ptr because a crop cut from a larger image has gaps between its
        // rows.
        const unsigned char* row = image.ptr<unsigned char>(y);
        for (int x = 0; x < w; ++x) {
          for (int ch = 0; ch < 3; ++ch)
            base[ch * plane + y * w + x] = row[x * 3 + ch] * 0.003921569f - 0.5f;
        }
      }
    }
  }
  std::vector<qzface::Tensor<float>> tensors;
  if (predictor_->predict(input, tensors) != 0 || tensors.empty()) return -2;
  const auto& first_dims = tensors.front().shape.dims;
  // The first tensor's leading dimension sets the number of images in the result; a negative one
  // counts as 0.
  const int n = first_dims.empty() ? 0 : std::max(first_dims[0], 0);
  outputs.assign(n, {});
  for (const auto& t : tensors) {
    // Only the second dimension counts: a (2, 3, 2, 2) tensor gives each image 3 values, not 12.
    const int64_t len = t.shape.dims.size() >= 2 ? t.shape.dims[1] : 0;
    for (int b = 0; b < n; ++b) {
      // A tensor shorter than its rows claim gives those images nothing more.
      if (len <= 0 || t.data == nullptr || (b + 1) * len > t.count()) {
        outputs[b].emplace_back();
        continue;
      }
      // The values are copied, so the outputs outlive the local tensors.
      outputs[b].emplace_back(t.data + b * len, t.data + (b + 1) * len);
    }
  }
  return 0;
}

}  // namespace TarvoFace
