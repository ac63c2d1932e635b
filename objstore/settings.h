#pragma once

// Values of the service that the SDK needs but that belong to its deployment.
// Each has a built-in value and an environment setting that replaces it.

#include <string>

namespace tarvo::obx::cppsdk {

// The regional endpoint host used when the caller names none
// ("OBX_DEFAULT_ENDPOINT_HOST").
const std::string& default_endpoint_host();
// The service's own domain; hosts ending with it take the bucket in front
// ("OBX_OFFICIAL_DOMAIN").
const std::string& official_domain_end();
// A CA bundle whose roots are trusted besides the system's when verifying the
// service's certificate ("OBX_CA_BUNDLE", read at every transfer); empty for
// the system's alone.
std::string ca_bundle();

}  // namespace tarvo::obx::cppsdk
