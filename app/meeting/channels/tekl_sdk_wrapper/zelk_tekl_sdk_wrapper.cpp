/*
 * Drives the RTC engine for meetings and holds the shared state around it: call indices and
 * states, render views and server records. init() subscribes to host and DNS events, installs the
 * engine callback and builds the views; operations then pass through invokeSDKOperation. The wait
 * methods poll the call states that updateCallState writes, translating conference ids through the
 * index maps. Coroutines and detached fetches hold a shared pointer to the wrapper, so
 * resetInstance() can replace it while they finish on the old one.
 */
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"

#include "app/meeting/channels/tekl_sdk_wrapper/rtc_values.h"
#include "app/meeting/channels/tekl_sdk_wrapper/tekl_text.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_observer.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_engine.h"
#include "app/services/convert_utils.h"
#include "app/services/log_util.h"
#include "app/services/user_manager.h"
#include "platform/engine/future.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kTag[] = "ZelkTeklSdkWrapper";
// Bounds the operation alone; the one-second pause after a re-registration comes on top, so a
// caller can wait about 6 s.
constexpr int64_t kGateTimeoutMs = 5000;

std::shared_ptr<ZelkTeklSdkWrapper>& slot() {
  static std::shared_ptr<ZelkTeklSdkWrapper> wrapper;
  return wrapper;
}

// Disconnected ends a wait as well, because the call will not connect any more. ringEnds decides
// whether ringing is already enough.
bool isConnectedWaitEnd(ZelkTeklCallStateType s, bool ringEnds) {
  return s == ZelkTeklCallStateType::connected || s == ZelkTeklCallStateType::disconnected ||
         (ringEnds && s == ZelkTeklCallStateType::ring);
}

}  // namespace

// Joins the pairs in the given order, without quotes or escaping: uid 42 and cid 7 give "{uid: 42,
// cid: 7}", and no entries give "{}".
std::string msgContextText(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out = "{";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out += ", ";
    out += entries[i].first + ": " + entries[i].second;
  }
  return out + "}";
}

ZelkTeklSdkWrapper& ZelkTeklSdkWrapper::instance() { return *shared(); }

std::shared_ptr<ZelkTeklSdkWrapper> ZelkTeklSdkWrapper::shared() {
  if (!slot()) slot() = std::make_shared<ZelkTeklSdkWrapper>();
  return slot();
}

// Replaces the wrapper at once instead of emptying the slot; listeners, maps and views start
// afresh and must be registered or created again.
void ZelkTeklSdkWrapper::resetInstance() { slot() = std::make_shared<ZelkTeklSdkWrapper>(); }

// Defined here because make_shared needs the complete observer type, which the header only
// declares.
ZelkTeklSdkWrapper::ZelkTeklSdkWrapper() : observer(std::make_shared<ZelkTeklSdkObserver>()) {}
ZelkTeklSdkWrapper::~ZelkTeklSdkWrapper() = default;

void ZelkTeklSdkWrapper::registerListener(const std::shared_ptr<ZelkTeklSdkListener>& listener) {
  listeners.add(listener);
}

void ZelkTeklSdkWrapper::unregisterListener(const ZelkTeklSdkListener* listener) {
  listeners.remove(listener);
}

QCoro::Task<void> ZelkTeklSdkWrapper::init() {
  // Both subscriptions come before the first co_await, so host messages and DNS changes that
  // arrive while the views are being built are still handled.
  ZelkMeetingChannel::instance().registerListener(weak_from_this());
  DNSManager::instance().registerListener(shared_from_this());
  // The log callback holds the observer weakly, so it does not extend its life; text that arrives
  // after the observer is gone is dropped.
  std::weak_ptr<ZelkTeklSdkObserver> weakObserver = observer;
  std::function<void(const std::string&)> log = [weakObserver](const std::string& text) {
    if (auto o = weakObserver.lock()) o->onPrintLog(text);
  };
  auto install = ZKRtcEngine::instance().createNativeCallback(std::move(log), observer);
  co_await std::move(install);
  co_await createAllRenderViews();
  // Covers an engine that was created before or during the steps above. Coming after the views, it
  // lets listeners notified from here find them in place.
  createStateDidChanged();
  updateMediaHost();
  updateQuicSignalServerHost();
  updateWssSignalServerHost();
  registerLoginStateListener();
}

void ZelkTeklSdkWrapper::toFrontCommand(const std::string& command,
                                        const channels::EncodableValue& params) {
  handleHostMessage(command, params);
}

void ZelkTeklSdkWrapper::DNSManagerServerChanged(DNSBizType type) {
  if (type == DNSBizType::voipV2) updateQuicSignalServerHost();
  if (type == DNSBizType::voipV3) updateMediaHost();
  if (type == DNSBizType::voipV4) updateWssSignalServerHost();
}

void ZelkTeklSdkWrapper::createStateDidChanged() {
  if (sdkCreated) fanOut([](ZelkTeklSdkListener& l) { l.teklSdkCreateComplete(); });
}

QCoro::Task<std::optional<int64_t>> ZelkTeklSdkWrapper::invokeSDKOperation(
    std::function<QCoro::Task<std::optional<int64_t>>()> operation, std::string name) {
  auto self = shared_from_this();
  LogUtil::waring(kTag, "执行开始:" + name);
  // State 1 is the one the gate accepts as registered. Otherwise it asks for registration and
  // gives it one second; the state is not tested again, so creation and front rendering alone
  // decide below whether the operation runs.
  if (sdkRegisterState != 1) {
    LogUtil::error(kTag, "执行开始:意外处于离线状态，尝试重新注册");
    registerSdk();
    co_await engine::delay(1000);
  }
  if (!allowOperation()) {
    LogUtil::error(kTag, "执行失败：" + name + " sdk状态异常 sdkCreatedState:" +
                             teklText(sdkCreated) + " sdkRegisterState:" +
                             std::to_string(sdkRegisterState) +
                             " isStartFrontRender:" + teklText(startFrontRender));
    co_return std::nullopt;
  }
  // The body may outlive this wait (a late answer after the time-out); its
  // captures stay alive until it ends.
  auto body = std::make_shared<std::function<QCoro::Task<std::optional<int64_t>>()>>(
      std::move(operation));
  const auto running = engine::toFuture((*body)());
  running.onComplete([body] {});
  std::optional<int64_t> result;
  try {
    result = co_await engine::withTimeout(running, kGateTimeoutMs);
  } catch (const engine::TimeoutError&) {
    LogUtil::error(kTag, "执行失败：" + name + " 超时");
    co_return kTeklTimeoutResult;
  }
  // Registration is requested for the benefit of later operations. This one is not repeated, and
  // its caller still receives the -4 or -3.
  if (result == -4 || result == -3) {
    LogUtil::error(kTag, "执行完成:sdk 未注册，尝试再次注册");
    registerSdk();
  }
  LogUtil::waring(kTag, "执行完成：" + name + " result:" + teklText(result));
  co_return result;
}

// A null or unknown cid gives -1, which sdkCallState reads as no call.
int64_t ZelkTeklSdkWrapper::callindexWithCid(std::optional<int64_t> cid) const {
  if (!cid) return zelk_tekl_default_call_index;
  auto it = cidToCallIndex.find(*cid);
  return it == cidToCallIndex.end() ? zelk_tekl_default_call_index : it->second;
}

int64_t ZelkTeklSdkWrapper::cidWithCallindex(int64_t callIndex) const {
  auto it = callIndexToCid.find(callIndex);
  return it == callIndexToCid.end() ? zelk_tekl_default_call_index : it->second;
}

// The two maps mirror each other. An index that moves to another cid needs removeCallindexMaps for
// the old pair first, since the old cid's entry is not erased here.
void ZelkTeklSdkWrapper::updateCallindexMaps(int64_t callIndex, int64_t cid) {
  callIndexToCid[callIndex] = cid;
  cidToCallIndex[cid] = callIndex;
}

void ZelkTeklSdkWrapper::removeCallindexMaps(int64_t callIndex, int64_t cid) {
  callIndexToCid.erase(callIndex);
  cidToCallIndex.erase(cid);
}

// Updates in place, so a call keeps the position of its first report; currentCallStateCid depends
// on that order.
void ZelkTeklSdkWrapper::updateCallState(int64_t callIndex, ZelkTeklCallStateType state) {
  for (auto& entry : callStates) {
    if (entry.first == callIndex) {
      entry.second = state;
      return;
    }
  }
  callStates.emplace_back(callIndex, state);
}

ZelkTeklCallStateType ZelkTeklSdkWrapper::sdkCallState(std::optional<int64_t> cid) const {
  const int64_t callIndex = callindexWithCid(cid);
  if (callIndex == zelk_tekl_default_call_index) return ZelkTeklCallStateType::disconnected;
  for (const auto& [index, state] : callStates) {
    if (index == callIndex) return state;
  }
  return ZelkTeklCallStateType::disconnected;
}

// The last connected entry wins: with indices 1 and 2 both connected, in that order, the cid of 2
// is returned. A connected index without a known cid yields -1, which still counts as a current
// call.
std::optional<int64_t> ZelkTeklSdkWrapper::currentCallStateCid() const {
  std::optional<int64_t> cid;
  for (const auto& [index, state] : callStates) {
    if (state == ZelkTeklCallStateType::connected) cid = cidWithCallindex(index);
  }
  return cid;
}

// Polls until the call rings, connects or is disconnected. The 25 passes contain 24 pauses of 200
// ms, so it gives up after about 4.8 s. Nothing is returned, so the caller has to read
// sdkCallState to learn how the wait ended; a cid without a call index reads as disconnected and
// ends it at once.
QCoro::Task<void> ZelkTeklSdkWrapper::waitConnectedLock(std::optional<int64_t> cid) {
  if (!cid) co_return;
  auto self = shared_from_this();
  for (int pass = 1;; ++pass) {
    if (isConnectedWaitEnd(sdkCallState(cid), true)) co_return;
    if (pass == 25) co_return;
    co_await engine::delay(200);
    if (isConnectedWaitEnd(sdkCallState(cid), true)) co_return;
  }
}

// Same bound as waitConnectedLock, but ringing keeps it waiting.
QCoro::Task<void> ZelkTeklSdkWrapper::waitConnectedLockOnly(int64_t cid) {
  auto self = shared_from_this();
  for (int pass = 1;; ++pass) {
    if (isConnectedWaitEnd(sdkCallState(cid), false)) co_return;
    if (pass == 25) co_return;
    co_await engine::delay(200);
    if (isConnectedWaitEnd(sdkCallState(cid), false)) co_return;
  }
}

// Polls every 50 ms until no call is connected. Pass 40 comes after 39 pauses, about 1.95 s, and
// hangs up once; pass 80 gives up after 79 pauses, about 3.95 s plus the time the hangup took. A
// return therefore does not prove that the call has ended.
QCoro::Task<void> ZelkTeklSdkWrapper::waitDisconnectedLock() {
  auto self = shared_from_this();
  for (int pass = 1;; ++pass) {
    if (!currentCallStateCid()) co_return;
    if (pass == 40) {
      // A call that will not end by itself is hung up before the new one.
      std::vector<std::pair<std::string, std::string>> context;
      context.emplace_back("uid", std::to_string(UserManager::instance().currentUid()));
      auto hangup = sdkHangupCall(currentCallStateCid(), msgContextText(context));
      co_await std::move(hangup);
    }
    if (pass == 80) co_return;
    co_await engine::delay(50);
  }
}

void ZelkTeklSdkWrapper::asyncSDKCreateNotify(int64_t cid, std::function<void(int64_t)> waiter) {
  // A known index is handed over synchronously, before this method returns, and a waiter kept
  // earlier stays in place.
  if (auto it = cidToCallIndex.find(cid); it != cidToCallIndex.end()) {
    waiter(it->second);
    return;
  }
  createNotifyWaiter = std::move(waiter);
}

void ZelkTeklSdkWrapper::onIncomingCall(int64_t callIndex, int64_t roomId) {
  if (createNotifyWaiter) {
    // Called through a copy, because the waiter may cancel or replace createNotifyWaiter, which
    // would destroy the function while it runs.
    auto waiter = createNotifyWaiter;
    waiter(callIndex);
    return;
  }
  // With nobody waiting, the index is kept under its room, so a later asyncSDKCreateNotify for
  // that cid is answered immediately.
  cidToCallIndex[roomId] = callIndex;
}

QCoro::Task<RenderViewRef> ZelkTeklSdkWrapper::createRenderView(ZelkVideoRenderType type) {
  auto self = shared_from_this();
  RenderViewRef view = co_await buildRenderView(type);
  // Every view is entered here whatever its type, as queryRenderView searches this map; the switch
  // adds the reference for its role.
  renderViews[view->textureId] = view;
  switch (type) {
    case ZelkVideoRenderType::small: smallRenderViews.push_back(view); break;
    case ZelkVideoRenderType::share: shareRenderView = view; break;
    case ZelkVideoRenderType::big: bigRenderView = view; break;
    case ZelkVideoRenderType::local:
      localTextureId = view->textureId;
      view->userId = UserManager::instance().currentUid();
      break;
    case ZelkVideoRenderType::test: testTextureId = view->textureId; break;
  }
  LogUtil::waring(kTag, "[videoStream] create type:" + toString(type) +
                            " textureId:" + std::to_string(view->textureId));
  co_return view;
}

// Builds twelve views one after another: local, big, share and nine small ones. The flag is set
// last, so it stays false if a creation throws.
QCoro::Task<void> ZelkTeklSdkWrapper::createAllRenderViews() {
  auto self = shared_from_this();
  co_await createRenderView(ZelkVideoRenderType::local);
  co_await createRenderView(ZelkVideoRenderType::big);
  co_await createRenderView(ZelkVideoRenderType::share);
  for (int i = 0; i < 9; ++i) co_await createRenderView(ZelkVideoRenderType::small);
  renderViewsCreated = true;
}

RenderViewRef ZelkTeklSdkWrapper::queryRenderView(std::optional<int64_t> textureId) const {
  if (!textureId) return nullptr;
  auto it = renderViews.find(*textureId);
  return it == renderViews.end() ? nullptr : it->second;
}

// Applies a reported frame size and user to the view of that texture. An unknown texture returns
// null before anything is changed or sent.
RenderViewRef ZelkTeklSdkWrapper::updateRenderview(const RenderParam& param) {
  RenderViewRef view = queryRenderView(param.textureId);
  if (!view) return nullptr;
  FrontCommSdkTexture::instance().textureRendererControllerEventListener(
      channels::EncodableMap{{"textureId", param.textureId},
                             {"width", param.videoWidth},
                             {"height", param.videoHeight},
                             {"type", "update"}});
  view->explicitFrameSize =
      TextureSize{static_cast<double>(param.videoWidth), static_cast<double>(param.videoHeight)};
  // userName carries the numeric user id as text, so "42" becomes user 42.
  view->userId = StringUtil::toInt(param.userName);
  return view;
}

namespace {

template <typename Store>
void fetchInto(ZelkTeklSdkWrapper& wrapper, DNSBizType type, Store store) {
  auto self = wrapper.shared_from_this();
  // The coroutine lambda captures nothing and receives everything as parameters, which are copied
  // into its frame; captures would vanish with the temporary lambda at its first suspension.
  engine::detach([](std::shared_ptr<ZelkTeklSdkWrapper> w, DNSBizType t,
                    Store s) -> QCoro::Task<void> {
    auto pending1 = DNSManager::instance().fetchServcieWith(t);
    const auto data = co_await std::move(pending1);
    // An empty answer is not stored, so the previous server record remains in use.
    if (data && !data->hosts.empty()) s(*w, *data);
  }(self, type, std::move(store)));
}

}  // namespace

void ZelkTeklSdkWrapper::updateMediaHost() {
  fetchInto(*this, DNSBizType::voipV3,
            [](ZelkTeklSdkWrapper& w, const DNSServerData& d) { w.mediaServerData = d; });
}

void ZelkTeklSdkWrapper::updateQuicSignalServerHost() {
  fetchInto(*this, DNSBizType::voipV2,
            [](ZelkTeklSdkWrapper& w, const DNSServerData& d) { w.quicServerData = d; });
}

void ZelkTeklSdkWrapper::updateWssSignalServerHost() {
  fetchInto(*this, DNSBizType::voipV4, [](ZelkTeklSdkWrapper&, const DNSServerData&) {});
}

QCoro::Task<std::optional<std::string>> ZelkTeklSdkWrapper::getVersion() const {
  // When a source is installed its answer is final: a null from it is returned without asking the
  // engine.
  if (versionSource) co_return co_await versionSource();
  co_return co_await ZKRtcEngine::instance().getVersion();
}
