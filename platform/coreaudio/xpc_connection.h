#pragma once
// The platform's connection to a named Mach service, as a Unix-domain socket.
// A service name resolves to a socket of that name in the bootstrap
// directory ($VELACORD_MACH_BOOTSTRAP_DIR, else /run/velacord/mach). A call
// carries an operation name and its argument bytes; the reply carries an
// optional error object. Handlers run on the connection's own thread.
//
// Frames: u32 little-endian body length (at most 4096), then the body.
// Call body: u8 name length, name, argument bytes.
// Reply body: u8 0 (no error object), or u8 1, i64 code, u16 length, description.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ca {

struct RemoteError {
  int64_t code = 0;
  std::string description;
};

constexpr size_t kMaxRemoteFrame = 4096;

// Encoding shared by the connection and test services.
std::vector<uint8_t> encodeRemoteCall(const std::string& operation,
                                      const std::vector<uint8_t>& args);
// False when the body is not a well-formed call.
bool decodeRemoteCall(const uint8_t* body, size_t size, std::string& operation,
                      std::vector<uint8_t>& args);
std::vector<uint8_t> encodeRemoteReply(const std::optional<RemoteError>& error);
// False when the body is not a well-formed reply.
bool decodeRemoteReply(const uint8_t* body, size_t size, std::optional<RemoteError>& error);
// The socket path of a service name; nullopt for a name that is empty, too
// long or could leave the bootstrap directory.
std::optional<std::string> machServicePath(const std::string& serviceName);

class XPCConnection : public std::enable_shared_from_this<XPCConnection> {
 public:
  // The service lives in the system-wide namespace.
  static constexpr unsigned kPrivileged = 4096;
  using Reply = std::function<void(const RemoteError* error)>;
  using ErrorHandler = std::function<void(const RemoteError& error)>;

  // Null when the name cannot name a service.
  static std::shared_ptr<XPCConnection> createForMachService(const std::string& serviceName,
                                                             unsigned options);
  ~XPCConnection();

  void setInterruptionHandler(std::function<void()> handler);
  void setInvalidationHandler(std::function<void()> handler);
  // Connects. An unreachable service invalidates the connection.
  void resume();
  // Sends one call; reply runs when the answer arrives, errorHandler when the
  // call cannot be delivered or the connection ends before the answer.
  void send(const std::string& operation, const std::vector<uint8_t>& args, Reply reply,
            ErrorHandler errorHandler);
  // Ends the connection; the invalidation handler runs once, on the
  // connection's thread. Waits (except on a handler's own thread) until every
  // handler has run and been released.
  void invalidate();

  struct State;

 private:
  explicit XPCConnection(std::string path);
  std::shared_ptr<State> mState;
};

}  // namespace ca
