#pragma once
// The engine's own untagged binary encoding of programs and parameters. A record
// is a tree of field builders bound to one BinaryTable; saving writes every value
// depth-first in field order, loading reads them back in the same order. Nothing
// on the wire names a field: strings and blobs carry a 64-bit length, lists a
// 64-bit count, numbers are fixed-width little-endian. Reader and writer must build
// the same tree. Every failure is the engine's silent check failure (std::exception).

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "visioninfer/lite/core/place.h"
#include "visioninfer/lite/core/type_system.h"

namespace varsok::lite::naive_buffer {

namespace detail {
using lite::Check;
using lite::CheckFailed;
}  // namespace detail

class BinaryTable {
 public:
  // Room for `n` bytes at the cursor, zero-filled when the buffer grows; the cursor
  // stays. Fails on a table that was loaded.
  void Require(uint64_t n);
  // Fails, leaving the cursor, when fewer than `n` bytes remain.
  void Consume(uint64_t n);
  uint8_t* cursor() { return bytes_.data() + cursor_; }
  uint64_t cursor_offset() const { return cursor_; }
  uint64_t size() const { return bytes_.size(); }
  uint64_t free_size() const { return bytes_.size() - cursor_; }
  bool is_mutable() const { return mutable_; }
  const uint8_t* data() const { return bytes_.data(); }

  // The whole buffer, wherever the cursor stands.
  void SaveToFile(const std::string& path) const;
  void AppendToFile(const std::string& path) const;
  // `size` 0 reads from `offset` to the end of the file. Both loads make the table
  // read-only.
  void LoadFromFile(const std::string& path, uint64_t offset = 0, uint64_t size = 0);
  void LoadFromMemory(const void* data, uint64_t length);

 private:
  void WriteFile(const std::string& path, const char* mode) const;

  std::vector<uint8_t> bytes_;
  uint64_t cursor_{0};
  bool mutable_{true};
};

class FieldBuilder {
 public:
  explicit FieldBuilder(BinaryTable* table) : table_(table) {}
  virtual void Save() = 0;
  virtual void Load() = 0;
  virtual core::Type type() const = 0;
  virtual ~FieldBuilder() = default;

  BinaryTable* table() const { return table_; }

 protected:
  // Reads `n` bytes at the cursor after checking they are there.
  void ReadBytes(void* dst, uint64_t n) {
    detail::Check(table_->free_size() >= n);
    if (n) std::memcpy(dst, table_->cursor(), n);
    table_->Consume(n);
  }
  void WriteBytes(const void* src, uint64_t n) {
    table_->Require(n);
    if (n) std::memcpy(table_->cursor(), src, n);
    table_->Consume(n);
  }

 private:
  BinaryTable* table_;
};

template <typename T>
class PrimaryBuilder : public FieldBuilder {
  static_assert(std::is_arithmetic_v<T>, "numbers and booleans only");

 public:
  explicit PrimaryBuilder(BinaryTable* table, T value = T{}) : FieldBuilder(table), data_(value) {}

  void set(T value) { data_ = value; }
  const T& data() const { return data_; }

  void Save() override {
    if constexpr (std::is_same_v<T, bool>) {
      const uint8_t byte = data_ ? 1 : 0;
      WriteBytes(&byte, 1);
    } else {
      WriteBytes(&data_, sizeof(T));
    }
  }
  void Load() override {
    if constexpr (std::is_same_v<T, bool>) {
      uint8_t byte = 0;
      ReadBytes(&byte, 1);
      data_ = byte != 0;
    } else {
      ReadBytes(&data_, sizeof(T));
    }
  }
  core::Type type() const override {
    if constexpr (std::is_same_v<T, bool>) return core::Type::Bool;
    if constexpr (std::is_same_v<T, int32_t>) return core::Type::Int32;
    if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, long long>)
      return core::Type::Int64;
    if constexpr (std::is_same_v<T, float>) return core::Type::Float32;
    if constexpr (std::is_same_v<T, double>) return core::Type::Float64;
    return core::Type::Unknown;
  }

 private:
  T data_;
};

using BoolBuilder = PrimaryBuilder<bool>;
using CharBuilder = PrimaryBuilder<char>;
using Int32Builder = PrimaryBuilder<int32_t>;
using UInt32Builder = PrimaryBuilder<uint32_t>;
using Int64Builder = PrimaryBuilder<int64_t>;
using UInt64Builder = PrimaryBuilder<uint64_t>;
using Float32Builder = PrimaryBuilder<float>;
using Float64Builder = PrimaryBuilder<double>;

class StringBuilder : public FieldBuilder {
 public:
  explicit StringBuilder(BinaryTable* table, std::string value = {})
      : FieldBuilder(table), data_(std::move(value)) {}

  void set(std::string value) { data_ = std::move(value); }
  const std::string& data() const { return data_; }

  void Save() override;
  void Load() override;
  core::Type type() const override { return core::Type::String; }

 private:
  std::string data_;
};

template <typename E>
class EnumBuilder : public FieldBuilder {
 public:
  explicit EnumBuilder(BinaryTable* table, E value = static_cast<E>(0))
      : FieldBuilder(table), data_(value) {}

  void set(E value) { data_ = value; }
  E data() const { return data_; }

  void Save() override {
    const int32_t number = static_cast<int32_t>(data_);
    WriteBytes(&number, 4);
  }
  // The number is not checked against E; the schema accessors check what they use.
  void Load() override {
    int32_t number = 0;
    ReadBytes(&number, 4);
    data_ = static_cast<E>(number);
  }
  core::Type type() const override { return core::Type::Enum; }

 private:
  E data_;
};

// A byte blob viewed in place: in the table after a load, in the caller's memory
// after set() (which must stay valid until Save has run).
template <typename T>
class PrimaryListBuilder;

template <>
class PrimaryListBuilder<char> : public FieldBuilder {
 public:
  explicit PrimaryListBuilder(BinaryTable* table) : FieldBuilder(table) {}

  // Lengths that do not fit the blob's 32-bit count are refused.
  void set(const char* data, uint64_t length);
  const char* data() const { return data_; }
  int32_t size() const { return size_; }

  void Save() override;
  void Load() override;
  core::Type type() const override { return core::Type::Unknown; }

 private:
  const char* data_{nullptr};
  int32_t size_{0};
};

template <typename B>
class ListBuilder : public FieldBuilder {
 public:
  explicit ListBuilder(BinaryTable* table) : FieldBuilder(table) {}

  uint64_t size() const { return items_.size(); }
  const B& Get(uint64_t i) const {
    detail::Check(i < items_.size());
    return *items_[i];
  }
  B* GetMutable(uint64_t i) {
    detail::Check(i < items_.size());
    return items_[i].get();
  }
  B* AddNew() {
    items_.push_back(std::make_unique<B>(table()));
    return items_.back().get();
  }
  void Clear() { items_.clear(); }

  void Save() override {
    const uint64_t count = items_.size();
    WriteBytes(&count, 8);
    for (auto& item : items_) item->Save();
  }
  // Elements are appended one at a time: a count larger than the data fails at the
  // first missing element instead of reserving memory for it.
  void Load() override {
    detail::Check(items_.empty());
    uint64_t count = 0;
    ReadBytes(&count, 8);
    for (uint64_t i = 0; i < count; ++i) AddNew()->Load();
  }
  core::Type type() const override { return core::Type::List; }

 private:
  std::vector<std::unique_ptr<B>> items_;
};

template <typename T>
std::vector<T> RepeatedToVector(const ListBuilder<PrimaryBuilder<T>>& list) {
  std::vector<T> out;
  out.reserve(list.size());
  for (uint64_t i = 0; i < list.size(); ++i) out.push_back(list.Get(i).data());
  return out;
}

// Owned values in insertion order with an index by name.
template <typename V>
class OrderedMap {
 public:
  void Set(const std::string& name, std::unique_ptr<V> value) {
    detail::Check(!index_.count(name));
    index_.emplace(name, values_.size());
    values_.push_back(std::move(value));
  }
  V* GetMutable(const std::string& name) {
    auto it = index_.find(name);
    detail::Check(it != index_.end());
    return values_[it->second].get();
  }
  const V& Get(const std::string& name) const {
    auto it = index_.find(name);
    detail::Check(it != index_.end());
    return *values_[it->second];
  }
  std::vector<std::unique_ptr<V>>& values() { return values_; }

 private:
  std::vector<std::unique_ptr<V>> values_;
  std::map<std::string, size_t> index_;
};

// A record: its fields' encodings in creation order, with nothing in between.
class StructBuilder : public FieldBuilder {
 public:
  explicit StructBuilder(BinaryTable* table) : FieldBuilder(table) {}

  BoolBuilder* NewBool(const std::string& name, bool value = false);
  CharBuilder* NewChar(const std::string& name, char value = 0);
  Int32Builder* NewInt32(const std::string& name, int32_t value = 0);
  UInt32Builder* NewUInt32(const std::string& name, uint32_t value = 0);
  Int64Builder* NewInt64(const std::string& name, int64_t value = 0);
  UInt64Builder* NewUInt64(const std::string& name, uint64_t value = 0);
  Float32Builder* NewFloat32(const std::string& name, float value = 0);
  Float64Builder* NewFloat64(const std::string& name, double value = 0);
  StringBuilder* NewStr(const std::string& name, const std::string& value = {});

  template <typename B>
  B* New(const std::string& name) {
    auto builder = std::make_unique<B>(table());
    B* raw = builder.get();
    fields_.Set(name, std::move(builder));
    return raw;
  }
  // The kind B is the caller's knowledge of the schema.
  template <typename B>
  const B& GetField(const std::string& name) const {
    return static_cast<const B&>(fields_.Get(name));
  }
  template <typename B>
  B* GetMutableField(const std::string& name) {
    return static_cast<B*>(fields_.GetMutable(name));
  }

  void Save() override;
  void Load() override;
  core::Type type() const override { return core::Type::Unknown; }

 private:
  OrderedMap<FieldBuilder> fields_;
};

}  // namespace varsok::lite::naive_buffer
