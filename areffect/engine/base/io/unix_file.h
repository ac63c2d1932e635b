#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// A thin wrapper of one C stream. Every operation but open, close, is_open
// and flush needs an open stream; callers test is_open first.
namespace ae::io {

class UnixFile {
 public:
  UnixFile() = default;
  UnixFile(const std::string& path, const char* mode) { open(path, mode); }
  ~UnixFile() { close(); }
  UnixFile(const UnixFile&) = delete;
  UnixFile& operator=(const UnixFile&) = delete;

  // Closes a stream already open first; returns whether the new one opened.
  bool open(const std::string& path, const char* mode);
  // True when a stream was open.
  bool close();
  bool is_open() const { return file_ != nullptr; }
  bool flush();

  // True when every item was read; on a short read false at end of file or
  // on an error, true otherwise.
  bool read(void* buffer, size_t item_size, size_t item_count);
  // False when the stream's error flag is set afterwards.
  bool write(const void* bytes, size_t item_size, size_t item_count);
  // False only when the seek fails with the error flag set.
  bool seek(int64_t offset, int origin);
  // False when the position is unknown (-1).
  bool tell(int64_t& position);
  // Seeks to the end, takes the position, seeks back to the start. False
  // (size -1) for anything but a regular file, whose size cannot be known.
  bool filesize(int64_t& size);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace ae::io
