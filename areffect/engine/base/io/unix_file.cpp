/*
 * Owns one stdio stream and reports results as bools; read and seek also consult the stream's
 * flags, so a call that falls short without setting one still gives true.
 */
#include "areffect/engine/base/io/unix_file.h"

#include <sys/stat.h>

namespace ae::io {

bool UnixFile::open(const std::string& path, const char* mode) {
  // Closing first keeps a reopened object from leaking its stream; if the new open fails, the
  // object is left closed.
  close();
  file_ = std::fopen(path.c_str(), mode);
  return file_ != nullptr;
}

bool UnixFile::close() {
  if (file_ == nullptr) return false;
  std::fclose(file_);
  file_ = nullptr;
  return true;
}

bool UnixFile::flush() {
  if (file_ != nullptr) std::fflush(file_);
  return true;
}

bool UnixFile::read(void* buffer, size_t item_size, size_t item_count) {
  const size_t n = std::fread(buffer, item_size, item_count, file_);
  if (n == item_count) return true;
  return !(std::feof(file_) || std::ferror(file_));
}

bool UnixFile::write(const void* bytes, size_t item_size, size_t item_count) {
  // The bytes may still sit in the stdio buffer when this returns.
  std::fwrite(bytes, item_size, item_count, file_);
  return std::ferror(file_) == 0;
}

bool UnixFile::seek(int64_t offset, int origin) {
  if (fseeko(file_, static_cast<off_t>(offset), origin) != 0 && std::ferror(file_)) return false;
  return true;
}

bool UnixFile::tell(int64_t& position) {
  position = static_cast<int64_t>(ftello(file_));
  return position != -1;
}

// Callers judge by size, as Asset::read_data does, where a negative value means there is none.
bool UnixFile::filesize(int64_t& size) {
  // A directory's end position is the largest offset on some file systems,
  // which no buffer can hold: it has no size. A pipe's tells -1.
  struct stat st {};
  if (fstat(fileno(file_), &st) == 0 && S_ISDIR(st.st_mode)) {
    size = -1;
    return true;
  }
  fseeko(file_, 0, SEEK_END);
  tell(size);
  // A following read then covers the whole file; the position held before the call is lost.
  fseeko(file_, 0, SEEK_SET);
  return true;
}

}  // namespace ae::io
