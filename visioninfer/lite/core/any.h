#pragma once
// A holder of one value of any type, or of none. Attribute values, operator
// parameter records and kernel contexts all live in one. Values that fit in 24
// bytes are kept inline; larger ones on the heap.

#include <cstddef>
#include <new>
#include <typeinfo>
#include <utility>

#include "visioninfer/lite/core/place.h"

namespace varsok::lite {

class Any {
 public:
  // One record per held type for the whole process; its address is the type's identity.
  struct TypeInfo {
    void (*destroy)(void* data);
    void (*create_from_data)(void* dst, const void* src);
    const std::type_info* type;
  };

  Any() = default;
  Any(const Any& other) { CopyFrom(other); }
  Any& operator=(const Any& other) {
    if (this != &other) {
      clear();
      CopyFrom(other);
    }
    return *this;
  }
  ~Any() { clear(); }

  // Replaces the held value by a default-constructed T.
  template <typename T>
  void set() {
    clear();
    Construct<T>([](void* where) { new (where) T(); }, [] { return new T(); });
  }
  // Replaces the held value by a copy of `value`.
  template <typename T>
  void set(const T& value) {
    clear();
    Construct<T>([&](void* where) { new (where) T(value); }, [&] { return new T(value); });
  }

  // Throws when empty or holding another type.
  template <typename T>
  const T& get() const {
    Check(type_ == Info<T>());
    return *Address<T>();
  }
  // An empty holder first gets a new T; another type throws.
  template <typename T>
  T* get_mutable() {
    if (type_ == nullptr) set<T>();
    Check(type_ == Info<T>());
    return const_cast<T*>(Address<T>());
  }

  template <typename T>
  bool is_type() const {
    return type_ != nullptr && type_ == Info<T>();
  }
  bool valid() const { return type_ != nullptr; }
  void clear() {
    if (type_ != nullptr && type_->destroy != nullptr) type_->destroy(data_);
    type_ = nullptr;
  }

 private:
  static constexpr size_t kInline = 24;

  template <typename T>
  static constexpr bool kOnStack = sizeof(T) <= kInline && alignof(T) <= alignof(std::max_align_t);

  template <typename T>
  static const TypeInfo* Info() {
    static const TypeInfo info = [] {
      TypeInfo record{};
      record.type = &typeid(T);
      if constexpr (kOnStack<T>) {
        if constexpr (!std::is_trivially_destructible_v<T>) {
          record.destroy = [](void* data) { static_cast<T*>(data)->~T(); };
        }
        record.create_from_data = [](void* dst, const void* src) {
          new (dst) T(*static_cast<const T*>(src));
        };
      } else {
        record.destroy = [](void* data) { delete *static_cast<T**>(data); };
        record.create_from_data = [](void* dst, const void* src) {
          *static_cast<T**>(dst) = new T(**static_cast<T* const*>(src));
        };
      }
      return record;
    }();
    return &info;
  }

  template <typename T, typename InPlace, typename OnHeap>
  void Construct(InPlace in_place, OnHeap on_heap) {
    if constexpr (kOnStack<T>) {
      in_place(data_);
    } else {
      *reinterpret_cast<T**>(data_) = on_heap();
    }
    type_ = Info<T>();
  }

  void CopyFrom(const Any& other) {
    if (other.type_ == nullptr) return;
    other.type_->create_from_data(data_, other.data_);
    type_ = other.type_;
  }
  template <typename T>
  const T* Address() const {
    if constexpr (kOnStack<T>) {
      return reinterpret_cast<const T*>(data_);
    } else {
      return *reinterpret_cast<T* const*>(data_);
    }
  }

  const TypeInfo* type_{nullptr};
  alignas(std::max_align_t) unsigned char data_[kInline];
};

}  // namespace varsok::lite
