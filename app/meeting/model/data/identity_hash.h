#pragma once
// Identity numbers of the model's objects for logs and the "hashCode" keys:
// stable for an object's life and distinct within the engine, without
// handing memory addresses to other processes.
#include <cstdint>

inline int64_t nextIdentityHash() {
  static int64_t next = 0;
  return ++next;
}
