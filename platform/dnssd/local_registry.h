#pragma once
// Local-only DNS-SD publication, which Avahi lacks: services registered here
// are seen only by browsers on this computer (they are not announced on the
// network). Registration, added records and deallocation follow DNS-SD's
// contract: the registration's reply arrives later on the caller's queue,
// with the "add" flag once the service is registered, or an error code.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dispatch/queue.h"

namespace dnssd {

using ServiceRef = uint64_t;

inline constexpr uint32_t kFlagsAdd = 0x2;
inline constexpr int32_t kNoError = 0;
inline constexpr int32_t kBadParam = -65540;
inline constexpr int32_t kBadReference = -65541;
inline constexpr int32_t kNameConflict = -65548;
inline constexpr uint16_t kTypeA = 1;

struct RegisterReply {
  uint32_t flags = 0;
  int32_t error = kNoError;
  std::string name, type, domain;
};

using RegisterReplyHandler = std::function<void(ServiceRef ref, const RegisterReply& reply)>;

struct LocalService {
  ServiceRef ref = 0;
  std::string name, type, domain, host;
  uint16_t port = 0;
  std::vector<uint8_t> txt;
  struct Record {
    uint16_t rrtype = 0;
    std::vector<uint8_t> rdata;
    uint32_t ttl = 0;
  };
  std::vector<Record> records;
};

class LocalRegistry {
 public:
  static LocalRegistry& shared();

  // Starts a registration; the reply follows on `queue`. Returns kBadParam at
  // once (and sets no reference) for an empty type, a port of 0, or TXT data
  // that is not a sequence of length-prefixed entries. The domain "" means
  // "local.". A name already registered with the same type and domain
  // replies with kNameConflict.
  int32_t registerService(ServiceRef* ref, const std::string& name, const std::string& type,
                          const std::string& domain, const std::string& host, uint16_t port,
                          const std::vector<uint8_t>& txt, dispatch::Queue& queue,
                          RegisterReplyHandler reply);
  int32_t addRecord(ServiceRef ref, uint16_t rrtype, std::vector<uint8_t> rdata, uint32_t ttl);
  // Withdraws the service; no reply follows.
  void deallocate(ServiceRef ref);

  // What a browser on this computer sees.
  std::vector<LocalService> browse(const std::string& type) const;
  // Withdraws a service as if another had taken its name: its owner hears
  // the reply without the add flag.
  void withdrawForConflict(ServiceRef ref);

  // Every entry of TXT data, or an empty list when the data is malformed.
  static std::vector<std::string> txtEntries(const std::vector<uint8_t>& txt, bool* ok = nullptr);

 private:
  struct Entry {
    LocalService service;
    dispatch::Queue* queue = nullptr;
    RegisterReplyHandler reply;
    bool registered = false;
  };
  void post(ServiceRef ref, RegisterReply reply);

  mutable std::mutex mutex_;
  std::map<ServiceRef, Entry> entries_;
  ServiceRef next_ = 1;
};

}  // namespace dnssd
