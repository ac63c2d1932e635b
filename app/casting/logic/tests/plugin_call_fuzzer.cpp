// The casting plugin's calls back into the app, as any bytes a peer could
// send on "mivo_method_call": each is answered, and a state reaches the
// listeners only when it reads.
#include <cstddef>
#include <cstdint>

#include "app/casting/logic/method_channel_vuduvizu_plugin.h"
#include "platform/channels/testing/loopback_messenger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  channels::testing::LoopbackMessenger loop;
  MethodChannelVuduvizuPlugin plugin(&loop.first());
  size_t states = 0;
  plugin.setBizStateListener([&](const auto&) { ++states; }, [&](const auto&) { ++states; });
  loop.second().send(kVuduvizuChannel, data, size, [](const uint8_t*, size_t) {});
  return states > 1 ? -1 : 0;
}
