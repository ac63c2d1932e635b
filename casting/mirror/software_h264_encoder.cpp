/*
 * Copies each captured picture into x264's input picture, encodes it and sorts the resulting units
 * for the recorder's delegate. initVideoX264Width has to run first, since no frame is encoded
 * without its parameters; open() builds the encoder and input picture from them, then again when
 * the frame size changes. walk() passes parameter sets on as it meets them and gathers one
 * picture's slices into a single delivery.
 */
#include "casting/mirror/software_h264_encoder.h"

#include <x264.h>

#include <climits>
#include <cstring>

#include "casting/session/miv_log.h"

namespace casting {

// Whoever closes the encoder or frees the picture must reset the pointer or flag, or the
// destructor releases it twice. sps outlasts a walk() so that a PPS can go out with the last SPS
// seen.
struct NXScreenRecorderX264::State {
  x264_param_t param;
  bool haveParam = false;
  x264_picture_t in;
  x264_picture_t out;
  bool pictureAllocated = false;
  x264_t* encoder = nullptr;
  std::vector<uint8_t> assembly;  // the frame assembly buffer
  std::vector<uint8_t> sps;
  ~State() {
    if (encoder) x264_encoder_close(encoder);
    if (pictureAllocated) x264_picture_clean(&in);
  }
};

namespace {

// Overwrites four bytes that must already exist, most significant first: 1004 becomes 00 00 03 EC.
void putBe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v >> 24);
  out[at + 1] = static_cast<uint8_t>(v >> 16);
  out[at + 2] = static_cast<uint8_t>(v >> 8);
  out[at + 3] = static_cast<uint8_t>(v);
}

}  // namespace

NXScreenRecorderX264::NXScreenRecorderX264(NXScreenRecorder& recorder)
    : recorder_(recorder), state_(std::make_unique<State>()) {}

// Defaulted here because deleting state_ needs the full definition of State, which the header only
// declares.
NXScreenRecorderX264::~NXScreenRecorderX264() = default;

// An outStream of 3 gives 3145728 / 1000, cut to 3145. The product is formed in 64 bits because it
// leaves the 32-bit range from 2048 on.
int32_t NXScreenRecorderX264::bitRateKbps(int32_t outStream) {
  return static_cast<int32_t>(static_cast<int64_t>(outStream) * 1048576 / 1000);
}

// A fifth above bitRateKbps: 3 gives 3774.87, cut to 3774. The limits are tested before the cast,
// as converting a double outside the int range is undefined.
int32_t NXScreenRecorderX264::vbvKbps(int32_t outStream) {
  const double kbps = static_cast<double>(outStream) * 1048576 * 1.2 / 1000;
  // Past what an int holds the integer part has no form of its own.
  if (kbps >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (kbps <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(kbps);
}

bool NXScreenRecorderX264::isOpen() const { return state_->encoder != nullptr; }
int32_t NXScreenRecorderX264::width() const {
  return state_->haveParam ? state_->param.i_width : 0;
}
int32_t NXScreenRecorderX264::height() const {
  return state_->haveParam ? state_->param.i_height : 0;
}

int32_t NXScreenRecorderX264::initVideoX264Width(int32_t w, int32_t h) {
  MIV_INFO(formatText("initVideoX264Size:(%d,%d)", w, h));
  State& s = *state_;
  x264_param_t& p = s.param;
  x264_param_default(&p);
  x264_param_default_preset(&p, "ultrafast", "zerolatency");
  p.i_width = w;
  p.i_height = h;
  p.i_level_idc = 30;
  p.i_csp = X264_CSP_I420;
  // walk() takes SPS and PPS from the encoded output, so x264 must repeat them with the key
  // frames.
  p.b_repeat_headers = 1;
  // Has to follow the preset, because ultrafast turns CABAC off; the same holds for the deblocking
  // filter below.
  p.b_cabac = 1;
  p.i_cabac_init_idc = 0;
  p.i_threads = 1;
  // The rate is unsigned: the key interval is its product in 32 bits. A rate
  // of 0 is x264's to settle.
  const uint32_t fps = static_cast<uint32_t>(recorder_.recFps);
  p.i_fps_num = fps;
  p.i_fps_den = 1;
  p.i_keyint_max = static_cast<int>(fps * 30u);
  p.i_timebase_num = p.i_fps_num;
  p.i_timebase_den = p.i_fps_den;
  p.rc.i_rc_method = X264_RC_CRF;
  p.rc.f_rf_constant = 10.0f;
  p.rc.f_rf_constant_max = 30.0f;
  p.rc.i_bitrate = bitRateKbps(recorder_.outStream);
  p.rc.i_vbv_max_bitrate = vbvKbps(recorder_.outStream);
  // The buffer holds one second of stream at the maximum rate.
  p.rc.i_vbv_buffer_size = p.rc.i_vbv_max_bitrate;
  p.rc.f_rate_tolerance = 1.0f;
  p.b_deblocking_filter = 1;
  p.i_deblocking_filter_alphac0 = 0;
  p.i_deblocking_filter_beta = 0;
  p.i_log_level = X264_LOG_NONE;
  x264_param_apply_profile(&p, "high422");
  // Set even if open() then fails, so -1 is not final: a later frame finds no encoder and tries
  // again with its own size.
  s.haveParam = true;
  return open() ? 0 : -1;
}

// Old encoder and picture go first, and the new ones share the size in param, which the copying in
// videoEncodeCVImageBuffer relies on. Below 2 pixels a side, a 4:2:0 picture would have no whole
// chroma sample.
bool NXScreenRecorderX264::open() {
  State& s = *state_;
  if (s.encoder) x264_encoder_close(s.encoder);
  s.encoder = nullptr;
  if (s.pictureAllocated) x264_picture_clean(&s.in);
  s.pictureAllocated = false;
  if (s.param.i_width < 2 || s.param.i_height < 2) return false;
  s.encoder = x264_encoder_open(&s.param);
  if (!s.encoder) return false;
  x264_picture_init(&s.out);
  s.pictureAllocated =
      x264_picture_alloc(&s.in, X264_CSP_I420, s.param.i_width, s.param.i_height) == 0;
  return s.pictureAllocated;
}

// The parameters stay, so a frame that arrives afterwards opens the encoder again.
void NXScreenRecorderX264::close() {
  State& s = *state_;
  if (s.encoder) x264_encoder_close(s.encoder);
  s.encoder = nullptr;
}

void NXScreenRecorderX264::videoEncodeCVImageBuffer(const MVYuvBuffer* buffer) {
  if (!buffer || !buffer->valid()) return;
  State& s = *state_;
  // Counted down before the size is checked, so frames still arriving at the old scale do not
  // restart the wait.
  if (recorder_.discardFrame > 0) {
    --recorder_.discardFrame;
    return;
  }
  const int w = buffer->width, h = buffer->height;
  if (w > static_cast<int>(recorder_.maxOutputSize.width) ||
      h > static_cast<int>(recorder_.maxOutputSize.height)) {
    MIV_INFO(formatText("屏幕图片分辨率(%d,%d)大于可输出的最大分辨率(%f,%f)", w, h,
                        recorder_.maxOutputSize.width, recorder_.maxOutputSize.height));
    recorder_.discardFrame = 30;
    recorder_.updateInputScaleFactor(w, h);
    return;
  }
  if (!s.haveParam) return;
  // The session size is rounded down to even, hence the tolerance of one pixel: a 1281x721 frame
  // opens 1280x720, and the next 1281x721 frame must not reopen it.
  if (!(s.encoder && std::abs(s.param.i_width - w) <= 1 && std::abs(s.param.i_height - h) <= 1)) {
    MIV_INFO(formatText("截取到屏幕图片分辨率(%d,%d)", w, h));
    if (w < 2 || h < 2) {
      MIV_ERROR(formatText("分辨率异常(%d,%d)", w & ~1, h & ~1));
      return;
    }
    s.param.i_width = w & ~1;
    s.param.i_height = h & ~1;
    MIV_INFO(formatText("更改编码器分辨率(%d,%d)", s.param.i_width, s.param.i_height));
    if (!open()) return;
  }
  // The planes are copied into the encoder's picture: a frame one pixel
  // larger than the session is cut to it.
  const int ew = s.param.i_width, eh = s.param.i_height;
  for (int y = 0; y < eh && y < h; ++y)
    std::memcpy(s.in.img.plane[0] + y * s.in.img.i_stride[0],
                buffer->y.data() + static_cast<size_t>(y) * buffer->strideY, std::min(ew, w));
  // Chroma of an odd width rounds up, (1281 + 1) / 2 = 641, while the session of 1280 takes 640;
  // the smaller value keeps the copy inside both planes.
  for (int y = 0; y < eh / 2 && y < (h + 1) / 2; ++y) {
    std::memcpy(s.in.img.plane[1] + y * s.in.img.i_stride[1],
                buffer->u.data() + static_cast<size_t>(y) * buffer->strideU,
                std::min(ew / 2, (w + 1) / 2));
    std::memcpy(s.in.img.plane[2] + y * s.in.img.i_stride[2],
                buffer->v.data() + static_cast<size_t>(y) * buffer->strideV,
                std::min(ew / 2, (w + 1) / 2));
  }
  s.param.i_fps_num = static_cast<uint32_t>(recorder_.recFps);
  s.param.i_fps_den = 1;
  s.in.i_pts = 0;
  if (!recorder_.isRecording()) return;
  x264_nal_t* nals = nullptr;
  int count = 0;
  if (x264_encoder_encode(s.encoder, &nals, &count, &s.in, &s.out) <= 0) return;
  walk(nals, count);
}

void NXScreenRecorderX264::walk(const void* list, int count) {
  State& s = *state_;
  const auto* nals = static_cast<const x264_nal_t*>(list);
  const bool udp = recorder_.isOpenUdp;
  NXScreenRecorderDelegate* delegate = recorder_.delegate;
  // The datagram form reserves eight bytes for the record's number and length, filled in once the
  // body is complete.
  s.assembly.assign(udp ? 8 : 0, 0);
  bool slices = false, key = false, overflow = false;
  for (int i = 0; i < count; ++i) {
    const uint8_t* p = nals[i].p_payload;
    const size_t n = static_cast<size_t>(nals[i].i_payload);
    size_t start = 0;
    if (n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1)
      start = 4;
    else if (n >= 3 && p[0] == 0 && p[1] == 0 && p[2] == 1)
      start = 3;
    else
      continue;
    if (start >= n) continue;
    const uint8_t header = p[start];
    // The whole header byte is compared: 0x41 is a non-IDR slice, 0x65 an IDR slice. Units
    // matching none of the four values, such as SEI, are skipped.
    if (header == 0x41 || header == 0x65) {
      const size_t unit = n - start;
      if (s.assembly.size() + 4 + unit > kAssemblyCapacity) {
        overflow = true;
        continue;
      }
      const size_t at = s.assembly.size();
      s.assembly.resize(at + 4);
      if (udp) {
        // With the zeros from resize this gives 00 00 00 01, so a three-byte start code also
        // leaves as four bytes.
        s.assembly[at + 3] = 1;
      } else {
        putBe32(s.assembly, at, static_cast<uint32_t>(unit));
      }
      s.assembly.insert(s.assembly.end(), p + start, p + n);
      slices = true;
      key |= header == 0x65;
    } else if (header == 0x67) {
      s.sps.assign(p, p + n);
    } else if (header == 0x68) {
      std::vector<uint8_t> pps(p, p + n);
      if (!udp) {
        // Gives up the whole picture, including slices already gathered.
        if (!recorder_.isRecording()) return;
        if (delegate)
          delegate->gotSpsPps(
              s.sps, pps,
              MVSize{static_cast<double>(s.param.i_width), static_cast<double>(s.param.i_height)});
      } else {
        std::vector<uint8_t> record(8);
        // Parameter sets take a number of their own before their picture: with the count at 6,
        // they go out as 7 and the slices as 8.
        putBe32(record, 0, ++recorder_.h264DataCount);
        putBe32(record, 4, static_cast<uint32_t>(s.sps.size() + pps.size()));
        record.insert(record.end(), s.sps.begin(), s.sps.end());
        record.insert(record.end(), pps.begin(), pps.end());
        if (delegate) delegate->gotVideoEncodedUDPAllData(record, record.size());
      }
    }
  }
  if (overflow) {
    // A picture that cannot be put together whole is not sent in part.
    MIV_ERROR("a picture's units exceed the assembly buffer; dropped");
    return;
  }
  if (!slices) return;
  if (!udp) {
    if (recorder_.isRecording() && delegate) delegate->gotEncodedData(s.assembly, key);
    return;
  }
  // Numbered only past the checks above, so a dropped picture leaves no gap. One slice of 1000
  // bytes makes 8 + 4 + 1000 bytes, and the length field says 1004.
  putBe32(s.assembly, 0, ++recorder_.h264DataCount);
  putBe32(s.assembly, 4, static_cast<uint32_t>(s.assembly.size() - 8));
  if (delegate) delegate->gotVideoEncodedUDPAllData(s.assembly, s.assembly.size());
}

}  // namespace casting
