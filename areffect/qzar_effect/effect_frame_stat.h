#pragma once
// The frame limiter. It measures the host's frame rate over ten-second
// windows and, above the target of 15 frames a second, lays out which frames
// of each second are processed and which are answered with the last cached
// picture. The first window runs on a one-entry map: every frame processed.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qzar {

enum EFFECT_FRAME_TYPE : int32_t {
  EFFECT_FRAME_PROCESSED = 0,
  EFFECT_FRAME_SKIPPED = 1,
};

struct EffectFrameInfo {
  double index = 0;  // the entry's position in the map
  EFFECT_FRAME_TYPE kind = EFFECT_FRAME_PROCESSED;
};

class EffectFrameStat {
 public:
  using Clock = std::function<double()>;  // milliseconds

  // `clock` defaults to qzar::get_timestamp_milliseconds.
  explicit EffectFrameStat(Clock clock = nullptr);

  // Counts this frame and answers its kind and the next frame's.
  void query_current_and_next(EFFECT_FRAME_TYPE* current, EFFECT_FRAME_TYPE* next);

  // The counting step of a query; renews measurement and map at window ends.
  void process();
  // Rebuilds the map from the measured rate and prints its pattern.
  void calculate_fps_map();

  void reset_frames();
  void add_frame() { ++frames_; }
  static int32_t round_fps(float fps) { return static_cast<int32_t>(fps + 0.5f); }
  void output_frames() {}

  int32_t measured_rate() const { return measured_rate_; }
  const std::vector<EffectFrameInfo>& frame_map() const { return map_; }
  // The map as printed: "x" skipped, "_" processed.
  std::string pattern() const;

 private:
  void measure(double elapsed);

  Clock clock_;
  int32_t target_rate_ = 15;
  double window_length_ = 10000.0;
  double window_start_ = 0;
  int32_t frames_ = 0;
  int32_t measured_rate_ = -1;
  std::vector<EffectFrameInfo> map_;
};

}  // namespace qzar
