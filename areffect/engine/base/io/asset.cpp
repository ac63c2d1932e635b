/*
 * Loads a whole file into a zero-terminated buffer and writes bytes back, opening a UnixFile just
 * for the length of each call. Reading clears the old state first, so a failed read leaves no
 * earlier contents behind. A sequence path is rewritten instead of opened.
 */
#include "areffect/engine/base/io/asset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "areffect/engine/base/io/unix_file.h"

namespace ae {

const char* const OpenMode[4] = {"rb", "wb", "r+b", "w+b"};

namespace {

const char* mode_string(FileMode mode) {
  return mode >= 0 && mode < 4 ? OpenMode[mode] : OpenMode[FILE_MODE_READ];
}

}  // namespace

void Asset::clear() {
  data_.reset();
  size_ = 0;
  available_ = false;
  seq_ = false;
}

void Asset::update_data(const void* bytes, size_t length) {
  // The old buffer is freed before the copy, so bytes must not point into this asset's own data.
  data_.reset(new char[length + 1]);
  if (length > 0) std::memcpy(data_.get(), bytes, length);
  data_[length] = 0;
  size_ = static_cast<int64_t>(length);
  available_ = true;
}

bool Asset::is_seq() {
  const size_t dot = path_.rfind('.');
  seq_ = dot != std::string::npos && path_.compare(dot, std::string::npos, ".seq") == 0;
  return seq_;
}

std::pair<std::string, int> Asset::seq_pre_process() {
  const size_t dot = path_.rfind('.');
  if (dot == std::string::npos) return {path_, 0};
  const size_t underscore = path_.rfind('_', dot);
  // Without a '_' there is no number to erase: the path stays, frame 0.
  if (underscore == std::string::npos) return {path_, 0};
  // atoi gives 0 for text that is no number, so img_a.seq is frame 0 and its path still becomes
  // img.seq.
  const int frame = std::atoi(path_.substr(underscore + 1, dot - underscore - 1).c_str());
  path_.erase(underscore, dot - underscore);
  return {path_, frame};
}

void Asset::read_data(bool) {
  clear();
  if (is_seq()) {
    seq_pre_process();
    return;
  }
  io::UnixFile file;
  if (!file.open(path_, mode_string(mode_))) return;
  // Opening in this mode has already emptied the file, and the stream cannot be read.
  if (mode_ == FILE_MODE_WRITE) return;
  int64_t size = 0;
  // A stream without a size (a pipe, a directory) gives nothing rather than a
  // buffer sized from -1.
  file.filesize(size);
  if (size < 0) return;
  data_.reset(new (std::nothrow) char[static_cast<size_t>(size) + 1]);
  if (!data_) return;
  data_[size] = 0;
  size_ = size;
  // The file is read as one item of size bytes, so a short read fails as a whole. An empty file
  // still counts as available: reading 0 bytes sets neither stream flag.
  available_ = file.read(data_.get(), static_cast<size_t>(size), 1);
}

void Asset::write(const void* bytes, size_t count, SEEK_POSITION position) {
  io::UnixFile file;
  if (!file.open(path_, mode_string(mode_))) return;
  // The file was just opened, so SEEK_POSITION_CURRENT also writes from offset 0.
  if (position == SEEK_POSITION_START) file.seek(0, SEEK_SET);
  if (position == SEEK_POSITION_END) file.seek(0, SEEK_END);
  if (mode_ != FILE_MODE_READ && count > 0) file.write(bytes, count, 1);
}

}  // namespace ae
