/*
 * Fixes the gateway address at the first call; later environment changes go unseen.
 */
#include "app/im/panels/gateway.h"

#include <cstdlib>

const std::string& gatewayDomain() {
  static const std::string domain = [] {
    const char* set = std::getenv("VELACORD_GATEWAY_URL");
    return std::string(set ? set : "");
  }();
  return domain;
}
