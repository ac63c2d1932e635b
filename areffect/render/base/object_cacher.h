#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "areffect/render/base/ref.h"

// Idle GL objects of one kind, filed by "WxH-attributes" group; within a
// group the last returned is the first handed out again. Objects in use are
// not tracked. No lock: only the GL thread uses a cache.
namespace ae {

template <class T, class A>
class ObjectCacher {
 public:
  ObjectCacher() = default;
  virtual ~ObjectCacher() { purge_cache(); }
  ObjectCacher(const ObjectCacher&) = delete;
  ObjectCacher& operator=(const ObjectCacher&) = delete;

  // An idle object of the group, or a new one; its count is 1 on return.
  T* fetch_object(int width, int height, A* attributes) {
    const std::string group = group_key(width, height, attributes->_get_hash());
    auto count = idle_counts_.find(group);
    T* object = nullptr;
    if (count == idle_counts_.end() || count->second < 1) {
      object = T::create(width, height, attributes);
    } else {
      const int index = --count->second;
      auto it = idle_objects_.find(object_key(group, index));
      object = it->second;
      idle_objects_.erase(it);
    }
    if (object != nullptr) object->reset_refence_count();
    return object;
  }

  // Files the object as idle (true), or destroys one that is not to be
  // cached (false). Null gives false.
  bool return_object(T* object) {
    if (object == nullptr) return false;
    if (!object->need_be_cached()) {
      delete object;
      return false;
    }
    const std::string group =
        group_key(object->width, object->height, object->get_attributes()->_get_hash());
    int& n = idle_counts_[group];
    idle_objects_[object_key(group, n)] = object;
    ++n;
    return true;
  }

  // Destroys every idle object; always true.
  bool purge_cache() {
    for (auto& entry : idle_objects_) delete entry.second;
    idle_objects_.clear();
    idle_counts_.clear();
    return true;
  }

  size_t idle_count() const { return idle_objects_.size(); }

 private:
  static std::string group_key(int w, int h, const std::string& hash) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1dx%.1d-", w, h);
    return buf + hash;
  }
  static std::string object_key(const std::string& group, long index) {
    return group + "-" + std::to_string(index);
  }

  std::map<std::string, T*> idle_objects_;
  std::map<std::string, int> idle_counts_;
};

}  // namespace ae
