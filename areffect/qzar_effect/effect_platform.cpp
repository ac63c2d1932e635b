/*
 * Answers questions about the machine; a failed read of the CPU type gives 0, like a type other
 * than 7.
 */
#include "areffect/qzar_effect/effect_platform.h"

#include <cstdint>

#include "platform/sysctl/sysctl_values.h"

namespace qzar {

int architecture_for_CPU() {
  int32_t type = 0;
  size_t length = sizeof type;
  if (velacord::platform::sysctl_by_name("hw.cputype", &type, &length) != 0) return 0;
  return type == 7 ? 1 : 0;
}

const char* get_separator() { return "/"; }

}  // namespace qzar
