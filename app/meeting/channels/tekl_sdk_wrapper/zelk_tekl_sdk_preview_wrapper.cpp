/*
 * Runs camera preview, face effect, background and mirror requests against ZKRtcEngine, each
 * engine request passing through invokeSDKOperation, which bounds the wait. First use of
 * instance() starts building the test view; startTestPreview then finds it through testTextureId,
 * borrows the camera choice from ZelkTeklSdkWrapper and starts the device test on that texture.
 * view->isRendering records whether the test runs, and listeners are told after it changes.
 * Coroutines that use members hold a shared pointer to the object, so it must be owned by a
 * shared_ptr.
 */
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_preview_wrapper.h"

#include "app/meeting/channels/tekl_sdk_wrapper/tekl_text.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_engine.h"
#include "app/services/log_util.h"
#include "platform/engine/future.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kTag[] = "ZelkTeklSdkPreviewWrapper";
using Result = QCoro::Task<std::optional<int64_t>>;

std::shared_ptr<ZelkTeklSdkPreviewWrapper>& slot() {
  static std::shared_ptr<ZelkTeklSdkPreviewWrapper> wrapper;
  return wrapper;
}

ZKRtcEngine& rtc() { return ZKRtcEngine::instance(); }

// Widens a plain engine answer to the optional type the gate expects. The task is taken by value,
// so this coroutine's frame owns it until the answer arrives.
Result asOptional(QCoro::Task<int64_t> task) { co_return co_await std::move(task); }

}  // namespace

ZelkTeklSdkPreviewWrapper& ZelkTeklSdkPreviewWrapper::instance() {
  if (!slot()) {
    slot() = std::make_shared<ZelkTeklSdkPreviewWrapper>();
    // A QCoro task starts running when it is called, so creatingTestView is already true when
    // instance() returns, and a startTestPreview made straight afterwards sees it.
    engine::detach(slot()->createTestRenderViews());
  }
  return *slot();
}

// Coroutines still running keep the old object alive through their own pointer and finish on it;
// the next instance() builds a new one with a new test view.
void ZelkTeklSdkPreviewWrapper::resetInstance() { slot().reset(); }

Result ZelkTeklSdkPreviewWrapper::invokeSDKOperation(
    std::function<QCoro::Task<std::optional<int64_t>>()> operation, std::string name) {
  auto self = shared_from_this();
  LogUtil::waring(kTag, "执行开始：" + name);
  auto body = std::make_shared<decltype(operation)>(std::move(operation));
  const auto running = engine::toFuture((*body)());
  // The empty callback exists to hold body. A coroutine lambda reads its captures through the
  // function object, so that object has to outlive a wait that timed out while the operation was
  // still suspended.
  running.onComplete([body] {});
  std::optional<int64_t> result;
  try {
    result = co_await engine::withTimeout(running, 5000);
  } catch (const engine::TimeoutError&) {
    LogUtil::error(kTag, "执行失败：" + name + " 超时");
    // Unlike the gate of ZelkTeklSdkWrapper, which returns -1001, this one throws, so callers must
    // be ready to catch.
    throw RtcPreviewTimeout(name);
  }
  LogUtil::waring(kTag, "执行完成：" + name + " result:" + teklText(result));
  co_return result;
}

QCoro::Task<std::shared_ptr<ZelkVideoRenderView>> ZelkTeklSdkPreviewWrapper::createTestRenderViews() {
  auto self = shared_from_this();
  creatingTestView = true;
  std::shared_ptr<ZelkVideoRenderView> view;
  try {
    view = co_await createRenderView();
  } catch (...) {
    // Cleared on failure too; otherwise startTestPreview would answer -3 for good instead of
    // building a view itself.
    creatingTestView = false;
    throw;
  }
  creatingTestView = false;
  co_return view;
}

QCoro::Task<std::shared_ptr<ZelkVideoRenderView>> ZelkTeklSdkPreviewWrapper::createRenderView() {
  auto self = shared_from_this();
  auto view = co_await buildRenderView(ZelkVideoRenderType::test);
  renderViews[view->textureId] = view;
  // The newest view becomes the test view. Earlier ones stay in renderViews, though start and stop
  // look up this id alone.
  testTextureId = view->textureId;
  LogUtil::waring(kTag, "[videoStream] create type:" + toString(view->renderType) +
                            " textureId:" + std::to_string(view->textureId));
  co_return view;
}

std::shared_ptr<ZelkVideoRenderView> ZelkTeklSdkPreviewWrapper::queryRenderView(
    std::optional<int64_t> textureId) const {
  if (!textureId) return nullptr;
  auto it = renderViews.find(*textureId);
  return it == renderViews.end() ? nullptr : it->second;
}

void ZelkTeklSdkPreviewWrapper::registerListener(
    const std::shared_ptr<ZelkTeklSdkPreviewListener>& listener) {
  listeners.add(listener);
}

void ZelkTeklSdkPreviewWrapper::unregisterListener(const ZelkTeklSdkPreviewListener* listener) {
  listeners.remove(listener);
}

// Answers -3 while the first view is still being built, 0 without touching the engine when the
// preview already runs, and otherwise the engine's start answer. The texture id in the log name is
// read before the operation runs, so it can be empty even though a view is created on the way.
Result ZelkTeklSdkPreviewWrapper::startTestPreview() {
  auto self = shared_from_this();
  auto pending1 = invokeSDKOperation(
      [self]() -> Result {
        auto view = self->queryRenderView(self->testTextureId);
        if (!view) {
          if (self->creatingTestView) {
            LogUtil::waring(kTag, "预览视图正在准备中，稍后重试");
            co_return -3;
          }
          view = co_await self->createRenderView();
        }
        if (view->isRendering) co_return 0;
        FrontCommSdkTexture::instance().setMirror(view->textureId, self->isMirror);
        // A device test left running is ended before the new one starts; its answer is ignored
        // because there may be none to stop.
        co_await rtc().videoStopDeviceTest();
        auto& main = ZelkTeklSdkWrapper::instance();
        co_await main.resetCamera();
        const int64_t index = co_await main.getCurrentCameraIndex();
        const auto answer = co_await rtc().videoStartDeviceTest(index, view->textureId);
        // The flag changes on success alone: after an answer of -4 it stays false, so the next
        // call tries the whole start again.
        if (answer == 0) {
          view->isRendering = true;
          self->teklVideoFrameStart(view);
        }
        co_return answer;
      },
      "startTestPreview- " + teklText(testTextureId));
  co_return co_await std::move(pending1);
}

Result ZelkTeklSdkPreviewWrapper::stopTestPreview() {
  auto self = shared_from_this();
  auto pending2 = invokeSDKOperation(
      [self]() -> Result {
        auto view = self->queryRenderView(self->testTextureId);
        // With no test view there is nothing to stop, which counts as success.
        if (!view) co_return 0;
        const auto answer = co_await rtc().videoStopDeviceTest();
        if (answer == 0) {
          view->isRendering = false;
          self->teklVideoFrameStop(view);
        }
        co_return answer;
      },
      "stopTestPreview");
  co_return co_await std::move(pending2);
}

Result ZelkTeklSdkPreviewWrapper::setFaceDetect(std::string filterType, std::string filterTypeKey,
                                                double value) {
  // The lambda copies the arguments, since the operation may still need them after this function
  // has returned.
  return invokeSDKOperation(
      [=] { return asOptional(rtc().setFaceDetect(filterType, filterTypeKey, value)); },
      "setFaceDetect");
}

Result ZelkTeklSdkPreviewWrapper::closeFaceDetect() {
  return invokeSDKOperation([] { return asOptional(rtc().closeFaceDetect()); }, "closeFaceDetect");
}

Result ZelkTeklSdkPreviewWrapper::setImageSeg(std::string imagePath) {
  return invokeSDKOperation([=] { return asOptional(rtc().setImageSeg(imagePath)); },
                            "setImageSeg");
}

Result ZelkTeklSdkPreviewWrapper::closeImageSeg() {
  return invokeSDKOperation([] { return asOptional(rtc().closeImageSeg()); }, "closeImageSeg");
}

Result ZelkTeklSdkPreviewWrapper::startAR() {
  return invokeSDKOperation([] { return asOptional(rtc().startAR()); }, "startAR");
}

void ZelkTeklSdkPreviewWrapper::changeLocalPreviewMirror(bool mirror) {
  // Stored even when no test view exists yet; startTestPreview applies it to the texture before
  // starting.
  isMirror = mirror;
  if (testTextureId) FrontCommSdkTexture::instance().setMirror(*testTextureId, mirror);
  LogUtil::waring("ZelkTeklSdkPreviewWrapper][Operation",
                  "changeLocalPreviewMirror isMirror:" + teklText(mirror) +
                      " local:" + teklText(localTextureId) + " test:" + teklText(testTextureId));
}

void ZelkTeklSdkPreviewWrapper::teklVideoFrameStart(
    const std::shared_ptr<ZelkVideoRenderView>& view) {
  listeners.forEach([&](ZelkTeklSdkPreviewListener& l) {
    LogUtil::info("ZelkMeetingVideoPreviewWidget-start", std::to_string(view->userId));
    // Start and stop use the same callback, so a listener tells them apart by view->isRendering,
    // which is set before the call.
    l._updaderRender(view);
  });
}

void ZelkTeklSdkPreviewWrapper::teklVideoFrameStop(
    const std::shared_ptr<ZelkVideoRenderView>& view) {
  listeners.forEach([&](ZelkTeklSdkPreviewListener& l) {
    LogUtil::info("ZelkMeetingVideoPreviewWidget-stop", std::to_string(view->userId));
    l._updaderRender(view);
  });
}
