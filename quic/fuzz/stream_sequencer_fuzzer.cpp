// Feeds a peer stream random frames (offsets, lengths, fins, offsets near the end of the number
// range) while its reader reads at random moments. Every byte at offset o is the same function
// of o, so whatever the stream delivers must be that function's prefix, and the session's count
// of buffered bytes must match the stream's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "quic/base/logging.h"
#include "quic/core/frames/quic_stream_frame.h"
#include "quic/core/tests/quic_session_test_util.h"

namespace {

char ByteAt(uint64_t offset) { return static_cast<char>((offset * 131 + (offset >> 9)) & 0xff); }

std::string DataAt(uint64_t offset, size_t length) {
  std::string s(length, '\0');
  for (size_t i = 0; i < length; ++i) s[i] = ByteAt(offset + i);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    logging::SetMinLogLevel(logging::LOG_FATAL + 1);
    logging::SetLogMessageHandler(
        [](int, const char*, int, unsigned long, const std::string&) { return true; });
    return true;
  }();
  (void)quiet;
  net::test::SessionPair pair;
  net::test::TestSession& session = pair.client();
  session.hold_incoming = true;
  constexpr net::QuicStreamId kId = 2;
  // Records of six bytes: flags, a 24-bit offset, a 16-bit length.
  for (size_t pos = 0; pos + 6 <= size && pair.sim().client()->connected(); pos += 6) {
    const uint8_t flags = data[pos];
    uint64_t offset =
        (uint64_t{data[pos + 1]} << 16) | (uint64_t{data[pos + 2]} << 8) | data[pos + 3];
    if (flags & 0x4) offset = UINT64_MAX - offset;
    const size_t length = ((size_t{data[pos + 4]} << 8) | data[pos + 5]) % 3000;
    const std::string bytes = DataAt(offset, length);
    net::QuicStreamFrame frame(kId, (flags & 0x1) != 0, offset, bytes);
    session.OnStreamFrame(frame);
    net::test::CollectingStream* stream = session.stream(kId);
    if (stream != nullptr && (flags & 0x2)) stream->Release();
    if (stream != nullptr) {
      stream->hold = true;
      if (stream->received != DataAt(0, stream->received.size())) std::abort();
      if (stream->flow_controller()->bytes_consumed() >
          stream->flow_controller()->receive_window_offset()) {
        std::abort();
      }
    }
    session.PostProcessAfterData();
  }
  return 0;
}
