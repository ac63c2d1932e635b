// The management server's replies: the JSON envelope and the receiver
// records in "data" and "data"."rows", with their "extendStr".
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "casting/session/ns_data_factory.h"
#include "casting/session/receiver_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  auto reply = casting::parseJsonValue(data, size);
  if (!reply || !reply->isDict()) return 0;
  const defaults::Value* body = reply->find("data");
  if (!body) return 0;
  auto record = casting::NXServiceModel::getServiceModelWithBasisDataDic(*body);
  if (!record) std::abort();
  if (auto* rows = body->find("rows"); rows && rows->array())
    for (const auto& row : *rows->array())
      if (!casting::NXServiceModel::getServiceModelWithBasisDataDic(row)) std::abort();
  return 0;
}
