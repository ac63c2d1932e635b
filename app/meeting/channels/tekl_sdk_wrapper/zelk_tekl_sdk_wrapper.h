#pragma once
// The meeting side's single gateway to the RTC engine binding, one per
// engine. It keeps the engine's status as host and engine report it, runs
// every engine operation through one gate (re-registration of an offline
// client, refusal while the engine is not ready, a 5 s bound with -1001),
// maps the engine's call indices to conference ids, keeps the render views,
// the server records and the network state per server, fans the engine's
// callbacks out to its listeners and offers the polling waits of a call.
//
// Operation results: the plugin's integer (0 success), null when the gate
// refuses or the answer has another type, -1001 on time-out, -1000 for a
// missing argument (nothing sent).
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/channels/tekl_sdk_wrapper/camera_device_info.h"
#include "app/meeting/channels/tekl_sdk_wrapper/weak_listener_list.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_listener.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_video_render_view.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_records.h"
#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/services/dns_manager.h"
#include "app/services/dns_server_data.h"

class ZelkTeklSdkObserver;

inline constexpr int64_t zelk_tekl_default_call_index = -1;
inline constexpr int64_t kTeklTimeoutResult = -1001;
inline constexpr int64_t kTeklMissingArgument = -1000;

struct RtcServerStatus {
  std::optional<std::string> url;
  int64_t status = 0;
};

// The preferences the observer and the preview read (AR and mirror
// switches); the AR configuration installs its own at start-up.
struct TeklArSettings {
  std::function<QCoro::Task<bool>()> videoMirrorSwitch;
  std::function<QCoro::Task<bool>()> beautySwitch;
  std::function<QCoro::Task<void>()> initLastSetting;
  // Starts AR and restores the user's effects (the preview's first step).
  std::function<QCoro::Task<void>()> restoreAr;
};

class ZelkTeklSdkWrapper : public ZelkMeetingChannelListener,
                           public DNSManagerListener,
                           public std::enable_shared_from_this<ZelkTeklSdkWrapper> {
 public:
  static ZelkTeklSdkWrapper& instance();
  static std::shared_ptr<ZelkTeklSdkWrapper> shared();
  // A fresh wrapper for the engine (tests).
  static void resetInstance();

  ZelkTeklSdkWrapper();
  ~ZelkTeklSdkWrapper() override;

  // ---- state -------------------------------------------------------------
  WeakListenerList<ZelkTeklSdkListener> listeners;
  WeakListenerList<ZelkSecondarySDKListener> secondaryListeners;
  std::shared_ptr<ZelkTeklSdkObserver> observer;
  int64_t sdkRegisterState = 3;
  bool sdkCreated = false;
  bool sdkARCreated = false;
  bool startFrontRender = false;
  bool renderViewsCreated = false;
  bool localPreviewAllowed = true;
  bool localVideoMuted = true;
  std::optional<CameraDeviceInfo> currentCamera;
  std::vector<CameraDeviceInfo> cameraList;
  std::optional<int64_t> localTextureId;
  std::optional<int64_t> testTextureId;
  RenderViewRef bigRenderView;
  RenderViewRef shareRenderView;
  std::vector<RenderViewRef> smallRenderViews;
  std::map<int64_t, RenderViewRef> renderViews;
  std::map<int64_t, int64_t> callIndexToCid;
  std::map<int64_t, int64_t> cidToCallIndex;
  std::optional<DNSServerData> mediaServerData;
  std::optional<DNSServerData> quicServerData;
  std::vector<std::string> quicUrls;
  std::vector<std::string> wssUrls;
  RtcServerStatus signalStatus;
  RtcServerStatus audioStatus;
  RtcServerStatus videoStatus;
  // Insertion order matters to currentCallStateCid.
  std::vector<std::pair<int64_t, ZelkTeklCallStateType>> callStates;
  std::function<void(int64_t callIndex)> createNotifyWaiter;
  TeklArSettings arSettings;

  // ---- listeners ---------------------------------------------------------
  void registerListener(const std::shared_ptr<ZelkTeklSdkListener>& listener);
  void unregisterListener(const ZelkTeklSdkListener* listener);
  // Calls `fn` on every live listener, in registration order.
  template <typename Fn>
  void fanOut(Fn&& fn) {
    listeners.forEach(fn);
  }

  // ---- start-up and events -----------------------------------------------
  QCoro::Task<void> init();
  void toFrontCommand(const std::string& command, const channels::EncodableValue& params) override;
  void DNSManagerServerChanged(DNSBizType type) override;
  void createStateDidChanged();
  // The host's status messages (zelk_tekl_sdk_status_update and friends).
  void handleHostMessage(const std::string& event, const channels::EncodableValue& params);

  // ---- the gate ------------------------------------------------------------
  bool allowOperation() const { return sdkCreated && startFrontRender; }
  QCoro::Task<std::optional<int64_t>> invokeSDKOperation(
      std::function<QCoro::Task<std::optional<int64_t>>()> operation, std::string name);

  // ---- calls ---------------------------------------------------------------
  int64_t callindexWithCid(std::optional<int64_t> cid) const;
  int64_t cidWithCallindex(int64_t callIndex) const;
  void updateCallindexMaps(int64_t callIndex, int64_t cid);
  void removeCallindexMaps(int64_t callIndex, int64_t cid);
  void updateCallState(int64_t callIndex, ZelkTeklCallStateType state);
  ZelkTeklCallStateType sdkCallState(std::optional<int64_t> cid) const;
  std::optional<int64_t> currentCallStateCid() const;
  QCoro::Task<void> waitConnectedLock(std::optional<int64_t> cid);
  QCoro::Task<void> waitConnectedLockOnly(int64_t cid);
  QCoro::Task<void> waitDisconnectedLock();
  // At once when the cid's call index is known; otherwise the waiter is kept
  // (replacing an earlier one) and hears every incoming call the engine
  // announces, whatever its room, until it is cancelled.
  void asyncSDKCreateNotify(int64_t cid, std::function<void(int64_t)> waiter);
  void cancelWaitSDKNotify() { createNotifyWaiter = nullptr; }
  void onIncomingCall(int64_t callIndex, int64_t roomId);

  // ---- render views --------------------------------------------------------
  QCoro::Task<RenderViewRef> createRenderView(ZelkVideoRenderType type);
  QCoro::Task<void> createAllRenderViews();
  RenderViewRef queryRenderView(std::optional<int64_t> textureId) const;
  RenderViewRef updateRenderview(const RenderParam& param);

  // ---- server records ------------------------------------------------------
  void updateMediaHost();
  void updateQuicSignalServerHost();
  void updateWssSignalServerHost();

  // ---- operations ----------------------------------------------------------
  using Result = QCoro::Task<std::optional<int64_t>>;
  Result aigcToggle(int64_t cid, bool enableAigc);
  Result sdkMakeCall(std::vector<UserInfoType> callees, ConfInfo confInfo, int64_t roomId,
                     std::vector<CallStrategyInfo> strategies);
  Result sdkJoinConf(int64_t cid, ConfInfo confInfo);
  Result sdkAddMembers(std::vector<UserInfoType> callees, int64_t cid, ZelkTeklSdkMediaFlag flag,
                       std::string msgContext, std::vector<CallStrategyInfo> strategies);
  Result sdkKickParty(int64_t cid, std::string msgContext, std::vector<UserInfoType> userInfos);
  Result sdkHangupCall(std::optional<int64_t> cid, std::string msgContext);
  Result sdkRejectCall(int64_t cid, std::string msgContext);
  Result sdkCancelCall(int64_t cid, std::string msgContext);
  Result sdkReleaseConf(int64_t cid, std::string msgContext);
  Result sdkAudioSetMute(bool isMute);
  Result audioSetSpeakerMute(bool mute);
  Result sdkSpeakerCall(bool isSpeaker);
  Result audioSetEnhaceDenoiseStatus(bool enable);
  Result sdkSendDTMF(std::string key);
  Result sdkVideoStartContent(int64_t cid, ZKRtcContentType type, ContentParam param);
  Result sdkVideoChangeContent(int64_t cid, ZKRtcContentType type, ContentParam param);
  Result sdkVideoStopContent(int64_t cid, bool isContent2);
  Result startRezizodivi(int64_t cid, std::string rezizodiviId);
  Result stopRezizodivi(std::optional<int64_t> cid, std::optional<std::string> rezizodiviId);
  Result sdkQuerySdkState(int64_t cid, std::string rezizodiviId);
  Result sdkStartRecord(int64_t cid, std::string pushUrl, std::string msgContext, bool autoStart);
  Result sdkStopRecord(int64_t cid, std::string msgContext);
  Result sdkSetServerMcuParams(int64_t cid, int64_t mcuType, int64_t layoutMode,
                               int64_t resolutionMode);
  Result sdkAsrSubscribe(int64_t cid, bool enable, std::string msgContext);
  Result userFeedBackInfo(std::optional<std::string> traceId);
  Result beginAudioRecorder(int64_t cid);
  Result endAudioRecorder();
  // Null when the gate refuses; the party infos otherwise.
  QCoro::Task<std::optional<std::vector<ZKRtcConfPartyInfo>>> getVideoConfPartySequence();
  Result videoSetLayout(int64_t cid, ZelkVideoDisplayMode mode,
                        std::vector<ZKRtcVideoLayoutParam> params);
  Result setImageSeg(std::string imagePath);
  Result setFaceDetect(std::string filterType, std::string filterTypeKey, double value);
  Result startAR();
  Result stopAR();
  Result enableFace(bool enable);
  // True, or null when the gate refuses.
  QCoro::Task<std::optional<bool>> enableAR();
  Result startLocalPreview();
  Result stopLocalPreview();
  // After "joinConf", "makeCall" and the content and rezizodivi starts.
  void teklSDKUDPProbeFailed(std::optional<int64_t> answer);

  // ---- registration, cameras, devices ---------------------------------------
  void registerSdk();
  void unRegisterSdk();
  void registerLoginStateListener();
  QCoro::Task<std::vector<CameraDeviceInfo>> getAllCameraList();
  QCoro::Task<std::optional<CameraDeviceInfo>> getCameraInfoByDeviceId(
      std::optional<std::string> id);
  QCoro::Task<void> resetCamera();
  QCoro::Task<int64_t> getCurrentCameraIndex();
  QCoro::Task<void> switchCamera(std::optional<CameraDeviceInfo> camera,
                                 std::optional<std::string> devUniqueId);
  void changeLocalPreviewMirror(bool isMirror);
  Result restoreAudioDevice(ZelkTeklAudioDeviceType type);
  Result startAudioInputRecordingTest();
  Result startAudioInputPlayingTest();
  Result stopAudioInputTest();
  Result startAudioOutputTest();
  Result stopAudioOutputTest();

  // The engine's version; a test may answer in its place.
  using VersionSource = std::function<QCoro::Task<std::optional<std::string>>()>;
  VersionSource versionSource;
  QCoro::Task<std::optional<std::string>> getVersion() const;
  // More cameras than any computer has: a count beyond it is not believed.
  static constexpr int64_t kMaxCameras = 256;

 private:
  // The body of an operation that names a call: the index at run time.
  Result callOperation(std::string name, std::optional<int64_t> cid,
                       std::function<Result(int64_t callIndex)> body, int waitKind = 0);
  std::shared_ptr<const void> loginListener_;
};

// "{uid: 42}" and friends: the text form of a small map.
std::string msgContextText(const std::vector<std::pair<std::string, std::string>>& entries);
