#pragma once
// System values read by name. Only what the client asks for is known:
//   "hw.cputype"  4-byte integer, the CPU family: 7 for the Intel family
//                 (x86-64), 12 for ARM. The setting VELACORD_HW_CPUTYPE (a
//                 decimal integer) answers in its place, so a machine can be
//                 made to look like the other family.
//   "hw.model"    text with its terminating NUL, the computer's model name:
//                 the setting VELACORD_HW_MODEL, else the firmware's product
//                 name (DMI, or the device tree's model). Unknown where the
//                 machine names none.

#include <cstddef>

namespace velacord::platform {

// Copies the value of `name` into `value` and its length into `*length`.
// 0 on success; -1 for an unknown name, a null argument or a `*length`
// shorter than the value (then nothing is written). A null `value` with a
// `length` asks for the length alone, as the system call does.
int sysctl_by_name(const char* name, void* value, size_t* length);

}  // namespace velacord::platform
