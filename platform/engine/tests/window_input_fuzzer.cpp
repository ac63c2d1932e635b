// Input commands as a host may send them: any bytes either give a command
// whose tap names a view without control characters, or none.
#include <cstddef>
#include <cstdint>

#include "platform/engine/window_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto command = engine::windowInputCommandFrom(reinterpret_cast<const char*>(data), size);
  if (!command) return 0;
  if (size > engine::kMaxWindowInputBytes) __builtin_trap();
  if (command->kind == engine::WindowInputCommand::Kind::tap) {
    if (command->name.empty()) __builtin_trap();
    for (char c : command->name)
      if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
  }
  return 0;
}
