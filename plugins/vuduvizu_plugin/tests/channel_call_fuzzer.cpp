// Arbitrary bytes on "mivo_method_call", as the app logic would send them: each
// call is answered exactly once, never by ending the process. Lookups find
// no server and the audio driver is a
// fake, so nothing leaves the process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "casting/facade/box_info.h"
#include "casting/facade/http_session_mgr.h"
#include "platform/channels/testing/loopback_messenger.h"
#include "platform/dispatch/queue.h"
#include "plugins/vuduvizu_plugin/vuduvizu_plugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static dispatch::Queue main("main");
  static dispatch::ScopedMainQueue scoped(main);
  {
    channels::testing::LoopbackMessenger loop;
    channels::PluginRegistrar registrar(&loop.first());
    auto plugin = vuduvizu_plugin::VuduvizuPlugin::registerForWireless(registrar);
    // No driver script runs here.
    plugin->setAudioDriver({[] { return false; }, [] { return false; }, [] { return false; }});
    loop.second().setMessageHandler(vuduvizu_plugin::kChannel,
                                    [](const uint8_t*, size_t, channels::BinaryReply reply) {
                                      if (reply) reply(nullptr, 0);
                                    });
    int replies = 0;
    loop.second().send(vuduvizu_plugin::kChannel, data, size, [&](const uint8_t*, size_t) { ++replies; });
    // Driver requests answer from their own queue.
    main.runUntil([&] { return replies > 0; }, dispatch::Millis(2000));
    main.drain();
    if (replies != 1) abort();
  }
  // A stop or a start files usage reports; they finish before the next input
  // or the end of the run, which takes the main queue away.
  casting::BKHTTPSessionMgr::manager().waitForRequests();
  main.drain();
  // A fuzzed "initConfig" names a server; the next input must not reach it.
  casting::BKPreferencesMgr::shared().serverAddr.reset();
  return 0;
}
