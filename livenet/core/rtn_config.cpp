#include "livenet/core/rtn_config.h"

namespace zkrtn {

std::atomic<RTNConfig*> RTNConfig::instance_{nullptr};
std::mutex RTNConfig::mutex_;

RTNConfig* RTNConfig::instance() {
  RTNConfig* config = instance_.load(std::memory_order_acquire);
  if (config) return config;
  std::lock_guard lock(mutex_);
  config = instance_.load(std::memory_order_relaxed);
  if (!config) {
    config = new RTNConfig();  // lives as long as the process
    instance_.exchange(config, std::memory_order_acq_rel);
  }
  return config;
}

}  // namespace zkrtn
