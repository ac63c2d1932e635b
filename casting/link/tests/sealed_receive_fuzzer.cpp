// The sealed receive path: the fuzzed bytes are sealed with a valid key, so
// the frame opens and the plaintext reaches the message cutting and parsing
// behind the cipher; a second run feeds the raw bytes as frames.
#include <cstddef>
#include <cstdint>

#include "casting/link/link_message.h"
#include "casting/session/ns_data_factory.h"

namespace {
void parseMessages(const casting::Bytes& plain) {
  using namespace casting;
  size_t offset = 0;
  while (offset < plain.size()) {
    auto cut = MVNSDataFactory::cutHttpPackage(plain.data() + offset, plain.size() - offset);
    if (cut.status != PackageCut::kComplete) break;
    Bytes message(plain.begin() + static_cast<long>(offset),
                  plain.begin() + static_cast<long>(offset + cut.length));
    if (auto head = MVAnalysis::getHeadStrInHttpCompletePackage(message))
      (void)replyStatusOf(*head);
    (void)MVAnalysis::getBodyObjInHttpCompletePackage(message);
    offset += cut.length;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace casting;
  if (size == 0 || size > 1 << 16) return 0;
  uint8_t key[32] = {7}, nonce[8] = {1};
  ssl_chacha_ctx* send = ssl_chacha_setup(key, 32, nonce);
  ssl_chacha_ctx* receive = ssl_chacha_setup(key, 32, nonce);
  auto item = MVWriteSingleData::writeSingleData(Bytes(data, data + size), 0);
  item.sslChachaEncrypt(send);
  Bytes frame = item.wireBytes();
  auto cut = MVNSDataFactory::cutEncryPackage(frame.data(), frame.size());
  if (cut.status == PackageCut::kComplete && cut.length == frame.size()) {
    MVWriteSingleData in;
    in.data.assign(frame.begin() + 4, frame.end() - 16);
    in.hmacData = Bytes(frame.end() - 16, frame.end());
    if (in.sslChachaDencryptVerify(receive)) parseMessages(in.data);
  }
  // The same bytes taken as frames from the wire: they must fail to open.
  Bytes raw(data, data + size);
  auto rawCut = MVNSDataFactory::cutEncryPackage(raw.data(), raw.size());
  if (rawCut.status == PackageCut::kComplete && rawCut.length > 20) {
    MVWriteSingleData in;
    in.data.assign(raw.begin() + 4, raw.begin() + static_cast<long>(rawCut.length) - 16);
    in.hmacData = Bytes(raw.begin() + static_cast<long>(rawCut.length) - 16,
                        raw.begin() + static_cast<long>(rawCut.length));
    (void)in.sslChachaDencryptVerify(receive);
  }
  ssl_chacha_cleanup(send);
  ssl_chacha_cleanup(receive);
  return 0;
}
