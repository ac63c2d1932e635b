/*
 * Gives one score per face from a colour, NIR or depth image. The C entries turn a type into an
 * ability name, and loading, running and unloading use that same name. A run wraps the caller's
 * pixels, cuts one upright crop per face, feeds all crops to the network as one batch and keeps
 * the first of every two output values. Type 2 takes 16-bit pixels and normalises them before
 * cropping. The list handed out lives in the ability's post-processor, so the next run may
 * overwrite or free it.
 */
#include "vision/analysis/silent_live/face_silent_live.h"

#include <cmath>
#include <cstring>
#include <new>
#include <opencv2/imgproc.hpp>

#include "vision/analysis/analysis_ability.h"
#include "vision/face_util.h"

namespace qzface {
namespace {

// Height of the crop's source region in face widths: a face 40 pixels wide is cut from 120 rows.
constexpr float kFactor = 3.0f;

// Doubles as the type check of the C entries: nullptr means an unknown type.
const char* silent_live_name(QZFaceSilentLiveType type) {
  switch (type) {
    case 0:
      return FaceAbilitySilentLiveRGB::name;
    case 1:
      return FaceAbilitySilentLiveNIR::name;
    case 2:
      return FaceAbilitySilentLiveDEPTH::name;
    default:
      return nullptr;
  }
}

void clear_depth_flag(QZFaceInferenceConf& conf) { conf.reserved2 = false; }

}  // namespace

const char* const FaceAbilitySilentLiveRGB::name = "face_ability_silent_live_rgb";
const char* const FaceAbilitySilentLiveNIR::name = "face_ability_silent_live_nir";
const char* const FaceAbilitySilentLiveDEPTH::name = "face_ability_silent_live_depth";

int FaceSilentLivePreprocessor::init(int kind) {
  kind_ = kind;
  return 0;
}

// Expects `crop` already allocated, since the output size is read from it. The angle filled in
// below is not used, so a tilted face stays tilted.
int FaceSilentLivePreprocessor::_preprocess_input_data(const cv::Mat& image,
                                                       const float* coordinates, int count,
                                                       float factor, cv::Mat& crop) {
  if (coordinates == nullptr || count <= 0) return -1;
  std::vector<cv::Point2f> points;
  FaceUtil::landmark_list_to_points(count, coordinates, points);
  cv::Point2f centre(static_cast<float>(image.cols / 2), static_cast<float>(image.rows / 2));
  float width = static_cast<float>(image.cols);
  float angle = 0;
  FaceUtil::get_warp_affine_ratio(points, centre, width, angle);
  const int h = crop.rows, w = crop.cols;
  // A face whose points have no width scales by an infinite factor; the
  // warp samples nothing from it and still fills the crop.
  const double s = h / (factor * static_cast<double>(width));
  // Maps image to crop, which warpAffine inverts itself. With h = 80, factor 3 and width 40, s is
  // 80 / 120 = 0.667; a centre at y = 100 gives the offset 40 - 66.7 = -26.7, so image row 100
  // lands on crop row 40.
  const cv::Matx23d m(s, 0, h / 2.0 - s * centre.x, 0, s, h / 2.0 - s * centre.y);
  if (!no_pixels(h, w))
    cv::warpAffine(image, crop, m, cv::Size(w, h), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
  return 0;
}

int FaceSilentLivePreprocessor::_preprocess_depth_image(const cv::Mat& depth,
                                                        const float* coordinates, int count,
                                                        cv::Mat& out) {
  if (coordinates == nullptr || count <= 0) return -1;
  std::vector<cv::Point2f> points;
  FaceUtil::landmark_list_to_points(count, coordinates, points);
  // A result of exactly 20 still passes; 21 rejects the face.
  return FaceUtil::normaliize_depth_img(depth, out, points) > 20 ? -1 : 0;
}

// One bad face fails the whole call. `crops` then holds the faces before it, so it is of use only
// after a 0.
int FaceSilentLivePreprocessor::run(INNPredictor* predictor, const cv::Mat& image,
                                    const QZFaceLandmarkList& landmarks, float factor,
                                    std::vector<cv::Mat>& crops) {
  crops.clear();
  const Shape shape = predictor->get_input_shape();
  int h = 0, w = 0;
  input_height_width(shape, h, w);
  // A negative extent sizes no crop; one of 0 gives crops of no pixels.
  if (landmarks.num <= 0 || landmarks.landmarks == nullptr || h < 0 || w < 0) return -1;
  for (int32_t i = 0; i < landmarks.num; ++i) {
    const QZFaceLandmark& face = landmarks.landmarks[i];
    // Copies the header, not the pixels. The depth step gets it as its output, which is why the
    // crop below takes its type from `source` and not from `image`.
    cv::Mat source = image;
    if (kind_ == 2 && _preprocess_depth_image(image, face.data, face.size, source) != 0) return -1;
    // Must be a new Mat for each face: push_back shares the buffer, so one reused crop would leave
    // every entry showing the last face.
    cv::Mat crop(h, w, source.type());
    if (_preprocess_input_data(source, face.data, face.size, factor, crop) != 0) return -1;
    crops.push_back(crop);
  }
  return 0;
}

int FaceSilentLiveProcessor::run(INNPredictor* predictor, const std::vector<cv::Mat>& crops,
                                 std::vector<Tensor<float>>& outputs) {
  outputs.clear();
  if (crops.empty()) return -1;
  const Shape net = predictor->get_input_shape();
  // Channels, rows and columns are its second to fourth extents.
  if (net.dims.size() < 4) return -1;
  const int c = net.dims[1], h = net.dims[2], w = net.dims[3];
  Shape shape;
  shape.add_dims(crops.size(), c, h, w);
  Tensor<float> input;
  if (!input.reshape(shape)) return -1;
  // Channels past the third are not written below and stay 0.
  if (input.data != nullptr) std::fill(input.data, input.data + input.count(), 0.0f);
  const size_t plane = static_cast<size_t>(h) * w;
  for (size_t n = 0; n < crops.size(); ++n) {
    const cv::Mat& crop = crops[n];
    // The crops were sized through input_height_width, while h and w here are the second-last and
    // last of four extents; a disagreement fails before any row is read.
    if (crop.rows != h || crop.cols != w) return -1;
    // Face n starts after n whole c-channel images: with c = 3 and 80 x 80 planes, face 1 starts
    // at 19200.
    float* base = input.data + n * c * plane;
    const bool single = crop.channels() == 1;
    for (int y = 0; y < h; ++y) {
      // Rows are read as bytes, so a depth crop has to be 8-bit by now although its frame came in
      // as 16-bit.
      const unsigned char* row = crop.ptr<unsigned char>(y);
      for (int x = 0; x < w; ++x) {
        // A depth crop stands for three identical channels.
        for (int ch = 0; ch < std::min(c, 3); ++ch) {
          // Interleaved pixels become separate planes. One channel maps 0..255 to about -0.5..0.5,
          // three channels to -0.5..127/256.
          const float v = single ? row[x] : row[x * 3 + ch];
          base[ch * plane + y * w + x] =
              single ? (v - 127.5f) * 0.003921568859368563f : (v - 128.0f) * 0.00390625f;
        }
      }
    }
  }
  return predictor->predict(input, outputs) != 0 ? -1 : 0;
}

int FaceSilentLivePostprocessor::run(const std::vector<Tensor<float>>& outputs,
                                     QZFaceSilentLiveList** list) {
  if (outputs.empty() || outputs[0].shape.dims.empty()) return -1;
  const Tensor<float>& out = outputs[0];
  const int count = out.shape.dims[0];
  // Two values a face; a shorter output has no score to give.
  if (count <= 0 || out.data == nullptr || out.count() < 2 * static_cast<int64_t>(count)) return -1;
  // An unchanged face count reuses the array, so an earlier list shows the new scores; a changed
  // count frees it. If the allocation fails, uninit has already left an empty list, not a dangling
  // one.
  if (count != num) {
    uninit();
    scores = new (std::nothrow) float[count];
    if (scores == nullptr) return -1;
    num = count;
  }
  // Three faces read values 0, 2 and 4.
  for (int i = 0; i < count; ++i) scores[i] = out.data[2 * i];
  *list = this;
  return 0;
}

// Resetting both fields makes a second call harmless and forces the next run to allocate.
int FaceSilentLivePostprocessor::uninit() {
  delete[] scores;
  scores = nullptr;
  num = 0;
  return 0;
}

// `conf` must not be null. It is copied, and a failure code of the predictor's creation is passed
// on unchanged.
int FaceAbilitySilentLive::init(const void* conf, int64_t model_len, const unsigned char* model) {
  conf_ = *static_cast<const QZFaceInferenceConf*>(conf);
  const int made = create_predictor_from_container(conf_, model_len, model, predictor_);
  if (made != 0) return made;
  return preprocessor_.init(kind_);
}

// Each stage has its own code: -8 for cropping, -9 for the network, -10 for the scores. An
// exception gives -8 even when the network stage threw it. `*result` is written only on success.
int FaceAbilitySilentLive::run(const void* input, void** result) {
  if (!predictor_) return -12;
  const auto& in = *static_cast<const AnalysisInput*>(input);
  const QZFaceImageInstance& image = *in.image;
  const bool depth = kind_ == 2;
  // No copy is made: the pixels must outlive the call and their rows must be packed without
  // padding.
  const cv::Mat frame(image.height, image.width, depth ? CV_16UC1 : CV_8UC3, image.data,
                      static_cast<size_t>(image.width) * (depth ? 2 : 3));
  std::vector<cv::Mat> crops;
  std::vector<Tensor<float>> outputs;
  try {
    if (preprocessor_.run(predictor_.get(), frame, *in.landmarks, kFactor, crops) != 0) return -8;
    if (processor_.run(predictor_.get(), crops, outputs) != 0) return -9;
  } catch (const cv::Exception&) {
    return -8;
  } catch (const std::bad_alloc&) {
    return -8;
  }
  // Typed as the C list so that `*result` holds that base's address, which callers read back
  // through a void pointer.
  QZFaceSilentLiveList* list = nullptr;
  if (postprocessor_.run(outputs, &list) != 0) return -10;
  *result = list;
  return 0;
}

int FaceAbilitySilentLive::uninit() {
  // A later run returns -12. The post-processor's scores are not released here.
  predictor_.reset();
  return 0;
}

}  // namespace qzface

extern "C" int qzface_silent_live_get_default_conf(QZFaceSilentLiveType type,
                                                   QZFaceInferenceConf* conf) {
  // Checked before the type; with an unknown type `conf` is left unwritten.
  if (conf == nullptr) return QZFACE_ERR_ARGUMENT;
  if (qzface::silent_live_name(type) == nullptr) return QZFACE_ERR_TYPE;
  return qzface_inference_get_default_conf(conf);
}

extern "C" int qzface_load_silent_live(QZFaceHandle instance, QZFaceSilentLiveType type,
                                       int64_t model_len, const unsigned char* model,
                                       const QZFaceInferenceConf* conf) {
  using namespace qzface;
  switch (type) {
    case 0:
      return load_analysis_ability<FaceAbilitySilentLiveRGB>(
          instance, FaceAbilitySilentLiveRGB::name, model_len, model, conf);
    case 1:
      return load_analysis_ability<FaceAbilitySilentLiveNIR>(
          instance, FaceAbilitySilentLiveNIR::name, model_len, model, conf);
    case 2:
      // Depth alone passes clear_depth_flag, which sets reserved2 to false in the conf it is
      // given.
      return load_analysis_ability<FaceAbilitySilentLiveDEPTH>(
          instance, FaceAbilitySilentLiveDEPTH::name, model_len, model, conf, clear_depth_flag);
    default:
      return QZFACE_ERR_TYPE;
  }
}

extern "C" int qzface_unload_silent_live(QZFaceHandle instance, QZFaceSilentLiveType type) {
  // A null instance is reported ahead of an unknown type here, whereas qzface_silent_live tests
  // the type first.
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  const char* name = qzface::silent_live_name(type);
  if (name == nullptr) return QZFACE_ERR_TYPE;
  return qzface::unload_analysis_ability(instance, name);
}

extern "C" int qzface_silent_live(QZFaceHandle instance, const QZFaceImageInstance* image,
                                  QZFaceSilentLiveType type, const QZFaceLandmarkList* landmarks,
                                  QZFaceSilentLiveList** out) {
  const char* name = qzface::silent_live_name(type);
  if (name == nullptr) return QZFACE_ERR_TYPE;
  // Colour and NIR read three bytes a pixel, depth two: other types would
  // be read past their ends.
  const bool image_ok =
      image == nullptr || (type == 2 ? image->img_type == QZFACE_IMAGE_TYPE_DEPTH
                                     : image->img_type == QZFACE_IMAGE_TYPE_RGB ||
                                           image->img_type == QZFACE_IMAGE_TYPE_BGR);
  // A null image counts as image_ok, so it is passed on here and not reported as a wrong type.
  return qzface::run_analysis_ability(instance, image, landmarks, image_ok, name,
                                      reinterpret_cast<void**>(out));
}
