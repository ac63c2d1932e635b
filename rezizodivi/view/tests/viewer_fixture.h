/*
 * Gives each test a fresh Viewer and drives it from both sides. Input goes in as pages, mouse and
 * touch events, host commands and serialized session messages; frames are painted into raster
 * surfaces whose pixels can be read. What the viewer gives back is recorded as plain text or
 * counts: messages sent, host events, repaint requests and log lines. A test normally adds a page,
 * attaches the window and then paints or draws. The room is a shared singleton, set before the
 * viewer is made and dropped after each test.
 */
#pragma once
// A viewer on the native-view window stand-in, with the shared resource page, a session that
// records what it is told, and helpers that drive it as the host and the paint loop do.
#include "rezizodivi/view/viewer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_surface.h"
#include "platform/metal/metal.h"
#include "rezizodivi/api/config_builder.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/signal.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/model/slide.h"
#include "rezizodivi/model/slide_layer.h"
#include "rezizodivi/svg/sk_svg_node.h"
#include "rezizodivi/svg/tests/log_capture.h"
#include "rezizodivi/sync/canvas_comm.pb.h"
#include "rezizodivi/sync/svg_serializer.h"
#include "rezizodivi/view/background_layer.h"
#include "rezizodivi/view/viewer_event.h"
#include "rezizodivi/window/sk_app_window.h"

namespace viewertest {

using Json = SVGModel::Json;

// A file that cannot be opened gives empty text here, so the failure does not show until the text
// is used.
inline std::string resourceText() {
  std::ifstream in(std::string(VELACORD_RESOURCE_DIR) + "/resource.xml");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Keeps the package headers the viewer publishes and the element operations the pages send,
// as "FULL <xml>", "SUB <attributes>" and "DEL <id>".
class RecordingSignal : public Signal {
 public:
  // Written down as text first, so later changes to the element do not alter the record, and then
  // passed on to the base class. The substitute and delete overrides do the same.
  void sendFullVolume(sk_sp<SkSVGNode>& element) override {
    sends.push_back("FULL " + SVGSerializer().serialize2XML(element));
    Signal::sendFullVolume(element);
  }
  void sendSubstitute(sk_sp<SkSVGNode>& element, Json& attributes) override {
    sends.push_back("SUB " + attributes.dump());
    Signal::sendSubstitute(element, attributes);
  }
  void sendDelete(sk_sp<SkSVGNode>& element) override {
    sends.push_back(std::string("DEL ") + element->getId().c_str());
    Signal::sendDelete(element);
  }
  void sendPackageWithDOM(const SkPackage& package, const std::vector<sk_sp<SkSVGDOM>>& pages) override {
    std::string line = "PKG " + package.toString();
    // A page that is null or has no root is written as [], so the number of brackets still equals
    // the number of pages.
    for (const auto& page : pages) line += std::string("[") + (page && page->getRoot() ? page->getRoot()->getId().c_str() : "") + "]";
    sends.push_back(line);
  }
  void sendDocumentRequest() override { sends.push_back("REQ"); }
  // Hands over the list and leaves it empty, so the next call returns only what was sent in
  // between. The headers in windows and pages are not touched.
  std::vector<std::string> take() { return std::exchange(sends, {}); }
  std::vector<std::string> sends;
  // Headers sent alone are kept apart from sends, so tests that compare the whole list of sends do
  // not meet them.
  void sendPackageOnly(const SkPackage& package) override {
    windows.push_back(package.fWindow);
    pages.push_back(package.fSelectPage.c_str());
  }
  std::vector<SkRect> windows;
  std::vector<std::string> pages;
};

// One line of text for each callback, in order of arrival, so a test can compare the whole
// sequence or count repeats.
class Events : public ViewerEvent {
 public:
  void onSlideChanged(const std::string& page) override { log.push_back("changed " + page); }
  void onSlideState(const std::string& page, const std::string& state) override {
    log.push_back("state " + page + " " + state);
  }
  void onMasterCanvasCoordsChanged(int l, int t, int w, int h) override {
    log.push_back("coords " + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(w) + "," +
                  std::to_string(h));
  }
  void onEditState(bool editing) override { log.push_back(editing ? "editing" : "not editing"); }
  void onGraphReconized(const std::string& json) override { log.push_back("graph " + json); }
  std::vector<std::string> log;
};

// Counts lines, not matches: a line that holds the part twice adds one. It searches everything
// captured so far, including set-up.
inline int countLines(const std::string& part) {
  int n = 0;
  for (const auto& line : svgtest::capturedLines()) n += line.message.find(part) != std::string::npos;
  return n;
}

inline bool logged(const std::string& part) { return countLines(part) > 0; }

inline SkColor pixel(const sk_sp<SkSurface>& surface, int x, int y) {
  SkPixmap pm;
  EXPECT_TRUE(surface->peekPixels(&pm));
  return pm.getColor(x, y);
}

// Looks at direct children of the root only, in document order; an element inside a group is not
// found. The returned pointers keep the nodes alive.
inline std::vector<sk_sp<SkSVGNode>> elementsOf(Slide* slide, SkSVGTag tag) {
  std::vector<sk_sp<SkSVGNode>> out;
  for (auto child = slide->root()->firstChild(); child; child = slide->root()->nextSibling(child))
    if (child->tag() == tag) out.push_back(child);
  return out;
}

// A state of 1 is a press and 0 a release, as drawRectangle() uses them.
inline rodezi::MouseButtonEvent button(int x, int y, int state, uint8_t which = 1, uint8_t clicks = 1) {
  rodezi::MouseButtonEvent e;
  e.x = x;
  e.y = y;
  e.button = which;
  e.state = state;
  e.clicks = clicks;
  return e;
}

inline rodezi::TouchFingerEvent finger(uint8_t type, int64_t id, float x, float y) {
  rodezi::TouchFingerEvent e;
  e.type = type;
  e.fingerId = id;
  e.x = x;
  e.y = y;
  e.pressure = 0.5f;
  return e;
}

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    svgtest::installLogCapture();
    auto* room = Singleton<RezizodiviRoom>::instance();
    room->userId = "u1";
    // User and master are the same, so the viewer is the master unless a test changes masterId.
    room->masterId = "u1";
    room->userNickname = "Me";
    room->canvasId = "board";
    metal::MTLDevice::setSystemDefault(std::make_shared<metal::MTLDevice>());
    metal::NSScreen::setMainScreen(std::make_shared<metal::NSScreen>(1.0));
    view_.window = std::make_shared<metal::NSWindow>();
    view_.window->screen = std::make_shared<metal::NSScreen>(1.0);
    resize(200, 100);
    makeViewer();
  }
  void TearDown() override {
    // Detaches before the viewer is destroyed. The checks cover tests that never attached a window
    // and a set-up that failed early.
    if (viewer_ && viewer_->window()) viewer_->detachWindow();
    viewer_.reset();
    Singleton<RezizodiviRoom>::replace(nullptr);
  }

  void makeViewer() {
    viewer_ = std::make_unique<Viewer>(&events_, signal_, [this] { ++repaints_; });
    const std::string resources = resourceText();
    ASSERT_EQ(viewer_->initialize(resources.data(), resources.size()), 0);
  }
  // Only sets the frame. Once a window is attached, the viewer and its window have to be told of
  // the new size as well.
  void resize(double w, double h) { view_.frame = {0, 0, w, h}; }
  // Also selects the page, so after several calls the last one is current.
  void page(const std::string& name = "/1") {
    const std::string text = rodezi::ConfigBuilder().content_template();
    viewer_->attachSlide(name, text.data(), text.size());
    viewer_->selectSlide(name);
  }
  void attach() { ASSERT_NE(viewer_->attachWindow(&view_), nullptr); }
  Slide* slide() { return viewer_->currentSlide(); }
  // One frame into a surface of the window's size in pixels.
  sk_sp<SkSurface> paint(int w = 200, int h = 100) {
    auto surface = SkSurface::MakeRasterN32Premul(w, h);
    // Opaque red first, so a pixel that the viewer leaves unpainted shows as red and not as chance
    // memory.
    surface->getCanvas()->clear(0xFFFF0000);
    viewer_->onPaint(surface.get());
    return surface;
  }
  void drawRectangle(int x0, int y0, int x1, int y1) {
    ASSERT_TRUE(slide()->setSlideMode("rectangle", {{"stroke", "#FF0000"}, {"fill", "#00FF00"}, {"stroke-width", 2}}));
    viewer_->setToolKind(Viewer::kDrawing);
    // Press, one move to the midpoint, one to the far corner, release: from 20 to 60 the pointer
    // passes 40.
    viewer_->onMouseButton(button(x0, y0, 1), rodezi::kNone);
    viewer_->onMouseMotion({(x0 + x1) / 2, (y0 + y1) / 2}, rodezi::kNone);
    viewer_->onMouseMotion({x1, y1}, rodezi::kNone);
    viewer_->onMouseButton(button(x1, y1, 0), rodezi::kNone);
  }
  // One period of the session's loop.
  sk_sp<SkSurface> frame() {
    viewer_->onAnimate();
    return paint();
  }
  void receive(canvas_comm::SvgOp op, const std::string& id, const char* data = nullptr) {
    // Builds a message with a single element operation and passes it on as bytes, so it takes the
    // same way through parsing as one from the session. The canvas id is the one set for the room
    // in SetUp. Without data the field stays unset, which suits an operation that needs only an
    // id.
    canvas_comm::Canvas canvas;
    canvas.set_canvas_id("board");
    canvas.set_type(canvas_comm::CANVAS_TYPE_SVG);
    auto* item = canvas.add_svg();
    item->set_op(op);
    item->set_id(id);
    if (data) item->set_data(data);
    const std::string bytes = canvas.SerializeAsString();
    signal_->onReceive(bytes.data(), bytes.size());
  }

  metal::NSView view_;
  Events events_;
  std::shared_ptr<RecordingSignal> signal_ = std::make_shared<RecordingSignal>();
  // Declared after the view, events and signal it uses, so it is destroyed before them even if
  // TearDown has not reset it.
  std::unique_ptr<Viewer> viewer_;
  int repaints_ = 0;
};

}  // namespace viewertest
