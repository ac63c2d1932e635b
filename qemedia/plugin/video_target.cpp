/*
 * Shows decoded frames through a video layer placed under the plug-in window's root layer, and
 * owns the recorder that captures input in that window. bindWindow() hooks up the recorder and
 * creates the layer, setupEnv() supplies the frame size, and render() shows nothing until both
 * have happened. Failures inside render() are dropped without an error code, so a bad frame just
 * leaves the earlier picture.
 */
#include "qemedia/plugin/video_target.h"

#include "platform/npapi/display_layer.h"
#include "platform/screen/desktop.h"
#include "qemedia/core/share_log.h"
#include "qemedia/plugin/conf_manager.h"

namespace qemedia {

VideoTarget::VideoTarget(ConfManager* owner, bool inputEnabled, screen::Desktop* desktop)
    : m_eventSource(std::make_unique<TEventRecorder<ConfManager>>(inputEnabled, owner)),
      desktop_(desktop) {}

VideoTarget::~VideoTarget() {
  m_eventSource.reset();
  // The layer is detached while the pointer is still held, since the reset on the next step leaves
  // nothing to call.
  if (m_displayLayer) m_displayLayer->removeFromSuperlayer();
  m_displayLayer.reset();
  qlog("[i]VideoTarget::~VideoTarget end");
  m_window.reset();
}

// Must not be called after destroyEventSource(), which leaves the pointer null.
EventSource& VideoTarget::eventSource() { return *m_eventSource; }

void VideoTarget::destroyEventSource() { m_eventSource.reset(); }

int VideoTarget::bindWindow(const FB::PluginWindowPtr& window) {
  if (!window) return 12;
  if (m_eventSource) m_eventSource->init(window);
  attach(window);
  return 0;
}

void VideoTarget::attach(const FB::PluginWindowPtr& window) {
  if (desktop_) {
    const auto points = desktop_->mainScreen();
    const auto mm = desktop_->mainScreenMillimetres();
    // A display that gives no physical size keeps the last values.
    if (points && mm && mm->width > 0 && mm->height > 0) {
      // Points per millimetre times 25.4 gives dots per inch, truncated: 1440 points over 286 mm
      // give 127.
      m_dpiX = uint16_t(float(points->width) / float(mm->width) * 25.4f);
      m_dpiY = uint16_t(float(points->height) / float(mm->height) * 25.4f);
    }
  }
  // Only a weak reference is stored, so this object does not keep the window alive.
  m_window = window;
  qlog("[i]VideoTarget::attach out dpix:%d dpiy:%d", int(m_dpiX), int(m_dpiY));
  // A null root, as for another kind of window, still gets a layer, but one with an empty frame
  // and no parent.
  auto* mac = dynamic_cast<FB::PluginWindowMac*>(window.get());
  const std::shared_ptr<ca::Layer> root = mac ? mac->rootLayer() : nullptr;
  // Each bind makes a new display over the last; the earlier one stays where it is.
  m_displayLayer = std::make_shared<av::SampleBufferDisplayLayer>();
  m_displayLayer->frame = root ? root->bounds() : ca::Rect{};
  m_displayLayer->backgroundColor = "kCGColorBlack";
  m_displayLayer->autoresizingMask = ca::kLayerWidthSizable | ca::kLayerHeightSizable;
  if (root) root->addSublayer(m_displayLayer);
}

void VideoTarget::setupEnv(Size size) {
  m_width = size.width;
  m_height = size.height;
  qlog("[i][raise]setupEnv m_width=%u m_height=%u", m_width, m_height);
}

int VideoTarget::render(const uint8_t* bytes, uint32_t byteCount) {
  if (!m_displayLayer || m_height == 0 || m_width == 0) return 0;
  av::PixelBuffer image;
  // The row length is derived from the byte count, so padded rows work: 1,920,000 bytes at height
  // 600 make rows of 3200 bytes.
  if (av::pixelBufferCreateWithBytes(int(m_width), int(m_height), av::kPixelFormat32BGRA, bytes,
                                     byteCount / m_height, image) != 0)
    return 0;
  // The rows are byteCount / height long; the last must lie inside the frame.
  if (image.bytesPerRow * m_height > byteCount) return 0;
  av::VideoFormatDescription format;
  if (av::videoFormatDescriptionCreateForImageBuffer(image, format) != 0) return 0;
  av::SampleBuffer sample;
  if (av::sampleBufferCreateForImageBuffer(image, true, format, sample) != 0) return 0;
  sample.displayImmediately = true;
  m_displayLayer->enqueue(sample);
  return 0;
}

int VideoTarget::zoom(double percent) {
  // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
  if (!(percent > 0 && percent <= 400)) return 0;
  if (percent != m_zoom) {
    m_zoom = percent;
    qlog("[i][viewer]zooming: %.2f%%", percent);
  }
  // Passed on even when the value is unchanged, which needs the recorder to exist still.
  if (m_eventSource) m_eventSource->setZoom(percent);
  return 0;
}

}  // namespace qemedia
