#pragma once
// MVOfficeIPCast: the session layer's entry for the casting facade. Boxes are
// named by their IPv4 address: the first of a start is the main box, the rest
// extra boxes sharing its stream. Every operation goes to the session core,
// and every outcome comes back as one of four per-address callbacks. Also
// keeps the capture settings that the mirror path reads from the defaults.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "casting/session/vuvezido_cast.h"

namespace casting {

// Every member is optional in practice; without a delegate reports are dropped.
class MVOfficeIPCastDelegate {
 public:
  virtual ~MVOfficeIPCastDelegate() = default;
  virtual void officeIPCastLogOutput(const std::string& line, unsigned level) {}
  virtual void officeIPCastSuccessful(const std::string& ip) {}
  virtual void officeIPCastFailure(const std::string& ip, const LinkError& error) {}
  // No error for a normal end.
  virtual void officeIPCastDisconnect(const std::string& ip,
                                      const std::optional<LinkError>& error) {}
};

class MVOfficeIPCast : private VUVezidoCastDelegate {
 public:
  using Completion = VUVezidoCast::Completion;
  static constexpr const char* kCastModelKey = "ROZOdirirAruzCastModel";
  static constexpr const char* kIsHardEncoderKey = "ROZOdirirAruzIsHardEncoder";
  static constexpr const char* kDefaultRoomName = "默认会议室";
  static constexpr double kProbeTimeout = 5.0;

  static MVOfficeIPCast& sharedOfficeIPCast();
  // An entry on a core of its own (tests); not owned, outlives it.
  explicit MVOfficeIPCast(VUVezidoCast& core);
  ~MVOfficeIPCast() override;
  MVOfficeIPCast(const MVOfficeIPCast&) = delete;
  MVOfficeIPCast& operator=(const MVOfficeIPCast&) = delete;

  void startCastWithIPArray(const std::optional<std::vector<std::string>>& ipArray);
  void addCastWithIPArray(const std::vector<std::string>& ipArray);
  void removeCastWithIPArray(const std::vector<std::string>& ipArray);
  void suspendCast() { core_.suspendCast(); }
  void continueCast() { core_.continueCast(); }
  void stopAllCast();
  void startPublishMivoPlayServicesWithIP(const std::string& ip, const std::string& name,
                                          Completion block);
  void stopMivoPlayCastBlock(Completion block);
  void getTVDeviceInfoWithServiceModel(const std::shared_ptr<NXServiceModel>& model,
                                       Completion comBlock);
  // The probe's answer copied into a record, each value only when present.
  static void fillServiceModelWithProbeInfo(NXServiceModel& model, const defaults::Value& info);
  // The error of a probe that gave no dictionary.
  static LinkError probeError(int64_t result);
  // How a probe ended: none when the box gave its dictionary; without one,
  // probeError of the result, a result of 1 included.
  static std::optional<LinkError> probeOutcome(bool hasInfo, int64_t result);
  std::shared_ptr<NXServiceModel> getServiceModelWithIp(const std::string& ip,
                                                        const std::string& name) const;

  const std::vector<defaults::Value>& getCanCastAllAppWindowInfo() {
    return core_.getCanCastAllAppWindowInfo();
  }
  static bool isSupportCastSystemSound() { return VUVezidoCast::isSupportCastSystemSound(); }
  static bool isInstallRelayaudioDriver() { return VUVezidoCast::isInstallRelayaudioDriver(); }
  static bool installAudioDriver() { return VUVezidoCast::installAudioDriver(); }
  static bool uninstallAudioDriver() { return VUVezidoCast::uninstallAudioDriver(); }
  void setValueForOption(const defaults::Value& value, const std::string& option) {
    core_.setValueForOption(value, option);
  }

  void setMainPort(uint64_t port);
  void setRecFps(uint64_t fps);
  void setOutStream(uint64_t stream);
  void setIsHardEncoder(bool on);
  void setCastWindowId(int64_t id);
  void setForwardType(int64_t) { forwardType_ = 0; }

  bool isIsCasting();
  bool isCasting() const { return isCasting_; }
  std::vector<std::string> allAddIPArray() const;
  std::vector<std::string> allCastingIPArray() const;

  uint64_t mainPort() const { return mainPort_; }
  int64_t forwardType() const { return forwardType_; }
  int64_t castWindowId() const { return castWindowId_; }
  uint64_t recFps() const { return recFps_; }
  uint64_t outStream() const { return outStream_; }
  bool isHardEncoder() const { return isHardEncoder_; }
  MVOfficeIPCastDelegate* delegate = nullptr;
  VUVezidoCast& core() { return core_; }

 private:
  void riravaDoruDisconnect() override;
  void riravaDoruOccupy() override;
  void riravaDoruReceivedUserStop() override;
  void riravaDoruAddRemoteDeviceCastSuccessful(const std::shared_ptr<NXServiceModel>& m) override;
  void riravaDoruAddRemoteDeviceCastFailure(const std::shared_ptr<NXServiceModel>& m,
                                            const LinkError& e) override;
  void riravaDoruRemoveRemoteDeviceCastOrNormalDisconnectSuccessful(
      const std::shared_ptr<NXServiceModel>& m) override;
  void riravaDoruRemoteDeviceCastAbnormalDisconnect(const std::shared_ptr<NXServiceModel>& m,
                                                    const LinkError& e) override;

  void castingChanged(bool oldValue, bool newValue);
  std::string mainAddress() const;
  void writeCastModel(uint64_t frame, uint64_t stream);
  void reportOfficeIPCastLogOutput(const std::string& line, unsigned level);
  void reportOfficeIPCastSuccessfulIp(const std::string& ip);
  void reportOfficeIPCastFailure(const std::string& ip, const LinkError& error);
  void reportOfficeIPCastDisconnect(const std::string& ip, const std::optional<LinkError>& error);

  VUVezidoCast& core_;
  uint64_t mainPort_ = 52245;
  int64_t forwardType_ = 0;
  int64_t castWindowId_ = 0;
  uint64_t recFps_ = 30;
  uint64_t outStream_ = 3;
  bool isHardEncoder_ = false;
  bool isCasting_ = false;
  std::shared_ptr<MVOfficeIPCast*> self_ = std::make_shared<MVOfficeIPCast*>(this);
};

}  // namespace casting
