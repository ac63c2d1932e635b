/*
 * Counts frames against a clock, turns a finished window into a rounded rate and lays the rate out
 * as a map of processed and skipped frames. A query counts its frame first, then uses the same
 * counter, modulo the map's size, as its position in the map.
 */
#include "areffect/qzar_effect/effect_frame_stat.h"

#include <algorithm>
#include <cstdio>

#include "areffect/qzar_effect/effect_clock.h"

namespace qzar {

EffectFrameStat::EffectFrameStat(Clock clock)
    : clock_(clock ? std::move(clock) : Clock(&get_timestamp_milliseconds)) {}

void EffectFrameStat::reset_frames() {
  window_start_ = clock_();
  frames_ = 0;
}

void EffectFrameStat::measure(double elapsed) {
  measured_rate_ =
      static_cast<int32_t>(static_cast<float>(static_cast<double>(frames_) * 1000.0 / elapsed) +
                           0.5f);
}

void EffectFrameStat::process() {
  const double now = clock_();
  if (window_start_ < 1) {
    calculate_fps_map();
    window_start_ = clock_();
    frames_ = 1;
  } else {
    ++frames_;
  }
  const double elapsed = now - window_start_;
  if (elapsed < window_length_) return;
  if (measured_rate_ == -1) {
    // The first measurement only; the map follows at the next window's end.
    measure(elapsed);
    // Neither the start nor the count is renewed here, so the next frame measures again over the
    // slightly longer window and builds the map.
    return;
  }
  measure(elapsed);
  calculate_fps_map();
  window_start_ = clock_();
  frames_ = 0;
}

void EffectFrameStat::query_current_and_next(EFFECT_FRAME_TYPE* current,
                                             EFFECT_FRAME_TYPE* next) {
  process();
  const size_t n = map_.size();
  const size_t f = static_cast<size_t>(std::max(frames_, 0));
  if (current != nullptr) *current = map_[f % n].kind;
  if (next != nullptr) *next = map_[(f + 1) % n].kind;
}

void EffectFrameStat::calculate_fps_map() {
  const int32_t n = measured_rate_;
  std::vector<EffectFrameInfo> map;
  if (n <= 1) {
    map.push_back(EffectFrameInfo{0, EFFECT_FRAME_PROCESSED});
  } else {
    map.resize(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) map[j].index = j;
    const int32_t skip = std::max(n - target_rate_, 0);
    const int32_t keep = n - skip;
    // At 30 frames a second skip and keep are both 15 and step is 2, so entries 1, 3, 5 up to 29
    // are skipped. At 60, skip is 45 and keep 15, so this branch keeps 0, 4, 8 up to 56.
    if (skip > keep) {
      for (auto& entry : map) entry.kind = EFFECT_FRAME_SKIPPED;
      for (int32_t k = 0; k < keep; ++k) {
        map[static_cast<int32_t>(static_cast<double>(k) * n / keep)].kind =
            EFFECT_FRAME_PROCESSED;
      }
    } else if (skip > 0) {
      // Here step is at least 2, so the indexes are distinct and entry 0 stays processed.
      const double step = static_cast<double>(n) / skip;
      for (int32_t k = 0; k < skip; ++k) {
        map[(static_cast<int32_t>(step * k) + 1) % n].kind = EFFECT_FRAME_SKIPPED;
      }
    }
  }
  map_ = std::move(map);
  // A map built from no measured rate prints an empty pattern.
  std::printf("VQDebug: %s \n", n <= 0 ? "" : pattern().c_str());
}

std::string EffectFrameStat::pattern() const {
  std::string out;
  out.reserve(map_.size());
  for (const auto& entry : map_) out += entry.kind == EFFECT_FRAME_SKIPPED ? 'x' : '_';
  return out;
}

}  // namespace qzar
