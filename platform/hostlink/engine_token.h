#pragma once
// The one-time token that admits an engine to its host. The host makes one
// per engine, hands it to the process it starts in the environment variable
// below, and accepts a connection only when its first message is the token on
// the channel below: another process of the same user that connects first
// gets nothing and takes no engine's place.
#include <cstddef>
#include <cstdint>
#include <string>

namespace hostlink {

inline constexpr char kEngineTokenVariable[] = "VELACORD_ENGINE_TOKEN";
inline constexpr char kEngineTokenChannel[] = "dev_host/engine_token";

// A fresh token: 32 random bytes from the system's generator, as hex.
std::string newEngineToken();
// Compares in time independent of where the texts differ.
bool sameEngineToken(const std::string& expected, const uint8_t* given, size_t size);
// The token this process was started with, removed from its environment so
// that its own children do not inherit it; empty when there is none.
std::string takeEngineToken();

}  // namespace hostlink
