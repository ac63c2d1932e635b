#pragma once
// The handwriting and shape recognition engine as its users see it: five C entry points, the
// recogniser interface they make and its result records.
//
// A recogniser is used by one thread at a time; every call runs to its end on that thread. The
// log sink and level are process-wide and set before recognition starts. Points are streams of
// 16-bit values: x, y per point (type 0) or x, y and a skipped value (type 1); (0xFFFF, 0) ends a
// stroke and (0xFFFF, 0xFFFF) ends a whole input.
#include <cstdint>
#include <string>
#include <vector>

namespace ocr_engine {

// One text result in plain C form: at most 49 units of text and a terminating 0.
struct HwRecoResult {
  char16_t text[50];
  int len;
  float score;
};

class HwRecorIntface {
 public:
  // The box of one recognised character in input coordinates; all four 0xFFFF for a character
  // without a position.
  struct Border {
    uint16_t x_min;
    uint16_t y_min;
    uint16_t x_max;
    uint16_t y_max;
  };

  struct RecoHzItem {
    std::u16string text;
    float score = 0;
    std::vector<Border> borders;  // one per recognised character
    std::vector<int> line_ids;    // the line of each character, from 0 over the whole input
    unsigned char reserved[16] = {};
  };

  // One entry per rebuilt shape; points are flat x0, y0, x1, y1, ... in input coordinates.
  // Passed in empty; the recogniser appends.
  struct RecoGraphicItem {
    std::vector<int> graph_ids;  // 8: no shape
    std::vector<bool> rebuild_flags;
    std::vector<std::vector<float>> points;
    float score = 0;  // the probability of the recognised category path
  };

  virtual ~HwRecorIntface() = default;
  // Loads a resource package from a file or from memory (the caller may free it on return);
  // false leaves the recogniser disabled.
  virtual bool load_model(const char* path) = 0;
  virtual bool load_model(const unsigned char* data, unsigned long size) = 0;
  // Back to the created state; always true.
  virtual bool unload_model() = 0;
  virtual bool enabel() const = 0;
  virtual std::string code_version() const = 0;
  virtual std::string model_version() const = 0;
  // 0 words streamed into the splitter, 1 single characters, 2 whole-input words, 3 shape
  // rebuilding, 4 formulas.
  virtual bool set_engine_mode(int mode) = 0;
  virtual bool set_points_type(int type) = 0;
  // A whole input, strokes ended by (0xFFFF, 0), the input by (0xFFFF, 0xFFFF).
  virtual bool input_points(const unsigned short* points) = 0;
  virtual bool clear_points() = 0;
  // One stroke, read up to and including its end mark.
  virtual bool append_points(const unsigned short* points) = 0;
  // Up to max_num alternatives of the whole input; the number written (0 on failure).
  virtual int reco_wenzi_v1(RecoHzItem* results, unsigned int max_num) = 0;
  virtual int reco_wenzi_v1_c(HwRecoResult* results, unsigned int max_num) = 0;
  // The streamed writing's best text, appended to result.
  virtual bool reco_wenzi(RecoHzItem* result) = 0;
  virtual bool reco_graphic(RecoGraphicItem& result) = 0;
  virtual bool reco_formula(std::u16string& result) = 0;
};

}  // namespace ocr_engine

extern "C" {
// Null when no recogniser can be made; the caller owns the result.
ocr_engine::HwRecorIntface* hwsdk_create_hw_recor();
// Null is ignored.
void hwsdk_destroy_hw_recor(ocr_engine::HwRecorIntface* recor);
// 0, or -1 (the previous sink stays) for a null sink or one the inference engine refuses.
int hwsdk_set_logger(void (*logger)(int level, const char* text));
// Levels: 1 fatal, 2 errors, 3 warnings, 4 information; 0 or below silences the engine.
void hwsdk_set_log_level(int level);
int hwsdk_get_log_level();
}
