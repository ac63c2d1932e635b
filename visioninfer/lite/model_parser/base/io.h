#pragma once
// The byte streams that every model reader and writer goes through, so that one
// loading routine serves a model file and a model held in memory alike. Values
// are copied byte for byte; the model formats on top of them are little-endian.
// Every failure is the engine's silent check failure (std::exception).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace varsok::lite {
class Buffer;
}

namespace varsok::lite::model_parser {

// A growable host byte buffer; sections of a model are read into it one after
// another, reallocating only when a section outgrows every earlier one.
class Buffer {
 public:
  Buffer();
  ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // Holds `size` meaningful bytes afterwards (0 counts as 1); contents are not kept
  // across a reallocation and never cleared.
  void ResetLazy(uint64_t size);
  // Copies the other's first size() bytes onto its target; the own size stays.
  void CopyDataFrom(const Buffer& other);

  void* data();
  const void* data() const;
  uint64_t size() const { return size_; }
  uint64_t capacity() const;

 private:
  std::unique_ptr<lite::Buffer> storage_;
  uint64_t size_{0};
};

class ByteReader {
 public:
  // Copies the next `size` bytes to `dst`; fails when fewer remain.
  virtual void Read(void* dst, uint64_t size) const = 0;
  virtual std::string ReadToString(uint64_t size) const;
  virtual uint64_t length() const = 0;
  virtual uint64_t current() const = 0;
  virtual bool ReachEnd() const = 0;
  virtual ~ByteReader() = default;
};

// Bytes between the cursor and the end.
inline uint64_t BytesLeft(const ByteReader& reader) { return reader.length() - reader.current(); }

// One fixed-width little-endian value.
template <typename T>
T ReadValue(const ByteReader& reader) {
  T value{};
  reader.Read(&value, sizeof value);
  return value;
}

class BinaryFileReader : public ByteReader {
 public:
  // Reads from `offset` on; length() counts from there. Fails when the file cannot
  // be opened or is shorter than the offset.
  explicit BinaryFileReader(const std::string& path, uint64_t offset = 0);
  ~BinaryFileReader() override;
  BinaryFileReader(const BinaryFileReader&) = delete;
  BinaryFileReader& operator=(const BinaryFileReader&) = delete;

  void Read(void* dst, uint64_t size) const override;
  uint64_t length() const override { return length_; }
  uint64_t current() const override { return cursor_; }
  bool ReachEnd() const override { return cursor_ >= length_; }

 private:
  std::FILE* file_{nullptr};
  uint64_t length_{0};
  mutable uint64_t cursor_{0};
};

// Reads the caller's string in place; it must outlive the reader unchanged.
class StringBufferReader : public ByteReader {
 public:
  explicit StringBufferReader(const std::string& source);

  void Read(void* dst, uint64_t size) const override;
  uint64_t length() const override { return length_; }
  uint64_t current() const override { return cursor_; }
  bool ReachEnd() const override { return cursor_ >= length_; }

 private:
  const std::string& source_;
  const char* data_;
  uint64_t length_;
  mutable uint64_t cursor_{0};
};

class ByteWriter {
 public:
  virtual void Write(const void* src, uint64_t size) const = 0;
  // Pads with zero bytes to the next multiple of `alignment` (a power of two);
  // returns the number of bytes written.
  virtual uint64_t Align(uint64_t alignment) const = 0;
  virtual ~ByteWriter() = default;
};

class BinaryFileWriter : public ByteWriter {
 public:
  // Truncates an existing file.
  explicit BinaryFileWriter(const std::string& path);
  ~BinaryFileWriter() override;
  BinaryFileWriter(const BinaryFileWriter&) = delete;
  BinaryFileWriter& operator=(const BinaryFileWriter&) = delete;

  void Write(const void* src, uint64_t size) const override;
  uint64_t Align(uint64_t alignment) const override;
  uint64_t current() const { return cursor_; }

 private:
  std::FILE* file_{nullptr};
  mutable uint64_t cursor_{0};
};

}  // namespace varsok::lite::model_parser
