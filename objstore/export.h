#pragma once

// The shared library builds with hidden visibility; what callers use is marked.
#define OBX_API __attribute__((visibility("default")))
