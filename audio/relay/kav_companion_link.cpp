#include "audio/relay/kav_companion_link.h"

#include <memory>
#include <mutex>
#include <stdexcept>

#include "audio/relay/kav_types.h"
#include "platform/coreaudio/ca_dispatch.h"
#include "platform/coreaudio/ca_log.h"
#include "platform/coreaudio/xpc_connection.h"

namespace {

// What the waiting thread and the connection's handlers share. Once the wait
// is over the status is settled and later handlers leave it alone; the
// shared pointer keeps it alive for handlers that run after the call returned.
struct PlayThroughCall {
  std::mutex lock;
  UInt64 status = 0;
  bool settled = false;
  ca::DispatchSemaphore done;

  void fail() {
    DebugMsg("StartKAVAppPlayThroughSync: Connection to KAVHelper failed");
    {
      std::lock_guard<std::mutex> l(lock);
      if (!settled) status = 1;
    }
    done.signal();
  }
};

std::shared_ptr<ca::XPCConnection> CreateHelperConnection() {
  auto connection = ca::XPCConnection::createForMachService(kKAVHelperMachServiceName,
                                                            ca::XPCConnection::kPrivileged);
  if (!connection)
    throw std::runtime_error(std::string("creating a connection to the service ") +
                             kKAVHelperMachServiceName + " returned nothing");
  connection->resume();
  return connection;
}

}  // namespace

UInt64 StartKAVAppPlayThroughSync(bool isUISoundsDevice) {
  auto call = std::make_shared<PlayThroughCall>();
  auto connection = CreateHelperConnection();
  connection->setInterruptionHandler([call] { call->fail(); });
  connection->setInvalidationHandler([call] { call->fail(); });
  std::weak_ptr<ca::XPCConnection> weakConnection = connection;
  connection->send(
      "startKAVAppPlayThroughSyncWithReply:forUISoundsDevice:", {uint8_t(isUISoundsDevice ? 1 : 0)},
      [call, weakConnection](const ca::RemoteError* error) {
        DebugMsg("StartKAVAppPlayThroughSync: Received reply from KAVHelper: %s",
                 error ? error->description.c_str() : "(null)");
        {
          std::lock_guard<std::mutex> l(call->lock);
          if (!call->settled) call->status = error ? UInt64(error->code) : 1;
        }
        if (auto c = weakConnection.lock()) {
          c->setInterruptionHandler(nullptr);
          c->setInvalidationHandler(nullptr);
        }
        call->done.signal();
      },
      [call](const ca::RemoteError& error) {
        DebugMsg("StartKAVAppPlayThroughSync: Remote call error: %s", error.description.c_str());
        call->fail();
      });
  DebugMsg(
      "StartKAVAppPlayThroughSync: Waiting for KAVApp to tell us the output device is ready for "
      "IO");
  // The 30 seconds count from here, where the wait begins.
  bool answered = call->done.wait(ca::dispatchTimeFromNow(kKAVAppPlayThroughTimeoutNanos));
  UInt64 status;
  {
    std::lock_guard<std::mutex> l(call->lock);
    if (!answered) {
      LogError(
          "StartKAVAppPlayThroughSync: Timed out while waiting for KAVApp to start the output "
          "device");
      call->status = 2;
    }
    call->settled = true;
    status = call->status;
  }
  connection->invalidate();
  return status;
}
