#pragma once
// The OpenCL C sources of the engine's kernels, by relative file name
// ("image/conv2d_3x3_kernel.cl"). Each text starts with the shared prelude and
// has no include directive, so it compiles on its own.

#include <map>
#include <string>
#include <vector>

namespace varsok::lite {

// Filled while the library loads; read-only afterwards (tests may add a
// source of their own before they build it).
extern std::map<std::string, std::vector<unsigned char>> opencl_kernels_files;

}  // namespace varsok::lite
