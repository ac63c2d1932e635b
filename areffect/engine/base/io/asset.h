#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

// A whole file in memory (shader sources, pictures, configuration), and the
// way back to disk. The buffer always ends in one extra 0 byte, so text
// files read as C strings.
namespace ae {

enum FileMode : int { FILE_MODE_READ = 0, FILE_MODE_WRITE = 1, FILE_MODE_READ_UPDATE = 2,
                      FILE_MODE_WRITE_UPDATE = 3 };

// The stream mode string of each FileMode.
extern const char* const OpenMode[4];

enum SEEK_POSITION : int { SEEK_POSITION_START = 0, SEEK_POSITION_CURRENT = 1,
                           SEEK_POSITION_END = 2 };

namespace io {
class SeqStream;
}

class Asset {
 public:
  Asset(const std::string& path, FileMode mode) : path_(path), mode_(mode) {}
  Asset(const char* path, FileMode mode) : Asset(std::string(path ? path : ""), mode) {}
  ~Asset() { clear(); }
  Asset(const Asset&) = delete;
  Asset& operator=(const Asset&) = delete;

  // Rereads the file. A sequence path (".seq") reads nothing and is
  // rewritten to its base form. A short read keeps the buffer but leaves the
  // asset unavailable; a file that does not open leaves it empty.
  void read_data(bool unused = false);
  // The (path, frame) form of a sequence; nothing to read here.
  void read_data(const std::pair<std::string, int>&) {}

  // dir/img_12.seq becomes dir/img.seq with frame 12. Without a '_' in the
  // file name before the extension the path stays and the frame is 0.
  std::pair<std::string, int> seq_pre_process();
  bool is_seq();

  // Opens with the asset's mode (so modes 1 and 3 truncate), seeks to the
  // start or end for those positions, writes unless the mode is read.
  void write(const void* bytes, size_t count, SEEK_POSITION position);

  void update_data(const std::string& text) { update_data(text.data(), text.size()); }
  void update_data(const void* bytes, size_t length);
  void clear();

  bool is_available() const { return available_; }
  int64_t get_filesize() const { return size_; }
  // The buffer, null when empty.
  const char* get_filedata() const { return data_.get(); }
  const std::string& get_filename() const { return path_; }
  void set_filename(const std::string& path) { path_ = path; }
  int frame_width() const { return frame_width_; }
  void set_frame_width(int w) { frame_width_ = w; }
  int frame_height() const { return frame_height_; }
  void set_frame_height(int h) { frame_height_ = h; }

 private:
  std::string path_;
  int64_t size_ = 0;
  std::unique_ptr<char[]> data_;
  std::shared_ptr<io::SeqStream> seq_stream_;
  FileMode mode_;
  bool available_ = false;
  int frame_width_ = 0;
  int frame_height_ = 0;
  bool seq_ = false;
};

}  // namespace ae
