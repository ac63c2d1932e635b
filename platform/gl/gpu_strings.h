#pragma once
// The GPU's vendor and renderer strings, as filters read them to pick cheaper
// shader variants for weak GPUs. Tests set an override so that every variant
// can be drawn on this machine's renderer (llvmpipe).

#include <optional>
#include <string>

namespace velacord::platform::gl {

struct GpuStrings {
  std::optional<std::string> vendor;    // absent: the driver gave none
  std::optional<std::string> renderer;
};

// The override when one is set, else GL_VENDOR and GL_RENDERER of the context
// current on the calling thread (both absent without one).
GpuStrings gpu_strings();

// Replaces what gpu_strings answers, process-wide, until cleared.
void set_gpu_strings_override(const GpuStrings& strings);
void clear_gpu_strings_override();

}  // namespace velacord::platform::gl
