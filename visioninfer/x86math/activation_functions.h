#pragma once
// One-value activations of the recurrent kernels and their derivative forms,
// in tables indexed by ActivationType. The clamps match the eight-lane forms,
// so a row computed partly by each gives the same values up to float
// rounding.

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#include "visioninfer/x86math/activation_type.h"

namespace varsok::lite::x86::math::detail {

// The attribute names of the GRU kernels; an unknown name is sigmoid and
// the empty one identity, never a failure.
inline ActivationType GetActivationType(const std::string& type) {
  if (type == "sigmoid") return kSigmoid;
  if (type == "relu") return kRelu;
  if (type == "tanh") return kTanh;
  if (type == "identity" || type.empty()) return kIdentity;
  return kSigmoid;
}

namespace forward {

template <typename T>
T Sigmoid(T x);
template <typename T>
T Tanh(T x);

template <>
inline float Sigmoid<float>(float x) {
  const float t = x < -40.0f ? 40.0f : -std::min(13.0f, x);
  return 1.0f / (1.0f + std::exp(t));
}

template <>
inline double Sigmoid<double>(double x) {
  const double t = x < -40.0 ? 40.0 : -std::min(x, 13.0);
  return 1.0 / (1.0 + std::exp(t));
}

// The clamp and the final step in double, rounded to float once.
template <>
inline float Tanh<float>(float x) {
  float t = x * -2.0f;
  t = static_cast<float>(std::min(40.0, static_cast<double>(t)));
  const float e = std::exp(t);
  return static_cast<float>((2.0 / (1.0 + e)) + -1.0);
}

template <>
inline double Tanh<double>(double x) {
  return 2.0 / (1.0 + std::exp(std::min(-2.0 * x, 40.0))) - 1.0;
}

template <typename T>
T Relu(T x) {
  return std::max(x, T{0});
}

template <typename T>
T Identity(T x) {
  return x;
}

}  // namespace forward

// Each takes the output's gradient g and the activated output y.
namespace backward {

template <typename T>
T Sigmoid(T g, T y);
template <typename T>
T Relu(T g, T y);
template <typename T>
T Tanh(T g, T y);

template <>
inline float Sigmoid<float>(float g, float y) {
  const float gy = g * y;
  return static_cast<float>(gy * (1.0 - y));
}

template <>
inline double Sigmoid<double>(double g, double y) {
  return (g * y) * (1.0 - y);
}

template <>
inline float Relu<float>(float g, float y) {
  return static_cast<float>(g * (y > 0.0f ? 1.0 : 0.0));
}

template <>
inline double Relu<double>(double g, double y) {
  return g * (y > 0.0 ? 1.0 : 0.0);
}

template <>
inline float Tanh<float>(float g, float y) {
  const float yy = y * y;
  return static_cast<float>((1.0 - yy) * g);
}

template <>
inline double Tanh<double>(double g, double y) {
  return (1.0 - y * y) * g;
}

template <typename T>
T Identity(T g, T) {
  return g;
}

}  // namespace backward

inline constexpr float (*kActFloat[])(float) = {forward::Sigmoid<float>, forward::Relu<float>,
                                                forward::Tanh<float>, forward::Identity<float>};
inline constexpr double (*kActDouble[])(double) = {
    forward::Sigmoid<double>, forward::Relu<double>, forward::Tanh<double>,
    forward::Identity<double>};
inline constexpr float (*kActGradFloat[])(float, float) = {
    backward::Sigmoid<float>, backward::Relu<float>, backward::Tanh<float>,
    backward::Identity<float>};
inline constexpr double (*kActGradDouble[])(double, double) = {
    backward::Sigmoid<double>, backward::Relu<double>, backward::Tanh<double>,
    backward::Identity<double>};

// The table of T's element type.
template <typename T>
inline auto ActTable() {
  if constexpr (std::is_same_v<T, float>) {
    return kActFloat;
  } else {
    return kActDouble;
  }
}

template <typename T>
inline auto ActGradTable() {
  if constexpr (std::is_same_v<T, float>) {
    return kActGradFloat;
  } else {
    return kActGradDouble;
  }
}

}  // namespace varsok::lite::x86::math::detail
