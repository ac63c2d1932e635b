#include "seqinfer/core/weight_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/bitplane_gemm.h"

namespace zur_eredi::mobile {
namespace {

constexpr float kTiny = 1.1920929e-07f;

using QT = KestoQuantizationType;

struct Extents {
  int64_t d0 = 0, d1 = 0, count = 0;
};

Extents extents_of(const TensorConfig& c) {
  Extents e;
  e.d0 = c.shape._ndim > 0 ? c.shape._dims[0] : 0;
  e.d1 = c.shape._ndim > 1 ? c.shape._dims[1] : 0;
  e.count = c.shape.count();
  return e;
}

int64_t int8_scale_count(const Extents& e, QT qt) {
  switch (qt) {
    case QT::KESTO_ROW:
      return e.d0;
    case QT::KESTO_COL:
    case QT::NO_QUANTIZATION_TYPE:
      return e.d1;
    default:
      return 0;
  }
}

struct PlaneLayout {
  int32_t P = 0, U = 0, n = 0, R = 0;
  uint64_t bytes() const {
    return static_cast<uint64_t>(P) * U * R + 4ull * static_cast<uint64_t>(P) * U;
  }
};

// Groups are rows (of d1 values) or columns (of d0 values).
PlaneLayout plane_layout(KestoDataType kind, const Extents& e, bool rows) {
  PlaneLayout l;
  l.P = static_cast<int32_t>(kind) - 5;
  l.U = static_cast<int32_t>(rows ? e.d0 : e.d1);
  l.n = static_cast<int32_t>(rows ? e.d1 : e.d0);
  l.R = bitplane_row_bytes(l.n);
  return l;
}

std::optional<uint64_t> sparse32_bytes(const Tensor& t, const Extents& e) {
  if (t._buffer->size() < 4 || e.d1 < 0) return std::nullopt;
  int32_t n;
  std::memcpy(&n, t.ptr(), 4);
  const int64_t blocks = e.d1 / 16;
  if (n < blocks) return std::nullopt;
  return 4 + 4 * static_cast<uint64_t>(e.d1) + 4 * static_cast<uint64_t>(n) +
         64 * static_cast<uint64_t>(n - blocks);
}

// The byte length of a weight stored in its declared kind; nullopt when the
// kind has no fixed element size and is carried through unchecked.
std::optional<uint64_t> plain_bytes(const TensorConfig& c, const Extents& e) {
  const auto count = static_cast<uint64_t>(e.count);
  switch (c.type) {
    case KestoDataType::FLOAT32:
    case KestoDataType::INT32_LIKE:
      return 4 * count;
    case KestoDataType::UINT8_LIKE:
      return count;
    case KestoDataType::INT8:
      return count + 4 * static_cast<uint64_t>(int8_scale_count(e, c.quantization_type));
    case KestoDataType::COMPLEX64:
      return 8 * count;
    case KestoDataType::SPARSE32:
      return sparse32_bytes(*c.tensor, e);
    default:
      return std::nullopt;
  }
}

// A buffer may be padded or shared by several weights: it need only be long enough.
bool has_length(const TensorConfig& c, uint64_t want) { return c.tensor->_buffer->size() >= want; }

void replace_contents(Tensor* t, const std::vector<uint8_t>& bytes) {
  t->_buffer->resize(bytes.size());
  if (!bytes.empty() && t->ptr()) std::memcpy(t->ptr(), bytes.data(), bytes.size());
}

std::vector<uint8_t> contents(const Tensor& t) {
  const auto* p = static_cast<const uint8_t*>(t.ptr());
  return p ? std::vector<uint8_t>(p, p + t._buffer->size()) : std::vector<uint8_t>();
}

// Count bytes, then the scales moved to the next multiple of 4.
bool align_int8_scales(TensorConfig* c, const Extents& e) {
  const uint64_t count = static_cast<uint64_t>(e.count);
  if (count % 4 == 0) return true;
  const uint64_t s = 4 * static_cast<uint64_t>(int8_scale_count(e, c->quantization_type));
  std::vector<uint8_t> old = contents(*c->tensor);
  std::vector<uint8_t> aligned(int8_scale_offset(e.count) + s, 0);
  std::memcpy(aligned.data(), old.data(), count);
  std::memcpy(aligned.data() + int8_scale_offset(e.count), old.data() + count, s);
  replace_contents(c->tensor.get(), aligned);
  KESTO_CHECK_AS(c->tensor->ptr() != nullptr, "tensor->tensor->ptr() != nullptr", false);
  return true;
}

// The count int8 values followed by d1 column scales at the aligned offset.
bool store_int8_with_col_scales(TensorConfig* c, const Extents& e, const std::vector<int8_t>& v,
                                const uint8_t* scales) {
  std::vector<uint8_t> out(int8_scale_offset(e.count) + 4 * static_cast<uint64_t>(e.d1), 0);
  // An empty weight has no bytes to copy (and the copies no buffers to name).
  if (!v.empty()) std::memcpy(out.data(), v.data(), v.size());
  if (e.d1 > 0)
    std::memcpy(out.data() + int8_scale_offset(e.count), scales, 4 * static_cast<size_t>(e.d1));
  replace_contents(c->tensor.get(), out);
  KESTO_CHECK_AS(c->tensor->ptr() != nullptr, "tensor->tensor->ptr() != nullptr", false);
  c->tensor->_dtype = KestoDataType::INT8;
  return true;
}

// The int8 forms decode d0 rows of d1 values (a weight of one dimension is
// one row of d0). The rows hold nothing of any further dimension, so a shape
// whose further dimensions hold more than one value would be left short of
// its values: it is refused, whichever form stores it.
constexpr const char* kRowsText = "weight rows hold every value";

struct ValueRows {
  int64_t rows = 0, cols = 0;
};

std::optional<ValueRows> value_rows(const TensorConfig& c, const Extents& e) {
  const bool one_dim = c.shape._ndim == 1;
  ValueRows r;
  r.cols = one_dim ? e.d0 : e.d1;
  // Rows without columns hold nothing, and a huge count of them costs no loop.
  r.rows = e.count == 0 ? 0 : one_dim ? 1 : e.d0;
  KESTO_CHECK_AS(e.count == 0 || r.rows * r.cols == e.count, kRowsText, std::nullopt);
  return r;
}

bool check_int8_col_target(const TensorConfig* tensor) {
  KESTO_CHECK(tensor->type == KestoDataType::INT8, false);
  KESTO_CHECK(tensor->quantization_type == KestoQuantizationType::NO_QUANTIZATION_TYPE ||
                  tensor->quantization_type == KestoQuantizationType::KESTO_COL,
              false);
  return true;
}

bool all_finite(const std::vector<float>& values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

bool decode_bitplanes(TensorConfig* c, const Extents& e) {
  const QT qt = c->quantization_type;
  if (c->shape._ndim != 2 || (qt != QT::KESTO_ROW && qt != QT::KESTO_COL)) return false;
  if (c->type != KestoDataType::FLOAT32 && c->type != KestoDataType::INT8) return false;
  const bool rows = qt == QT::KESTO_ROW;
  const PlaneLayout l = plane_layout(c->stored_type, e, rows);
  if (!has_length(*c, l.bytes())) return false;
  const std::vector<uint8_t> planes = contents(*c->tensor);
  const auto* scales =
      reinterpret_cast<const uint8_t*>(planes.data()) + static_cast<uint64_t>(l.P) * l.U * l.R;
  auto at = [&](int32_t j, int32_t k) {
    return rows ? static_cast<int64_t>(j) * e.d1 + k : static_cast<int64_t>(k) * e.d1 + j;
  };
  const bool to_float = c->type == KestoDataType::FLOAT32;
  const uint64_t values = static_cast<uint64_t>(l.U) * l.n;
  std::vector<uint8_t> out(to_float ? 4 * values : int8_scale_offset(e.count) + 4ull * l.U, 0);
  // Without groups there is nothing to decode: a long group of none must
  // not be allocated (the planes hold no bytes to vouch for its length).
  std::vector<float> group(l.U > 0 ? l.n : 0);
  for (int32_t j = 0; j < l.U; ++j) {
    for (int32_t k = 0; k < l.n; ++k) {
      float v = 0.0f;
      for (int32_t p = 0; p < l.P; ++p) {
        const uint8_t byte = planes[(static_cast<uint64_t>(p) * l.U + j) * l.R + k / 8];
        float s;
        std::memcpy(&s, scales + 4 * (static_cast<uint64_t>(p) * l.U + j), 4);
        v += ((byte >> (k % 8)) & 1) ? s : -s;
      }
      group[k] = v;
    }
    if (to_float) {
      for (int32_t k = 0; k < l.n; ++k) std::memcpy(out.data() + 4 * at(j, k), &group[k], 4);
      continue;
    }
    // Scales whose sum leaves the float range have no int8 form: 127 / m
    // would be 0, and an infinite value times 0 no number at all.
    KESTO_CHECK(all_finite(group), false);
    float m = 0.0f;
    for (float v : group) m = std::fmax(m, std::fabs(v));
    const float mp = m < kTiny ? m + kTiny : m;
    const float u = 127.0f / mp;
    for (int32_t k = 0; k < l.n; ++k) {
      const float x = group[k];
      int32_t q;
      if (x > m - kTiny) {
        q = 127;
      } else if (x < kTiny - m) {
        q = -128;
      } else {
        q = static_cast<int32_t>(x >= 0 ? x * u + 0.5f : x * u - 0.5f);
      }
      out[at(j, k)] = static_cast<uint8_t>(static_cast<int8_t>(q));
    }
    const float scale = 1.0f / u;
    std::memcpy(out.data() + int8_scale_offset(e.count) + 4ull * j, &scale, 4);
  }
  replace_contents(c->tensor.get(), out);
  KESTO_CHECK_AS(c->tensor->ptr() != nullptr, "tensor->tensor->ptr() != nullptr", false);
  c->tensor->_dtype = c->type;
  return true;
}

// A Huffman weight's failures are reported as the two checks its decoding
// makes: bytes that do not hold the tree its node count gives fail the
// tree's, a stream or scales the bytes do not hold the stream's.
constexpr const char* kHuffmanTreeText = "data_offset == 3 * (node_num + 1) / 2 - 1";
constexpr const char* kHuffmanStreamText =
    "static_cast<int>((bit_index + 7) / 8) == data_bytes_size";

bool decode_huffman(TensorConfig* c, const Extents& e) {
  if (!check_int8_col_target(c) || !value_rows(*c, e)) return false;
  const std::vector<uint8_t> in = contents(*c->tensor);
  KESTO_CHECK_AS(!in.empty(), kHuffmanTreeText, false);
  const int node_num = in[0];
  const int64_t tree_bytes = 3 * (node_num + 1) / 2 - 1;
  KESTO_CHECK_AS(static_cast<uint64_t>(1 + tree_bytes) <= in.size(), kHuffmanTreeText, false);
  auto root = std::make_unique<HuffmanNode>();
  KESTO_CHECK(root != nullptr, false);
  const uint8_t* pos = in.data() + 1;
  const uint8_t* tree_end = in.data() + 1 + tree_bytes;
  // Restored within the bytes its node count gives: a longer tree runs out
  // of them, and so no tree is deeper than a byte count of nodes allows.
  if (!huffman_restore_tree(in.data() + 1, tree_end, &pos, root.get())) {
    huffman_clear_tree(root.get());
    KESTO_REPORT("%s was not true.", kHuffmanTreeText);
    return false;
  }
  const int64_t data_offset = pos - (in.data() + 1);
  KESTO_CHECK(data_offset == 3 * (node_num + 1) / 2 - 1, false);
  KESTO_CHECK_AS(static_cast<uint64_t>(1 + tree_bytes + 4) <= in.size(), kHuffmanStreamText, false);
  int32_t data_bytes_size;
  std::memcpy(&data_bytes_size, tree_end, 4);
  const uint8_t* stream = tree_end + 4;
  KESTO_CHECK_AS(data_bytes_size >= 0, kHuffmanStreamText, false);
  const uint64_t need =
      1 + tree_bytes + 4 + static_cast<uint64_t>(data_bytes_size) + 4 * static_cast<uint64_t>(e.d1);
  KESTO_CHECK_AS(has_length(*c, need), kHuffmanStreamText, false);
  const uint64_t bit_limit = 8 * static_cast<uint64_t>(data_bytes_size);
  // Below a branching root every value takes at least one bit: a shape the
  // stream cannot cover is refused before its values are allocated.
  KESTO_CHECK_AS(!root->left || static_cast<uint64_t>(e.count) <= bit_limit, kHuffmanStreamText,
                 false);
  // The rows' values in row-major order: the scales then lie where the
  // weight's own scale view looks for them.
  std::vector<int8_t> values(static_cast<size_t>(e.count));
  uint64_t bit_index = 0;
  for (auto& v : values) {
    const HuffmanNode* node = root.get();
    while (node->left) {
      KESTO_CHECK_AS(bit_index < bit_limit, kHuffmanStreamText, false);
      const bool bit = (stream[bit_index / 8] >> (7 - bit_index % 8)) & 1;
      ++bit_index;
      node = bit ? node->right.get() : node->left.get();
    }
    v = node->value;
  }
  KESTO_CHECK(static_cast<int>((bit_index + 7) / 8) == data_bytes_size, false);
  huffman_clear_tree(root.get());
  return store_int8_with_col_scales(c, e, values, stream + data_bytes_size);
}

int8_t signed_bits(uint32_t v, int width) {
  const int shift = 32 - width;
  return static_cast<int8_t>(static_cast<int32_t>(v << shift) >> shift);
}

bool decode_packed(TensorConfig* c, const Extents& e, int width) {
  KESTO_CHECK_AS(c->type == KestoDataType::INT8, "tensor->type == KestoDataType::INT8", false);
  if (width == 4 && c->quantization_type == QT::NO_QUANTIZATION_TYPE) {
    c->quantization_type = QT::KESTO_COL;
    c->tensor->_quantization_type = QT::KESTO_COL;
  }
  if (!check_int8_col_target(c)) return false;
  const std::optional<ValueRows> shape_rows = value_rows(*c, e);
  if (!shape_rows) return false;
  const int64_t rows = shape_rows->rows, cols = shape_rows->cols;
  const int per_byte = 8 / width;
  const int64_t packed = cols / per_byte;
  const int64_t whole = cols % per_byte;
  const int64_t row_bytes = packed + whole;
  const uint64_t value_bytes = static_cast<uint64_t>(rows) * static_cast<uint64_t>(row_bytes);
  if (!has_length(*c, value_bytes + 4 * static_cast<uint64_t>(e.d1))) return false;
  const std::vector<uint8_t> in = contents(*c->tensor);
  std::vector<int8_t> values(static_cast<size_t>(e.count));
  for (int64_t r = 0; r < rows; ++r) {
    const uint8_t* row = in.data() + r * row_bytes;
    int8_t* out = values.data() + r * cols;
    int64_t k = 0;
    for (int64_t b = 0; b < packed; ++b)
      for (int part = per_byte - 1; part >= 0; --part)
        out[k++] = signed_bits((row[b] >> (part * width)) & ((1u << width) - 1), width);
    for (int64_t b = 0; b < whole; ++b) out[k++] = static_cast<int8_t>(row[packed + b]);
  }
  return store_int8_with_col_scales(c, e, values, in.data() + value_bytes);
}

}  // namespace

bool huffman_restore_tree(const uint8_t* bytes, const uint8_t* end, const uint8_t** pos,
                          HuffmanNode* node) {
  (void)bytes;
  // Explicit stack: the tree's depth is bounded only by its byte count.
  std::vector<HuffmanNode*> pending{node};
  while (!pending.empty()) {
    HuffmanNode* n = pending.back();
    pending.pop_back();
    if (*pos >= end) return false;
    const uint8_t flag = *(*pos)++;
    if (flag == 0) {
      n->left = std::make_unique<HuffmanNode>();
      n->right = std::make_unique<HuffmanNode>();
      pending.push_back(n->right.get());
      pending.push_back(n->left.get());
    } else {
      if (*pos >= end) return false;
      n->value = static_cast<int8_t>(*(*pos)++);
    }
  }
  return true;
}

void huffman_clear_tree(HuffmanNode* node) {
  if (!node) return;
  std::vector<std::unique_ptr<HuffmanNode>> work;
  if (node->right) work.push_back(std::move(node->right));
  if (node->left) work.push_back(std::move(node->left));
  while (!work.empty()) {
    std::unique_ptr<HuffmanNode> n = std::move(work.back());
    work.pop_back();
    if (n->right) work.push_back(std::move(n->right));
    if (n->left) work.push_back(std::move(n->left));
  }
}

bool restore_tensor_int8_to_float(TensorConfig* tensor) {
  KESTO_CHECK(tensor->type == KestoDataType::FLOAT32, false);
  KESTO_CHECK(tensor->quantization_type == KestoQuantizationType::KESTO_COL ||
                  tensor->quantization_type == KestoQuantizationType::KESTO_ROW,
              false);
  Tensor* t = tensor->tensor.get();
  const int64_t rows = t->view_rows();
  const int32_t cols = t->view_cols();
  const bool by_row = tensor->quantization_type == KestoQuantizationType::KESTO_ROW;
  // One scale per stored row exists only for two dimensions.
  KESTO_CHECK(!by_row || rows == t->raw_height(), false);
  // The scales stored after the values must cover every row or column the
  // view multiplies; dims such as [1, 1, 40] by column hold fewer than that.
  const int64_t scales_needed = by_row ? rows : cols;
  const uint64_t scale_end =
      int8_scale_offset(rows * cols) + 4 * static_cast<uint64_t>(scales_needed);
  if (t->_buffer->size() < scale_end) return false;
  const Array<1, const float> s = t->scale();
  if (s.size(0) < scales_needed) return false;
  std::vector<float> out(static_cast<size_t>(rows) * cols);
  const int8_t* q = t->data<const int8_t>();
  for (int64_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < cols; ++j)
      out[i * cols + j] =
          static_cast<float>(q[i * cols + j]) * (by_row ? s.data()[i] : s.data()[j]);
  std::vector<uint8_t> bytes(out.size() * 4);
  if (!out.empty()) std::memcpy(bytes.data(), out.data(), bytes.size());
  replace_contents(t, bytes);
  KESTO_CHECK(t->ptr() != nullptr || bytes.empty(), false);
  t->_dtype = KestoDataType::FLOAT32;
  return true;
}

bool decode_tensor_weights(TensorConfig* c) {
  const Extents e = extents_of(*c);
  KESTO_CHECK(e.count >= 0, false);
  const KestoDataType declared = c->type;
  const KestoDataType stored = c->stored_type;
  const bool as_declared = stored == KestoDataType::NONE || stored == declared;

  if (is_bitplane(declared)) {
    const QT qt = c->quantization_type;
    // Planes are rows or columns of a matrix; any other shape fails the load, which reports it.
    if (c->shape._ndim != 2) return false;
    // Weights by column, or without quantisation, are kept transposed; any
    // other (by row, or a type 3 the file carries) keeps its rows as groups.
    const bool transposed = qt == QT::KESTO_COL || qt == QT::NO_QUANTIZATION_TYPE;
    if (!has_length(*c, plane_layout(declared, e, !transposed).bytes())) return false;
    if (transposed) {
      c->tensor->_is_transpose = true;
      std::swap(c->shape._dims[0], c->shape._dims[1]);
      std::swap(c->tensor->_shape._dims[0], c->tensor->_shape._dims[1]);
    }
    return true;
  }
  if (as_declared) {
    if (auto want = plain_bytes(*c, e); want && !has_length(*c, *want)) return false;
    return declared != KestoDataType::INT8 || align_int8_scales(c, e);
  }
  switch (stored) {
    case KestoDataType::INT8: {
      const uint64_t want = static_cast<uint64_t>(e.count) +
                            4 * static_cast<uint64_t>(int8_scale_count(e, c->quantization_type));
      if (!has_length(*c, want) || !align_int8_scales(c, e)) return false;
      KESTO_CHECK_AS(restore_tensor_int8_to_float(c), "restore_tensor_int8_to_float(tensor)", false);
      return true;
    }
    case KestoDataType::BITPLANE2:
    case KestoDataType::BITPLANE3:
    case KestoDataType::BITPLANE4:
      return decode_bitplanes(c, e);
    case KestoDataType::HUFFMAN:
    case KestoDataType::HUFFMAN2:
      return decode_huffman(c, e);
    case KestoDataType::INT4:
      return decode_packed(c, e, 4);
    case KestoDataType::INT2:
      return decode_packed(c, e, 2);
    default:
      return false;
  }
}

}  // namespace zur_eredi::mobile
