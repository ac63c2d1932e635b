// Load-time decoding of stored weight forms (int8 with scales, bit planes,
// Huffman codes, packed 4-bit and 2-bit values) into the declared type and
// the layout the kernels read. Every stored form's byte length is checked
// exactly before anything is decoded.
#pragma once

#include <cstdint>
#include <memory>

#include "seqinfer/core/model.h"

namespace zur_eredi::mobile {

struct HuffmanNode {
  int8_t value = 0;
  std::unique_ptr<HuffmanNode> left;
  std::unique_ptr<HuffmanNode> right;
};

// Builds a node's subtree from pre-order bytes [*pos, end): a zero flag is an
// inner node, any other flag a leaf followed by its value. False when the
// bytes run out.
bool huffman_restore_tree(const uint8_t* bytes, const uint8_t* end, const uint8_t** pos,
                          HuffmanNode* node);
void huffman_clear_tree(HuffmanNode* node);

bool restore_tensor_int8_to_float(TensorConfig* tensor);

// Decodes one tensor configuration's stored data in place; false (after a
// report where the cause has a message) fails the load.
bool decode_tensor_weights(TensorConfig* tensor);

}  // namespace zur_eredi::mobile
