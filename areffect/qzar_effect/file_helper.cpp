/*
 * Reads a whole regular file into a fresh buffer, handing size and buffer to the caller only after
 * a complete read.
 */
#include "areffect/qzar_effect/file_helper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

namespace qzar {

int FileHelper::read_file_content(const std::string& path, int64_t& size,
                                  std::unique_ptr<char[]>& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
    ::close(fd);
    return -1;
  }
  const int64_t length = info.st_size;
  // An empty file still succeeds, with one byte allocated and size 0.
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[length > 0 ? length : 1]);
  int64_t got = 0;
  while (bytes != nullptr && got < length) {
    const ssize_t n = ::read(fd, bytes.get() + got, static_cast<size_t>(length - got));
    if (n <= 0) break;
    got += n;
  }
  ::close(fd);
  // A file that shrank after fstat ends the loop early and fails here.
  if (bytes == nullptr || got != length) return -1;
  size = length;
  buffer = std::move(bytes);
  return 0;
}

}  // namespace qzar
