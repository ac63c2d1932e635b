#pragma once

#include <cstdint>
#include <vector>

#include "areffect/engine/bridge/handle_registry.h"
#include "areffect/engine/bridge/map_data.h"

// One frame's data and algorithm results, laid out by the host or the
// algorithm stage and identified by its address. Both sides use this one
// declaration; the engine reads it in place and never keeps it, and only
// while the record lives: a record registers itself when made, so an address
// that names no live record reads as none.
struct QzArHandleData : ae::LiveHandle<ae::HandleKind::frame_data> {
  // Pixels of one frame image: {pixels, width, height, channel type}.
  struct TextureHandle : ae::LiveHandle<ae::HandleKind::texture> {
    void* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
  };
  // {values, count}.
  struct FloatDataHandle : ae::LiveHandle<ae::HandleKind::float_data> {
    float* data = nullptr;
    int32_t count = 0;
  };

  int32_t type = 0;  // not read at all unless above 0
  int64_t time_stamp = 0;
  int32_t format = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool is_front = false;
  int32_t orientation = 0;
  int32_t reserved0 = 0;
  bool enable_sync = false;
  int32_t data_size = 0;
  int32_t width_stride = 0;
  int32_t flip = 0;
  uint8_t reserved1[48] = {};
  float* result = nullptr;
  int32_t result_length = 0;
  int64_t face_handle = 0;
  std::vector<TextureHandle*> texture_handles;
  std::vector<FloatDataHandle*> float_data_handles;
};

namespace ae {

// The live record at the address `handle`; null for 0 and for any address
// that names no live record.
const QzArHandleData* live_handle_data(long long handle);

class ARBaseDataHandler {
 public:
  virtual ~ARBaseDataHandler() = default;
  virtual void on_data_begin() {}
  virtual void on_data_end() {}
  // Delivers a non-empty payload downward as message 1902 with a fresh
  // message id and no case filter; an empty one is not sent.
  void send_message_with_data(const MapData& payload);
};

class ARDataHandler : public ARBaseDataHandler {
 public:
  // Empty for handle 0, for an address of no live record and for a record
  // whose type is not above 0.
  MapData parse_data(long long handle);

  void set_handle(long long handle, MapData& out);
  void parse_type(const QzArHandleData& d, MapData& out);
  void parse_time_stamp(const QzArHandleData& d, MapData& out);
  void parse_format(const QzArHandleData& d, MapData& out);
  void parse_width(const QzArHandleData& d, MapData& out);
  void parse_height(const QzArHandleData& d, MapData& out);
  void parse_is_front(const QzArHandleData& d, MapData& out);
  void parse_orientation(const QzArHandleData& d, MapData& out);
  void parse_enable_sync(const QzArHandleData& d, MapData& out);
  void parse_data_size(const QzArHandleData& d, MapData& out);
  void parse_width_stride(const QzArHandleData& d, MapData& out);
  void parse_flip(const QzArHandleData& d, MapData& out);
  void parse_result(const QzArHandleData& d, MapData& out);
  void parse_texture(const QzArHandleData& d, MapData& out);
  void parse_float_handle(const QzArHandleData& d, MapData& out);
  void parse_face_handle(const QzArHandleData&, MapData&) {}
};

}  // namespace ae
