#pragma once

#include <cstdint>
#include <string>

#include "areffect/render/gl/pixel_info.h"
#include "areffect/render/node/node.h"

// Frames leave the GPU here. A read target reads its input texture back
// into three rotating CPU buffers; a pixel reader puts a copy filter and a
// packing filter in front of one, so the receiver gets RGBA, BGRA, BGR, RGB
// or one of the YUV layouts. The receiver runs on the GL thread inside the
// frame and must copy a buffer it keeps before two more frames are read.
namespace ae {

class Filter;

class OnPixelReadFinishCallback {
 public:
  // True when the receiver consumed the frame.
  virtual bool on_pixel_read_finish(PixelInfo* filled) = 0;

 protected:
  ~OnPixelReadFinishCallback() = default;
};

class PixelReadTarget : public Target {
 public:
  PixelReadTarget(PixelInfo* info, OnPixelReadFinishCallback* callback, bool use_pbo);
  ~PixelReadTarget() override;

  void update(int64_t time) override;
  void read_pixel(int w, int h, unsigned char* data, int unused);
  PixelInfo* get_buffer_from_cache();
  void notify_pixel_read_finished(PixelInfo* info);
  bool is_current_frame_consumed() const { return current_frame_consumed_; }
  PixelInfo* buffer(int i) const { return buffers_[i]; }
  int read_index() const { return read_index_; }

 private:
  void gen_pbo();
  void destroy_pbo();

  int read_index_ = -1;
  PixelInfo* buffers_[3] = {};
  bool current_frame_consumed_ = false;
  bool use_pbo_ = false;
  uint32_t pbo_ids_[2] = {0, 0};
  PixelInfo* pixel_info_ = nullptr;
  OnPixelReadFinishCallback* finish_callback_ = nullptr;
};

class BasePixelReader : public Target {
 public:
  ~BasePixelReader() override;

  void update(int64_t time) override;
  PixelInfo::Attributes* get_pixel_attributes() const { return pixel_attributes_; }
  void set_pixel_reader_rotation(RotationMode mode);
  int get_pixel_width() const { return target_width(); }
  int get_pixel_height() const { return target_height(); }
  bool is_current_frame_consumed() const { return current_frame_consumed_; }
  const std::string& source_id() const { return source_id_; }
  int32_t user_value = 0;
  PixelReadTarget* read_target() const { return read_target_; }
  Filter* format_filter() const { return format_filter_; }

 protected:
  BasePixelReader(PixelInfo* info, OnPixelReadFinishCallback* callback);
  // The copy filter for the texture type, then `format` (may be null: the
  // reader then connects nothing and never delivers).
  void build_chain(Filter* format);

  PixelInfo::Attributes* pixel_attributes_ = nullptr;
  Filter* convert_filter_ = nullptr;
  Filter* format_filter_ = nullptr;
  PixelReadTarget* read_target_ = nullptr;
  bool current_frame_consumed_ = false;
  std::string source_id_;
  PixelInfo* info_ = nullptr;
};

// Pixel formats 0 (RGBA) and 1 (BGRA).
class FourChannelPixelReader : public BasePixelReader {
 public:
  FourChannelPixelReader(PixelInfo* info, OnPixelReadFinishCallback* callback);
};

// Pixel formats 2 (BGR) and 8 (RGB).
class ThreeChannelPixelReader : public BasePixelReader {
 public:
  ThreeChannelPixelReader(PixelInfo* info, OnPixelReadFinishCallback* callback);
};

// Pixel formats 3-6: NV12, NV21, I420, YV12.
class YUVPixelReader : public BasePixelReader {
 public:
  YUVPixelReader(PixelInfo* info, OnPixelReadFinishCallback* callback);
};

}  // namespace ae
