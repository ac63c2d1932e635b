// Multipart forms as the card file store reads them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/service/card_file_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  (void)service::parseMultipartForm("multipart/form-data; boundary=b", body);
  return 0;
}
