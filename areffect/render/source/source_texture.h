#pragma once

#include <atomic>
#include <cstdint>

#include "areffect/render/node/node.h"

// Texture inputs that keep a ring of stamped copies of the incoming
// texture, so that the targets at index 0 can be shown the frame whose time
// the caller names (synchronised with face results). Targets at index 1 are
// live readers and always get the uncached frame.
namespace ae {

class OESCacheFilter;

class SourceTexture : public Source {
 public:
  // Internal type 0 samples external textures; a cache count of 0 means 4.
  SourceTexture(RotationMode rotation, int internal_type, int cache_count);
  ~SourceTexture() override;

  uint32_t get_texture_id();
  void set_texture_id(uint32_t name, int width, int height, int target);
  void set_matrix_param(float* matrix);
  // Any thread; only while synchronised.
  void set_pts_param(int64_t pts);
  // Both take effect at the start of the next frame.
  void active_sync_frame(int) override { sync_toggle_pending_ = !sync_mode_; }
  void deactive_sync_frame() override { sync_toggle_pending_ = sync_mode_; }
  void set_texture_scale(float x, float y) override;
  void set_texture_rotation(RotationMode rotation) override;
  void cache_current_tex_with_pts(int64_t time);
  void update_targets(int64_t time) override;

  bool sync_mode() const { return sync_mode_; }
  int64_t current_pts() const { return pts_atomic_.load(); }
  OESCacheFilter* cache_filter() const { return cache_filter_; }

 protected:
  bool size_changed_ = false;
  bool sync_mode_ = false;
  bool sync_toggle_pending_ = false;
  OESCacheFilter* cache_filter_ = nullptr;
  std::atomic<int64_t> pts_atomic_{-1};
};

class SourceAbsoluteSync : public SourceTexture {
 public:
  SourceAbsoluteSync(RotationMode rotation, int internal_type, int cache_count);
  void update_targets(int64_t time) override;

  static void sleep_ms(unsigned ms);
  static int64_t get_system_time_in_ms();

 private:
  int64_t live_pts_ = -1;
};

}  // namespace ae
