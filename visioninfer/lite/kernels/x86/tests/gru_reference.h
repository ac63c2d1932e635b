#pragma once
// A GRU layer in double, run sequence by sequence from its definition, for
// the x86 kernel's tests and the model tests that run it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace varsok::lite::kernels::x86::testing {

struct GruCase {
  std::vector<uint64_t> offsets;
  int64_t F;
  bool reverse, h0, bias, origin;
  std::string gate, node;
};

inline double GruAct(const std::string& name, double x) {
  if (name == "relu") return std::max(x, 0.0);
  if (name == "tanh") return std::tanh(x);
  if (name == "identity" || name.empty()) return x;
  return 1 / (1 + std::exp(-std::min(std::max(x, -40.0), 13.0)));
}

// x: rows × 3F projections; w: the F × 2F gate weights then the F × F
// candidate weights; b: 3F; h: one initial row per sequence. Each
// sequence's states come back in its own row order, computed from its first
// row on, or from its last when reversed.
inline std::vector<double> GruReference(const GruCase& c, const std::vector<float>& x,
                                        const std::vector<float>& w, const std::vector<float>& b,
                                        const std::vector<float>& h) {
  const int64_t F = c.F;
  std::vector<double> out(static_cast<size_t>(c.offsets.back() * F));
  for (size_t s = 0; s + 1 < c.offsets.size(); ++s) {
    std::vector<double> prev(F, 0);
    bool first = !c.h0;
    if (c.h0) prev.assign(h.begin() + s * F, h.begin() + (s + 1) * F);
    const int64_t lo = c.offsets[s], hi = c.offsets[s + 1];
    for (int64_t k = 0; k < hi - lo; ++k) {
      const int64_t row = c.reverse ? hi - 1 - k : lo + k;
      std::vector<double> u(F), r(F);
      for (int64_t j = 0; j < F; ++j) {
        double zu = x[row * 3 * F + j] + (c.bias ? b[j] : 0);
        double zr = x[row * 3 * F + F + j] + (c.bias ? b[F + j] : 0);
        if (!first) {
          for (int64_t i = 0; i < F; ++i) {
            zu += prev[i] * w[i * 2 * F + j];
            zr += prev[i] * w[i * 2 * F + F + j];
          }
        }
        u[j] = GruAct(c.gate, zu);
        r[j] = GruAct(c.gate, zr);
      }
      std::vector<double> next(F);
      for (int64_t j = 0; j < F; ++j) {
        double zc = x[row * 3 * F + 2 * F + j] + (c.bias ? b[2 * F + j] : 0);
        if (!first) {
          for (int64_t i = 0; i < F; ++i) zc += r[i] * prev[i] * w[2 * F * F + i * F + j];
        }
        const double cand = GruAct(c.node, zc), hp = first ? 0 : prev[j];
        next[j] = c.origin ? u[j] * hp + (1 - u[j]) * cand : (1 - u[j]) * hp + u[j] * cand;
      }
      for (int64_t j = 0; j < F; ++j) out[row * F + j] = next[j];
      prev = next;
      first = false;
    }
  }
  return out;
}

}  // namespace varsok::lite::kernels::x86::testing
