#pragma once
// NXMivoPlayManager: announces the main box to this computer's own screen
// mirroring as an AirPlay receiver: an AirPlay and a RAOP service, local to
// this computer, each with the box's TXT data and an address record for the
// box. At most one publication at a time; its completion is called once.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "casting/session/dnssd_registration.h"

namespace casting {

class NXMivoPlayManager : private NXDNSSDRegistrationDelegate {
 public:
  using Completion = std::function<void(bool success, const std::optional<LinkError>& error)>;

  static NXMivoPlayManager& sharedManager();

  void publishMivoPlayServicesName(const std::optional<std::string>& name,
                                   const std::optional<std::string>& ip, int64_t videoPort,
                                   int64_t audioPort, const defaults::Value& videoTXT,
                                   const defaults::Value& audioTXT, Completion block);
  void stop();

  // "deviceid" of the AirPlay TXT without its colons, "@", the name.
  static std::optional<std::string> audioName(const std::optional<std::string>& name,
                                              const defaults::Value& videoTXT);

  uint64_t videoFlag() const { return videoFlag_; }
  uint64_t audioFlag() const { return audioFlag_; }
  const NXDNSSDRegistration* videoRegistration() const { return video_.get(); }
  const NXDNSSDRegistration* audioRegistration() const { return audio_.get(); }

 private:
  NXMivoPlayManager() = default;
  void dnssdRegistrationDidRegister(NXDNSSDRegistration& r) override;
  void dnssdRegistrationDidNotRegister(NXDNSSDRegistration& r, const LinkError& error) override;
  void check(const std::optional<LinkError>& error);

  std::optional<std::string> name_, ip_;
  int64_t videoPort_ = 0, audioPort_ = 0;
  defaults::Value videoTXT_, audioTXT_;
  Completion callbackBlock_;
  std::unique_ptr<NXDNSSDRegistration> video_, audio_;
  uint64_t videoFlag_ = 0, audioFlag_ = 0;
  std::recursive_mutex lock_;
};

}  // namespace casting
