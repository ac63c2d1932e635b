/*
 * Runs a segmentation network on single camera frames and returns a byte mask, steadying undecided
 * pixels with earlier results. The C functions at the end own one engine object, which has no
 * fields: buffers, predictor, history and frame counter sit in one file-level state, so calls must
 * not overlap. Init reserves the buffers, deciphers the model and builds the predictor. Each frame
 * is then resized, rotated and normalised into the input planes, run, blended, pushed into the
 * history, blurred and scaled to bytes.
 */
#include "vision/figuresegment/lean_mobile_fst.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "vision/model_cipher.h"
#include "visioninfer/lite/api/varsok_api.h"
#include "visioninfer/lite/backends/opencl/cl_runtime.h"

// The format is joined to the prefix at compile time, so it must be a string literal.
#define SEGMENT_LOG(format, ...) \
  std::fprintf(stderr, "[%s %s] " format, __FILE__, __func__, ##__VA_ARGS__)

namespace lean_mobile_fst {
namespace {

using Bytes = std::unique_ptr<unsigned char[]>;
using Floats = std::unique_ptr<float[]>;

// The engine's state: one engine per process.
struct State {
  // Counts process calls and stops at 11, the value that switches on both the blending and the
  // prior plane.
  int frame_count = 0;
  // Reserved scratch, as the buffers of the frame road; only the mask and
  // the network input are written.
  Bytes yuv, bgr, preprocessed, bgra, bgra_preprocessed;
  Bytes post_img;  // the mask; its first kPlane bytes are used
  Floats rawdata;  // blue, green, red and prior planes
  std::unique_ptr<VarsokLitePredictor> predictor;
  // Index 0 is the newest frame and index 3 the oldest.
  Floats history[4];  // blended probability of 1 to 4 frames back
  // The size a frame is resized to before rotation; a quarter turn swaps the pair back to 320 by
  // 160.
  int w_out = kWidth;
  int h_out = kHeight;
};

State state;

// Allocates zeroed memory and answers false when there is none. A buffer that already exists is
// kept whatever count is asked for, so each buffer must always be reserved with the same size.
template <typename T>
bool reserve(std::unique_ptr<T[]>& buffer, size_t count) {
  if (!buffer) buffer.reset(new (std::nothrow) T[count]());
  return buffer != nullptr;
}

varsok::lite_api::MobileConfig get_config_from_file(int threads, const std::string& path) {
  varsok::lite_api::MobileConfig config;
  config.set_model_from_file(path);
  config.set_power_mode(static_cast<varsok::lite_api::PowerMode>(0));
  config.set_threads(threads);
  return config;
}

void get_config_from_memory(int threads, const std::string& buffer,
                            varsok::lite_api::MobileConfig& config) {
  config.set_model_from_buffer(buffer);
  config.set_power_mode(static_cast<varsok::lite_api::PowerMode>(0));
  config.set_threads(threads);
}

std::shared_ptr<varsok::lite_api::VarsokPredictor> create(
    const varsok::lite_api::MobileConfig& config) {
  try {
    return varsok::lite_api::CreateVarsokPredictor(config);
  } catch (...) {
    // The engine refuses a model by raising.
    return nullptr;
  }
}

// Sets input 0 to the network's shape and copies the input planes in.
bool run_network(varsok::lite_api::VarsokPredictor& predictor) {
  try {
    auto input = predictor.GetInput(0);
    // The shape is set before the data pointer is asked for, so that the pointer covers the 204800
    // floats copied in.
    input->Resize({1, 4, kHeight, kWidth});
    std::memcpy(input->mutable_data<float>(), state.rawdata.get(), sizeof(float) * 4 * kPlane);
    predictor.Run();
    return true;
  } catch (...) {
    std::cout << "Varsok-Lite Exception Happened on Run()!" << std::endl;
    return false;
  }
}

// Deciphers the whole model and makes the predictor from it: 0, -1 or -2.
int load_model(const unsigned char* bytes, size_t length) {
  auto cipher = qzface::ModelCipher::create(qzface::ModelCipher::kDecipher, qzface::model_key());
  if (!cipher) {
    SEGMENT_LOG("====>>>>model content parse failed when initing.\n");
    return -1;
  }
  // The deciphered model has the same length as the enciphered one, so the output is sized once,
  // up front.
  std::string model(length, '\0');
  const int status = cipher->run(static_cast<int64_t>(length), bytes,
                                 reinterpret_cast<unsigned char*>(model.data()));
  if (status != 0) {
    SEGMENT_LOG("model content parse failed when processing, error code: %d\n", status);
    return -2;
  }
  const int loaded = state.predictor->init_from_buffer(1, model);
  if (loaded == -1) {
    SEGMENT_LOG("Failed to init model 12, ret = %d\n\n", loaded);
    return -1;
  }
  return 0;
}

}  // namespace

int VarsokLitePredictor::init_from_buffer(int threads, const std::string& buffer) {
  varsok::lite_api::MobileConfig config;
  get_config_from_memory(threads, buffer, config);
  predictor_ = create(config);
  return predictor_ ? 0 : -1;
}

int VarsokLitePredictor::init_from_file(int threads, const std::string& path) {
  predictor_ = create(get_config_from_file(threads, path));
  return predictor_ ? 0 : -1;
}

int memory_malloc_init() {
  for (auto& plane : state.history)
    if (!reserve(plane, kPlane)) return -1;
  struct Reservation {
    Bytes& buffer;
    size_t size;
    const char* failure;
  };
  const Reservation reservations[] = {
      {state.yuv, 76800, "yuv malloc failed"},
      {state.bgr, 153600, "bgr malloc failed"},
      {state.preprocessed, 153600, "malloc failed"},
      {state.bgra, 204800, "bgr malloc failed"},
      {state.bgra_preprocessed, 204800, "malloc failed"},
      {state.post_img, 921600, "postImgBuffer malloc failed"},
  };
  // Stops at the first failure. Buffers reserved so far stay in the state, where a later init
  // reuses them or uninit frees them.
  for (const auto& r : reservations) {
    if (!reserve(r.buffer, r.size)) {
      SEGMENT_LOG("=========>>lean_mobile_bst init engine %s.\n\n", r.failure);
      return -1;
    }
  }
  // Reserved last, so once it exists the history and the mask buffer exist too; ready() relies on
  // this.
  if (!reserve(state.rawdata, 4 * kPlane)) {
    SEGMENT_LOG("=========>>lean_mobile_bst init engine rawdataBuffer malloc failed.\n\n");
    return -1;
  }
  return 0;
}

// Turns interleaved pixels into separate planes. With 320 columns, the pixel at row 1, column 2
// has index 322, and its green value lands at 51200 + 322. Means and scales of 127.5 map byte 0 to
// -1 and 255 to 1. The input buffer holds one image, so count must be 1 and columns times rows
// must not exceed kPlane.
void fill_tensor_with_cvmat(const cv::Mat& image, int count, int columns, int rows,
                            const float* means, const float* scales) {
  for (int k = 0; k < count; ++k) {
    float* base = state.rawdata.get() + static_cast<size_t>(k) * 4 * kPlane;
    for (int r = 0; r < rows; ++r) {
      const unsigned char* row = image.ptr<unsigned char>(r);
      for (int c = 0; c < columns; ++c) {
        const int i = r * columns + c;
        for (int ch = 0; ch < 3; ++ch)
          base[ch * kPlane + i] = (static_cast<float>(row[3 * c + ch]) - means[ch]) / scales[ch];
        // The prior is the previous frame's blended probability, still at index 0 because process
        // shifts the history only after the run. Until the counter reaches 11 the plane is zero.
        base[3 * kPlane + i] = state.frame_count == 11 ? state.history[0][i] : 0.0f;
      }
    }
  }
}

void rotate_rawdata_degree(cv::Mat& image, int rotation) {
  if (rotation == 1)
    cv::rotate(image, image, cv::ROTATE_90_CLOCKWISE);
  else if (rotation == 2)
    cv::rotate(image, image, cv::ROTATE_180);
  else if (rotation == 3)
    cv::rotate(image, image, cv::ROTATE_90_COUNTERCLOCKWISE);
  if (rotation == 1 || rotation == 3) std::swap(state.w_out, state.h_out);
}

int preprocess_img(const Input_* input) {
  const bool turned = input->rotation == 1 || input->rotation == 3;
  // A frame to be turned by a quarter is first resized to 160 by 320, so that the rotation leaves
  // it at 320 by 160.
  state.w_out = turned ? kHeight : kWidth;
  state.h_out = turned ? kWidth : kHeight;
  const cv::Size target(state.w_out, state.h_out);
  cv::Mat bgr;
  // The frame's own bytes, read only.
  auto* data = const_cast<unsigned char*>(input->data);
  try {
    switch (input->format) {
      case 1:
      case 2: {
        // Chroma comes in pixel pairs of row pairs.
        if (input->width <= 0 || input->height <= 0 || input->width % 2 != 0 ||
            input->height % 2 != 0)
          return -1;
        // Luma and chroma rows together must still be an int count.
        const double rows = input->height * 1.5;
        // Computed as a double because the product can pass the int range: a height of 480 gives
        // 720 rows, but 2000000000 would give 3000000000. The height is even here, so the cast
        // drops no fraction.
        if (rows >= 2147483648.0) return -1;
        // Wraps the caller's bytes without copying; they must hold width times height times 1.5
        // bytes, with no row padding.
        const cv::Mat yuv(static_cast<int>(rows), input->width, CV_8UC1, data);
        cv::cvtColor(yuv, bgr,
                     input->format == 1 ? cv::COLOR_YUV2BGR_NV21 : cv::COLOR_YUV2BGR_NV12);
        cv::resize(bgr, bgr, target, 0, 0, cv::INTER_LINEAR);
        break;
      }
      case 4:
      case 5: {
        // These come at the network's size already: the sizes given are
        // not read.
        const cv::Mat frame(state.h_out, state.w_out, input->format == 4 ? CV_8UC4 : CV_8UC3, data);
        if (input->format == 4)
          cv::cvtColor(frame, bgr, cv::COLOR_BGRA2BGR);
        else
          bgr = frame.clone();
        cv::resize(bgr, bgr, target, 0, 0, cv::INTER_LINEAR);
        break;
      }
      default:
        SEGMENT_LOG("=========>>>>>other pixel format ,error.\n\n");
        return -1;
    }
  } catch (const cv::Exception&) {
    return -1;
  }
  // Must come before the fill, which assumes 160 rows of 320 pixels.
  rotate_rawdata_degree(bgr, input->rotation);
  static const float kMeans[3] = {127.5f, 127.5f, 127.5f};
  static const float kScales[3] = {127.5f, 127.5f, 127.5f};
  fill_tensor_with_cvmat(bgr, 1, kWidth, kHeight, kMeans, kScales);
  return 0;
}

// The weights add up to 1.05, so a pixel at 0.5 whose four earlier values are also 0.5 becomes
// 0.525. Values outside the band are left alone, so a confident change shows at once. The result
// overwrites p and later enters the history.
void temporal_blend(float* p, const float* h1, const float* h2, const float* h3, const float* h4) {
  for (int i = 0; i < kPlane; ++i) {
    // Widening to double decides the bounds: 0.15f lies just above 0.15 and is blended, while
    // 0.85f lies just above 0.85 and is kept.
    const double v = p[i];
    if (v > 0.15 && v < 0.85)
      p[i] = static_cast<float>(((0.4 * v + 0.3 * h1[i]) + (0.2 * h2[i] + 0.1 * h3[i])) +
                                0.05 * h4[i]);
  }
}

// Restarting the counter gives a new engine ten unblended frames before its history is used.
LeanMobileEngine::LeanMobileEngine() { state.frame_count = 0; }

// This clears the shared state, not something of this object alone, so an old engine must be gone
// before a new one is initialised.
LeanMobileEngine::~LeanMobileEngine() { uninit(); }

bool LeanMobileEngine::ready() const {
  // The outer predictor object exists before the model is loaded, so the inner pointer has to be
  // tested as well.
  return state.predictor && state.predictor->get_predictor() && state.rawdata && state.post_img;
}

int LeanMobileEngine::init(const char** model_paths, int) {
  SEGMENT_LOG("Tarvo figuresegment :\n");
  if (memory_malloc_init() != 0) return -1;
  // Replaced before loading, so that a failed load cannot leave the previous model running.
  state.predictor = std::make_unique<VarsokLitePredictor>();
  std::vector<unsigned char> file;
  if (model_paths != nullptr && model_paths[0] != nullptr) {
    // A file that cannot be read counts as empty.
    std::ifstream in(model_paths[0], std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const int loaded = load_model(file.data(), file.size());
  if (loaded != 0) return loaded;
  // A buffer kept from an earlier init may still hold a frame, so the trial run below gets a blank
  // input. Its output is not read.
  std::memset(state.rawdata.get(), 0, sizeof(float) * 4 * kPlane);
  auto predictor = state.predictor->get_predictor();
  if (!run_network(*predictor)) return -1;
  SEGMENT_LOG("init successfully!\n\n");
  return 0;
}

int LeanMobileEngine::init(const unsigned char* const* model_buffers,
                           const int64_t* model_lengths) {
  SEGMENT_LOG("=========>>>>>>>>>>>>>>>>>init model from buffer 2020-10-12 mac.\n\n");
  if (memory_malloc_init() != 0) return -1;
  state.predictor = std::make_unique<VarsokLitePredictor>();
  // Checked after the predictor was replaced, so bad arguments also drop the model loaded before.
  if (model_buffers == nullptr || model_lengths == nullptr || model_buffers[0] == nullptr ||
      model_lengths[0] < 0)
    return -1;
  const int loaded = load_model(model_buffers[0], static_cast<size_t>(model_lengths[0]));
  if (loaded != 0) return loaded;
  SEGMENT_LOG("init successfully!\n\n");
  return 0;
}

// Resetting an empty pointer does nothing, so a second call is harmless; segment_uninit causes one
// through the destructor. Mask pointers handed out earlier dangle afterwards.
int LeanMobileEngine::uninit() {
  state.yuv.reset();
  state.bgr.reset();
  state.preprocessed.reset();
  state.bgra.reset();
  state.bgra_preprocessed.reset();
  state.post_img.reset();
  state.rawdata.reset();
  state.predictor.reset();
  for (auto& plane : state.history) plane.reset();
  return 0;
}

int LeanMobileEngine::process(const Input_* input, Output_* output) {
  // Counted before any check, so calls that fail below advance it too.
  if (state.frame_count <= 10) ++state.frame_count;
  if (input == nullptr || output == nullptr) {
    SEGMENT_LOG("LeanMobileEngine::process invalid parameters.\n\n");
    return -1;
  }
  // An engine whose init failed has nothing to run.
  if (!ready()) return -2;
  // A frame the engine cannot read is not run on the last one's input.
  if (preprocess_img(input) != 0) return -1;
  auto predictor = state.predictor->get_predictor();
  if (!run_network(*predictor)) return -1;
  std::vector<float> p(kPlane);
  try {
    auto result = predictor->GetOutput(0);
    int64_t count = 1;
    for (int64_t d : result->shape()) count *= d;
    // The probability is the second plane; a shorter output has none.
    if (count < 2 * kPlane) return -1;
    // The output is copied because blending changes it in place.
    std::memcpy(p.data(), result->data<float>() + kPlane, sizeof(float) * kPlane);
  } catch (...) {
    return -1;
  }
  output->data = state.post_img.get();
  if (state.frame_count == 11)
    temporal_blend(p.data(), state.history[0].get(), state.history[1].get(), state.history[2].get(),
                   state.history[3].get());
  // Runs from the oldest slot down, so each plane is copied before it is overwritten: 2 to 3, 1 to
  // 2, then 0 to 1. The other direction would spread the newest plane over all slots.
  for (int k = 3; k > 0; --k)
    std::memcpy(state.history[k].get(), state.history[k - 1].get(), sizeof(float) * kPlane);
  // Stored after blending but before the blur, so smoothing does not build up from frame to frame.
  std::memcpy(state.history[0].get(), p.data(), sizeof(float) * kPlane);
  const cv::Mat probability(kHeight, kWidth, CV_32FC1, p.data());
  cv::Mat blurred;
  cv::GaussianBlur(probability, blurred, cv::Size(5, 5), 0, 0);
  const float* b = blurred.ptr<float>();
  // Clamping comes first because converting an out-of-range float to a byte is undefined. The
  // product is truncated: 0.5 gives 127, and a negative value gives 0.
  for (int i = 0; i < kPlane; ++i)
    output->data[i] = static_cast<unsigned char>(std::min(std::max(b[i], 0.0f), 1.0f) * 255);
  output->height = kHeight;
  output->width = kWidth;
  return 0;
}

bool LeanMobileEngine::check_opencl_env() {
  try {
    // An exception from the probe counts as no OpenCL.
    if (varsok::lite_api::IsOpenCLBackendValid(false)) return true;
  } catch (...) {
  }
  SEGMENT_LOG("OpenCL env is not avalible\n");
  return false;
}

}  // namespace lean_mobile_fst

namespace {

// The C layer's engine and records.
std::unique_ptr<lean_mobile_fst::LeanMobileEngine> engine;
lean_mobile_fst::Input_ input;
// Its data points into the engine's mask buffer and is not owned here.
lean_mobile_fst::Output_ output;

}  // namespace

extern "C" int segment_init(const char** model_paths, int model_count) {
  // The old engine goes first, even when the arguments turn out to be bad, so a failed call never
  // leaves it running.
  if (engine) {
    engine->uninit();
    engine.reset();
  }
  input = {};
  output = {};
  if (model_paths == nullptr || model_count == 0) return -1;
  engine = std::make_unique<lean_mobile_fst::LeanMobileEngine>();
  // The engine object stays even when init fails: segment_process then answers -2 if no predictor
  // was made, and segment_uninit still returns 0. Only the first path is read.
  return engine->init(model_paths, model_count);
}

extern "C" int segment_uninit() {
  if (!engine) return -2;
  engine->uninit();
  engine.reset();
  return 0;
}

extern "C" int segment_process(const unsigned char* data, int width, int height, int format,
                               int rotation, unsigned char** mask, int* mask_width,
                               int* mask_height) {
  if (!engine) return -2;
  if (data == nullptr || mask == nullptr || mask_width == nullptr || mask_height == nullptr ||
      width == 0 || height == 0)
    return -1;
  // The order follows the fields of the struct, with format ahead of the sizes, unlike the
  // parameter list.
  input = {data, format, width, height, rotation};
  const int status = engine->process(&input, &output);
  // On failure the caller's mask pointer and sizes are left untouched.
  if (status != 0) return status;
  *mask = output.data;
  *mask_width = output.width;
  *mask_height = output.height;
  return 0;
}

extern "C" int check_opencl_env() {
  return lean_mobile_fst::LeanMobileEngine::check_opencl_env() ? 1 : 0;
}
