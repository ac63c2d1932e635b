#pragma once
// The codecs of each format, made from their data once the header has been read and checked.
#include <memory>

#include "platform/gfx/codec/sk_codec.h"

namespace gfx::codec {

// Each returns null, leaving *result as it is, when the data is not of its format; null with
// *result set when the header is damaged (kErrorInInput) or declares too many pixels
// (kInvalidInput).
std::unique_ptr<SkCodec> MakePng(sk_sp<SkData> data, SkCodec::Result* result);
std::unique_ptr<SkCodec> MakeJpeg(sk_sp<SkData> data, SkCodec::Result* result);
std::unique_ptr<SkCodec> MakeWebp(sk_sp<SkData> data, SkCodec::Result* result);
std::unique_ptr<SkCodec> MakeGif(sk_sp<SkData> data, SkCodec::Result* result);
std::unique_ptr<SkCodec> MakeBmp(sk_sp<SkData> data, SkCodec::Result* result);
std::unique_ptr<SkCodec> MakeIco(sk_sp<SkData> data, SkCodec::Result* result);
std::unique_ptr<SkCodec> MakeWbmp(sk_sp<SkData> data, SkCodec::Result* result);
std::unique_ptr<SkCodec> MakeDng(sk_sp<SkData> data, SkCodec::Result* result);

// True when width x height may be decoded; otherwise reports the refusal.
bool AcceptSize(int64_t width, int64_t height, const char* format);

// Premultiplies a row of BGRA pixels in place.
void PremultiplyRow(uint8_t* bgra, int width);

}  // namespace gfx::codec
