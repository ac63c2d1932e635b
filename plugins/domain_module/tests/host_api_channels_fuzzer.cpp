// Arbitrary bytes from the app on every host-API channel, and as the app's
// reply to the senders: each must be answered (or passed on) exactly once,
// host-side answers always as a one-element list or an error triple.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/services/host_api/host_api_codec.h"
#include "platform/channels/testing/loopback_messenger.h"
#include "plugins/domain_module/api2_front.h"
#include "plugins/domain_module/tests/fake_host.h"

namespace {

// The first input byte picks an entry by index, so inserting or reordering entries changes which
// channel a saved input reaches.
const char* const kChannels[] = {
    "dev.front.hostapi.Api2Host.toHostMessage",
    "dev.front.hostapi.Api2Host.sendCommand",
    "dev.front.hostapi.Api2Host.registerReceiver",
    "dev.front.hostapi.Api2Host.getUsersInfoWith",
    "dev.front.hostapi.ZelkMeetingMainHostApi.toHostCommand",
    "dev.front.hostapi.ZelkMeetingMainHostApi.toHostWithResponse",
    "dev.front.hostapi.ARSettingHostApi.setBeauty",
    "dev.front.hostapi.ARSettingHostApi.startOrStopBeautiful",
    "dev.front.hostapi.ARSettingHostApi.getStringValueFromUserSharePref",
    "dev.front.hostapi.ARSettingHostApi.setStringValueToUserSharePref",
    "dev.front.hostapi.ARSettingHostApi.getBooleanValueFromUserSharePref",
    "dev.front.hostapi.ARSettingHostApi.setBooleanValueToUserSharePref",
    "dev.front.hostapi.ARSettingHostApi.loadCase",
    "dev.front.hostapi.ARSettingHostApi.clearCase",
    "dev.front.hostapi.ARSettingHostApi.updateBackground",
    "dev.front.hostapi.ARSettingHostApi.changeMirror",
    "dev.front.hostapi.ARSettingHostApi.closeBeauty",
    "dev.front.hostapi.ARSettingHostApi.pickPicture",
};
constexpr size_t kChannelCount = sizeof(kChannels) / sizeof(kChannels[0]);

void fuzzHandler(const char* channel, const uint8_t* data, size_t size) {
  channels::testing::LoopbackMessenger loop;
  auto host = std::make_shared<domain_module::testing::FakeHost>();
  // A record suits the operations that answer any value; toHostWithResponse and pickPicture find
  // neither a map nor a string in it and complete without a value.
  host->result = host_api::wrap(User());
  domain_module::Api2HostSetup(&loop.first(), host);
  domain_module::ZelkMeetingMainHostApiSetup(&loop.first(), host);
  domain_module::ARSettingHostApiSetup(&loop.first(), host);
  int replies = 0;
  // True when the name starts with the Api2Host prefix; only those channels are decoded here with
  // the codec that knows the records.
  bool records = std::string(channel).rfind("dev.front.hostapi.Api2Host.", 0) == 0;
  loop.second().send(channel, data, size, [&](const uint8_t* reply, size_t replySize) {
    ++replies;
    channels::EncodableValue value =
        records ? host_api::codec().decode(reply, replySize)
                : channels::StandardMessageCodec().decode(reply, replySize);
    const auto* list = value.getIf<channels::EncodableList>();
    // An empty or null reply is no list and aborts too, so a channel left without a handler would
    // be noticed.
    if (!list || (list->size() != 1 && list->size() != 3)) abort();
  });
  // The count is read right after send, so the answer has to arrive before send returns; the host
  // does not hold completions here.
  if (replies != 1) abort();
}

void fuzzSender(const uint8_t* data, size_t size) {
  channels::testing::LoopbackMessenger loop;
  loop.second().setMessageHandler(
      "dev.front.hostapi.Api2Front.toFrontMessage",
      [data, size](const uint8_t*, size_t, channels::BinaryReply reply) { reply(data, size); });
  // The shared_ptr has an empty owner and so never deletes the messenger. The loop is declared
  // before front and therefore outlives it.
  domain_module::Api2Front front(
      std::shared_ptr<channels::BinaryMessenger>(std::shared_ptr<void>(), &loop.first()));
  int completions = 0;
  NA2FrontMessage message;
  front.toFrontMessage(&message,
                       [&](const channels::EncodableValue&, const auto&) { ++completions; });
  if (completions != 1) abort();
}

}  // namespace

// Byte 0 chooses the target and the rest is the payload: 0xff feeds the sender's reply, and any
// other value is taken modulo the 18 channels, so 20 gives index 2, registerReceiver. An input of
// one byte sends an empty payload, and an empty input is skipped because there is no byte to
// choose by.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] == 0xff) {
    fuzzSender(data + 1, size - 1);
  } else {
    fuzzHandler(kChannels[data[0] % kChannelCount], data + 1, size - 1);
  }
  return 0;
}
