#pragma once
// The recurrent kernels' activation codes, shared by the scalar and the
// eight-lane tables, which are indexed by them.

namespace varsok::lite::x86::math::detail {

enum ActivationType { kSigmoid = 0, kRelu = 1, kTanh = 2, kIdentity = 3 };

}  // namespace varsok::lite::x86::math::detail
