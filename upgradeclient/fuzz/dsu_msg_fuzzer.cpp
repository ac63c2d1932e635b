// Received envelopes and the inner messages they carry.
#include <cstddef>
#include <cstdint>

#include "upgradeclient/dsu_msg.h"
#include "upgradeclient/otacomm.pb.h"

// Runs one input through the envelope parser and four protobuf message parsers in turn, each on
// the same bytes and whatever the others returned. An envelope with a payload and a download
// request that parses are also encoded again, which exercises the writing side.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int length = static_cast<int>(size);
  const char* bytes = reinterpret_cast<const char*>(data);
  upgrade_client::CDsuMsg envelope(bytes, length);
  if (envelope.payload() != nullptr) {
    std::unique_ptr<uint8_t[]> out;
    envelope.DsuMsgToBuffer(&out);
  }
  otacomm::ParamDownLoadResponse response;
  response.ParseFromArray(bytes, length);
  otacomm::ParamActiveResponse active;
  active.ParseFromArray(bytes, length);
  otacomm::ParamDownLoadRequst request;
  if (request.ParseFromArray(bytes, length)) request.SerializeAsString();
  otacomm::ParamActiveRequst active_request;
  active_request.ParseFromArray(bytes, length);
  return 0;
}
