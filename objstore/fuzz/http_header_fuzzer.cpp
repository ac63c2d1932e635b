// Status and header lines as the service (or anything in between) sends them,
// then a body written through the ranged-read checks.

#include <cstddef>
#include <cstdint>
#include <string>

#include "objstore/http.h"
#include "objstore/log_util.h"
#include "objstore/stream.h"

using namespace tarvo::obx::cppsdk;

// Splits the input at the first blank line: header lines before it, body after it. Without one,
// find gives npos, so the whole input is headers and no body is written.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sdk_set_log_level(-1);
  std::string input = size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
  std::string sink;
  StringOutputStream stream(&sink);
  HttpResponse response;
  response.output_stream = &stream;
  // An odd first byte turns the range checks on: 20 bytes starting with 'A' (65) expect bytes 6 to
  // 20, as 20 % 7 is 6.
  if (!input.empty() && (input[0] & 1)) response.expect_range(input.size() % 7, int64_t(input.size()));
  size_t body = input.find("\n\n");
  std::string head = input.substr(0, body);
  size_t start = 0;
  while (start <= head.size()) {
    size_t end = head.find('\n', start);
    if (end == std::string::npos) end = head.size();
    // A refused line ends the run, just as it makes recv_header_line stop a real transfer.
    if (response.write_header(head.substr(start, end - start)) != 0) return 0;
    start = end + 1;
  }
  if (body != std::string::npos) {
    std::string rest = input.substr(body + 2);
    response.write_body(rest.data(), int64_t(rest.size()));
  }
  return 0;
}
