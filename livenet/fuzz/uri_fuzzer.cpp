// Server address texts, as given by the caller's options.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "livenet/websocketpp_uri.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  websocketpp::uri parsed(text);
  if (!parsed.get_valid()) {
    if (parsed.get_port() != 0) abort();
    return 0;
  }
  if (parsed.get_resource().empty() || parsed.get_resource()[0] != '/') abort();
  // The short text is itself a valid address of the same server.
  websocketpp::uri again(parsed.str());
  if (!again.get_valid() || again.get_host() != parsed.get_host() ||
      again.get_port() != parsed.get_port() || again.str() != parsed.str()) {
    abort();
  }
  return 0;
}
