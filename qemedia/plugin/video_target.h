#pragma once
// The viewer's display: decoded frames (BGRA, rows of equal length) shown by
// a video layer under the plug-in window's root layer, scaled to the plug-in
// area, and the page's zoom, which the input capture needs to map the
// pointer back to the sharer's pixels. Owns the input capture. Main thread.
#include <cstdint>
#include <memory>

#include "platform/npapi/plugin_core.h"
#include "qemedia/plugin/event_source.h"

namespace av {
class SampleBufferDisplayLayer;
}
namespace screen {
class Desktop;
}

namespace qemedia {

class ConfManager;

class VideoTarget {
 public:
  struct Size {
    uint16_t width = 0, height = 0;
  };
  // owner and desktop: not owned; desktop may be null (the measured dpi then stays 96).
  VideoTarget(ConfManager* owner, bool inputEnabled, screen::Desktop* desktop);
  ~VideoTarget();
  VideoTarget(const VideoTarget&) = delete;
  VideoTarget& operator=(const VideoTarget&) = delete;

  // 12 without a window, else 0 once the capture and the display are bound to it.
  int bindWindow(const FB::PluginWindowPtr& window);
  void attach(const FB::PluginWindowPtr& window);
  void setupEnv(Size size);
  uint32_t width() const { return m_width; }
  uint32_t height() const { return m_height; }
  // The page sizes its view at 96 dots per inch whatever the screen measures.
  int dpiX() const { return 96; }
  int dpiY() const { return 96; }
  int measuredDpiX() const { return m_dpiX; }
  int measuredDpiY() const { return m_dpiY; }
  // 0. A frame of zero height, or shorter than its size, is not shown.
  int render(const uint8_t* bytes, uint32_t byteCount);
  // 0. Outside (0, 400] nothing changes.
  int zoom(double percent);
  double zoomPercent() const { return m_zoom; }
  void resetSize() { m_width = 0; }
  void draw(CGContextRef) {}

  EventSource& eventSource();
  void destroyEventSource();
  const av::SampleBufferDisplayLayer* displayLayer() const { return m_displayLayer.get(); }

 private:
  std::weak_ptr<FB::PluginWindow> m_window;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  double m_zoom = 100.0;
  uint16_t m_dpiX = 96, m_dpiY = 96;
  std::shared_ptr<av::SampleBufferDisplayLayer> m_displayLayer;
  std::unique_ptr<TEventRecorder<ConfManager>> m_eventSource;
  screen::Desktop* desktop_;
};

}  // namespace qemedia
