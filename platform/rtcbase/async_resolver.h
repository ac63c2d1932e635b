#pragma once
// Looks a host name up off the calling thread: the system resolver runs on a thread of the
// lookup's own, and the answer comes back as SignalDone on the rtc::Thread that started it.
#include <memory>
#include <vector>

#include "platform/rtcbase/sigslot.h"
#include "platform/rtcbase/socket_address.h"

namespace rtc {

class AsyncResolverInterface {
 public:
  // Starts looking up `address`'s host name (an IP text resolves to itself). Called on an
  // rtc::Thread, which receives SignalDone; once per resolver.
  virtual void Start(const SocketAddress& address) = 0;
  // The first resolved address of `family`, with the port asked for; false before the answer
  // or when it holds none of the family.
  virtual bool GetResolvedAddress(int family, SocketAddress* address) const = 0;
  // 0, or the lookup's error (a getaddrinfo code; EINVAL when it could not start).
  virtual int GetError() const = 0;
  // Deletes the resolver, on the thread that started it and before that thread goes. A lookup
  // under way is left to finish unheard, or waited for when `wait` is set.
  virtual void Destroy(bool wait) = 0;

  sigslot::signal<AsyncResolverInterface*> SignalDone;

 protected:
  virtual ~AsyncResolverInterface() = default;
};

class AsyncResolver : public AsyncResolverInterface {
 public:
  AsyncResolver();
  void Start(const SocketAddress& address) override;
  bool GetResolvedAddress(int family, SocketAddress* address) const override;
  int GetError() const override { return error_; }
  void Destroy(bool wait) override;

 private:
  struct Lookup;
  ~AsyncResolver() override;
  void Done(std::vector<IPAddress> addresses, int error);

  SocketAddress address_;
  std::vector<IPAddress> addresses_;
  int error_ = 0;
  std::shared_ptr<Lookup> lookup_;
};

}  // namespace rtc
