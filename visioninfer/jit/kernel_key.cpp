#include "visioninfer/jit/kernel_key.h"

#include <xxhash.h>

#include <cstring>
#include <initializer_list>

namespace varsok::lite::jit {
namespace {

// XXH64 with seed 0 over 32-bit values laid out in little-endian order.
int64_t Hash32s(std::initializer_list<int32_t> values) {
  unsigned char bytes[4 * 8];
  size_t n = 0;
  for (int32_t v : values) {
    const auto u = static_cast<uint32_t>(v);
    for (int b = 0; b < 4; ++b) bytes[n++] = static_cast<unsigned char>(u >> (8 * b));
  }
  return static_cast<int64_t>(XXH64(bytes, n, 0));
}

}  // namespace

template <>
int64_t JitCodeKey<int>(const int& attr) {
  return attr;
}

template <>
int64_t JitCodeKey<int64_t>(const int64_t& attr) {
  return attr;
}

template <>
int64_t JitCodeKey<rnn_attr_s>(const rnn_attr_s& attr) {
  return Hash32s({attr.width, attr.gate_act, attr.cand_act});
}

// cell_act comes before peephole in the key, unlike the record.
template <>
int64_t JitCodeKey<lstm_attr_s>(const lstm_attr_s& attr) {
  return Hash32s({attr.width, attr.gate_act, attr.cand_act, attr.cell_act, attr.peephole ? 1 : 0});
}

// Rows are left out: pools of any length share one choice.
template <>
int64_t JitCodeKey<seq_pool_attr_s>(const seq_pool_attr_s& attr) {
  return Hash32s({attr.width, attr.pool_type});
}

template <>
int64_t JitCodeKey<matmul_attr_s>(const matmul_attr_s& attr) {
  return Hash32s({attr.m, attr.n, attr.k});
}

template <>
int64_t JitCodeKey<emb_seq_pool_attr_s>(const emb_seq_pool_attr_s& attr) {
  return attr.table_width;
}

template <>
int64_t JitCodeKey<sgd_attr_s>(const sgd_attr_s& attr) {
  return attr.grad_width;
}

}  // namespace varsok::lite::jit
