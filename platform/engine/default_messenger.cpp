#include "platform/engine/default_messenger.h"

#include <stdexcept>

namespace engine {
namespace {

channels::BinaryMessenger* installed = nullptr;

}  // namespace

channels::BinaryMessenger& defaultMessenger() {
  if (!installed) throw std::logic_error("no host messenger installed");
  return *installed;
}

bool hasDefaultMessenger() { return installed != nullptr; }

void setDefaultMessenger(channels::BinaryMessenger* messenger) { installed = messenger; }

}  // namespace engine
