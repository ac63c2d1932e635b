// The text helpers that read what the service sends: URL and Base64 decoding,
// byte units, dates, and object headers into metadata.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "objstore/log_util.h"
#include "objstore/object_request.h"
#include "objstore/string_util.h"
#include "objstore/time_util.h"

using namespace tarvo::obx::cppsdk;

// Most results are dropped, since these calls are run just to see that arbitrary text does not
// bring the process down.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sdk_set_log_level(-1);
  std::string text = size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
  StringUtil::url_decode(text);
  std::string decoded = StringUtil::base64_decode(text);
  // The round trip starts from decoded bytes, not from the input, because arbitrary text need not
  // be the Base64 form the encoder writes. Any difference traps, so the fuzzer records it as a
  // crash.
  if (StringUtil::base64_decode(StringUtil::base64_encode(decoded)) != decoded) __builtin_trap();
  double value = 0;
  StringUtil::byteunit2double(text, &value);
  int64_t whole = 0;
  StringUtil::byteunit2int(text, &whole);
  TimeUtil::utctime_to_timestamp(text);
  DateUtil::parse_rfc822_date(text);
  std::map<std::string, std::string> headers;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    size_t colon = line.find(':');
    // Names are lower-cased and a repeated name keeps its last value. "ETag: x" is stored as
    // "etag" with the value " x", its space kept.
    if (colon != std::string::npos) headers[StringUtil::lower(line.substr(0, colon))] = line.substr(colon + 1);
    start = end + 1;
  }
  ObjectMetaData meta;
  meta.set_by_header(headers);
  ObjectMetaData copy;
  // The copy runs first, while meta is still intact; the move then lands on a target that is
  // already filled.
  copy.copy_from(meta);
  copy.move_from(meta);
  return 0;
}
