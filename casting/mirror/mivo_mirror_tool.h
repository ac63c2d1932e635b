#pragma once
// NXMivoMirrorTool: starts and ends mirroring to the main receiver box. It
// opens the link, wires the passthrough and reverse-control channels, then
// starts the stream sender or, in system-mirroring mode, publishes the box
// for the system's own mirroring. It keeps the added receivers, whose state
// the main box reports over the passthrough channel, and the list of
// windows that can be mirrored. Runs on the main queue.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "casting/link/passth_connection.h"
#include "casting/link/reverse_ctrl_socket.h"
#include "casting/link/tolm_connection.h"
#include "casting/mirror/inner_new_tolm_mirror.h"
#include "casting/session/cast_error.h"
#include "casting/session/receiver_records.h"
#include "platform/defaults/property_list.h"
#include "platform/dispatch/queue.h"

namespace casting {

inline constexpr const char* kNSCocoaErrorDomain = "NSCocoaErrorDomain";

class NXMivoMirrorToolDelegate {
 public:
  virtual ~NXMivoMirrorToolDelegate() = default;
  virtual void riravaDoruPrepareCastReceivingDevice(const std::shared_ptr<NXServiceModel>&,
                                                    bool supportAddRemote) {}
  virtual void riravaDoruAddRemoteDeviceCastSuccessful(const std::shared_ptr<NXServiceModel>&) {}
  virtual void riravaDoruAddRemoteDeviceCastFailure(const std::shared_ptr<NXServiceModel>&,
                                                    const LinkError&) {}
  virtual void riravaDoruRemoveRemoteDeviceCastOrNormalDisconnectSuccessful(
      const std::shared_ptr<NXServiceModel>&) {}
  virtual void riravaDoruRemoteDeviceCastAbnormalDisconnect(const std::shared_ptr<NXServiceModel>&,
                                                            const LinkError&) {}
};

// One window of the system's list, as the window source reports it.
struct NXWindowInfo {
  std::optional<std::string> ownerName;
  int64_t ownerPid = 0;
  double x = 0, y = 0, width = 0, height = 0;
  int64_t number = 0;
  int64_t layer = 0;
  int64_t sharingState = 1;  // 0: not shared
  defaults::Value original;  // the system's record, as received
};

class NXMivoMirrorTool : public MVInnerNewTolmConnectionDelegate,
                         public MVTolmPassthPositiveSocketControlDelegate,
                         public MVTolmPassthReverseSocketControlDelegate,
                         public MVInnerNewTolmMirrorDelegate {
 public:
  using Completion = std::function<void(bool ok, const std::optional<LinkError>& error)>;
  using RecorderFactory = std::function<std::unique_ptr<NXScreenRecorder>()>;
  static constexpr dispatch::Millis kResultTimeout{10000};
  static constexpr double kStopRequestTimeout = 15;

  static NXMivoMirrorTool& sharedMivoMirrorTool();
  // The capture engine of the shared instance's sender (the X display of
  // $DISPLAY unless set); set before its first start. The shared instance
  // lists that display's windows.
  static void setSharedRecorderFactory(RecorderFactory factory);

  // `queue` null is the main queue.
  explicit NXMivoMirrorTool(RecorderFactory recorderFactory, dispatch::Queue* queue = nullptr);
  ~NXMivoMirrorTool() override;

  void startMirrorTvWith(std::shared_ptr<NXServiceModel> receiver, Completion completeBlock);
  void stopMirrorCompleteBlock(Completion completeBlock);
  void stopMirrorOrderFromReciverCompleteBlock(Completion completeBlock);
  void stopMirrorOrderFromReciver(Completion completeBlock);
  void addCastRemoteDevice(const std::shared_ptr<NXServiceModel>& receiver,
                           std::optional<LinkError>* error);
  void removeCastRemoteDevice(const std::shared_ptr<NXServiceModel>& receiver,
                              std::optional<LinkError>* error);
  void removeAllCastRemoteDevice();
  const std::vector<defaults::Value>& searchCanMirAllAppWindowInfo();

  void setMirScreenId(int64_t id);
  int64_t mirScreenId() const { return mirScreenId_; }
  void setSuspended(bool suspended);
  bool suspended() const { return suspended_; }

  void responseCastingOccupy(bool preemptionAllowed);
  void responseCastingNoAllowCast();
  void mirrorSuccessful();
  void mirrorTimeout();
  void publishServices();
  void disconnect();
  void castDisconnectDataClear() { serviceModel_.reset(); }
  void remoteDeviceCastUpdateState(int64_t state, int64_t reason, const std::string& ip);
  static defaults::Value getPassthServiceInfoAryWithServiceModelAry(
      const std::vector<std::shared_ptr<NXServiceModel>>& models) {
    return MVInnerNewTolmMirror::getPassthServiceInfoAryWithServiceModelAry(models);
  }

  bool isMirroring() const { return isMirroring_; }
  // Told (old, new) at each change of isMirroring.
  void addIsMirroringObserver(std::function<void(bool, bool)> observer);
  const std::shared_ptr<NXServiceModel>& serviceModel() const { return serviceModel_; }

  bool isSystemMirroring = false;
  bool isOpenUdpSend = false;
  bool isOccupyCast = false;
  int64_t defVolume = 0;
  int64_t audioModel = 0;
  MVSize recSize;
  NXMivoMirrorToolDelegate* delegate = nullptr;
  defaults::Value& infoDic() { return infoDic_; }
  std::vector<std::shared_ptr<NXServiceModel>>& allAddRemoteDeviceAry() { return added_; }
  std::vector<std::shared_ptr<NXServiceModel>>& allCastingRemoteDeviceAry() { return casting_; }
  const std::vector<defaults::Value>& appWindowList() const { return appWindowList_; }
  bool hasPendingStart() const { return static_cast<bool>(mirrorBlock_); }
  bool resultTimerArmed() const { return mirrorResultTimer_ != 0; }

  // The system's windows in their order, and the main screen's size (zero
  // when there is none); stand-ins for the window server.
  std::function<std::vector<NXWindowInfo>()> windowSource;
  std::function<MVSize()> mainScreenSize;

  // Lazily created.
  MVInnerNewTolmConnection& tolmConnection();
  NXReverseCtrlSocket& reverseCtrlSocket();
  MVInnerNewTolmMirror& tolmMirror();

  static LinkError error(int64_t code, std::string text);

  // Link connection.
  void innerNewTolmConnectionOnError(MVInnerNewTolmConnection&, const LinkError&) override;
  void innerNewTolmConnectionDidConnectToDevice(
      MVInnerNewTolmConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) override;
  void innerNewTolmConnectionDisConnectToDevice(
      MVInnerNewTolmConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) override;
  // Stream sender.
  void innerNewTolmMirrorOnError(MVInnerNewTolmMirror&, const LinkError&) override;
  void innerNewTolmMirrorDidMirrorToDevice(MVInnerNewTolmMirror&,
                                           const std::shared_ptr<MVInnerTolmDeviceModel>&) override;
  void innerNewTolmMirrorDisMirrorToDevice(MVInnerNewTolmMirror&,
                                           const std::shared_ptr<MVInnerTolmDeviceModel>&) override;
  // Passthrough event socket.
  void tolmPassthReverseSocketResponseError(MVTolmPassthReverseSocket&, const LinkError&) override;
  void tolmPassthReverseSocketOfficeRemoteDeviceCastStateSync(MVTolmPassthReverseSocket&,
                                                              const defaults::Value&) override;
  void tolmPassthReverseSocketConnectBodyDic(MVTolmPassthReverseSocket&,
                                             const defaults::Value&) override;
  void tolmPassthReverseSocketEventReverseControlBodyDic(MVTolmPassthReverseSocket&,
                                                         const defaults::Value&) override;
  // The parts of the box's events above that do not need the socket.
  void officeRemoteDeviceCastStateSync(const defaults::Value& entries);
  static bool supportsAddedReceivers(const defaults::Value& connectBody);
  void eventReverseControl(const std::string& boxIp, const defaults::Value& body);

 private:
  void setIsMirroring(bool on);
  void finishPending(bool ok, const std::optional<LinkError>& error);
  void cancelResultTimer();
  bool linkConnected() const { return connection_ && connection_->isConnected(); }
  static bool sameReceiver(const NXServiceModel& a, const NXServiceModel& b);

  dispatch::Queue& queue_;
  RecorderFactory recorderFactory_;
  bool isMirroring_ = false;
  bool suspended_ = false;
  int64_t mirScreenId_ = 0;
  std::shared_ptr<NXServiceModel> serviceModel_;
  defaults::Value infoDic_ = defaults::Value::dict();
  std::vector<std::shared_ptr<NXServiceModel>> added_, casting_;
  Completion mirrorBlock_;
  dispatch::TimerId mirrorResultTimer_ = 0;
  // A start's link is awaited: set by the start, cleared by the teardown.
  bool linkWanted_ = false;
  std::vector<defaults::Value> appWindowList_;
  std::vector<std::function<void(bool, bool)>> observers_;
  std::unique_ptr<MVInnerNewTolmConnection> connection_;
  std::unique_ptr<NXReverseCtrlSocket> reverseCtrl_;
  std::unique_ptr<MVInnerNewTolmMirror> mirror_;
  // Blocks posted to the queue check this before touching the tool.
  std::shared_ptr<NXMivoMirrorTool*> self_ = std::make_shared<NXMivoMirrorTool*>(this);
};

}  // namespace casting
