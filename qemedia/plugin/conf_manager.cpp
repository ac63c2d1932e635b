#include "qemedia/plugin/conf_manager.h"

#include <cstdio>

#include "platform/input/input_sink.h"
#include "platform/screen/desktop.h"
#include "qemedia/core/share_log.h"
#include "qemedia/plugin/video_source.h"
#include "qemedia/plugin/video_target.h"

namespace qemedia {
namespace {

constexpr int kNoWindowOrCore = 12;

class DroppedInput : public input::InputSink {
 public:
  void post(const input::InputEvent&) override {}
};

}  // namespace

ConfPlatform ConfPlatform::x11() {
  return {[] { return screen::makeX11Desktop(); }, [] { return input::makeXTestInputSink(); }};
}

ConfManager::ConfManager(std::weak_ptr<FB::PluginCore> plugin, FB::BrowserHostPtr host,
                         ConfPlatform platform)
    : m_plugin(std::move(plugin)), m_host(std::move(host)), platform_(std::move(platform)) {
  registerMethod("startShare", FB::make_method(this, &ConfManager::startShare));
  registerMethod("startView", FB::make_method(this, &ConfManager::startView));
  registerMethod("zoom", FB::make_method(this, &ConfManager::zoom));
  registerMethod("stop", FB::make_method(this, &ConfManager::stop));
  registerMethod("onNativeEvent", FB::make_method(this, &ConfManager::onNativeEvent));
  registerMethod("mouseWheel", FB::make_method(this, &ConfManager::mouseWheel));
  registerEvent("onEventNotify");
  qlog("[i]*** confManager created ***");
}

ConfManager::~ConfManager() {
  stopConference();
  qlog("[i]### confManager destroyed ###");
  if (m_videoTarget) m_videoTarget->destroyEventSource();
  m_videoTarget.reset();
  m_videoSource.reset();
  m_host.reset();
  m_plugin.reset();
}

screen::Desktop* ConfManager::desktop() {
  if (!desktopMade_) {
    desktopMade_ = true;
    if (platform_.desktop) desktop_ = platform_.desktop();
  }
  return desktop_.get();
}

ConfCore* ConfManager::confCoreMade() {
  if (!m_confCore) {
    qlog("[i]creating confCore");
    m_confCore = createConfCore(this);
  }
  return m_confCore;
}

int32_t ConfManager::startShare(const std::string&, uint32_t conferenceId, uint64_t serverAddress,
                                uint32_t userId, uint32_t allowControl) {
  qlog("[i]startShare: %u, %llu", conferenceId, serverAddress);
  if (!m_videoSource) {
    if (platform_.input) input_ = platform_.input();
    if (!input_) input_ = std::make_unique<DroppedInput>();
    m_videoSource = std::make_unique<VideoSource>(desktop(), input_.get());
  }
  m_sharerId = userId;
  m_screenInitPending.exchange(true);
  m_videoSource->setControl(allowControl != 0);
  // While the sharer thread runs it owns the capture buffer: it reads the
  // screen again on its next grab, and the core refuses this start.
  const bool sharing = m_confCore && confCoreState(m_confCore) == 3;
  if (const int err = sharing ? 0 : m_videoSource->lockScreen(); err != 0) {
    qlog("[e]startShare: failed to lock screen (err %d)", err);
    return err;
  }
  ConfCore* core = confCoreMade();
  const int result =
      core ? core->startShare(conferenceId, serverAddress, userId, allowControl) : kNoWindowOrCore;
  qlog("[i]startShare: starting... (err %d)", result);
  return result;
}

int32_t ConfManager::startView(uint32_t conferenceId, uint64_t serverAddress, uint32_t userId,
                               uint32_t sharerId) {
  qlog("[i]startView: %u, %llu", conferenceId, serverAddress);
  m_sharerId = sharerId;
  if (!m_videoTarget) m_videoTarget = std::make_unique<VideoTarget>(this, sharerId != 0, desktop());
  auto plugin = m_plugin.lock();
  const int bound = m_videoTarget->bindWindow(plugin ? plugin->GetWindow() : nullptr);
  if (bound != 0) {
    qlog("[e]startView: failed to lock screen (err %d)", bound);
    return bound;
  }
  ConfCore* core = confCoreMade();
  const int result =
      core ? core->startView(conferenceId, serverAddress, userId, sharerId) : kNoWindowOrCore;
  qlog("[e]startView: starting... (err %d)", result);
  return result;
}

int32_t ConfManager::zoom(double percent) {
  if (m_videoTarget) m_videoTarget->zoom(percent);
  return 0;
}

int32_t ConfManager::stop() {
  stopConference();
  return 0;
}

void ConfManager::stopConference() {
  if (!m_confCore) return;
  qlog("[i]stopping conference...");
  m_confCore->stop();
  if (m_videoSource) m_videoSource->releaseInput();
  if (m_videoTarget) m_videoTarget->eventSource().detach();
  m_sharerId = 0;
  qlog("[i]releasing confCore:%p", static_cast<const void*>(m_confCore));
  releaseConfCore(m_confCore);
  m_confCore = nullptr;
}

void ConfManager::onNativeEvent(const std::string& text) { qlog("[i]onNativeEvent: %s", text); }

int32_t ConfManager::mouseWheel(int8_t deltaX, int8_t deltaY) {
  if (m_videoTarget) m_videoTarget->eventSource().onMouseWheelEvent(deltaX, deltaY);
  return 0;
}

void ConfManager::onDraw(CGContextRef context) {
  if (m_videoTarget) m_videoTarget->draw(context);
}

int ConfManager::captureScreen(VideoFrame& frame, ScreenInfo& info) {
  if (!m_videoSource) return kNoWindowOrCore;
  if (m_screenInitPending.exchange(false)) {
    m_videoSource->lockScreen();
    info.depth = 24;
    info.width = uint16_t(m_videoSource->width());
    info.height = uint16_t(m_videoSource->height());
    qlog("[i]init screen: %ux%u", uint32_t(info.width), uint32_t(info.height));
  }
  const auto grab = m_videoSource->grab();
  frame.data = grab.data;
  frame.size = grab.size;
  return 0;
}

int ConfManager::updateView(const VideoFrame& frame, const PixelInfo& info) {
  if (!m_videoTarget) return 0;
  if (info.width != m_videoTarget->width() || info.height != m_videoTarget->height()) {
    m_videoTarget->setupEnv({info.width, info.height});
    qlog("[i][viewer]sharer screen changed: %ux%u", uint32_t(info.width), uint32_t(info.height));
    const int dpiX = m_videoTarget->dpiX(), dpiY = m_videoTarget->dpiY();
    qlog("[i][viewer]viewer screen dpi: %dx%d", dpiX, dpiY);
    const uint32_t w = uint32_t((dpiX + int(info.width) * 96 - 1) / dpiX);
    const uint32_t h = uint32_t((dpiY + int(info.height) * 96 - 1) / dpiY);
    fireScreenEvent(w, h);
    qlog("[i][viewer]viewer window size: %ux%u", w, h);
  }
  m_videoTarget->render(frame.data, frame.size);
  return 0;
}

int ConfManager::injectKey(uint32_t keysym, uint8_t down) {
  if (m_videoSource) m_videoSource->injectKey(keysym, down != 0);
  return 0;
}

int ConfManager::injectMouse(uint32_t x, uint32_t y, uint32_t value) {
  if (m_videoSource) m_videoSource->injectMouse(uint16_t(x), uint16_t(y), value);
  return 0;
}

int ConfManager::onStatus(uint32_t status, uint32_t reason) {
  fireConfEvent(status);
  if (reason == 0 && (status == kStatusSharing || status == kStatusViewing))
    onSharerChanged(m_sharerId);
  return 0;
}

int ConfManager::onSharerChanged(uint32_t id) {
  m_sharerId = id;
  fireSharerEvent(id);
  if (id == 0 && m_videoTarget) m_videoTarget->resetSize();
  return 0;
}

void ConfManager::fire(const char* kind, const std::string& json, const char* logFormat) {
  FireEvent("onEventNotify", {std::string(kind), json});
  qlog(logFormat, json);
}

void ConfManager::fireConfEvent(uint32_t status) {
  char json[64];
  std::snprintf(json, sizeof json, "{\"status\": %u}", status);
  fire("status", json, "[i]fireConfEvent: %s");
}

void ConfManager::fireSharerEvent(uint32_t id) {
  char json[64];
  std::snprintf(json, sizeof json, "{\"id\": \"%u\"}", id);
  fire("sharer", json, "[i]fireSharerEvent: %s");
}

void ConfManager::fireScreenEvent(uint32_t width, uint32_t height) {
  char json[80];
  std::snprintf(json, sizeof json, "{\"width\": %u, \"height\":%u}", width, height);
  fire("screen", json, "[i]fireScreenEvent: %s");
}

}  // namespace qemedia
