#pragma once
// What the effect library asks of the machine, and its error line.

#include <cstdio>

namespace qzar {

// 1 when the system value "hw.cputype" is 7, the Intel family, else 0.
int architecture_for_CPU();

// The path separator, "/".
const char* get_separator();

}  // namespace qzar

// The effect library's error line on standard output, naming the reporting
// source file, function and line.
#define QZAR_ERROR_LINE(message)                                                          \
  std::printf("\n[File:%s]\n[Function:%s]\n[Line:%d] \n[ERROR_QZAR] %s\n", __FILE__, __func__, \
              __LINE__, message)
