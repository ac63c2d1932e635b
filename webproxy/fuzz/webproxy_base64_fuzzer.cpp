// Base64 from a page or a script file into the proxy's decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "webproxy/vqasv_base64/vqasv_base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto out = webproxy::VQASVBase64::decodeData(in);
  // Every three output bytes need four characters.
  if (out && out->size() > (size + 3) / 4 * 3) abort();
  // An exact-size buffer takes what the sized one took.
  if (out) {
    std::string exact(out->size(), '\0');
    size_t n = webproxy::VQASVBase64::baseDecodeSrcLenDestBytesDestLenCharsetRequirePadding(data, size, reinterpret_cast<uint8_t*>(exact.data()),
                                                 exact.size(), webproxy::kSVBase64DecodeChars, true);
    if (n != out->size() || exact != *out) abort();
  }
  return 0;
}
