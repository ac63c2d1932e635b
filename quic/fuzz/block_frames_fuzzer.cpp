// Feeds a block stream's receiving side random block frames (P0, P1 and FEC blocks, offsets in
// the block, block ends and stream ends, ids near and far) between random clock steps and alarm
// firings. Every byte at offset o of block b is the same function of (b, o, whether it is an FEC
// block), so whatever is delivered must be that function (a block takes the type of its first
// frame, P0 and P1 frames meet in one record), and block ids must rise strictly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "quic/base/logging.h"
#include "quic/core/quic_received_block_manager.h"
#include "quic/test_tools/mock_clock.h"

namespace {

char ByteAt(uint32_t block, int type, uint64_t offset) {
  const int fec = type == net::BLOCK_TYPE_FEC ? 1 : 0;
  return static_cast<char>((block * 31 + fec * 101 + offset * 7 + (offset >> 8)) & 0xff);
}

class Checker : public net::QuicBlockDataVisitorInterface,
                public net::QuicBlockDelayAlarmInterface {
 public:
  void on_block_data_available(uint32_t id, base::StringPiece data, net::QuicBlockType type,
                               bool) override {
    if (id <= last_id_ && delivered_) std::abort();
    delivered_ = true;
    last_id_ = id;
    for (size_t i = 0; i < data.size(); ++i) {
      if (data[i] != ByteAt(id, type, i)) std::abort();
    }
  }
  void on_block_acked(uint32_t, bool, net::TransmissionType) override {}
  void set_delay_processing_alarm(net::QuicTime deadline) override { alarm = deadline; }
  void cancel_delay_processing_alarm() override { alarm = net::QuicTime::Zero(); }
  bool is_delay_processing_alarm_set() const override { return alarm.IsInitialized(); }

  net::QuicTime alarm = net::QuicTime::Zero();

 private:
  uint32_t last_id_ = 0;
  bool delivered_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    logging::SetMinLogLevel(logging::LOG_FATAL + 1);
    logging::SetLogMessageHandler(
        [](int, const char*, int, unsigned long, const std::string&) { return true; });
    return true;
  }();
  (void)quiet;
  net::test::MockClock clock;
  Checker checker;
  net::QuicReceivedBlockManager manager(&checker, &checker, &clock);
  manager.set_max_waiting_time_ms(20);
  // Records of seven bytes: flags, block id, sequence, a 16-bit offset, a 12-bit length and a
  // clock step.
  for (size_t pos = 0; pos + 7 <= size; pos += 7) {
    const uint8_t flags = data[pos];
    const int type = flags & 0x3;
    if (type == net::BLOCK_TYPE_WINDOW_REQUEST) {
      // Not a frame the manager takes: a clock step and an alarm firing instead.
      clock.AdvanceMilliseconds(data[pos + 6]);
      if (checker.is_delay_processing_alarm_set() && clock.Now() >= checker.alarm) {
        checker.alarm = net::QuicTime::Zero();
        manager.process_block_in_alarm();
      }
      continue;
    }
    uint32_t block_id = data[pos + 1] % 32;
    if (flags & 0x40) block_id = 0xffffffffu - data[pos + 1];
    const uint32_t sequence = data[pos + 2] % 32;
    const uint64_t offset = (uint64_t{data[pos + 3]} << 8) | data[pos + 4];
    const size_t length = (size_t{data[pos + 5]} << 4 | (data[pos + 6] >> 4)) % 1400;
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = ByteAt(block_id, type, offset + i);
    net::QuicBlockStreamFrame frame(block_id, static_cast<net::QuicBlockType>(type), 5, sequence,
                                    (flags & 0x4) != 0, (flags & 0x8) != 0, offset, 0, bytes);
    manager.on_block_stream_frame(frame);
    clock.AdvanceTime(net::QuicTime::Delta::FromMicroseconds(data[pos + 6] & 0xf));
  }
  return 0;
}
