/*
 * Counts up from 1 in one counter shared by every caller.
 */
#include "app/shell/controls/host_requests.h"

int64_t nextViewIdentity() {
  static int64_t next = 1;
  return next++;
}
