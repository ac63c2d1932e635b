#pragma once
// The one-time token that admits an engine to its host. The host makes one
// per engine, hands it to the process it starts on an inherited pipe whose
// descriptor the environment variable below names, and accepts a connection
// only when its first message is the token on the channel below: another
// process of the same user that connects first gets nothing and takes no
// engine's place. The token itself is in no environment: a process's initial
// environment stays readable in /proc for as long as it runs.
#include <cstddef>
#include <cstdint>
#include <string>

namespace hostlink {

inline constexpr char kEngineTokenFdVariable[] = "VELACORD_ENGINE_TOKEN_FD";
inline constexpr char kEngineTokenChannel[] = "dev_host/engine_token";

// A fresh token: 32 random bytes from the system's generator, as hex.
std::string newEngineToken();
// Compares in time independent of where the texts differ.
bool sameEngineToken(const std::string& expected, const uint8_t* given, size_t size);

// The token on a pipe for one engine process: written and the writing end
// closed at once (a token is far below a pipe's capacity). The reading end is
// close-on-exec, so that only the process it is kept for inherits it.
// Throws std::runtime_error when no pipe can be made.
class EngineTokenPipe {
 public:
  explicit EngineTokenPipe(const std::string& token);
  ~EngineTokenPipe();
  EngineTokenPipe(const EngineTokenPipe&) = delete;
  EngineTokenPipe& operator=(const EngineTokenPipe&) = delete;

  // The reading end, -1 once closed; its number is the variable's value.
  int fd() const { return fd_; }
  std::string fdText() const { return std::to_string(fd_); }
  // Between fork and exec in the engine's process (async-signal-safe): the
  // reading end survives the exec there.
  static void keepInChild(int fd) noexcept;
  // The host's own copy of the reading end, once the engine has started.
  void close() noexcept;

 private:
  int fd_ = -1;
};

// The token this process was started with: read once from the pipe that the
// variable names, which is then closed, and the variable removed, so that
// neither this process's children nor its environment hold it; empty when
// there is none.
std::string takeEngineToken();

}  // namespace hostlink
