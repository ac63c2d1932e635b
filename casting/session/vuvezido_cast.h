#pragma once
// VUVezidoCast: the session core. It knows the main box, asks the mirror
// path's orchestrator to start and stop casting to it, follows the stream's
// state, keeps the display awake while casting, hears the box's own events
// through the local event server, reconnects, passes the extra boxes through
// and carries the receiver-management server settings. Runs on the main
// queue; reports of the stream's end that arrive on another thread are
// handed to it.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "casting/mirror/mivo_mirror_tool.h"
#include "casting/session/cast_receive_service.h"
#include "casting/session/receiver_records.h"
#include "casting/session/search_service_tool.h"

namespace casting {

// Every member is optional.
class VUVezidoCastDelegate : public NXMivoMirrorToolDelegate {
 public:
  virtual void riravaDoruDisconnect() {}
  virtual void riravaDoruOccupy() {}
  virtual void riravaDoruReceivedUserStop() {}
  virtual void riravaDoruLogOutput(const std::string& line, unsigned level) {}
};

class VUVezidoCast : private NXMivoMirrorToolDelegate, private NXCastReceiveServiceDelegate {
 public:
  using Completion = NXMivoMirrorTool::Completion;
  using SearchBlock = NXSearchServiceTool::SearchBlock;
  static constexpr const char* kReceiveServiceOnPortKey = "receiveServiceOnPort";
  static constexpr const char* kSdkVersion = "2.5.8";
  static constexpr dispatch::Millis kOccupyQuiet{2000};
  static constexpr dispatch::Millis kReconnectRetry{1000};
  static constexpr double kReportTimeout = 15.0;

  // The one core of the process, on the shared orchestrator.
  static VUVezidoCast& sharedRiravaDoru();
  // A core on an orchestrator of its own (tests); not owned, outlives it.
  explicit VUVezidoCast(NXMivoMirrorTool& mirror);
  ~VUVezidoCast() override;
  VUVezidoCast(const VUVezidoCast&) = delete;
  VUVezidoCast& operator=(const VUVezidoCast&) = delete;

  void startGlimmerWithServiceModel(std::shared_ptr<NXServiceModel> model,
                                    Completion completeBlock);
  // Starts on the box a typed cast code names, resolved as
  // `supportCastCodeType` says: 0 the management server, 1 the 9-digit and
  // 2 the 6-digit code decoded here.
  void startGlimmerWithCastCode(const std::string& code, Completion completeBlock);
  void stopGlimmerCompleteBlock(Completion completeBlock);
  void pauseCastCompleteBlock(Completion completeBlock);
  void continueCastCompleteBlock(Completion completeBlock);
  void suspendCast() { mirror_.setSuspended(true); }
  void continueCast() { mirror_.setSuspended(false); }
  // One reconnect step; false when the session is given up.
  bool autoReconnect();

  void addCastRemoteDevice(const std::shared_ptr<NXServiceModel>& model,
                           std::optional<LinkError>* error) {
    mirror_.addCastRemoteDevice(model, error);
  }
  void removeCastRemoteDevice(const std::shared_ptr<NXServiceModel>& model,
                              std::optional<LinkError>* error) {
    mirror_.removeCastRemoteDevice(model, error);
  }
  void removeAllCastRemoteDevice() { mirror_.removeAllCastRemoteDevice(); }
  const std::vector<std::shared_ptr<NXServiceModel>>& allAddRemoteDeviceAry() const {
    return mirror_.allAddRemoteDeviceAry();
  }
  const std::vector<std::shared_ptr<NXServiceModel>>& allCastingRemoteDeviceAry() const {
    return mirror_.allCastingRemoteDeviceAry();
  }

  void searchServiceCompleteBlock(SearchBlock block);
  void stopSearchService();

  void setServiceIp(const std::string& ip, int64_t port, const std::string& userId,
                    const std::string& department, bool isHttpsRequest);
  void setIsLogEnable(bool on);
  // 0 the log's own output, 1 the delegate, 2 the current log file.
  void setLogOutputStyle(uint64_t style);
  void setEnableSystemCast(bool on);
  void setCastWindowId(int64_t id);
  // Only "audioModel" (an integer) is known.
  void setValueForOption(const defaults::Value& value, const std::string& option);
  const std::vector<defaults::Value>& getCanCastAllAppWindowInfo() {
    return mirror_.searchCanMirAllAppWindowInfo();
  }
  bool isIsCasting();
  bool isCasting() const { return isCasting_; }
  // Told (old, new) when isCasting changes.
  void addIsCastingObserver(std::function<void(bool, bool)> observer);

  static bool isSupportCastSystemSound();
  static bool isInstallRelayaudioDriver();
  static bool installAudioDriver();
  static bool uninstallAudioDriver();

  NXCastReceiveService& receiveService();
  void reportClientInfoOrderFromReciver();
  // The client-information request body the box is sent.
  defaults::Value clientInfoBody();
  static bool inTheSameWifi(const std::string& a, const std::string& b);
  // 17 characters "xx:xx:xx:xx:xx:xx" of digits and "a" to "f".
  static std::string makeDeviceId(std::mt19937& random);

  VUVezidoCastDelegate* delegate = nullptr;
  // Read by the touch control sockets' parse queues.
  std::atomic<int64_t> castWindowId{0};
  uint64_t supportCastCodeType = 0;
  bool isLogEnable = false;
  // Read by every thread that logs.
  std::atomic<uint64_t> logOutputStyle{0};
  bool isOpenUdpSend = false;
  bool isOccupyCast = false;
  bool enableSystemCast = false;

  const std::shared_ptr<NXServiceModel>& serviceModel() const { return serviceModel_; }
  const std::shared_ptr<NXServiceModel>& lastServiceModel() const { return lastServiceModel_; }
  const std::string& serviceIpAddress() const { return serviceIpAddress_; }
  int64_t servicePort() const { return servicePort_; }
  const std::string& userId() const { return userId_; }
  void setUserId(std::string id) { userId_ = std::move(id); }
  bool isHttpsRequest() const { return isHttpsRequest_; }
  const std::string& publishServiceSuffixStr() const { return publishServiceSuffixStr_; }
  const std::string& publishServiceDeviceId() const { return publishServiceDeviceId_; }
  int64_t reconnectCount() const { return reconnectCount_; }
  uint32_t assertionID() const { return assertionID_; }
  NXMivoMirrorTool& mirror() { return mirror_; }
  // The file of log output style 2, once opened.
  const std::filesystem::path& logFilePath() const { return logFilePath_; }

 private:
  // The orchestrator's remote-box reports, handed on unchanged.
  void riravaDoruPrepareCastReceivingDevice(const std::shared_ptr<NXServiceModel>& m,
                                            bool supportAddRemote) override;
  void riravaDoruAddRemoteDeviceCastSuccessful(const std::shared_ptr<NXServiceModel>& m) override;
  void riravaDoruAddRemoteDeviceCastFailure(const std::shared_ptr<NXServiceModel>& m,
                                            const LinkError& e) override;
  void riravaDoruRemoveRemoteDeviceCastOrNormalDisconnectSuccessful(
      const std::shared_ptr<NXServiceModel>& m) override;
  void riravaDoruRemoteDeviceCastAbnormalDisconnect(const std::shared_ptr<NXServiceModel>& m,
                                                    const LinkError& e) override;
  void castReceiveServiceReceivedOccupy() override;
  void castReceiveServiceReceivedUserStop() override;
  void respondReceivNetwork(int64_t) override {}

  void mirroringChanged(bool oldValue, bool newValue, bool initiative);
  void setIsCasting(bool on);
  void startMivoCastSuccessful();
  void endMivoCastSuccessful();
  void logLine(const std::string& line, unsigned level);

  NXMivoMirrorTool& mirror_;
  bool isCasting_ = false;
  std::shared_ptr<NXServiceModel> serviceModel_;
  std::string serviceIpAddress_;
  int64_t servicePort_ = 0;
  std::string userId_ = "0";
  // Https until the settings say otherwise.
  bool isHttpsRequest_ = true;
  std::mt19937 random_;
  std::string publishServiceSuffixStr_;
  std::string publishServiceDeviceId_;
  std::unique_ptr<NXCastReceiveService> receiveService_;
  // Read where the stream's fall is noticed, which may be another thread.
  std::atomic<bool> initiativeDisconnect_{false};
  int64_t reconnectCount_ = 0;
  std::shared_ptr<NXServiceModel> lastServiceModel_;
  uint32_t assertionID_ = 0;
  std::unique_ptr<NXSearchServiceTool> searchServiceTool_;
  // Opened once, on the first switch to the file; read by every thread that logs.
  std::atomic<std::FILE*> logFileHandle_{nullptr};
  std::filesystem::path logFilePath_;
  std::vector<std::function<void(bool, bool)>> castingObservers_;
  dispatch::TimerId retryTimer_ = 0;
  // Blocks posted to the main queue check this before touching the core.
  std::shared_ptr<VUVezidoCast*> self_ = std::make_shared<VUVezidoCast*>(this);
};

}  // namespace casting
