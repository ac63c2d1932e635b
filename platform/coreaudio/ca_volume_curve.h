#pragma once
// The utility kit's volume curve: maps raw control values to decibels over
// one or more ranges, and raw values to scalars through a power-law transfer
// function (applied only when the curve spans more than 30 dB).
#include <cstdint>
#include <map>

struct CARawPoint {
  int32_t mMinimum;
  int32_t mMaximum;
  bool operator<(const CARawPoint& other) const { return mMinimum < other.mMinimum; }
};

struct CADBPoint {
  float mMinimum;
  float mMaximum;
};

class CAVolumeCurve {
 public:
  // Transfer functions 0 to 15 (see SetTransferFunction); 5 is the default.
  enum { kLinear = 0, kPow2Over1 = 5, kPow4Over1 = 7 };

  CAVolumeCurve() = default;
  CAVolumeCurve(const CAVolumeCurve&) = default;
  CAVolumeCurve& operator=(const CAVolumeCurve&) = default;
  virtual ~CAVolumeCurve() = default;

  // Refuses (with a notice) a raw range that overlaps one already held.
  void AddRange(int32_t minRaw, int32_t maxRaw, float minDB, float maxDB);
  void SetTransferFunction(uint32_t n);
  uint32_t GetTransferFunction() const { return mTransferFunction; }

  int32_t GetMinimumRaw() const;
  int32_t GetMaximumRaw() const;
  float GetMinimumDB() const;
  float GetMaximumDB() const;

  float ConvertRawToScalar(int32_t raw) const;
  int32_t ConvertScalarToRaw(float scalar) const;
  float ConvertRawToDB(int32_t raw) const;
  int32_t ConvertDBToRaw(float dB) const;
  float ConvertDBToScalar(float dB) const { return ConvertRawToScalar(ConvertDBToRaw(dB)); }
  float ConvertScalarToDB(float scalar) const { return ConvertRawToDB(ConvertScalarToRaw(scalar)); }

 private:
  bool TransferApplies() const;

  std::map<CARawPoint, CADBPoint> mRanges;
  bool mIsApplyingTransferFunction = true;
  uint32_t mTransferFunction = kPow2Over1;
  float mRawToScalarExponentNumerator = 2.0f;
  float mRawToScalarExponentDenominator = 1.0f;
};
