/*
 * Sets up everything a viewer needs to run one input, paints it on request and takes it down
 * again. The constructor creates the device and main screen once per process, fills in the room
 * singleton, then loads the resources, attaches and selects page "/1", and attaches the view last.
 * frame() animates, clears the surface to transparent and paints. The room and the signal outlive
 * a World, so the constructor writes the room fields it relies on each time.
 */
#pragma once
// One viewer with a page on a 160 × 120 native-view window stand-in, for the fuzzers: made anew
// for every input, with a messenger without transport shared by all of them.
#include <memory>
#include <string>

#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_surface.h"
#include "platform/metal/metal.h"
#include "rezizodivi/api/config_builder.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/signal.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/sync/image_transceiver.h"
#include "rezizodivi/view/viewer.h"
#include "rezizodivi/view/viewer_event.h"

namespace viewerfuzz {

constexpr char kResources[] =
    R"(<svg id="/rc" xmlns:xlink="http://www.w3.org/1999/xlink"><defs id="/rc/defs">)"
    R"(<marker id="/rc/defs/arrowStyle" orient="auto"><path id="/rc/defs/arrowStyle/h" d="M0 0L-9 -5L-9 5z"/></marker>)"
    R"(<path id="/rc/defs/select" d="M0 0L0 12L8 8z"/><path id="/rc/defs/pen" d="M0 0L6 6"/>)"
    R"(<pattern id="/rc/defs/dots" width="20" height="20" patternUnits="userSpaceOnUse">)"
    R"(<rect id="/rc/defs/dots/g" width="20" height="20" fill="#EDEFF2"/></pattern></defs></svg>)";

class Sink : public ViewerEvent {
 public:
  void onSlideChanged(const std::string&) override {}
  void onSlideState(const std::string&, const std::string&) override {}
  void onMasterCanvasCoordsChanged(int, int, int, int) override {}
  void onEditState(bool) override {}
  void onGraphReconized(const std::string&) override {}
};

class World {
 public:
  explicit World(bool master) {
    static const bool once = [] {
      metal::MTLDevice::setSystemDefault(std::make_shared<metal::MTLDevice>());
      metal::NSScreen::setMainScreen(std::make_shared<metal::NSScreen>(1.0));
      return true;
    }();
    (void)once;
    auto* room = Singleton<RezizodiviRoom>::instance();
    room->userId = "u1";
    room->masterId = master ? "u1" : "u9";
    room->userNickname = "Me";
    view_.frame = {0, 0, 160, 120};
    view_.window = std::make_shared<metal::NSWindow>();
    view_.window->screen = std::make_shared<metal::NSScreen>(1.0);
    viewer = std::make_unique<Viewer>(&sink_, signal(), [] {});
    // The array ends in a terminating zero, which the length leaves out.
    viewer->initialize(kResources, sizeof kResources - 1);
    const std::string page = rodezi::ConfigBuilder().content_template();
    viewer->attachSlide("/1", page.data(), page.size());
    viewer->selectSlide("/1");
    viewer->attachWindow(&view_);
  }
  ~World() {
    if (viewer->window()) viewer->detachWindow();
    // Members are destroyed in reverse order of declaration, so without this reset sink_ would go
    // before the viewer that was given its address.
    viewer.reset();
    Singleton<ImageTransceiver>::replace(nullptr);
  }
  void frame() {
    viewer->onAnimate();
    surface_->getCanvas()->clear(0);
    viewer->onPaint(surface_.get());
  }
  static const std::shared_ptr<Signal>& signal() {
    // The pointer is allocated once and never deleted, so no destructor runs for it at exit.
    static auto* shared = new std::shared_ptr<Signal>(std::make_shared<Signal>());
    return *shared;
  }

  std::unique_ptr<Viewer> viewer;

 private:
  Sink sink_;
  metal::NSView view_;
  sk_sp<SkSurface> surface_ = SkSurface::MakeRasterN32Premul(160, 120);
};

}  // namespace viewerfuzz
