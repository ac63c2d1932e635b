/*
 * Passes textures through a graph of reference-counted nodes. A source hands its output to each
 * target at that target's input index and runs the target once enough inputs are present. The
 * target then drops the inputs not marked keep and notifies its callbacks, among which are the
 * sources attached to it. Sources hold references on their targets, and both sides hold their own
 * references on textures.
 */
#include "areffect/render/node/node.h"

#include "areffect/render/gl/texture_object.h"

namespace ae {

Target::Target(int required_inputs) : required_inputs_(required_inputs) {}

Target::~Target() {
  for (auto& [index, input] : inputs_) {
    if (input.texture != nullptr) input.texture->release(true);
  }
  inputs_.clear();
  updated_callbacks_.clear();
}

// Without keep, the input lasts only until the next un_prepare().
void Target::set_input_texture_object(TextureObject* texture, RotationMode rotation, int index) {
  set_input_texture_object(texture, false, rotation, index);
}

void Target::set_input_texture_object(TextureObject* texture, bool keep, RotationMode rotation,
                                      int index) {
  // Take the new reference first: the same texture may be set again.
  if (texture != nullptr) texture->retain();
  auto it = inputs_.find(index);
  if (it != inputs_.end() && it->second.texture != nullptr) {
    it->second.texture->release(true);
    it->second.texture = nullptr;
  }
  // Replaces rotation and keep as well; a null texture still leaves an entry at this index.
  inputs_[index] = InputTextureObjectInfo{texture, rotation, index, keep};
}

void Target::on_size_changed(int w, int h) {
  width_ = w;
  height_ = h;
}

bool Target::is_prepared() const {
  int present = 0;
  for (const auto& [index, input] : inputs_) {
    // A keep entry counts even while its texture is null.
    if (input.keep || input.texture != nullptr) ++present;
  }
  return present >= required_inputs_;
}

void Target::un_prepare() {
  for (auto& [index, input] : inputs_) {
    if (input.keep || input.texture == nullptr) continue;
    input.texture->release(true);
    input.texture = nullptr;
  }
}

void Target::update(int64_t) {
  // Inputs are let go before the callbacks run, so a callback that pushes a new texture does not
  // have it dropped here.
  un_prepare();
  notify_updated();
}

int Target::get_next_available_texture_index() const {
  // Each newly attached source registers a callback, so the first one gets index 0 and the second
  // gets 1.
  return static_cast<int>(updated_callbacks_.size());
}

void Target::add_on_updated_callback(OnUpdatedCallback* callback) {
  if (callback != nullptr) updated_callbacks_.insert(callback);
}

void Target::remove_on_updated_callback(OnUpdatedCallback* callback) {
  if (callback != nullptr) updated_callbacks_.erase(callback);
}

void Target::notify_updated() {
  // A copy: a callback may detach its source.
  const std::set<OnUpdatedCallback*> callbacks = updated_callbacks_;
  for (OnUpdatedCallback* c : callbacks) c->on_updated();
}

Source::~Source() {
  release_texture_object(true);
  pending_updates_ = 0;
  remove_all_targets();
}

Source* Source::add_target(Target* t) {
  if (t == nullptr) return nullptr;
  return add_target(t, t->get_next_available_texture_index());
}

Source* Source::add_target(Target* t, int index) {
  if (t == nullptr) return nullptr;
  {
    std::lock_guard<std::mutex> lock(targets_mutex_);
    // Attaching a target again changes nothing: its first index stays, and no second reference is
    // taken.
    if (targets_.emplace(t, index).second) {
      t->retain();
      t->add_on_updated_callback(this);
    }
  }
  // Returns the target as a source so calls can be chained, or null if it is not one.
  return dynamic_cast<Source*>(t);
}

void Source::remove_target(Target* t, bool release) {
  if (t == nullptr) return;
  std::lock_guard<std::mutex> lock(targets_mutex_);
  auto it = targets_.find(t);
  if (it == targets_.end()) return;
  targets_.erase(it);
  // With release false only the map entry goes; the callback and the reference from add_target()
  // stay.
  if (release) {
    t->remove_on_updated_callback(this);
    // The qualified call bypasses any override of release() in a derived class.
    t->Ref::release();
  }
}

void Source::remove_all_targets() {
  std::map<Target*, int> targets;
  {
    std::lock_guard<std::mutex> lock(targets_mutex_);
    // Emptied under the lock, so the releases, which may destroy targets, run without holding it.
    targets.swap(targets_);
  }
  for (auto& [t, index] : targets) {
    t->remove_on_updated_callback(this);
    t->Ref::release();
  }
}

bool Source::has_target(const Target* t) const {
  std::lock_guard<std::mutex> lock(targets_mutex_);
  return targets_.count(const_cast<Target*>(t)) != 0;
}

void Source::set_texture_object(TextureObject* texture, RotationMode rotation) {
  // The source holds one reference on its output: handing it the texture it
  // already holds changes only the rotation.
  if (texture != texture_object_) {
    if (texture_object_ != nullptr) texture_object_->release(true);
    if (texture != nullptr) texture->retain();
    texture_object_ = texture;
  }
  rotation_ = rotation;
}

void Source::release_texture_object(bool to_cache) {
  if (texture_object_ == nullptr) return;
  texture_object_->release(to_cache);
  texture_object_ = nullptr;
}

void Source::update_targets(int64_t time) {
  // Set before the loop because a target's update() can call back into this source before it
  // returns.
  pending_updates_ = static_cast<int>(targets_.size());
  if (pending_updates_ == 0) return;
  // A copy: an update may attach or detach targets.
  const std::map<Target*, int> targets = targets_;
  for (const auto& [t, index] : targets) {
    t->set_input_texture_object(texture_object_, rotation_, index);
    // A target still short of inputs keeps this texture and waits: one needing two runs when the
    // second arrives.
    if (t->is_prepared()) t->update(time);
  }
}

int Source::get_rotated_texture_width() const {
  if (texture_object_ == nullptr) return 0;
  // A 1280x720 texture reports width 720 when the rotation swaps the sides.
  return rotation_swaps_size(rotation_) ? texture_object_->height : texture_object_->width;
}

int Source::get_rotated_texture_height() const {
  if (texture_object_ == nullptr) return 0;
  return rotation_swaps_size(rotation_) ? texture_object_->width : texture_object_->height;
}

bool Source::proceed(bool run, int64_t time) {
  // The result is true either way; run false only skips the push to targets.
  if (run) update_targets(time);
  return true;
}

}  // namespace ae
