// The scalar activation tables, and one GRU step forward and backward in
// float and double: against double loops of the step's definition, for
// frame widths on both sides of the eight-lane paths, and the backward
// step against finite differences of the forward one.
#include "visioninfer/x86math/gru_compute.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "visioninfer/x86math/activation_functions.h"

namespace varsok::lite::x86::math {
namespace {

using detail::ActivationType;
constexpr TargetType kX86 = TargetType::kX86;

TEST(GRUActivationTest, NamesAndScalarTables) {
  // A name outside the known set is not an error: "gelu" is expected to come back as sigmoid.
  const std::pair<std::string, ActivationType> names[] = {
      {"sigmoid", detail::kSigmoid}, {"relu", detail::kRelu},     {"tanh", detail::kTanh},
      {"identity", detail::kIdentity}, {"", detail::kIdentity},   {"Sigmoid", detail::kSigmoid},
      {"gelu", detail::kSigmoid}};
  for (const auto& [name, code] : names) EXPECT_EQ(detail::GetActivationType(name), code) << name;

  const auto& f = detail::kActFloat;
  const auto& d = detail::kActDouble;
  // The clamps: sigmoid's input to [-40, 13], tanh's -2x from above at 40.
  EXPECT_EQ(f[detail::kSigmoid](20.0f), f[detail::kSigmoid](13.0f));
  // Exact equality works because both inputs are clamped to the same number before the
  // exponential, so the two calls compute the same thing.
  EXPECT_EQ(f[detail::kSigmoid](-50.0f), f[detail::kSigmoid](-40.0f));
  EXPECT_EQ(d[detail::kSigmoid](20.0), d[detail::kSigmoid](13.0));
  // Compared with the closed form at the clamp, about 4.2e-18, so the lower limit itself is pinned
  // and not just the flatness beyond it.
  EXPECT_EQ(d[detail::kSigmoid](-50.0), 1.0 / (1.0 + std::exp(40.0)));
  EXPECT_EQ(f[detail::kTanh](-30.0f), -1.0f);
  EXPECT_EQ(f[detail::kTanh](0.0f), 0.0f);
  // At -30 the term -2x is 60 and is cut to 40; at -20 it is exactly 40, so the two results must
  // be identical.
  EXPECT_EQ(d[detail::kTanh](-30.0), d[detail::kTanh](-20.0));
  // These points all lie inside the clamps, the largest being 7.5 against 13, so the plain
  // mathematical formulas apply. The float bounds are wider since they have to absorb
  // single-precision rounding.
  for (double x : {-3.0, -0.5, 0.0, 0.25, 2.0, 7.5}) {
    SCOPED_TRACE(x);
    const float xf = static_cast<float>(x);
    EXPECT_NEAR(d[detail::kSigmoid](x), 1 / (1 + std::exp(-x)), 1e-15);
    EXPECT_NEAR(d[detail::kTanh](x), std::tanh(x), 1e-15);
    EXPECT_NEAR(f[detail::kSigmoid](xf), 1 / (1 + std::exp(-x)), 1e-7);
    EXPECT_NEAR(f[detail::kTanh](xf), std::tanh(x), 2e-7);
    EXPECT_EQ(f[detail::kRelu](xf), x > 0 ? xf : 0.0f);
    EXPECT_EQ(d[detail::kIdentity](x), x);
  }
  // Derivatives from the output y and its gradient g.
  const auto& gf = detail::kActGradFloat;
  // The gradient functions take the incoming gradient first and the activation's output second,
  // not its input. Swapping the arguments would still compile, as both are plain numbers.
  const auto& gd = detail::kActGradDouble;
  // The value 0 sits on the edge of the ReLU test, where the derivative is taken as 0. For y = 0.3
  // and g = 1.5 the sigmoid row gives 1.5 · 0.3 · 0.7 = 0.315.
  for (double y : {-0.75, 0.0, 0.3, 0.9}) {
    const double g = 1.5;
    const float yf = static_cast<float>(y), g_f = static_cast<float>(g);
    EXPECT_DOUBLE_EQ(gd[detail::kSigmoid](g, y), g * y * (1 - y));
    EXPECT_DOUBLE_EQ(gd[detail::kTanh](g, y), (1 - y * y) * g);
    EXPECT_EQ(gd[detail::kRelu](g, y), y > 0 ? g : 0.0);
    EXPECT_EQ(gd[detail::kIdentity](g, y), g);
    EXPECT_NEAR(gf[detail::kSigmoid](g_f, yf), g * y * (1 - y), 1e-6);
    EXPECT_NEAR(gf[detail::kTanh](g_f, yf), (1 - y * y) * g, 1e-6);
    EXPECT_EQ(gf[detail::kRelu](g_f, yf), y > 0 ? g_f : 0.0f);
  }
}

// Scalar activation for the reference loops. Sigmoid repeats the clamp to [-40, 13], because
// without it large inputs would differ from the tables; tanh goes without one, as its value there
// is already within double rounding of ±1.
double Act(ActivationType a, double x) {
  switch (a) {
    case detail::kSigmoid: return 1 / (1 + std::exp(-std::min(std::max(x, -40.0), 13.0)));
    case detail::kRelu: return std::max(x, 0.0);
    case detail::kTanh: return std::tanh(x);
    default: return x;
  }
}

// Derivative from the activated value, as the backward step takes it.
double ActGrad(ActivationType a, double y) {
  // Working from y avoids keeping the raw input, which the forward step overwrites in place. ReLU
  // counts y = 0 as the flat side and yields 0.
  switch (a) {
    case detail::kSigmoid: return y * (1 - y);
    case detail::kRelu: return y > 0 ? 1 : 0;
    case detail::kTanh: return 1 - y * y;
    default: return 1;
  }
}

// One test configuration: F values per frame, N frames, whether a previous output exists, which
// blend forms the output, then the candidate and gate activations. The case tables initialise it
// by position, so reordering fields silently changes their meaning; node and gate share a type.
struct Step {
  int F, N;
  bool prev, origin;
  ActivationType node, gate;
};

// The step's tensors, filled from one seed.
struct StepData {
  // Matrices are row-major. Each of the N rows of gates holds 3F values: update gate at 0, reset
  // gate at F, candidate at 2F. gate_w is F × 2F and serves the first two together; cand_w is F ×
  // F.
  std::vector<double> gate_w, cand_w, gates, prev, reset, out;
  StepData(int F, int N, unsigned seed) {
    // All fills draw from one generator, so their order decides the values: adding or moving a
    // fill changes every tensor filled after it.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    const auto fill = [&](std::vector<double>* v, size_t n) {
      v->resize(n);
      for (double& x : *v) x = u(gen);
    };
    fill(&gate_w, size_t(F) * 2 * F);
    fill(&cand_w, size_t(F) * F);
    fill(&gates, size_t(N) * 3 * F);
    fill(&prev, size_t(N) * F);
    // reset and out are pure results of the step. The 99 lies far from what these inputs produce,
    // so an element left unwritten shows up in the comparison.
    reset.assign(size_t(N) * F, 99);
    out.assign(size_t(N) * F, 99);
  }
};

// The step's definition in double, on d's vectors in place.
void ReferenceForward(const Step& s, StepData* d) {
  // On entry gates holds the raw, unactivated inputs; on exit it holds activated values, which is
  // the form the backward step needs. Running this twice on the same data would therefore activate
  // twice.
  const int F = s.F;
  for (int b = 0; b < s.N; ++b) {
    double* g = &d->gates[size_t(b) * 3 * F];
    const double* h = s.prev ? &d->prev[size_t(b) * F] : nullptr;
    for (int j = 0; j < 2 * F; ++j) {
      // Update and reset gates share one loop over 2F columns: add h · gate_w to the input, then
      // activate. Without a previous output the product is skipped and the input is activated as
      // it stands.
      if (h) {
        for (int k = 0; k < F; ++k) g[j] += h[k] * d->gate_w[size_t(k) * 2 * F + j];
      }
      g[j] = Act(s.gate, g[j]);
    }
    double* r = &d->reset[size_t(b) * F];
    // This loop has to finish before the candidate loop starts, since each candidate element sums
    // over the whole of r.
    for (int j = 0; j < F; ++j) r[j] = g[F + j] * (h ? h[j] : 0);
    for (int j = 0; j < F; ++j) {
      if (h) {
        for (int k = 0; k < F; ++k) g[2 * F + j] += r[k] * d->cand_w[size_t(k) * F + j];
      }
      const double u = g[j], c = Act(s.node, g[2 * F + j]), p = h ? h[j] : 0;
      g[2 * F + j] = c;
      // The two modes swap the roles of u and 1 − u. With u = 0.25, p = 4 and c = 8, origin mode
      // gives 1 + 6 = 7 and the other gives 3 + 2 = 5.
      d->out[size_t(b) * F + j] = s.origin ? u * p + (1 - u) * c : (1 - u) * p + u * c;
    }
  }
}

// Copies element by element with conversion, so the float runs start from the rounded values of
// the same double inputs.
template <typename T>
std::vector<T> As(const std::vector<double>& v) {
  return std::vector<T>(v.begin(), v.end());
}

template <typename T>
void ForwardCase(const Step& s, double tol) {
  StepData ref(s.F, s.N, 17 + s.F);
  // These copies must be taken before the reference runs, because it activates ref.gates in place;
  // later copies would hand the functor already activated gates.
  auto gate_w = As<T>(ref.gate_w), cand_w = As<T>(ref.cand_w), gates = As<T>(ref.gates),
       prev = As<T>(ref.prev), reset = As<T>(ref.reset), out = As<T>(ref.out);
  ReferenceForward(s, &ref);
  // A null previous-output pointer is what tells the functor that this is a first step; the
  // weights are passed either way.
  GRUMetaValue<T> v{gate_w.data(), cand_w.data(), gates.data(), reset.data(), out.data(),
                    s.prev ? prev.data() : nullptr};
  GRUUnitFunctor<kX86, T>::compute(Context<kX86>(), v, s.F, s.N, s.node, s.gate, s.origin);
  // The activated gates are compared as well as the outputs, because the backward step reads them.
  for (size_t i = 0; i < gates.size(); ++i) EXPECT_NEAR(gates[i], ref.gates[i], tol) << "gate " << i;
  for (size_t i = 0; i < out.size(); ++i) {
    EXPECT_NEAR(reset[i], ref.reset[i], tol) << "reset " << i;
    EXPECT_NEAR(out[i], ref.out[i], tol) << "output " << i;
  }
}

TEST(GRUUnitTest, ForwardStepAgainstTheDefinition) {
  // Widths 1 and 7 stay below eight lanes, 8 and 16 fill them exactly, and 12 = 8 + 4 and 21 = 2 ·
  // 8 + 5 leave a remainder. Unusual activation pairs keep the gate and candidate choices from
  // being mixed up unnoticed.
  const Step steps[] = {
      {1, 1, false, true, detail::kTanh, detail::kSigmoid},
      {7, 3, true, false, detail::kTanh, detail::kSigmoid},
      {7, 2, false, false, detail::kRelu, detail::kSigmoid},
      {8, 3, true, true, detail::kTanh, detail::kSigmoid},
      {8, 1, false, true, detail::kIdentity, detail::kTanh},
      {12, 4, true, false, detail::kTanh, detail::kSigmoid},
      {12, 2, false, false, detail::kTanh, detail::kRelu},
      {21, 3, true, true, detail::kRelu, detail::kIdentity},
      {16, 5, true, false, detail::kSigmoid, detail::kTanh},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(::testing::Message() << "F " << s.F << " N " << s.N << " prev " << s.prev
                                      << " origin " << s.origin << " node " << s.node << " gate "
                                      << s.gate);
    ForwardCase<float>(s, 2e-5);
    ForwardCase<double>(s, 1e-12);
  }
}

// Without a previous output: reset output zeros, output (1 − u)·c̃ in origin
// mode and u·c̃ otherwise.
TEST(GRUUnitTest, FirstStepUsesNoPreviousOutput) {
  const int F = 2;
  for (bool origin : {true, false}) {
    // With F = 2 the row reads u = {0, 1}, r = {2, −1}, c = {0.5, 3}. Origin mode then gives {1 ·
    // 0.5, 0 · 3} = {0.5, 0}, the other mode {0 · 0.5, 1 · 3} = {0, 3}.
    std::vector<float> gates = {0.0f, 1.0f, 2.0f, -1.0f, 0.5f, 3.0f}, reset(F, 9), out(F, 9);
    // The weights are never read; NaNs would show it.
    const std::vector<float> w(6 * F * F, std::nanf(""));
    GRUMetaValue<float> v{w.data(), w.data(), gates.data(), reset.data(), out.data(), nullptr};
    GRUUnitFunctor<kX86, float>::compute(Context<kX86>(), v, F, 1, detail::kIdentity,
                                         detail::kIdentity, origin);
    // The reset output has to be written with zeros, not skipped: it started at 9.
    EXPECT_EQ(reset, (std::vector<float>{0, 0}));
    EXPECT_EQ(out, origin ? (std::vector<float>{0.5f, 0.0f}) : (std::vector<float>{0.0f, 3.0f}));
  }
}

// Gradients of the step's definition, in double, from the activated gates
// that the forward step left.
struct GradData {
  // out_grad is input. gates_grad and reset_grad are overwritten, while prev_grad and the two
  // weight gradients are added to, so what they hold beforehand counts.
  std::vector<double> gate_w_grad, cand_w_grad, gates_grad, reset_grad, out_grad, prev_grad;
};

// Works backwards in four stages that depend on each other: output to update gate and candidate,
// candidate to reset output, then the gate activations, and last the gate inputs to the previous
// output and gate weights.
void ReferenceBackward(const Step& s, const StepData& fwd, bool with_prev_grad, bool weights,
                       GradData* g) {
  const int F = s.F, N = s.N;
  for (int b = 0; b < N; ++b) {
    const double* gv = &fwd.gates[size_t(b) * 3 * F];
    const double* h = s.prev ? &fwd.prev[size_t(b) * F] : nullptr;
    double* gg = &g->gates_grad[size_t(b) * 3 * F];
    double* dp = with_prev_grad ? &g->prev_grad[size_t(b) * F] : nullptr;
    for (int j = 0; j < F; ++j) {
      const double u = gv[j], c = gv[2 * F + j], dh = g->out_grad[size_t(b) * F + j];
      const double p = h ? h[j] : 0;
      // Derivative of the blend with respect to u, not yet multiplied by the gate activation's
      // slope; that factor is applied in the later per-frame loop.
      gg[j] = s.origin ? dh * (p - c) : dh * (c - p);
      gg[2 * F + j] = (s.origin ? dh * (1 - u) : dh * u) * ActGrad(s.node, c);
      // The direct path from the previous output to the output. The paths through the reset output
      // and the gate inputs are added further down.
      if (dp) dp[j] += s.origin ? dh * u : dh * (1 - u);
    }
  }
  // Both a previous output and a request for its gradient are needed. Otherwise reset_grad and
  // both weight gradients keep what they held, even when weights is true.
  const bool through = s.prev && with_prev_grad;
  if (through) {
    for (int b = 0; b < N; ++b) {
      for (int j = 0; j < F; ++j) {
        double sum = 0;
        // Row j of cand_w against the candidate gradients, that is, a product with the transposed
        // weights. The result replaces reset_grad and is not added.
        for (int k = 0; k < F; ++k) sum += g->gates_grad[size_t(b) * 3 * F + 2 * F + k] * fwd.cand_w[size_t(j) * F + k];
        g->reset_grad[size_t(b) * F + j] = sum;
      }
    }
    if (weights) {
      for (int i = 0; i < F; ++i) {
        for (int j = 0; j < F; ++j) {
          for (int b = 0; b < N; ++b) {
            g->cand_w_grad[size_t(i) * F + j] +=
                fwd.reset[size_t(b) * F + i] * g->gates_grad[size_t(b) * 3 * F + 2 * F + j];
          }
        }
      }
    }
  }
  for (int b = 0; b < N; ++b) {
    const double* gv = &fwd.gates[size_t(b) * 3 * F];
    const double* h = s.prev ? &fwd.prev[size_t(b) * F] : nullptr;
    double* gg = &g->gates_grad[size_t(b) * 3 * F];
    for (int j = 0; j < F; ++j) {
      const double u = gv[j], r = gv[F + j], p = h ? h[j] : 0;
      // Without the path through the reset output, dr is 0, so the reset gate's gradient is
      // written as 0 and does not keep its old content.
      const double dr = through ? g->reset_grad[size_t(b) * F + j] : 0;
      gg[j] *= ActGrad(s.gate, u);
      // The reset output is r · p, so its gradient splits into dr · p for the gate and r · dr for
      // the previous output.
      gg[F + j] = dr * p * ActGrad(s.gate, r);
      if (with_prev_grad) g->prev_grad[size_t(b) * F + j] += r * dr;
    }
  }
  // Has to follow the loop above, which completes the gradients of all 2F gate inputs; run
  // earlier, it would spread values lacking the activation slope.
  if (through) {
    for (int b = 0; b < N; ++b) {
      for (int j = 0; j < F; ++j) {
        for (int k = 0; k < 2 * F; ++k) {
          g->prev_grad[size_t(b) * F + j] +=
              g->gates_grad[size_t(b) * 3 * F + k] * fwd.gate_w[size_t(j) * 2 * F + k];
        }
      }
    }
    if (weights) {
      for (int i = 0; i < F; ++i) {
        for (int k = 0; k < 2 * F; ++k) {
          for (int b = 0; b < N; ++b) {
            g->gate_w_grad[size_t(i) * 2 * F + k] +=
                fwd.prev[size_t(b) * F + i] * g->gates_grad[size_t(b) * 3 * F + k];
          }
        }
      }
    }
  }
}

// Accumulated tensors start with random content, so a step that overwrites where it should add is
// caught. Those to be overwritten start at 77, which exposes a stray addition or a skipped write.
GradData Seeded(int F, int N) {
  std::mt19937 gen(5 + F);
  std::uniform_real_distribution<double> u(-1, 1);
  const auto fill = [&](size_t n) {
    std::vector<double> v(n);
    for (double& x : v) x = u(gen);
    return v;
  };
  GradData g;
  g.gate_w_grad = fill(size_t(F) * 2 * F);
  g.cand_w_grad = fill(size_t(F) * F);
  g.gates_grad.assign(size_t(N) * 3 * F, 77);
  g.reset_grad.assign(size_t(N) * F, 77);
  g.out_grad = fill(size_t(N) * F);
  g.prev_grad = fill(size_t(N) * F);
  return g;
}

template <typename T>
void BackwardCase(const Step& s, bool with_prev_grad, bool weights, double tol) {
  StepData fwd(s.F, s.N, 29 + s.F);
  // The forward values come from the reference loops and not from the functor, so a failure here
  // points at the backward step alone.
  ReferenceForward(s, &fwd);
  GradData ref = Seeded(s.F, s.N);
  auto gate_w = As<T>(fwd.gate_w), cand_w = As<T>(fwd.cand_w), gates = As<T>(fwd.gates),
       prev = As<T>(fwd.prev), reset = As<T>(fwd.reset), out = As<T>(fwd.out);
  // Taken before ReferenceBackward, which accumulates into ref; copying afterwards would count the
  // contributions twice.
  auto gw = As<T>(ref.gate_w_grad), cw = As<T>(ref.cand_w_grad), gg = As<T>(ref.gates_grad),
       rg = As<T>(ref.reset_grad), og = As<T>(ref.out_grad), pg = As<T>(ref.prev_grad);
  ReferenceBackward(s, fwd, with_prev_grad, weights, &ref);
  GRUMetaValue<T> v{gate_w.data(), cand_w.data(), gates.data(), reset.data(), out.data(),
                    s.prev ? prev.data() : nullptr};
  // A null gradient pointer means that gradient is not wanted. The vectors stay alive here, so the
  // checks below can confirm they were left alone.
  GRUMetaGrad<T> g{weights ? gw.data() : nullptr, weights ? cw.data() : nullptr, gg.data(),
                   rg.data(), og.data(), with_prev_grad ? pg.data() : nullptr};
  GRUUnitGradFunctor<kX86, T>::compute(Context<kX86>(), v, g, s.F, s.N, s.node, s.gate, s.origin);
  const auto expect = [&](const std::vector<T>& got, const std::vector<double>& want,
                          const char* what) {
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " " << i;
  };
  expect(gg, ref.gates_grad, "gates_grad");
  // Untouched where not asked for: the seeded values stay.
  expect(rg, ref.reset_grad, "reset_hidden_grad");
  expect(pg, ref.prev_grad, "prev_output_grad");
  expect(gw, ref.gate_w_grad, "gate_weights_grad");
  expect(cw, ref.cand_w_grad, "candidate_weights_grad");
}

TEST(GRUUnitTest, BackwardStepAgainstTheDefinition) {
  const Step steps[] = {
      {3, 2, true, false, detail::kTanh, detail::kSigmoid},
      {3, 1, false, true, detail::kTanh, detail::kSigmoid},
      {8, 3, true, true, detail::kTanh, detail::kSigmoid},
      {8, 2, false, false, detail::kRelu, detail::kTanh},
      {12, 2, true, false, detail::kIdentity, detail::kRelu},
      {16, 4, true, true, detail::kSigmoid, detail::kSigmoid},
  };
  for (const auto& s : steps) {
    // All four combinations run, including weight gradients asked for without a previous-output
    // gradient, where the reference leaves the weights' seeds in place.
    for (bool with_prev_grad : {true, false}) {
      for (bool weights : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "F " << s.F << " N " << s.N << " prev " << s.prev
                                          << " origin " << s.origin << " prev grad "
                                          << with_prev_grad << " weights " << weights);
        BackwardCase<float>(s, with_prev_grad, weights, 5e-5);
        BackwardCase<double>(s, with_prev_grad, weights, 1e-12);
      }
    }
  }
}

// The backward step is the forward step's derivative: the loss Σ out·w
// against central differences of every input the step reads.
TEST(GRUUnitTest, BackwardStepIsTheForwardDerivative) {
  const int F = 3, N = 2;
  for (bool origin : {true, false}) {
    SCOPED_TRACE(origin);
    // Tanh and sigmoid are smooth, so central differences hold at every point; ReLU's kink could
    // spoil them.
    const Step s{F, N, true, origin, detail::kTanh, detail::kSigmoid};
    const StepData base(F, N, 41);
    std::vector<double> weight_of_out(size_t(N) * F);
    // Weights 0.3, 0.4 up to 0.8 differ per element, so an output gradient sent to the wrong place
    // changes the result.
    for (size_t i = 0; i < weight_of_out.size(); ++i) weight_of_out[i] = 0.3 + 0.1 * i;
    // Taken by value on purpose: the step activates the gates in place, and each evaluation has to
    // start from raw inputs.
    const auto loss = [&](StepData d) {
      GRUMetaValue<double> v{d.gate_w.data(), d.cand_w.data(), d.gates.data(), d.reset.data(),
                             d.out.data(), d.prev.data()};
      GRUUnitFunctor<kX86, double>::compute(Context<kX86>(), v, F, N, s.node, s.gate, origin);
      double sum = 0;
      for (size_t i = 0; i < d.out.size(); ++i) sum += d.out[i] * weight_of_out[i];
      return sum;
    };
    StepData fwd = base;
    GRUMetaValue<double> v{fwd.gate_w.data(), fwd.cand_w.data(), fwd.gates.data(),
                           fwd.reset.data(), fwd.out.data(), fwd.prev.data()};
    GRUUnitFunctor<kX86, double>::compute(Context<kX86>(), v, F, N, s.node, s.gate, origin);
    // Starting the accumulated gradients at 0 leaves just this step's contribution. og equals the
    // loss weights because the loss is linear in the output.
    std::vector<double> gw(size_t(F) * 2 * F, 0), cw(size_t(F) * F, 0), gg(size_t(N) * 3 * F),
        rg(size_t(N) * F), og = weight_of_out, pg(size_t(N) * F, 0);
    GRUMetaGrad<double> g{gw.data(), cw.data(), gg.data(), rg.data(), og.data(), pg.data()};
    GRUUnitGradFunctor<kX86, double>::compute(Context<kX86>(), v, g, F, N, s.node, s.gate,
                                              origin);
    // The truncation error is of order h² = 1e-12 and the rounding error about 1e-16 / 1e-6 =
    // 1e-10, both well under the 1e-7 tolerance.
    const double h = 1e-6;
    const auto check = [&](std::vector<double> StepData::*field, const std::vector<double>& got,
                           const char* what) {
      for (size_t i = 0; i < got.size(); ++i) {
        // Both sides start again from base, so a single element differs between the two losses.
        StepData up = base, down = base;
        (up.*field)[i] += h;
        (down.*field)[i] -= h;
        EXPECT_NEAR(got[i], (loss(up) - loss(down)) / (2 * h), 1e-7) << what << " " << i;
      }
    };
    // base.gates holds raw inputs, so gates_grad is checked as the gradient before activation, not
    // with respect to the activated gates.
    check(&StepData::gates, gg, "gates");
    check(&StepData::prev, pg, "prev_output");
    check(&StepData::gate_w, gw, "gate_weights");
    check(&StepData::cand_w, cw, "candidate_weights");
  }
}

}  // namespace
}  // namespace varsok::lite::x86::math
