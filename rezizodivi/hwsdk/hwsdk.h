#pragma once
// The handwriting and shape recognition engine as its users see it: four C entry points and the
// recogniser object they make.
#include <cstdint>
#include <string>
#include <vector>

namespace ocr_engine {

class HwRecorIntface {
 public:
  // The result of a graph rebuild, one entry per rebuilt shape; points are flat x0, y0, x1,
  // y1, ... in the input space. Passed in empty; the recogniser appends.
  struct RecoGraphicItem {
    std::vector<int> graph_ids;  // 8: no shape
    std::vector<bool> rebuild_flags;
    std::vector<std::vector<float>> points;
    float score = 0;  // the probability of the recognised class
  };

  virtual ~HwRecorIntface() = default;
  virtual bool load_model(const void* data, size_t size) = 0;
  virtual void unload_model() = 0;
  virtual std::string code_version() = 0;
  virtual std::string model_version() = 0;
  // 0: each point is two 16-bit values.
  virtual bool set_points_type(int type) = 0;
  // 3: graph (shape) rebuilding.
  virtual bool set_engine_mode(int mode) = 0;
  virtual bool clear_points() = 0;
  // One stroke of (x, y) pairs ended by (65535, 0).
  virtual bool append_points(const uint16_t* points) = 0;
  virtual bool reco_graphic(RecoGraphicItem& item) = 0;
};

}  // namespace ocr_engine

extern "C" {
// Null when no recogniser can be made.
ocr_engine::HwRecorIntface* hwsdk_create_hw_recor();
void hwsdk_destroy_hw_recor(ocr_engine::HwRecorIntface* recor);
// Levels: 1 and 2 errors, 3 warnings, 4 information, 5 debug.
void hwsdk_set_logger(void (*logger)(int level, const char* text));
void hwsdk_set_log_level(int level);
}
