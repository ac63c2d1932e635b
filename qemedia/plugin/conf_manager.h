#pragma once
// The one object a page sees of the plug-in: it starts sharing this desktop
// or viewing another member's, sets the view's zoom, forwards the page's
// wheel and stops; the page learns what happens through "onEventNotify"
// (kind and JSON text). Owns the conference core, the screen capture with its
// injector (sharer) and the display with its input capture (viewer), and is
// the core's ConfDelegate. Page calls and all delegate calls but
// captureScreen run on the browser's main thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/npapi/jsapi_auto.h"
#include "platform/npapi/plugin_core.h"
#include "qemedia/core/conf_core.h"
#include "qemedia/core/conf_delegate.h"

namespace input {
class InputSink;
}
namespace screen {
class Desktop;
}

namespace qemedia {

class VideoSource;
class VideoTarget;

// Where the manager finds the desktop and posts input: X11 and XTest on the
// display unless a test gives its own. A null sink drops input.
struct ConfPlatform {
  std::function<std::unique_ptr<screen::Desktop>()> desktop;
  std::function<std::unique_ptr<input::InputSink>()> input;
  static ConfPlatform x11();
};

class ConfManager : public FB::JSAPIAuto, public ConfDelegate {
 public:
  ConfManager(std::weak_ptr<FB::PluginCore> plugin, FB::BrowserHostPtr host,
              ConfPlatform platform = ConfPlatform::x11());
  ~ConfManager() override;

  // The scriptable methods.
  int32_t startShare(const std::string& text, uint32_t conferenceId, uint64_t serverAddress,
                     uint32_t userId, uint32_t allowControl);
  int32_t startView(uint32_t conferenceId, uint64_t serverAddress, uint32_t userId,
                    uint32_t sharerId);
  int32_t zoom(double percent);
  int32_t stop();
  void onNativeEvent(const std::string& text);
  int32_t mouseWheel(int8_t deltaX, int8_t deltaY);

  // ConfDelegate.
  int captureScreen(VideoFrame& frame, ScreenInfo& info) override;
  int updateView(const VideoFrame& frame, const PixelInfo& info) override;
  int injectKey(uint32_t keysym, uint8_t down) override;
  int injectMouse(uint32_t x, uint32_t y, uint32_t value) override;
  int onStatus(uint32_t status, uint32_t reason) override;
  int onSharerChanged(uint32_t sharerId) override;

  // For the input capture.
  ConfCore* confCore() const { return m_confCore; }
  void onDraw(CGContextRef context);

  uint32_t sharerId() const { return m_sharerId; }
  VideoTarget* videoTarget() const { return m_videoTarget.get(); }
  VideoSource* videoSource() const { return m_videoSource.get(); }

 private:
  // The core, made on the first start (null if it cannot be made).
  ConfCore* confCoreMade();
  void stopConference();
  void fireConfEvent(uint32_t status);
  void fireSharerEvent(uint32_t id);
  void fireScreenEvent(uint32_t width, uint32_t height);
  void fire(const char* kind, const std::string& json, const char* logFormat);
  screen::Desktop* desktop();

  std::weak_ptr<FB::PluginCore> m_plugin;
  FB::BrowserHostPtr m_host;
  ConfPlatform platform_;
  std::unique_ptr<screen::Desktop> desktop_;
  bool desktopMade_ = false;
  std::unique_ptr<input::InputSink> input_;
  ConfCore* m_confCore = nullptr;
  uint32_t m_sharerId = 0;
  std::unique_ptr<VideoSource> m_videoSource;
  std::unique_ptr<VideoTarget> m_videoTarget;
  std::atomic<bool> m_screenInitPending{true};
};

}  // namespace qemedia
