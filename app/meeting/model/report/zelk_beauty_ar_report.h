#pragma once
// Whether beauty effects and virtual backgrounds are in use, reported once
// per conference.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <string>

class Conference;

class ZelkBeautyARReport {
 public:
  static void reportArBeautyUse(int64_t source);
  static void reportVirtualBgUse(int64_t source);
  // Source 1: the conference service's current cid ("0" without one); any
  // other source "0".
  static std::string getId(int64_t source);
  // Called on every conference state change; each report goes at most once
  // per conference even when calls overlap at their preference reads.
  static QCoro::Task<void> reportRealUse(std::shared_ptr<Conference> conference);
};
