/*
 * Moves bytes between the builders, a BinaryTable and files. One cursor serves both directions: a
 * save makes room, copies and advances, while a load checks what is left, copies or points into
 * the buffer, and advances. Loading makes a table read-only, which keeps later saves from growing
 * the buffer under blobs that point into it.
 */
#include "visioninfer/lite/model_parser/naive_buffer/naive_buffer.h"

#include <cstdio>
#include <limits>

namespace varsok::lite::naive_buffer {

using detail::Check;

void BinaryTable::Require(uint64_t n) {
  Check(mutable_);
  // Grows only by what is missing: with 10 bytes, the cursor at 8 and n = 8, the buffer becomes
  // 16. Growth may move the buffer, so pointers taken from cursor() before this call are no longer
  // valid.
  if (free_size() < n) {
    // Keeps cursor_ + n from wrapping round to a small size.
    Check(n <= std::numeric_limits<uint64_t>::max() - cursor_);
    bytes_.resize(cursor_ + n);
  }
}

void BinaryTable::Consume(uint64_t n) {
  Check(free_size() >= n);
  cursor_ += n;
}

void BinaryTable::WriteFile(const std::string& path, const char* mode) const {
  std::FILE* file = std::fopen(path.c_str(), mode);
  Check(file != nullptr);
  const size_t written = bytes_.empty() ? 0 : std::fwrite(bytes_.data(), 1, bytes_.size(), file);
  const bool closed = std::fclose(file) == 0;
  Check(written == bytes_.size() && closed);
}

void BinaryTable::SaveToFile(const std::string& path) const { WriteFile(path, "wb"); }

void BinaryTable::AppendToFile(const std::string& path) const { WriteFile(path, "ab"); }

// Needs a fresh table: Require makes room at the cursor, but fread fills from the start of the
// buffer, so the cursor must be 0.
void BinaryTable::LoadFromFile(const std::string& path, uint64_t offset, uint64_t size) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  Check(file != nullptr);
  auto fail = [file] {
    std::fclose(file);
    detail::CheckFailed();
  };
  if (std::fseek(file, 0, SEEK_END) != 0) fail();
  const long end = std::ftell(file);
  if (end < 0 || static_cast<uint64_t>(end) < offset) fail();
  // For a file of 1100 bytes and offset 26, rest is 1074; that is both the size read when size is
  // 0 and the largest one accepted.
  const uint64_t rest = static_cast<uint64_t>(end) - offset;
  if (size == 0) size = rest;
  // Checked against the file before the buffer grows, so a bad size allocates nothing.
  if (size > rest || std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) fail();
  Require(size);
  if (size && std::fread(bytes_.data(), 1, size, file) != size) fail();
  std::fclose(file);
  mutable_ = false;
}

void BinaryTable::LoadFromMemory(const void* data, uint64_t length) {
  Check(data != nullptr || length == 0);
  // The bytes are copied, so the caller's memory may go afterwards. Blobs loaded earlier from this
  // table lose their data.
  bytes_.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
  cursor_ = 0;
  mutable_ = false;
}

void StringBuilder::Save() {
  const uint64_t n = data_.size();
  // Room for length and text is made in one step, so the buffer cannot move between the two
  // copies. "abc" takes 8 + 3 = 11 bytes.
  table()->Require(8 + n);
  std::memcpy(table()->cursor(), &n, 8);
  if (n) std::memcpy(table()->cursor() + 8, data_.data(), n);
  table()->Consume(8 + n);
}

void StringBuilder::Load() {
  BinaryTable* t = table();
  Check(t->free_size() >= 8);
  uint64_t n = 0;
  std::memcpy(&n, t->cursor(), 8);
  // The first check keeps this subtraction from going below zero. Adding 8 to n instead could wrap
  // for a huge stored length and pass.
  Check(t->free_size() - 8 >= n);
  data_.assign(reinterpret_cast<const char*>(t->cursor() + 8), n);
  t->Consume(8 + n);
}

void PrimaryListBuilder<char>::set(const char* data, uint64_t length) {
  Check(length <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()));
  Check(data != nullptr || length == 0);
  data_ = data;
  size_ = static_cast<int32_t>(length);
}

void PrimaryListBuilder<char>::Save() {
  const uint64_t n = static_cast<uint64_t>(size_);
  WriteBytes(&n, 8);
  WriteBytes(data_, n);
}

void PrimaryListBuilder<char>::Load() {
  // Loads only into an unused builder, so a blob given by set() is not silently replaced.
  Check(data_ == nullptr && size_ == 0);
  BinaryTable* t = table();
  Check(t->free_size() >= 8);
  uint64_t n = 0;
  std::memcpy(&n, t->cursor(), 8);
  // The blob's length is a signed 32-bit count; longer stored lengths are refused.
  Check(n <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()));
  Check(t->free_size() - 8 >= n);
  // No copy is made: the pointer leads into the table, which must outlive this builder and must
  // not be loaded again.
  data_ = reinterpret_cast<const char*>(t->cursor() + 8);
  size_ = static_cast<int32_t>(n);
  t->Consume(8 + n);
}

namespace {

template <typename B, typename V>
B* AddField(StructBuilder* record, const std::string& name, V value) {
  // A name already used in the record fails here. The record owns the field, and the returned
  // pointer stays valid as more fields are added.
  B* field = record->New<B>(name);
  field->set(value);
  return field;
}

}  // namespace

BoolBuilder* StructBuilder::NewBool(const std::string& name, bool value) {
  return AddField<BoolBuilder>(this, name, value);
}
CharBuilder* StructBuilder::NewChar(const std::string& name, char value) {
  return AddField<CharBuilder>(this, name, value);
}
Int32Builder* StructBuilder::NewInt32(const std::string& name, int32_t value) {
  return AddField<Int32Builder>(this, name, value);
}
UInt32Builder* StructBuilder::NewUInt32(const std::string& name, uint32_t value) {
  return AddField<UInt32Builder>(this, name, value);
}
Int64Builder* StructBuilder::NewInt64(const std::string& name, int64_t value) {
  return AddField<Int64Builder>(this, name, value);
}
UInt64Builder* StructBuilder::NewUInt64(const std::string& name, uint64_t value) {
  return AddField<UInt64Builder>(this, name, value);
}
Float32Builder* StructBuilder::NewFloat32(const std::string& name, float value) {
  return AddField<Float32Builder>(this, name, value);
}
Float64Builder* StructBuilder::NewFloat64(const std::string& name, double value) {
  return AddField<Float64Builder>(this, name, value);
}
StringBuilder* StructBuilder::NewStr(const std::string& name, const std::string& value) {
  return AddField<StringBuilder>(this, name, value);
}

void StructBuilder::Save() {
  for (auto& field : fields_.values()) field->Save();
}

// Fields are read in the order they were created, so swapping two New calls changes the format
// even though the names stay the same.
void StructBuilder::Load() {
  for (auto& field : fields_.values()) field->Load();
}

}  // namespace varsok::lite::naive_buffer
