/*
 * Routes the engine's allocations to the C heap through exported functions with C names; sizes are
 * 32-bit, so a larger request must be caught before the call.
 */
#include "rezizodivi/ocr_engine/util/ocr_memory.h"

#include <cstdlib>

extern "C" {
__attribute__((visibility("default"))) void* ios_malloc(unsigned int size) { return std::malloc(size); }
__attribute__((visibility("default"))) void* ios_realloc(void* p, unsigned int size) { return std::realloc(p, size); }
__attribute__((visibility("default"))) void ios_free(void* p) { std::free(p); }
}

namespace ocr_engine {

void* ocr_malloc(unsigned int size) { return ios_malloc(size); }
void* ocr_realloc(void* p, unsigned int size) { return ios_realloc(p, size); }
void ocr_free(void* p) { ios_free(p); }

}  // namespace ocr_engine
