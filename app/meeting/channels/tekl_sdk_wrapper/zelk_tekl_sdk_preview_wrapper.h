#pragma once
// The camera preview outside a meeting (settings, prepare window, device
// tests): owns the device-test render view and runs the preview operations
// through its own gate, which needs neither registration nor a created engine
// and fails with RtcPreviewTimeout (-1001) after 5 s.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/meeting/channels/tekl_sdk_wrapper/weak_listener_list.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_video_render_view.h"

// A preview operation that the engine did not answer within 5 s.
class RtcPreviewTimeout : public std::runtime_error {
 public:
  explicit RtcPreviewTimeout(const std::string& name)
      : std::runtime_error(name + " timed out"), code(-1001) {}
  const int64_t code;
};

class ZelkTeklSdkPreviewListener {
 public:
  virtual ~ZelkTeklSdkPreviewListener() = default;
  virtual void _updaderRender(const std::shared_ptr<ZelkVideoRenderView>& view) = 0;
};

class ZelkTeklSdkPreviewWrapper : public std::enable_shared_from_this<ZelkTeklSdkPreviewWrapper> {
 public:
  // Created on first use; creation starts the test view without waiting.
  static ZelkTeklSdkPreviewWrapper& instance();
  // Drops the instance (tests).
  static void resetInstance();

  WeakListenerList<ZelkTeklSdkPreviewListener> listeners;
  std::optional<int64_t> testTextureId;
  std::optional<int64_t> localTextureId;
  std::map<int64_t, std::shared_ptr<ZelkVideoRenderView>> renderViews;
  bool isMirror = false;
  bool creatingTestView = false;

  QCoro::Task<std::optional<int64_t>> invokeSDKOperation(
      std::function<QCoro::Task<std::optional<int64_t>>()> operation, std::string name);
  QCoro::Task<std::shared_ptr<ZelkVideoRenderView>> createTestRenderViews();
  QCoro::Task<std::shared_ptr<ZelkVideoRenderView>> createRenderView();
  std::shared_ptr<ZelkVideoRenderView> queryRenderView(std::optional<int64_t> textureId) const;
  void registerListener(const std::shared_ptr<ZelkTeklSdkPreviewListener>& listener);
  void unregisterListener(const ZelkTeklSdkPreviewListener* listener);

  QCoro::Task<std::optional<int64_t>> startTestPreview();
  QCoro::Task<std::optional<int64_t>> stopTestPreview();
  QCoro::Task<std::optional<int64_t>> setFaceDetect(std::string filterType,
                                                    std::string filterTypeKey, double value);
  QCoro::Task<std::optional<int64_t>> closeFaceDetect();
  QCoro::Task<std::optional<int64_t>> setImageSeg(std::string imagePath);
  QCoro::Task<std::optional<int64_t>> closeImageSeg();
  QCoro::Task<std::optional<int64_t>> startAR();
  void changeLocalPreviewMirror(bool mirror);
  void teklVideoFrameStart(const std::shared_ptr<ZelkVideoRenderView>& view);
  void teklVideoFrameStop(const std::shared_ptr<ZelkVideoRenderView>& view);
};
