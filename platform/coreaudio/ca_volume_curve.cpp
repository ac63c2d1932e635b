/*
 * Converts volumes among raw integer steps, decibels and 0-to-1 scalars, using raw and decibel
 * ranges kept in a map sorted by raw minimum. AddRange fills the map, and the getters read the
 * ends of the curve from its first and last entries. Raw-to-scalar conversion and its inverse use
 * just those ends and the exponent fraction set by SetTransferFunction, while the decibel
 * conversions walk the ranges in order. An empty curve converts everything to 0.
 */
#include "platform/coreaudio/ca_volume_curve.h"

#include <algorithm>
#include <cmath>

#include "platform/coreaudio/ca_log.h"

void CAVolumeCurve::AddRange(int32_t minRaw, int32_t maxRaw, float minDB, float maxDB) {
  for (const auto& [raw, db] : mRanges) {
    // Strict comparisons let neighbours share an endpoint: with 0 to 10 held, 10 to 20 is accepted
    // but 5 to 15 is refused.
    if (minRaw < raw.mMaximum && raw.mMinimum < maxRaw) {
      DebugMsg("CAVolumeCurve::AddRange: new point overlaps");
      return;
    }
  }
  mRanges[CARawPoint{minRaw, maxRaw}] = CADBPoint{minDB, maxDB};
}

void CAVolumeCurve::SetTransferFunction(uint32_t n) {
  mTransferFunction = n;
  mIsApplyingTransferFunction = true;
  mRawToScalarExponentDenominator = 1.0f;
  switch (n) {
    case 0:
      mIsApplyingTransferFunction = false;
      mRawToScalarExponentNumerator = 1.0f;
      break;
    case 1:
      mRawToScalarExponentNumerator = 1.0f;
      mRawToScalarExponentDenominator = 3.0f;
      break;
    case 2:
      mRawToScalarExponentNumerator = 1.0f;
      mRawToScalarExponentDenominator = 2.0f;
      break;
    case 3:
      mRawToScalarExponentNumerator = 3.0f;
      mRawToScalarExponentDenominator = 4.0f;
      break;
    case 4:
      mRawToScalarExponentNumerator = 3.0f;
      mRawToScalarExponentDenominator = 2.0f;
      break;
    default:
      // Functions 6 to 15 are whole powers, n - 3, so 7 gives 4 and 15 gives 12; 5 and anything
      // above 15 get the square.
      mRawToScalarExponentNumerator = (n >= 6 && n <= 15) ? float(n - 3) : 2.0f;
      break;
  }
}

int32_t CAVolumeCurve::GetMinimumRaw() const {
  return mRanges.empty() ? 0 : mRanges.begin()->first.mMinimum;
}
int32_t CAVolumeCurve::GetMaximumRaw() const {
  return mRanges.empty() ? 0 : mRanges.rbegin()->first.mMaximum;
}
float CAVolumeCurve::GetMinimumDB() const {
  return mRanges.empty() ? 0.0f : mRanges.begin()->second.mMinimum;
}
float CAVolumeCurve::GetMaximumDB() const {
  return mRanges.empty() ? 0.0f : mRanges.rbegin()->second.mMaximum;
}

bool CAVolumeCurve::TransferApplies() const {
  return mIsApplyingTransferFunction && (GetMaximumDB() - GetMinimumDB()) > 30.0f;
}

float CAVolumeCurve::ConvertRawToScalar(int32_t raw) const {
  int32_t minRaw = GetMinimumRaw();
  int32_t maxRaw = GetMaximumRaw();
  if (maxRaw <= minRaw) return 0.0f;
  raw = std::clamp(raw, minRaw, maxRaw);
  float s = float(raw - minRaw) / float(maxRaw - minRaw);
  if (TransferApplies())
    s = std::pow(s, mRawToScalarExponentNumerator / mRawToScalarExponentDenominator);
  return s;
}

int32_t CAVolumeCurve::ConvertScalarToRaw(float scalar) const {
  int32_t minRaw = GetMinimumRaw();
  int32_t maxRaw = GetMaximumRaw();
  // NaN counts as the bottom of the range.
  float s = std::isnan(scalar) ? 0.0f : std::clamp(scalar, 0.0f, 1.0f);
  // Undoes ConvertRawToScalar by inverting the exponent: where it applies, over raw 0 to 100 with
  // exponent 2, raw 50 gives 0.25, and 0.25 returns through 0.5 to 50.
  if (TransferApplies())
    s = std::pow(s, mRawToScalarExponentDenominator / mRawToScalarExponentNumerator);
  return minRaw + int32_t(std::lround(s * float(maxRaw - minRaw)));
}

float CAVolumeCurve::ConvertRawToDB(int32_t raw) const {
  if (mRanges.empty()) return 0.0f;
  raw = std::clamp(raw, GetMinimumRaw(), GetMaximumRaw());
  int32_t offset = raw - GetMinimumRaw();
  float dB = mRanges.begin()->second.mMinimum;
  for (const auto& [r, d] : mRanges) {
    if (offset < 1) break;
    int32_t span = r.mMaximum - r.mMinimum;
    if (span <= 0) continue;
    // Each range uses up part of the offset: with 0 to 10 at -60 to -20 dB and 10 to 20 at -20 to
    // 0 dB, raw 15 gives -60 + 40 + 10 = -10.
    int32_t n = std::min(span, offset);
    dB += float(n) * ((d.mMaximum - d.mMinimum) / float(span));
    offset -= n;
  }
  return dB;
}

int32_t CAVolumeCurve::ConvertDBToRaw(float dB) const {
  if (mRanges.empty()) return 0;
  float d = std::isnan(dB) ? GetMinimumDB() : std::clamp(dB, GetMinimumDB(), GetMaximumDB());
  int32_t raw = mRanges.begin()->first.mMinimum;
  for (const auto& [r, db] : mRanges) {
    int32_t span = r.mMaximum - r.mMinimum;
    // With those two ranges, -10 dB passes the first whole for 10 steps, then adds 10 / 2 = 5 in
    // the second, giving 15.
    if (d > db.mMaximum) {
      raw += span;
      continue;
    }
    float dbSpan = db.mMaximum - db.mMinimum;
    if (span > 0 && dbSpan > 0.0f)
      raw += int32_t(std::lround((d - db.mMinimum) / (dbSpan / float(span))));
    break;
  }
  return raw;
}
