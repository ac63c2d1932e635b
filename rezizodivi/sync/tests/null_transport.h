#pragma once
// A transport that does nothing, for test transports to override what they need.
#include "rezizodivi/sync/transport.h"

namespace synctest {

class NullTransport : public Transport {
 public:
  NullTransport() : Transport(nullptr) {}
  int init() override { return 0; }
  void subscribe(std::string, std::string) override {}
  void unsubscribe() override {}
  void resubscribe() override {}
  void changeUrl(std::string) override {}
  size_t broadcast(std::string&&, bool) override { return 0; }
  int saveResourceToServer(const char*, int) override { return 0; }
  int loadResourceFromServer(const char*, int) override { return 0; }
};

}  // namespace synctest
