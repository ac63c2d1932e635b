#pragma once
// The activation a recurrent operator names by text.

#include <string>

#include "visioninfer/lite/core/place.h"

namespace varsok::lite::operators {

// Exact names only; any other fails.
ActivationType GetActivationType(const std::string& name);

}  // namespace varsok::lite::operators
