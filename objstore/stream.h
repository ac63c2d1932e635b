#pragma once

// Request bodies are read from, and response bodies written into, streams, so
// files of any size go through without being held in memory and a body can be
// read again for its digest or a retry. File streams keep their own offset and
// use positional I/O, so several streams can share one descriptor.

#include <cstdint>
#include <string>

#include "objstore/export.h"

namespace tarvo::obx::cppsdk {

class OBX_API Stream {
 public:
  virtual ~Stream() = default;
  // The system error number of the last failed operation; 0 when none.
  virtual int last_error() const { return 0; }
  virtual std::string last_error_msg() const { return std::string(); }
  // Position relative to the stream's start; negative on failure.
  virtual int64_t seek(int64_t position) = 0;
  virtual int64_t tell() const = 0;
};

class OBX_API InputStream : public Stream {
 public:
  // Bytes stored, 0 at the end, -1 on failure.
  virtual int64_t read(char* buffer, int64_t length) = 0;
  virtual int64_t get_size() const = 0;
  virtual int64_t read(int64_t length, std::string* text) = 0;
};

class OBX_API OutputStream : public Stream {
 public:
  // Bytes written, -1 on failure.
  virtual int64_t write(const char* data, int64_t length) = 0;
  // A capacity hint with the announced content length; 0, or -1 when memory cannot hold it.
  virtual int64_t reserve(int64_t length) = 0;
  // Its own slot after `reserve`, so a stream may take whole texts its own way.
  virtual int64_t write(const std::string& text) {
    return write(text.data(), int64_t(text.size()));
  }
};

class OBX_API FileInputStream : public InputStream {
 public:
  explicit FileInputStream(const std::string& path);
  explicit FileInputStream(int fd);
  // A negative size means the rest of the file from `start`.
  FileInputStream(int fd, int64_t start, int64_t size);
  ~FileInputStream() override;
  FileInputStream(const FileInputStream&) = delete;
  FileInputStream& operator=(const FileInputStream&) = delete;

  int last_error() const override { return _error; }
  // A position below 0 is refused; one past the range is clamped to its end.
  int64_t seek(int64_t position) override;
  int64_t tell() const override { return _offset - _start; }
  int64_t read(char* buffer, int64_t length) override;
  int64_t get_size() const override { return _size; }
  int64_t read(int64_t length, std::string* text) override;

  int fd() const { return _fd; }
  int64_t start() const { return _start; }

 private:
  int _fd = -1;
  int64_t _size = 0;
  int64_t _start = 0;
  int64_t _offset = 0;
  int _error = 0;
  bool _own_fd = false;
};

class OBX_API MemoryInputStream : public InputStream {
 public:
  explicit MemoryInputStream(const std::string& data);
  int64_t seek(int64_t position) override;
  int64_t tell() const override { return _position; }
  int64_t read(char* buffer, int64_t length) override;
  int64_t get_size() const override { return _size; }
  int64_t read(int64_t length, std::string* text) override;

 private:
  std::string _copy;
  const char* _data;
  int64_t _size;
  int64_t _position = 0;
};

class OBX_API FileOutputStream : public OutputStream {
 public:
  // Opens write-only, creating the file (0666) when missing, never truncating.
  FileOutputStream(const std::string& path, int64_t start);
  FileOutputStream(int fd, int64_t start);
  ~FileOutputStream() override;
  FileOutputStream(const FileOutputStream&) = delete;
  FileOutputStream& operator=(const FileOutputStream&) = delete;

  int last_error() const override { return _error; }
  int64_t seek(int64_t position) override;
  int64_t tell() const override { return _offset - _start; }
  int64_t write(const char* data, int64_t length) override;
  int64_t reserve(int64_t) override { return 0; }
  using OutputStream::write;

  int fd() const { return _fd; }
  int64_t start() const { return _start; }

 private:
  int _fd = -1;
  int64_t _start = 0;
  int64_t _offset = 0;
  int _error = 0;
  bool _own_fd = false;
};

class OBX_API StringOutputStream : public OutputStream {
 public:
  explicit StringOutputStream(std::string* target) : _target(target) {}
  int64_t seek(int64_t position) override;
  int64_t tell() const override { return _position; }
  int64_t write(const char* data, int64_t length) override;
  int64_t reserve(int64_t length) override;
  using OutputStream::write;

 private:
  std::string* _target;
  int64_t _position = 0;
};

}  // namespace tarvo::obx::cppsdk
