// Meeting requests and commands as an engine may send them to the dev host:
// the first byte picks the channel, the rest is the message's bytes. The
// host's share answers must neither crash nor keep more than their bound.
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/share_events.h"
#include "platform/host/window_events.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace devhost;
  struct World {
    QTemporaryDir dir;
    std::unique_ptr<DevHost> host;
    std::unique_ptr<HostApiService> api;
    std::unique_ptr<WindowEvents> windows;
    std::unique_ptr<ShareEvents> shares;
  };
  static World* world = [] {
    engine::testing::qtApp();
    auto* w = new World;
    HostSettings settings;
    settings.dataDir = w->dir.path().toStdString();
    w->host = std::make_unique<DevHost>(settings);
    w->api = std::make_unique<HostApiService>(*w->host);
    w->windows = std::make_unique<WindowEvents>(*w->host, *w->api);
    w->shares = std::make_unique<ShareEvents>(*w->windows);
    return w;
  }();
  if (size == 0) return 0;
  const char* channel =
      data[0] % 2 ? kMeetingToHostWithResponseChannel : kMeetingToHostCommandChannel;
  const HostChannelHandler* handler = world->host->channels().find(channel);
  if (!handler) __builtin_trap();
  bool replied = false;
  (*handler)(1, data + 1, size - 1, [&](const uint8_t*, size_t) { replied = true; });
  if (!replied) __builtin_trap();
  if (world->shares->commands().size() > ShareEvents::kMaxKept ||
      world->shares->screenShotTypes().size() > ShareEvents::kMaxKept)
    __builtin_trap();
  return 0;
}
