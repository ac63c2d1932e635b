#pragma once

#include <cstdint>

// A number that tells live views of this engine apart in host requests; each
// call gives a new one.
int64_t nextViewIdentity();
