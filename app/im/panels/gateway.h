#pragma once
// The gateway's default base address, passed as the domain when asking the
// host for a service URL; the host decides the final address. Read once from
// VELACORD_GATEWAY_URL ("" leaves the choice to the host).
#include <string>

const std::string& gatewayDomain();
