/*
 * Fill types double as two bit flags, which the helpers below test or clear by masking the enum
 * value.
 */
#pragma once
// Enumerations shared by paths and their builders.
#include <cstdint>

// The order matters: kInverseEvenOdd is 3, both bits set, and masks to kEvenOdd.
enum class SkPathFillType { kWinding, kEvenOdd, kInverseWinding, kInverseEvenOdd };
enum class SkPathDirection { kCW, kCCW };
enum class SkPathVerb : uint8_t { kMove, kLine, kQuad, kConic, kCubic, kClose };

inline bool SkPathFillType_IsEvenOdd(SkPathFillType ft) { return (int(ft) & 1) != 0; }
inline bool SkPathFillType_IsInverse(SkPathFillType ft) { return (int(ft) & 2) != 0; }
inline SkPathFillType SkPathFillType_ConvertToNonInverse(SkPathFillType ft) {
  return SkPathFillType(int(ft) & 1);
}
