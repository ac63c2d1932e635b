#pragma once
// How the document writes numbers into attribute values: the shortest text that reads back to
// the same single-precision value, whole numbers without a decimal point.
#include <string>

class SkMatrix;

namespace model {
std::string floatText(float v);
// "matrix(a b c d e f)": scale-x, skew-y, skew-x, scale-y, translate-x, translate-y.
std::string matrixText(const SkMatrix& m);
// Truncates toward zero like a cast, but saturates instead of overflowing (NaN gives 0).
int truncated(float v);
}  // namespace model
