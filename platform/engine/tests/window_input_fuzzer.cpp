// Input commands as a host may send them: any bytes either give a command
// whose tap, probe or typing names a view without control characters, or none.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/engine/window_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto command = engine::windowInputCommandFrom(reinterpret_cast<const char*>(data), size);
  if (!command) return 0;
  if (size > engine::kMaxWindowInputBytes) __builtin_trap();
  using Kind = engine::WindowInputCommand::Kind;
  if (command->kind == Kind::tap || command->kind == Kind::shown || command->kind == Kind::type) {
    if (command->name.empty()) __builtin_trap();
    for (char c : command->name + command->text)
      if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
  }
  if (command->kind == Kind::type &&
      (command->text.empty() || command->name.find(' ') != std::string::npos))
    __builtin_trap();
  return 0;
}
