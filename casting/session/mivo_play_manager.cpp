/*
 * Registers two DNS-SD services, _airplay._tcp and _raop._tcp, under one host name and address,
 * and folds their two outcomes into one completion call. Publishing stops the previous pair,
 * stores the new values, then creates and starts both registrations. Each reports through a
 * delegate method, which sets its service's flag to 1 for registered or 2 for refused and lets
 * check decide.
 */
#include "casting/session/mivo_play_manager.h"

#include <algorithm>

namespace casting {

NXMivoPlayManager& NXMivoPlayManager::sharedManager() {
  static NXMivoPlayManager* manager = new NXMivoPlayManager();
  return *manager;
}

std::optional<std::string> NXMivoPlayManager::audioName(const std::optional<std::string>& name,
                                                        const defaults::Value& videoTXT) {
  // A "deviceid" of "AA:BB:CC" with the name "Box" gives "AABBCC@Box"; without a "deviceid" the
  // part before "@" is empty.
  if (!name && videoTXT.isNull()) return std::nullopt;
  const defaults::Value* id = videoTXT.find("deviceid");
  std::string device = id ? id->text() : std::string();
  device.erase(std::remove(device.begin(), device.end(), ':'), device.end());
  return device + "@" + name.value_or("");
}

void NXMivoPlayManager::publishMivoPlayServicesName(const std::optional<std::string>& name,
                                                    const std::optional<std::string>& ip,
                                                    int64_t videoPort, int64_t audioPort,
                                                    const defaults::Value& videoTXT,
                                                    const defaults::Value& audioTXT,
                                                    Completion block) {
  // Resets both flags to 0, so outcomes of the previous publication do not count towards this one.
  stop();
  name_ = name;
  ip_ = ip;
  videoPort_ = videoPort;
  audioPort_ = audioPort;
  videoTXT_ = videoTXT;
  audioTXT_ = audioTXT;
  if (block) callbackBlock_ = std::move(block);
  if (!name_ || !ip_ || !videoTXT_.isDict() || !audioTXT_.isDict()) return;
  const std::string host = *name_ + "._airplay._tcp.local";
  video_ = std::make_unique<NXDNSSDRegistration>("local.", "_airplay._tcp.", *name_, host, *ip_,
                                                 videoPort_, videoTXT_);
  // Set before start, so an outcome reported during start finds its receiver. video_ must also be
  // assigned by then, because the callbacks tell the services apart by comparing with it.
  video_->delegate = this;
  audio_ = std::make_unique<NXDNSSDRegistration>("local.", "_raop._tcp.",
                                                 audioName(name_, videoTXT_).value_or(""), host,
                                                 *ip_, audioPort_, audioTXT_);
  audio_->delegate = this;
  video_->start();
  audio_->start();
}

void NXMivoPlayManager::stop() {
  name_.reset();
  ip_.reset();
  videoTXT_ = defaults::Value();
  audioTXT_ = defaults::Value();
  videoPort_ = audioPort_ = 0;
  videoFlag_ = audioFlag_ = 0;
  if (video_) video_->stop();
  if (audio_) audio_->stop();
}

void NXMivoPlayManager::dnssdRegistrationDidRegister(NXDNSSDRegistration& r) {
  // Still held while check runs the completion. Being recursive, it lets a registration started
  // from that completion report back on the same thread.
  std::lock_guard lock(lock_);
  (&r == video_.get() ? videoFlag_ : audioFlag_) = 1;
  check(std::nullopt);
}

void NXMivoPlayManager::dnssdRegistrationDidNotRegister(NXDNSSDRegistration& r,
                                                        const LinkError& error) {
  std::lock_guard lock(lock_);
  (&r == video_.get() ? videoFlag_ : audioFlag_) = 2;
  check(error);
}

void NXMivoPlayManager::check(const std::optional<LinkError>& error) {
  if (!callbackBlock_) return;
  if (videoFlag_ == 1 && audioFlag_ == 1) {
    // Moved out before the call, so a later outcome finds no block, and a completion that
    // publishes again keeps the new block it installs. If both services are refused, the first
    // refusal calls it and the second returns at the top.
    auto done = std::move(callbackBlock_);
    callbackBlock_ = nullptr;
    done(true, std::nullopt);
  } else if (videoFlag_ == 2 || audioFlag_ == 2) {
    auto done = std::move(callbackBlock_);
    callbackBlock_ = nullptr;
    done(false, error);
  }
}

}  // namespace casting
