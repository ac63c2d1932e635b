#pragma once
#include <cstdint>

namespace devhost {

// Names one engine for the lifetime of the host; never reused.
using EngineId = int64_t;

}  // namespace devhost
