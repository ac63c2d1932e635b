#pragma once

#include <cstdint>
#include <string>

// The one reference count of every render-core object. A virtual base, so a
// node that is both a source and a target (a filter) has one count.
namespace ae {

class Ref {
 public:
  Ref() = default;
  Ref(const Ref&) : Ref() {}  // a copy is a new object with its own count
  Ref& operator=(const Ref&) { return *this; }
  virtual ~Ref() = default;

  void retain() { ++reference_count_; }
  // Deletes the object when the count reaches 0.
  virtual void release();
  void reset_refence_count() { reference_count_ = 1; }
  int32_t get_reference_count() const { return reference_count_; }

  // For the kinds that hand themselves back to a cache at 0: the count after
  // one decrement, without deleting.
  int32_t drop_reference() { return --reference_count_; }

 private:
  int32_t reference_count_ = 1;
};

// The base of the GL objects the rendering context caches, keyed by size and
// the text of their attributes.
class Cacheable : public virtual Ref {
 public:
  class Attributes {
   public:
    virtual ~Attributes() = default;
    // The attribute part of the cache key.
    virtual std::string _get_hash() const = 0;
  };

  virtual bool need_be_cached() { return true; }
  virtual const Attributes* get_attributes() const = 0;
  ~Cacheable() override = default;

  int32_t width = 0;
  int32_t height = 0;
};

}  // namespace ae
