#include "casting/test_tools/box/box_aac_decoder.h"

#include <fdk-aac/aacdecoder_lib.h>

namespace casting::box {

BoxAacDecoder::BoxAacDecoder(const std::vector<uint8_t>& config) {
  HANDLE_AACDECODER h = aacDecoder_Open(TT_MP4_RAW, 1);
  if (!h) return;
  UCHAR* conf[] = {const_cast<UCHAR*>(config.data())};
  UINT length[] = {static_cast<UINT>(config.size())};
  if (config.empty() || aacDecoder_ConfigRaw(h, conf, length) != AAC_DEC_OK) {
    aacDecoder_Close(h);
    return;
  }
  handle_ = h;
}

BoxAacDecoder::~BoxAacDecoder() {
  if (handle_) aacDecoder_Close(static_cast<HANDLE_AACDECODER>(handle_));
}

std::vector<int16_t> BoxAacDecoder::decode(const std::vector<uint8_t>& unit) {
  if (!handle_ || unit.empty()) return {};
  auto h = static_cast<HANDLE_AACDECODER>(handle_);
  UCHAR* in[] = {const_cast<UCHAR*>(unit.data())};
  UINT size[] = {static_cast<UINT>(unit.size())};
  UINT valid = size[0];
  if (aacDecoder_Fill(h, in, size, &valid) != AAC_DEC_OK) return {};
  std::vector<int16_t> pcm(4096);
  if (aacDecoder_DecodeFrame(h, pcm.data(), static_cast<INT>(pcm.size()), 0) != AAC_DEC_OK)
    return {};
  const CStreamInfo* info = aacDecoder_GetStreamInfo(h);
  if (!info) return {};
  pcm.resize(static_cast<size_t>(info->frameSize) * info->numChannels);
  return pcm;
}

}  // namespace casting::box
