#pragma once
// Byte streams: reading from memory, writing to memory or to a file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/gfx/core/sk_data.h"

class SkStream {
 public:
  virtual ~SkStream() = default;
  // Reads up to size bytes (skips them when buffer is null); returns the count read.
  virtual size_t read(void* buffer, size_t size) = 0;
  virtual bool isAtEnd() const = 0;
  virtual bool rewind() { return false; }
  virtual size_t getLength() const { return 0; }
  virtual bool hasLength() const { return false; }
  size_t skip(size_t size) { return read(nullptr, size); }
};

class SkMemoryStream : public SkStream {
 public:
  SkMemoryStream() : data_(SkData::MakeEmpty()) {}
  SkMemoryStream(const void* data, size_t length, bool copyData = true);
  explicit SkMemoryStream(sk_sp<SkData> data) : data_(data ? std::move(data) : SkData::MakeEmpty()) {}
  static std::unique_ptr<SkMemoryStream> MakeCopy(const void* data, size_t length);
  static std::unique_ptr<SkMemoryStream> Make(sk_sp<SkData> data);

  size_t read(void* buffer, size_t size) override;
  bool isAtEnd() const override { return offset_ >= data_->size(); }
  bool rewind() override {
    offset_ = 0;
    return true;
  }
  size_t getLength() const override { return data_->size(); }
  bool hasLength() const override { return true; }
  const void* getMemoryBase() const { return data_->data(); }
  sk_sp<SkData> asData() const { return data_; }

 private:
  sk_sp<SkData> data_;
  size_t offset_ = 0;
};

class SkWStream {
 public:
  virtual ~SkWStream() = default;
  // False when the bytes could not be written.
  virtual bool write(const void* buffer, size_t size) = 0;
  virtual void flush() {}
  virtual size_t bytesWritten() const = 0;
  bool writeText(const char text[]);
  bool writeDecAsText(int32_t v);
  bool writeScalarAsText(float v);
  bool newline() { return write("\n", 1); }
};

class SkDynamicMemoryWStream : public SkWStream {
 public:
  bool write(const void* buffer, size_t size) override;
  size_t bytesWritten() const override { return bytes_.size(); }
  sk_sp<SkData> detachAsData();
  void copyTo(void* dst) const;
  void reset() { bytes_.clear(); }

 private:
  std::vector<uint8_t> bytes_;
};

class SkFILEWStream : public SkWStream {
 public:
  explicit SkFILEWStream(const char path[]);
  ~SkFILEWStream() override;
  SkFILEWStream(const SkFILEWStream&) = delete;
  SkFILEWStream& operator=(const SkFILEWStream&) = delete;
  // False when the file could not be opened.
  bool isValid() const { return file_ != nullptr; }
  bool write(const void* buffer, size_t size) override;
  void flush() override;
  size_t bytesWritten() const override { return written_; }
  // Closes the file; false when the final flush or close failed.
  bool fsync();

 private:
  FILE* file_ = nullptr;
  size_t written_ = 0;
};
