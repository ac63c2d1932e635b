/*
 * Owns the render graph: one input source, the recorded filters, the output targets and the pixel
 * readers, and the links between them. Frames enter through the source setters, and render makes
 * the source push them through whatever is linked. The pointers camera_filter and output_filter
 * remember the two ends of the filter chain, so sources and targets created later can be attached
 * to them. Much of the work on sources, targets and readers runs as jobs on the render context,
 * while separate mutexes guard the filter, target and reader collections.
 */
#include "areffect/render/manager/filter_manager.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <vector>

#include "areffect/engine/base/io/asset.h"
#include "areffect/engine/base/math/ar_math.h"
#include "areffect/engine/base/utils/ar_utils.h"
#include "areffect/engine/base/utils/time_util.h"
#include "areffect/engine/bridge/ar_bridge.h"
#include "areffect/engine/bridge/map_data.h"
#include "areffect/render/base/context.h"
#include "areffect/render/filter/filter.h"
#include "areffect/render/filter/utility_filters.h"
#include "areffect/render/gl/pixel_info.h"
#include "areffect/render/gl/texture_object.h"
#include "areffect/render/output/pixel_reader.h"
#include "areffect/render/source/source_camera.h"
#include "areffect/render/source/source_texture.h"

namespace ae {

FilterManager* FilterManager::_instance = nullptr;
std::mutex FilterManager::_instance_lock;
// Recursive, so a thread walking the filters under this lock may enter code that takes it again.
std::recursive_mutex FilterManager::_pipeline_lock;
std::mutex FilterManager::_output_targets_lock;
std::mutex FilterManager::_pixel_readers_lock;
onEffectFilterRegisterCallback* FilterManager::_effect_filter_register = nullptr;

namespace {

// Callers capture locals by reference and read results right after the call, so this relies on
// run_sync returning only when the job is done.
void on_context(const std::function<void()>& job) { Context::get_instance()->run_sync(job); }

// The decimal address serves as an output target's id: 0x1000 becomes "4096". It identifies a
// target only while that target lives, since a later allocation may reuse the address.
std::string address_text(const void* p) {
  return std::to_string(reinterpret_cast<uintptr_t>(p));
}

}  // namespace

FilterManager* FilterManager::get_instance() {
  std::lock_guard<std::mutex> lock(_instance_lock);
  if (_instance == nullptr) _instance = new (std::nothrow) FilterManager();
  return _instance;
}

void FilterManager::release_instance() {
  FilterManager* m;
  {
    std::lock_guard<std::mutex> lock(_instance_lock);
    m = _instance;
    _instance = nullptr;
  }
  // The delete happens after the lock is dropped: the destructor calls reset_filter_manager, which
  // takes _instance_lock, and locking a std::mutex twice on one thread would deadlock.
  delete m;
}

FilterManager::~FilterManager() { reset_filter_manager(); }

// ---- input source ----

bool FilterManager::create_input_source(SourceType kind, RotationMode rotation,
                                        InternalTexType tex_type) {
  // A reset leaves released set and further resets return early; clearing it here lets the next
  // reset tear down what is built from now on.
  released = false;
  source_type = kind;
  if (input_source != nullptr) {
    Source* old = input_source;
    input_source = nullptr;
    on_context([old] {
      old->remove_all_targets();
      delete old;
    });
  }
  bool made = true;
  on_context([&] {
    switch (kind) {
      case SOURCE_TYPE_TEXTURE:
        input_source = new SourceTexture(rotation, tex_type, 0);
        break;
      case SOURCE_TYPE_ABSOLUTE_SYNC:
        input_source = new SourceAbsoluteSync(rotation, tex_type, 1);
        break;
      case SOURCE_TYPE_CAMERA:
        input_source = SourceCamera::create();
        break;
      default:
        made = false;
    }
  });
  // By now the previous source is gone and source_type holds the new kind, even when an
  // unsupported kind makes this return false.
  if (!made || input_source == nullptr) return false;
  // The filter remembered by connect_filter_to_camera is linked to the new source, so replacing
  // the source keeps the chain's entry.
  if (camera_filter != nullptr) input_source->add_target(camera_filter);
  return true;
}

bool FilterManager::destroy_input_source() {
  // camera_filter is left as it is, so a source created later is linked to the same filter again.
  // Having no source also counts as success.
  Source* s = input_source;
  input_source = nullptr;
  if (s != nullptr) {
    on_context([s] {
      s->remove_all_targets();
      s->release();
    });
  }
  return true;
}

void FilterManager::set_input_source_rotation(RotationMode rotation) {
  if (input_source != nullptr) input_source->set_texture_rotation(rotation);
}

void FilterManager::set_source_sync_property(bool on) {
  if (input_source == nullptr) return;
  if (on) {
    input_source->active_sync_frame(5);
  } else {
    input_source->deactive_sync_frame();
  }
}

// The upload setters exist only on the camera source; another kind ignores
// them rather than being misread as one.
void FilterManager::update_source_data(const void* plane, const void* plane2, int width,
                                       int height, RotationMode rotation) {
  // The cast also gives null when there is no input source, so this one test covers both cases.
  auto* cam = dynamic_cast<SourceCamera*>(input_source);
  if (cam == nullptr) return;
  on_context([&] { cam->set_frame_data(plane, plane2, width, height, rotation); });
}

void FilterManager::update_source_texture(uint32_t luma, uint32_t chroma, int width, int height,
                                          RotationMode rotation) {
  auto* cam = dynamic_cast<SourceCamera*>(input_source);
  if (cam == nullptr) return;
  on_context([&] { cam->set_yuv_texture(luma, chroma, width, height, rotation); });
}

void FilterManager::update_source_texture(uint32_t name, int width, int height,
                                          RotationMode rotation) {
  auto* cam = dynamic_cast<SourceCamera*>(input_source);
  if (cam == nullptr) return;
  on_context([&] { cam->set_rgba_texture(name, width, height, rotation); });
}

// ---- wiring ----

bool FilterManager::connect_filter_to_camera(const std::string& id) {
  Filter* f = get_filter_by_id(id);
  if (f == nullptr) return false;
  // Stored before the source check on purpose of order: with no source yet the call returns false,
  // but create_input_source will make the link later.
  camera_filter = f;
  if (input_source == nullptr) return false;
  input_source->add_target(f, 0);
  return true;
}

bool FilterManager::connect_filter_to_output(const std::string& id) {
  // An unknown id clears the output filter, and targets created after that stay unattached until a
  // later connect succeeds.
  output_filter = get_filter_by_id(id);
  if (output_filter == nullptr) return false;
  std::lock_guard<std::mutex> lock(_output_targets_lock);
  for (Target* t : output_targets) output_filter->add_target(t);
  return true;
}

// Links the source straight to the output targets with no filter between them.
void FilterManager::connect_camera_with_targets() {
  if (input_source == nullptr) return;
  std::lock_guard<std::mutex> lock(_output_targets_lock);
  for (Target* t : output_targets) input_source->add_target(t, 0);
}

bool FilterManager::connect_filters_by_id(const std::string& from, const std::string& to) {
  Filter* a = get_filter_by_id(from);
  Filter* b = get_filter_by_id(to);
  if (a == nullptr || b == nullptr) return false;
  return a->add_target(b) != nullptr;
}

bool FilterManager::disconnect_filters_by_id(const std::string& from, const std::string& to) {
  Filter* a = get_filter_by_id(from);
  Filter* b = get_filter_by_id(to);
  if (a == nullptr || b == nullptr) return false;
  a->remove_target(b, true);
  return true;
}

// Puts the new filter in the old one's place: it first takes over the downstream targets, each
// with its index, and is then linked to the upstream. If old_id feeds C at 0 and D at 1, new_id
// ends up feeding C at 0 and D at 1.
bool FilterManager::change_filters_by_id(const std::string& upstream, const std::string& old_id,
                                         const std::string& new_id) {
  Filter* up = get_filter_by_id(upstream);
  Filter* old_f = get_filter_by_id(old_id);
  Filter* new_f = get_filter_by_id(new_id);
  if (up == nullptr || old_f == nullptr || new_f == nullptr) return false;
  // The map is copied so that the loop does not depend on the filter's own container while links
  // change.
  const std::map<Target*, int> targets = old_f->get_targets();
  for (const auto& [t, index] : targets) new_f->add_target(t, index);
  up->add_target(new_f);
  // With release: the upstream's reference on the old filter and its
  // consumed notice go with the link. Kept, the old filter would notify an
  // upstream that may be freed before it draws again.
  up->remove_target(old_f, true);
  return false;
}

// Cuts the links but keeps the filters recorded. Pixel readers attached to a filter or the source
// lose their link too, though they stay in pixel_readers; reconfig_pixel_reader attaches them
// again.
bool FilterManager::remove_all_filters_connections() {
  if (input_source != nullptr) input_source->remove_all_targets();
  std::lock_guard<std::recursive_mutex> lock(_pipeline_lock);
  for (const auto& entry : filters) {
    if (Filter* f = recorded_filter(entry.first)) f->remove_all_targets();
  }
  return true;
}

// Each map value is the filter's global flag, and only filters whose flag equals the argument are
// released. With {a: false, b: true}, passing false releases a and keeps b. The links of the kept
// filters are cut as well, and both chain ends are forgotten, so the graph must be connected again
// afterwards.
void FilterManager::release_filters(bool global) {
  remove_all_filters_connections();
  ContextDispatcher::get_instance()->run_sync(
      [&] {
        // Taken inside the job: if the caller held it across run_sync and the job ran on another
        // thread, the two would wait for each other.
        std::lock_guard<std::recursive_mutex> lock(_pipeline_lock);
        for (auto it = filters.begin(); it != filters.end();) {
          if (it->second != global) {
            ++it;
            continue;
          }
          // The filter is looked up before the erase because the key lives in the map entry. The
          // erase then returns the next valid iterator.
          Filter* f = recorded_filter(it->first);
          it = filters.erase(it);
          release_filter(f);
        }
        camera_filter = nullptr;
        output_filter = nullptr;
      },
      0);
}

bool FilterManager::release_filter(Filter* filter) {
  if (filter == nullptr) return true;
  // The remembered chain ends must not outlive the filter, since later calls add and remove
  // targets through them.
  if (camera_filter == filter) camera_filter = nullptr;
  if (output_filter == filter) output_filter = nullptr;
  filter->remove_all_targets();
  // A filter is a source and a target at once; the qualified name selects the Source side's
  // release. The entry in filters is left to the caller, which erases it first.
  filter->Source::release();
  return true;
}

// ---- frame ----

void FilterManager::render(int64_t time) {
  on_context([&] {
    // The callback runs before the source is checked, so it is called even when there is nothing
    // to draw.
    if (algo_data_ready_callback != nullptr) algo_data_ready_callback->on_algo_cache_data_ready();
    if (input_source == nullptr) return;
    // A negative time means that the caller supplies none; 0 and above goes to the source
    // unchanged.
    if (time < 0) {
      TimeUtil::get_time_native();
      time = TimeUtil::get_daytime();
    }
    input_source->proceed(true, time);
  });
}

// ---- output targets ----

std::string FilterManager::create_output_target(TextureObject* texture, RotationMode rotation,
                                                FillMode fill) {
  if (texture == nullptr) return "";
  // Held as a Target pointer because ids are compared with the Target pointers in the set. Under
  // multiple inheritance the same object may have another address as a TargetTexture.
  TargetTexture* target = nullptr;
  on_context([&] {
    target = new TargetTexture(fill, texture);
    target->rotation = rotation;
  });
  // Without an output filter the target is only recorded; connect_filter_to_output or
  // connect_camera_with_targets attaches it later.
  if (output_filter != nullptr) output_filter->add_target(target);
  std::lock_guard<std::mutex> lock(_output_targets_lock);
  output_targets.insert(target);
  return address_text(target);
}

bool FilterManager::remove_output_target_by_id(const std::string& id) {
  std::lock_guard<std::mutex> lock(_output_targets_lock);
  for (auto it = output_targets.begin(); it != output_targets.end(); ++it) {
    if (address_text(*it) != id) continue;
    Target* t = *it;
    // A target can hang on the output filter, the source or both, so it is detached from both
    // before its reference is released.
    if (output_filter != nullptr) output_filter->remove_target(t, true);
    if (input_source != nullptr) input_source->remove_target(t, true);
    on_context([t] { t->release(); });
    output_targets.erase(it);
    // The erase has invalidated the iterator, so the loop must end here.
    return true;
  }
  return false;
}

bool FilterManager::release_output_targets() {
  {
    std::lock_guard<std::mutex> lock(_output_targets_lock);
    // A target still attached to the source would be left dangling there.
    for (Target* t : output_targets) {
      if (input_source != nullptr) input_source->remove_target(t, true);
      if (output_filter != nullptr) output_filter->remove_target(t, true);
      on_context([t] { t->release(); });
    }
    output_targets.clear();
  }
  // This also drops other targets of the output filter, such as pixel readers attached at
  // "target".
  if (output_filter != nullptr) output_filter->remove_all_targets();
  return true;
}

namespace {
// Finds a target by its address text and runs fn on it while the lock is held. The mutex is not
// recursive, so fn must not call a manager method that takes it. An unknown id does nothing.
template <class Fn>
void with_target(std::set<Target*>& targets, std::mutex& lock, const std::string& id, Fn fn) {
  std::lock_guard<std::mutex> guard(lock);
  for (Target* t : targets) {
    if (address_text(t) == id) {
      fn(t);
      return;
    }
  }
}
}  // namespace

void FilterManager::set_output_target_size_by_addr(const std::string& id, int w, int h) {
  with_target(output_targets, _output_targets_lock, id, [&](Target* t) { t->on_size_changed(w, h); });
}

void FilterManager::set_output_target_rotate_by_addr(const std::string& id, RotationMode rotation) {
  with_target(output_targets, _output_targets_lock, id, [&](Target* t) {
    if (auto* v = dynamic_cast<TargetView*>(t)) {
      v->rotation = rotation;
      // Writing the rotation field does not touch the matrix by itself, so the update is requested
      // explicitly.
      v->_update_display_matrix();
    }
  });
}

void FilterManager::update_target_texture_by_addr(const std::string& id, TextureObject* texture) {
  with_target(output_targets, _output_targets_lock, id, [&](Target* t) {
    if (auto* tt = dynamic_cast<TargetTexture*>(t)) tt->set_texture_object(texture);
  });
}

void FilterManager::set_watermark_tex(bool on, const std::string& id,
                                      const WatermarkTexInfo* info) {
  with_target(output_targets, _output_targets_lock, id, [&](Target* t) {
    if (auto* v = dynamic_cast<TargetView*>(t)) v->set_watermark_tex(on, info);
  });
}

void FilterManager::get_snap_shot_pic(OnSnapShotFinishCallback* callback) {
  std::lock_guard<std::mutex> lock(_output_targets_lock);
  if (output_targets.empty()) return;
  // The set is ordered by address, so with several targets the first is not necessarily the
  // oldest. If it is not a TargetView, the callback is not passed on.
  if (auto* view = dynamic_cast<TargetView*>(*output_targets.begin())) view->read_pixel(callback);
}

size_t FilterManager::output_target_count() {
  std::lock_guard<std::mutex> lock(_output_targets_lock);
  return output_targets.size();
}

// ---- pixel readers ----

void FilterManager::attach_pixel_reader(BasePixelReader* reader) {
  const std::string& at = reader->source_id();
  if (at.empty() || at == "camera") {
    if (input_source != nullptr) input_source->add_target(reader, 1);
  } else if (at == "target") {
    if (output_filter != nullptr) output_filter->add_target(reader);
  } else if (Filter* f = get_filter_by_id(at)) {
    f->add_target(reader);
  }
}

void FilterManager::detach_pixel_reader(BasePixelReader* reader) {
  const std::string& at = reader->source_id();
  if (at.empty() || at == "camera") {
    if (input_source != nullptr) input_source->remove_target(reader, true);
  } else if (at == "target") {
    if (output_filter != nullptr) output_filter->remove_target(reader, true);
  } else if (Filter* f = get_filter_by_id(at)) {
    f->remove_target(reader, true);
  }
}

void FilterManager::create_pixel_reader(PixelInfo* info, OnPixelReadFinishCallback* callback) {
  if (info == nullptr) return;
  on_context([&] {
    BasePixelReader* reader = nullptr;
    // The groups match PixelInfo::buffer_bytes: 3 bytes per pixel for 2 and 8, 4 for 0 and 1, and
    // the YUV layouts for 3 to 6.
    switch (info->get_pixel_format()) {
      case 2:
      case 8:
        reader = new ThreeChannelPixelReader(info, callback);
        break;
      case 0:
      case 1:
        reader = new FourChannelPixelReader(info, callback);
        break;
      case 3:
      case 4:
      case 5:
      case 6:
        reader = new YUVPixelReader(info, callback);
        break;
      default:
        // This leaves only the job; no reader has been made or recorded for the unknown format.
        return;
    }
    reader->user_value = info->user_value;
    attach_pixel_reader(reader);
    std::lock_guard<std::mutex> lock(_pixel_readers_lock);
    // The reader is recorded even if attaching found no place for it, so reconfig_pixel_reader can
    // try again once the graph is connected.
    pixel_readers.push_back(reader);
  });
}

void FilterManager::set_pixel_reader_rotation(RotationMode rotation) {
  std::lock_guard<std::mutex> lock(_pixel_readers_lock);
  for (BasePixelReader* r : pixel_readers) r->set_pixel_reader_rotation(rotation);
}

void FilterManager::set_pixel_reader_rotation(PixelInfo* info, RotationMode rotation) {
  std::lock_guard<std::mutex> lock(_pixel_readers_lock);
  for (BasePixelReader* r : pixel_readers) {
    // Only the first matching reader is turned, even if several match.
    if (is_target_pixel_reader(r, info)) {
      r->set_pixel_reader_rotation(rotation);
      return;
    }
  }
}

void FilterManager::reconfig_pixel_reader() {
  std::lock_guard<std::mutex> lock(_pixel_readers_lock);
  for (BasePixelReader* r : pixel_readers) attach_pixel_reader(r);
}

bool FilterManager::is_target_pixel_reader(BasePixelReader* reader, PixelInfo* info) const {
  if (reader == nullptr || info == nullptr) return false;
  const PixelInfo::Attributes* ra = reader->get_pixel_attributes();
  // The static cast holds because a PixelInfo returns the PixelInfo::Attributes it owns.
  const auto* ia = static_cast<const PixelInfo::Attributes*>(info->get_attributes());
  if (ra == nullptr || ia == nullptr) return false;
  // Scaled sizes are compared after truncation to int: a 720 × 1280 reader at scale 0.5 matches a
  // 360 × 640 info at scale 1. The hash covers pixel format and texture type but not rotation, so
  // turning a reader does not stop it from matching.
  return static_cast<int>(reader->get_pixel_width() * ra->scale_x) ==
             static_cast<int>(info->width * ia->scale_x) &&
         static_cast<int>(reader->get_pixel_height() * ra->scale_y) ==
             static_cast<int>(info->height * ia->scale_y) &&
         ra->_get_hash() == ia->_get_hash() && reader->source_id() == info->source_id;
}

void FilterManager::release_pixel_read_target_list(PixelInfo* info,
                                                   OnPixelRemovedCallback* callback) {
  if (info == nullptr) return;
  // The job runs later, so it works on its own copy and the caller may free info once this
  // returns. The manager and the callback are captured as plain pointers and must live until the
  // job has run.
  PixelInfo* copy = info->clone();
  Context::get_instance()->run_async([this, copy, callback] {
    {
      std::lock_guard<std::mutex> lock(_pixel_readers_lock);
      for (auto it = pixel_readers.begin(); it != pixel_readers.end(); ++it) {
        if (!is_target_pixel_reader(*it, copy)) continue;
        // Detaching comes before the delete, or the source or filter would keep a pointer to a
        // freed reader.
        detach_pixel_reader(*it);
        delete *it;
        pixel_readers.erase(it);
        delete copy;
        return;
      }
    }
    delete copy;
    if (callback != nullptr) callback->on_pixel_removed();
  });
}

void FilterManager::release_pixel_read_target_list() {
  // Unlike the overload taking a PixelInfo, this one waits for the job, so the list is empty when
  // it returns.
  on_context([this] {
    std::lock_guard<std::mutex> lock(_pixel_readers_lock);
    for (BasePixelReader* r : pixel_readers) {
      detach_pixel_reader(r);
      delete r;
    }
    pixel_readers.clear();
  });
}

size_t FilterManager::pixel_reader_count() {
  std::lock_guard<std::mutex> lock(_pixel_readers_lock);
  return pixel_readers.size();
}

BasePixelReader* FilterManager::pixel_reader_at(size_t i) {
  std::lock_guard<std::mutex> lock(_pixel_readers_lock);
  for (BasePixelReader* r : pixel_readers) {
    // Counts down to the wanted reader: for i = 1 the first test sees 1 and the second sees 0. An
    // index past the end gives null. The pointer is used outside the lock, so it holds only until
    // that reader is released.
    if (i-- == 0) return r;
  }
  return nullptr;
}

// ---- teardown ----

void FilterManager::reset_filter_manager() {
  // Held for the whole teardown, so nothing run by it may call get_instance, which takes the same
  // mutex.
  std::lock_guard<std::mutex> lock(_instance_lock);
  // A reset followed by the destructor tears down only once, unless create_input_source has run in
  // between.
  if (released) return;
  released = true;
  ContextDispatcher::get_instance()->run_sync(
      [this] {
        // The two passes together cover both values of the global flag and so empty the filter
        // map.
        release_filters(false);
        release_filters(true);
        // Readers attached to filters or the source are detached while
        // those still exist.
        release_pixel_read_target_list();
        // Targets go before the source because release_output_targets detaches them through
        // input_source. These steps start their own run_sync jobs, so run_sync has to work from
        // inside a job.
        release_output_targets();
        destroy_input_source();
      },
      0);
  camera_filter = nullptr;
  output_filter = nullptr;
}

}  // namespace ae
