#pragma once
// The messenger through which the app logic reaches the host: the engine's
// host connection installs it at start-up, tests install a scripted host.
#include "platform/channels/binary_messenger.h"

namespace engine {

// Not owned. Throws std::logic_error when nothing has been installed.
channels::BinaryMessenger& defaultMessenger();
bool hasDefaultMessenger();
void setDefaultMessenger(channels::BinaryMessenger* messenger);
// Forwards to whatever messenger is the default at each use, so that a
// channel made once stays valid when the messenger is installed later.
channels::BinaryMessenger& followingMessenger();

}  // namespace engine
