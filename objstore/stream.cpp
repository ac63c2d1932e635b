#include "objstore/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace tarvo::obx::cppsdk {

namespace {

int64_t file_size(int fd, int* error) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    *error = errno;
    return 0;
  }
  return int64_t(st.st_size);
}

}  // namespace

FileInputStream::FileInputStream(const std::string& path) : _own_fd(true) {
  _fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (_fd < 0) {
    _error = errno;
    return;
  }
  _size = file_size(_fd, &_error);
}

FileInputStream::FileInputStream(int fd) : _fd(fd) {
  if (_fd >= 0) _size = file_size(_fd, &_error);
}

FileInputStream::FileInputStream(int fd, int64_t start, int64_t size)
    : _fd(fd), _size(size), _start(start), _offset(start) {
  if (_size < 0) {
    _size = _fd >= 0 ? std::max<int64_t>(0, file_size(_fd, &_error) - start) : 0;
  }
}

FileInputStream::~FileInputStream() {
  if (_own_fd && _fd >= 0) close(_fd);
}

int64_t FileInputStream::seek(int64_t position) {
  // Past the end is allowed (reads then give 0); only a position the offset cannot hold is not.
  if (position < 0 || position > std::numeric_limits<int64_t>::max() - _start) return -1;
  _offset = _start + position;
  return 0;
}

int64_t FileInputStream::read(char* buffer, int64_t length) {
  if (length < 0) return -1;
  int64_t left = _start + _size - _offset;
  int64_t n = std::min(length, std::max<int64_t>(0, left));
  // Also for nothing left: a descriptor that never opened fails here with its error, rather
  // than reading as an empty file.
  ssize_t got = pread(_fd, buffer, size_t(n), off_t(_offset));
  if (got < 0) {
    _error = errno;
    return -1;
  }
  _offset += got;
  return got;
}

int64_t FileInputStream::read(int64_t length, std::string* text) {
  if (length < 0) return -1;
  // A read never takes more than the range holds: a caller's huge length allocates no more.
  std::vector<char> buffer(size_t(std::min(length, _size)));
  int64_t got = read(buffer.data(), int64_t(buffer.size()));
  if (got > 0) text->assign(buffer.data(), size_t(got));
  return got;
}

MemoryInputStream::MemoryInputStream(const std::string& data)
    : _copy(data), _data(_copy.data()), _size(int64_t(_copy.size())) {}

int64_t MemoryInputStream::seek(int64_t position) {
  if (position < 0 || position > _size) return -1;
  _position = position;
  return position;
}

int64_t MemoryInputStream::read(char* buffer, int64_t length) {
  if (length < 0) return -1;
  int64_t n = std::min(length, _size - _position);
  memcpy(buffer, _data + _position, size_t(n));
  _position += n;
  return n;
}

int64_t MemoryInputStream::read(int64_t length, std::string* text) {
  if (length < 0) return -1;
  int64_t n = std::min(length, _size - _position);
  text->assign(_data + _position, size_t(n));
  _position += n;
  return n;
}

FileOutputStream::FileOutputStream(const std::string& path, int64_t start)
    : _start(start), _offset(start), _own_fd(true) {
  _fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (_fd < 0) _error = errno;
}

FileOutputStream::FileOutputStream(int fd, int64_t start)
    : _fd(fd), _start(start), _offset(start) {}

FileOutputStream::~FileOutputStream() {
  if (_own_fd && _fd >= 0) close(_fd);
}

int64_t FileOutputStream::seek(int64_t position) {
  if (position < 0) return -1;
  _offset = _start + position;
  return 0;
}

int64_t FileOutputStream::write(const char* data, int64_t length) {
  if (length < 0) return -1;
  int64_t done = 0;
  do {
    ssize_t n = pwrite(_fd, data + done, size_t(length - done), off_t(_offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      _error = errno;
      return -1;
    }
    done += n;
    _offset += n;
  } while (done < length);
  return done;
}

int64_t StringOutputStream::seek(int64_t position) {
  if (position < 0) return -1;
  if (uint64_t(position) > _target->size()) _target->resize(size_t(position), '\0');
  _position = position;
  return position;
}

int64_t StringOutputStream::write(const char* data, int64_t length) {
  if (length < 0) return -1;
  size_t at = size_t(_position);
  size_t n = size_t(length);
  if (at >= _target->size()) {
    _target->append(data, n);
  } else {
    size_t inside = std::min(n, _target->size() - at);
    _target->replace(at, inside, data, inside);
    _target->append(data + inside, n - inside);
  }
  _position += length;
  return length;
}

int64_t StringOutputStream::reserve(int64_t length) {
  // The announced length comes from the peer: a hint only, taken up to a bound, since the body
  // that follows may be far shorter. The text still grows to whatever does come.
  constexpr int64_t kMaxReserve = int64_t(64) << 20;
  try {
    if (length > 0 && length < kMaxReserve) _target->reserve(size_t(length));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

}  // namespace tarvo::obx::cppsdk
