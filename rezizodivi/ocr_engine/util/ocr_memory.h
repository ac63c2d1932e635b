#pragma once
// The engine's allocator. Every buffer the engine allocates with plain C allocation goes
// through these, so an embedding program sees one family; memory from one family is released
// only by the same family. Sizes are 32-bit; nothing is zeroed.
extern "C" {
void* ios_malloc(unsigned int size);
void* ios_realloc(void* p, unsigned int size);
void ios_free(void* p);
}

namespace ocr_engine {

void* ocr_malloc(unsigned int size);
void* ocr_realloc(void* p, unsigned int size);
// Null is allowed.
void ocr_free(void* p);

}  // namespace ocr_engine
