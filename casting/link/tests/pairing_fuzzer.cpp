// A box's pairing replies: every one of the six reply checks, on states that
// have built their requests first, so the later checks run past their parse.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "casting/link/pairing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace casting;
  if (size > 1 << 16) return 0;
  Bytes reply(data, data + size);
  {
    PairSession s;
    MVShakeHandsTool::shakeHandsEcdhM1Client(s);
    MVShakeHandsTool::shakeHandsEcdhM1Server(s, reply);
    MVShakeHandsTool::shakeHandsEcdhM2Client(s);
    MVShakeHandsTool::shakeHandsEcdhM2Server(s, reply);
    ChachaContext ctx, dctx;
    MVShakeHandsTool::shakeHandsEcdhM3Server(s, reply, &ctx, &dctx);
  }
  {
    SrpAuthSession s;
    std::strcpy(s.password.data(), "123456");
    s.passwordMode = 1;
    MVAuthHandsTool::shakeHandsSrpM1Client(s);
    if (MVAuthHandsTool::shakeHandsSrpM1Server(s, reply)) MVAuthHandsTool::shakeHandsSrpM3Client(s);
    MVAuthHandsTool::shakeHandsSrpM2Server(s, reply);
    ChachaContext ctx, dctx;
    MVAuthHandsTool::shakeHandsSrpM3Server(s, reply, &ctx, &dctx);
  }
  return 0;
}
