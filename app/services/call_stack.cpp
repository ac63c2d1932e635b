#include "app/services/call_stack.h"

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

std::string callStack(int frames) {
  void* addresses[64];
  const int n = backtrace(addresses, 64);
  const std::unique_ptr<char*, decltype(&std::free)> names(backtrace_symbols(addresses, n),
                                                           &std::free);
  const int end = frames > 0 && frames + 1 < n ? frames + 1 : n;
  std::string out;
  for (int i = 1; i < end; ++i) {
    if (i > 1) out += '\n';
    if (names) {
      out += names.get()[i];
    } else {
      char address[32];
      std::snprintf(address, sizeof address, "[%p]", addresses[i]);
      out += address;
    }
  }
  return out;
}
