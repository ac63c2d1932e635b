// Encoded image bytes from a peer or a file: every codec must refuse or decode them safely.
#include <cstddef>
#include <cstdint>

#include "platform/gfx/codec/sk_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SkCodec::Result result;
  auto codec = SkCodec::MakeFromData(SkData::MakeWithCopy(data, size), &result);
  if (!codec) return 0;
  // Keep each run small: the size check already passed, but a fuzzer need not decode giants.
  if (int64_t(codec->dimensions().fWidth) * codec->dimensions().fHeight > 4'000'000) return 0;
  codec->getImage();
  SkISize half = codec->getScaledDimensions(0.5f);
  codec->getImage(SkImageInfo::MakeN32Premul(half.fWidth, half.fHeight));
  codec->getImage(SkImageInfo::Make(codec->dimensions().fWidth, codec->dimensions().fHeight, kRGBA_8888_SkColorType,
                                    kUnpremul_SkAlphaType));
  return 0;
}
