#pragma once
// Test-only kernels that compute an operator in double precision from the
// record they are given, for the operators whose engine kernels live
// elsewhere. They sit at (host, float, NHWC) with the alias "reference", a
// place the program builder's default pick never reaches: a model selects
// one through the kernel type attribute.

#include <string>

namespace varsok::lite::testing {

// The "__@kernel_type_attr@__" text that selects the reference kernel of a type.
std::string ReferenceKernelType(const std::string& op_type);

}  // namespace varsok::lite::testing
