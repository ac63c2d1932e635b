#pragma once
// NXDNSSDRegistration: one service registered on this computer only (a local
// DNS-SD publication), with its TXT data and, when it has a TXT map, an
// address record pointing its host name at the box's IPv4 address. Replies
// and delegate calls arrive on the main queue.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "casting/session/cast_error.h"
#include "platform/defaults/property_list.h"
#include "platform/dnssd/local_registry.h"

namespace casting {

inline constexpr const char* kNSNetServicesErrorDomain = "NSNetServicesErrorDomain";

class NXDNSSDRegistration;

class NXDNSSDRegistrationDelegate {
 public:
  virtual ~NXDNSSDRegistrationDelegate() = default;
  virtual void dnssdRegistrationWillRegister(NXDNSSDRegistration&) {}
  virtual void dnssdRegistrationDidRegister(NXDNSSDRegistration&) {}
  virtual void dnssdRegistrationDidNotRegister(NXDNSSDRegistration&, const LinkError&) {}
  virtual void dnssdRegistrationDidStop(NXDNSSDRegistration&) {}
};

class NXDNSSDRegistration {
 public:
  // What the TXT data has room for, and the most one entry can say.
  static constexpr size_t kTxtCapacity = 1024;
  static constexpr size_t kMaxTxtEntry = 255;

  NXDNSSDRegistration(std::string domain, std::string type, std::string name, std::string ip,
                      int64_t port);
  NXDNSSDRegistration(std::string domain, std::string type, std::string name, std::string host,
                      std::string ip, int64_t port, defaults::Value txtRecord);
  ~NXDNSSDRegistration();
  NXDNSSDRegistration(const NXDNSSDRegistration&) = delete;
  NXDNSSDRegistration& operator=(const NXDNSSDRegistration&) = delete;

  const std::string& domain() const { return domain_; }
  const std::string& type() const { return type_; }
  const std::string& name() const { return name_; }
  const std::string& host() const { return host_; }
  const std::string& ip() const { return ip_; }
  int64_t port() const { return port_; }
  const defaults::Value& txtRecord() const { return txtRecord_; }
  NXDNSSDRegistrationDelegate* delegate = nullptr;
  std::optional<std::string> registeredDomain, registeredName;
  bool isRegistering() const { return sdRef_ != 0; }

  void start();
  void stop() { stopWithError(std::nullopt, false); }
  // `errorInfo` says what was refused, for the delegate's error.
  void stopWithError(std::optional<int32_t> error, bool notify, std::string errorInfo = {});
  void didRegisterWithDomain(const std::string& domain, const std::string& name);
  void didUnregisterWithDomain(const std::string& domain, const std::string& name);

  // The TXT data of a map: each "key=value" with its length in front. Null
  // for an entry over 255 bytes, which its length byte cannot hold, or data
  // over the capacity; `why` then names the entry and the bound.
  static std::optional<std::vector<uint8_t>> txtData(const defaults::Value& txtRecord,
                                                     std::string* why = nullptr);
  // The four bytes of a dotted-decimal IPv4 address, or null.
  static std::optional<std::vector<uint8_t>> ipv4Bytes(const std::string& ip);

 private:
  void registerReply(dnssd::ServiceRef ref, const dnssd::RegisterReply& reply);

  std::string domain_, type_, name_, host_, ip_;
  int64_t port_ = 0;
  defaults::Value txtRecord_;
  dnssd::ServiceRef sdRef_ = 0;
  std::shared_ptr<NXDNSSDRegistration*> self_ = std::make_shared<NXDNSSDRegistration*>(this);
};

}  // namespace casting
