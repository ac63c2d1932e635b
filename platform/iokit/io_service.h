#pragma once
// Kernel services and their user clients, as the casting code reaches the
// drivers of other firms: services are found by class name, opened as a
// user-client connection, called by method number with scalar and structure
// arguments, and watched for general-interest messages. Drivers (or their
// doubles in tests) publish themselves here; the system's active displays
// are listed with their vendor and serial numbers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dispatch/queue.h"

namespace iokit {

inline constexpr int32_t kSuccess = 0;
inline constexpr int32_t kErrorNotFound = static_cast<int32_t>(0xE00002F0);
inline constexpr int32_t kErrorUnsupported = static_cast<int32_t>(0xE00002C7);
inline constexpr int32_t kErrorBadArgument = static_cast<int32_t>(0xE00002C2);

class UserClient {
 public:
  virtual ~UserClient() = default;
  // `outSize` holds the room on entry and the size written on return.
  virtual int32_t callMethod(uint32_t selector, const std::vector<uint64_t>& scalars,
                             const uint8_t* in, size_t inSize, uint8_t* out, size_t* outSize) = 0;
};

class Service {
 public:
  using Interest = std::function<void(uint32_t messageType, uint64_t argument)>;
  virtual ~Service() = default;
  // Null with a status when the connection is refused.
  virtual std::unique_ptr<UserClient> open(uint32_t type, int32_t* status) = 0;

  // General-interest messages; handlers are called on the queue given.
  uint64_t addInterest(dispatch::Queue& queue, Interest handler);
  void removeInterest(uint64_t id);
  // The driver's side: a message to every interested client.
  void message(uint32_t messageType, uint64_t argument);

 private:
  std::mutex mutex_;
  std::map<uint64_t, std::pair<dispatch::Queue*, std::shared_ptr<Interest>>> interests_;
  uint64_t next_ = 1;
};

struct ActiveDisplay {
  uint32_t id = 0;
  uint32_t vendor = 0;
  uint32_t serial = 0;
};

class Registry {
 public:
  static Registry& shared();
  void publish(const std::string& className, std::shared_ptr<Service> service);
  void withdraw(const std::string& className);
  std::shared_ptr<Service> firstMatching(const std::string& className) const;

  std::vector<ActiveDisplay> activeDisplays() const;
  void setActiveDisplays(std::vector<ActiveDisplay> displays);

 private:
  mutable std::mutex mutex_;
  std::multimap<std::string, std::shared_ptr<Service>> services_;
  std::vector<ActiveDisplay> displays_;
};

}  // namespace iokit
