// The model file: "00KT", the description size with its byte-sum checksum,
// 8 reserved bytes, a FlatBuffers description (root ModelDef) with its
// byte-sum checksum, then the external weight data of the buffers that
// announce a size, back to back. The description is verified and every size
// is bounded by the bytes left before anything is allocated or read.
#pragma once

#include <cstdint>
#include <cstdio>

#include "seqinfer/core/attribute.h"
#include "seqinfer/core/model.h"

namespace zur_eredi {

enum class KestoDevice : int32_t { CPU = 0 };

namespace mobile {

class Stream {
 public:
  virtual ~Stream() = default;
  virtual bool fread(void* dst, size_t size, size_t count) = 0;
  virtual bool fseek_current(int64_t offset) = 0;
  // Bytes that can still be read; UINT64_MAX when the source cannot tell.
  virtual uint64_t bytes_left() const = 0;
  // What a read past the end reports, for checks made before such a read.
  virtual const char* short_read_text() const = 0;

  static Stream* create_stream(FILE* fp);
  static Stream* create_stream(const void* block, size_t length);
};

class FileStream : public Stream {
 public:
  explicit FileStream(FILE* fp) : _fp(fp) {}
  bool fread(void* dst, size_t size, size_t count) override;
  bool fseek_current(int64_t offset) override;
  uint64_t bytes_left() const override;
  const char* short_read_text() const override { return "c == count"; }

 private:
  FILE* _fp;  // not closed here
};

class BufferStream : public Stream {
 public:
  BufferStream(const void* block, size_t length)
      : _start(static_cast<const uint8_t*>(block)), _buf(_start), _end(_start + length) {}
  bool fread(void* dst, size_t size, size_t count) override;
  bool fseek_current(int64_t offset) override;
  uint64_t bytes_left() const override;
  const char* short_read_text() const override { return "_buf + size * count <= _end"; }

 private:
  const uint8_t* _start;
  const uint8_t* _buf;
  const uint8_t* _end;
};

}  // namespace mobile

// 0 on success, 1 after a report; the out handle (a Model) is set only on success.
int kesto_load_model_from_file(const char* path, void** handle);
int kesto_load_model_from_file(const char* path, KestoDevice device, int unused, void** handle);
int kesto_load_model(FILE* fp, KestoDevice device, int unused, void** handle);
int kesto_load_model_from_memory(const void* block, size_t length, KestoDevice device, int unused,
                                 void** handle);
int kesto_load_model_from_stream(mobile::Stream* stream, KestoDevice device, int unused,
                                 void** handle);

}  // namespace zur_eredi
