#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>

#include "areffect/render/base/ref.h"
#include "areffect/render/base/render_types.h"

// The two sides of a pipeline node. A source hands its output texture to
// its targets, each attached at an input index, and lets the ready ones
// render; a target collects textures at numbered inputs, renders once enough
// are present and then tells its sources it has consumed them. Filters are
// both (one count: Ref is a virtual base). Everything runs on the GL thread;
// only attaching and detaching are locked.
namespace ae {

class TextureObject;
class Source;

class OnUpdatedCallback {
 public:
  virtual void on_updated() = 0;

 protected:
  ~OnUpdatedCallback() = default;
};

class Target : public virtual Ref {
 public:
  struct InputTextureObjectInfo {
    TextureObject* texture = nullptr;
    RotationMode rotation = NO_ROTATION;
    int index = 0;
    bool keep = false;  // permanent: counts as present and survives un_prepare
  };

  explicit Target(int required_inputs);
  ~Target() override;

  virtual void set_input_texture_object(TextureObject* texture, RotationMode rotation, int index);
  virtual void set_input_texture_object(TextureObject* texture, bool keep, RotationMode rotation,
                                        int index);
  virtual void on_size_changed(int w, int h);
  virtual bool is_prepared() const;
  // Releases every input texture without keep to its cache.
  virtual void un_prepare();
  // In the base: un_prepare, then notify_updated.
  virtual void update(int64_t time);
  // The number of sources already attached.
  virtual int get_next_available_texture_index() const;

  void add_on_updated_callback(OnUpdatedCallback* callback);
  void remove_on_updated_callback(OnUpdatedCallback* callback);
  void notify_updated();

  const std::map<int, InputTextureObjectInfo>& inputs() const { return inputs_; }
  int required_inputs() const { return required_inputs_; }
  int target_width() const { return width_; }
  int target_height() const { return height_; }

 protected:
  std::set<OnUpdatedCallback*> updated_callbacks_;
  std::map<int, InputTextureObjectInfo> inputs_;
  int required_inputs_ = 0;
  int width_ = 0;
  int height_ = 0;
};

class Source : public virtual Ref, public OnUpdatedCallback {
 public:
  Source() = default;
  ~Source() override;

  void on_updated() override { --pending_updates_; }

  // At the target's next free index.
  virtual Source* add_target(Target* t);
  // An attached target keeps its index. Returns t as a source, or null.
  virtual Source* add_target(Target* t, int index);
  // With release, also unregisters from t and drops this source's reference.
  virtual void remove_target(Target* t, bool release);
  virtual void remove_all_targets();
  virtual bool has_target(const Target* t) const;
  virtual const std::map<Target*, int>& get_targets() const { return targets_; }
  virtual void set_texture_object(TextureObject* texture, RotationMode rotation);
  virtual TextureObject* get_texture_object() const { return texture_object_; }
  virtual void release_texture_object(bool to_cache);
  virtual void set_texture_scale(float x, float y) {
    scale_x_ = x;
    scale_y_ = y;
  }
  virtual void set_texture_rotation(RotationMode rotation) { rotation_ = rotation; }
  // One frame: every target gets the output, the prepared ones update.
  virtual void update_targets(int64_t time);
  virtual void active_sync_frame(int) {}
  virtual void deactive_sync_frame() {}

  // Width and height as the targets see them (swapped on quarter turns); 0
  // without a texture.
  int get_rotated_texture_width() const;
  int get_rotated_texture_height() const;
  // Runs a frame when `run`; always true.
  bool proceed(bool run, int64_t time);

  RotationMode rotation() const { return rotation_; }
  float scale_x() const { return scale_x_; }
  float scale_y() const { return scale_y_; }
  int pending_updates() const { return pending_updates_; }
  int64_t pts() const { return pts_; }
  void set_pts(int64_t pts) { pts_ = pts; }

 protected:
  int64_t pts_ = -1;
  TextureObject* texture_object_ = nullptr;
  RotationMode rotation_ = NO_ROTATION;
  mutable std::mutex targets_mutex_;
  std::map<Target*, int> targets_;
  float scale_x_ = 1.0f;
  float scale_y_ = 1.0f;
  int pending_updates_ = 0;
};

}  // namespace ae
