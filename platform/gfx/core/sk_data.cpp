/*
 * Builds byte buffers from memory, text, files or parts of other buffers. Each one owns its bytes
 * in a vector, so even a subset is a copy that does not depend on its source.
 */
#include "platform/gfx/core/sk_data.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

sk_sp<SkData> SkData::MakeWithCopy(const void* data, size_t length) {
  const auto* p = static_cast<const uint8_t*>(data);
  // A null pointer gives an empty buffer whatever the length.
  return sk_sp<SkData>(new SkData(p ? std::vector<uint8_t>(p, p + length) : std::vector<uint8_t>()));
}

sk_sp<SkData> SkData::MakeUninitialized(size_t length) {
  // The vector sets the bytes to zero.
  return sk_sp<SkData>(new SkData(std::vector<uint8_t>(length)));
}

sk_sp<SkData> SkData::MakeEmpty() { return sk_sp<SkData>(new SkData({})); }

sk_sp<SkData> SkData::MakeWithCString(const char cstr[]) {
  if (!cstr) return MakeWithCopy("", 1);
  return MakeWithCopy(cstr, std::strlen(cstr) + 1);
}

sk_sp<SkData> SkData::MakeFromFileName(const char path[]) {
  if (!path) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return nullptr;
  return sk_sp<SkData>(new SkData(std::move(bytes)));
}

sk_sp<SkData> SkData::MakeSubset(const SkData* src, size_t offset, size_t length) {
  // The offset is tested first, so the subtraction cannot wrap below zero.
  if (!src || offset > src->size() || length > src->size() - offset) return nullptr;
  return MakeWithCopy(src->bytes() + offset, length);
}

// Shortens a range that runs past the end: of 10 bytes, offset 8 and length 5 copy 2. A null
// buffer only asks for that count.
size_t SkData::copyRange(size_t offset, size_t length, void* buffer) const {
  if (offset >= size()) return 0;
  length = std::min(length, size() - offset);
  if (buffer) std::memcpy(buffer, bytes() + offset, length);
  return length;
}
