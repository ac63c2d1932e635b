/*
 * Hands an incoming texture to its targets, either live or by way of the copies held in a cache
 * filter. In SourceTexture a frame runs in a fixed order: pending sync toggle, live targets,
 * lookup of the cached copy, caching of the new frame, cached targets. pts_atomic_ is shared
 * between threads and holds the stamp to look up, set by set_pts_param while synchronised and by
 * the caching otherwise. SourceAbsoluteSync caches first and then waits for that stamp to catch
 * up.
 */
#include "areffect/render/source/source_texture.h"

#include <sys/time.h>
#include <time.h>

#include <map>

#include "areffect/render/filter/utility_filters.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/texture_object.h"
#include "areffect/render/output/pixel_reader.h"

namespace ae {

SourceTexture::SourceTexture(RotationMode rotation, int internal_type, int cache_count) {
  rotation_ = rotation;
  texture_object_ = new TextureObject(0, 0, false, &TextureObject::_s_default_texture_attributes);
  cache_filter_ = OESCacheFilter::create(cache_count == 0 ? 4 : cache_count,
                                         internal_type != 0 ? 1 : 0);
}

SourceTexture::~SourceTexture() {
  deactive_sync_frame();
  if (cache_filter_ != nullptr) cache_filter_->Source::release();
}

uint32_t SourceTexture::get_texture_id() { return texture_object_->get_texture(); }

void SourceTexture::set_texture_id(uint32_t name, int width, int height, int target) {
  // A new size under the same name counts as a change too. update_targets passes the flag to the
  // cache filter after the frame's draws and clears it.
  if (texture_object_->get_texture() != name || texture_object_->width != width ||
      texture_object_->height != height) {
    size_changed_ = true;
  }
  texture_object_->set_texture(name, width, height, target);
}

void SourceTexture::set_matrix_param(float* matrix) {
  if (cache_filter_ != nullptr && cache_filter_->property_helper()->has_property("tex_matrix")) {
    cache_filter_->property_helper()->set_property("tex_matrix", matrix);
  }
}

void SourceTexture::set_pts_param(int64_t pts) {
  if (sync_mode_) pts_atomic_.store(pts);
}

void SourceTexture::set_texture_scale(float x, float y) {
  if (cache_filter_ != nullptr) cache_filter_->set_texture_scale(x, y);
}

void SourceTexture::set_texture_rotation(RotationMode rotation) {
  rotation_ = rotation;
  if (cache_filter_ != nullptr) cache_filter_->resize_cache_count(4);
}

void SourceTexture::cache_current_tex_with_pts(int64_t time) {
  if (cache_filter_ == nullptr) return;
  cache_filter_->set_input_texture_object(texture_object_, rotation_, 0);
  cache_filter_->update(time);
  // Unsynchronised, the stamp follows the newest cached frame. Synchronised, it belongs to the
  // caller and just the initial -1 is replaced, which gives the lookup a stamp before the first
  // set_pts_param.
  if (!sync_mode_ || pts_atomic_.load() == -1) pts_atomic_.store(time);
}

void SourceTexture::update_targets(int64_t time) {
  if (sync_toggle_pending_) {
    sync_toggle_pending_ = false;
    sync_mode_ = !sync_mode_;
  }
  if (targets_.empty() || cache_filter_ == nullptr) return;
  // Iterating over a copy stays valid if a target's update adds or removes targets.
  const std::map<Target*, int> targets = targets_;
  bool consumed = false;
  for (const auto& [t, index] : targets) {
    if (index != 1) continue;
    t->set_input_texture_object(texture_object_, NO_ROTATION, 0);
    t->update(time);
    if (auto* reader = dynamic_cast<BasePixelReader*>(t)) {
      consumed = consumed || reader->is_current_frame_consumed();
    }
  }
  const int64_t pts = pts_atomic_.load();
  TextureObject* cached = cache_filter_->get_texture_by_pts(pts);
  const int free_slots = cache_filter_->get_valid_cache_size(pts);
  // While synchronised, a new frame is cached only if a pixel reader at index 1 has consumed the
  // current one and a slot is free. With no such reader the cache keeps what it has.
  if (!sync_mode_ || (consumed && free_slots > 0)) cache_current_tex_with_pts(time);
  if (cached != nullptr) {
    const int64_t shown = pts_atomic_.load();
    for (const auto& [t, index] : targets) {
      if (index != 0) continue;
      t->set_input_texture_object(cached, NO_ROTATION, 0);
      t->update(shown);
    }
  }
  if (size_changed_) {
    cache_filter_->set_need_change_tex_size();
    size_changed_ = false;
  }
}

SourceAbsoluteSync::SourceAbsoluteSync(RotationMode rotation, int internal_type, int cache_count)
    : SourceTexture(rotation, internal_type, cache_count) {
  live_pts_ = -1;
  // This class's update_targets does not apply sync_toggle_pending_, so the mode set here stays on
  // and set_pts_param keeps working.
  sync_mode_ = true;
}

void SourceAbsoluteSync::sleep_ms(unsigned ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>((ms * 1000) % 1000000) * 1000};
  nanosleep(&ts, nullptr);
}

int64_t SourceAbsoluteSync::get_system_time_in_ms() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

void SourceAbsoluteSync::update_targets(int64_t time) {
  if (cache_filter_ == nullptr) return;
  const std::map<Target*, int> targets = targets_;
  for (const auto& [t, index] : targets) {
    if (index != 1) continue;
    t->set_input_texture_object(texture_object_, NO_ROTATION, 0);
    t->update(time);
    live_pts_ = time;
  }
  cache_filter_->set_input_texture_object(texture_object_, rotation_, 0);
  cache_filter_->update(time);
  // Blocks until a set_pts_param call from another thread reaches the live stamp. With time 10000
  // it gives up once the clock passes 11000, so time has to be wall-clock milliseconds. Without a
  // target at index 1, live_pts_ stays -1 and a stamp of -1 or more does not wait.
  while (pts_atomic_.load() < live_pts_) {
    if (get_system_time_in_ms() - time > 1000) break;
    sleep_ms(2);
  }
  TextureObject* cached = cache_filter_->get_texture_by_pts(pts_atomic_.load());
  if (cached == nullptr) return;
  for (const auto& [t, index] : targets) {
    if (index != 0) continue;
    t->set_input_texture_object(cached, NO_ROTATION, 0);
    t->update(time);
  }
}

}  // namespace ae
