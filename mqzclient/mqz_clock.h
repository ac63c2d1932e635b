// The clock every time-out of the message bus is measured with: monotonic milliseconds. Tests
// put a virtual clock in its place so that 15 s give-up times pass without waiting.
#ifndef MQZCLIENT_MQZ_CLOCK_H_
#define MQZCLIENT_MQZ_CLOCK_H_

#include <cstdint>

namespace mqz_client {

uint64_t NowMs();
// Null restores the monotonic clock.
void SetClockForTesting(uint64_t (*clock)());

}  // namespace mqz_client

#endif  // MQZCLIENT_MQZ_CLOCK_H_
