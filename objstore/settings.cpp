/*
 * Reads deployment settings from the environment, falling back to built-in values; an empty
 * variable counts as unset.
 */
#include "objstore/settings.h"

#include <cstdlib>

namespace tarvo::obx::cppsdk {

namespace {

std::string from_env(const char* name, const char* fallback) {
  const char* value = getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

}  // namespace

// The static is filled once, on the first call, so later environment changes have no effect,
// unlike in ca_bundle().
const std::string& default_endpoint_host() {
  static const std::string value = from_env("OBX_DEFAULT_ENDPOINT_HOST", "cn-east-1.obx.tarvoapi.com");
  return value;
}

const std::string& official_domain_end() {
  static const std::string value = from_env("OBX_OFFICIAL_DOMAIN", "obx.tarvoapi.com");
  return value;
}

std::string ca_bundle() { return from_env("OBX_CA_BUNDLE", ""); }

}  // namespace tarvo::obx::cppsdk
