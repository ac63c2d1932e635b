/*
 * Gives Sync a default body, so a writer may leave it out.
 */
#include "visioninfer/lite/model_parser/base/desc_apis.h"

#include "visioninfer/lite/core/place.h"

namespace varsok::lite {

void TensorInfoWriteAPI::Sync() { CheckFailed(); }

}  // namespace varsok::lite
