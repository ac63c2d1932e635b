#pragma once
// Server-side configuration values that the host keeps, read on request and
// cached per engine in memory until the host says they changed.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <string>

#include "platform/channels/encodable_value.h"

class dynamics_manager {
 public:
  // The host's answer for the key (cached answers first), or null when the
  // request failed.
  static QCoro::Task<channels::EncodableValue> getQecoreDynaConfig(std::string key,
                                                                   std::string type);
  // 0 when the host has no integer for the key.
  static QCoro::Task<int64_t> getIntConfig(std::string key);
  static void cleanCache();

  static std::map<std::string, channels::EncodableValue>& cache();
};
