// An invitation answer as the service could send it: the first line is the
// "cid" head, the rest the body. It reads or fails with a format error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/casting/model/invite_response_entity.h"
#include "app/meeting/channels/signalling_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\n');
  BaseResponse answer;
  answer.responseHead = HeadMap{{"cid", input.substr(0, cut)}, {"uid", "7"}};
  if (cut != std::string::npos) answer.commandBody = input.substr(cut + 1);
  try {
    const InviteResponseEntity entity(answer);
    (void)entity.toString();
    (void)entity.deviceStatus(501);
  } catch (const SignallingFormatError&) {
  }
  return 0;
}
