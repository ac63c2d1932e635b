/*
 * Puts recorders in place of the messenger, selector, prompts, cursor, grid and event sink, so
 * that a test can compare what a page sent and asked for with plain strings and counters. SetUp
 * saves three singletons, makes new recorders and loads an empty 400 by 300 page wired to them.
 * Gestures then enter through the page's mouse handlers, and their effects land in the records,
 * which forget() clears between steps. TearDown destroys the page before it puts the singletons
 * back.
 */
#pragma once
// A page with recording stand-ins for the messenger, the overlays and the viewer, and helpers
// that drive one pointer gesture the way the viewer does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/raster/sk_surface.h"
#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/model/slide.h"
#include "rezizodivi/svg/sk_svg_shape.h"
#include "rezizodivi/svg/tests/log_capture.h"

namespace slidetest {

using Json = nlohmann::ordered_json;

// Every send as one line: "full ID v3 @1", "sub ID {...} @1", "delete ID v2 @4", "request ID";
// "@n" is the time stamp, shared by the operations of one batch.
class RecordingSignal : public Signal {
 public:
  void sendFullVolume(sk_sp<SkSVGNode>& e) override { sent.push_back("full " + describe(e) + stamp()); }
  // The line also carries the version: attributes {"x":1} on version 3, as the first send, give
  // 'sub ID {"x":1} v3 @1'.
  void sendSubstitute(sk_sp<SkSVGNode>& e, Json& attrs) override {
    sent.push_back("sub " + std::string(e->getId().c_str()) + " " + attrs.dump() + " v" +
                   std::to_string(e->getVersion()) + stamp());
    // attrs is the caller's own object and is null after the send, so it has to be dumped before
    // this.
    attrs = Json();
  }
  void sendDelete(sk_sp<SkSVGNode>& e) override { sent.push_back("delete " + describe(e) + stamp()); }
  // Requests carry no time stamp and do not advance the clock.
  void sendElementRequest(const std::string& id) override { sent.push_back("request " + id); }
  // Takes one tick for the whole batch. A single send, a batch of two and another single send are
  // stamped @1, @2, @2, @3.
  void startBatchSend() override {
    batch_ = ++clock_;
    inBatch_ = true;
  }
  // The clock stays where it is, so an empty batch still uses up a number.
  void endBatchSend() override { inBatch_ = false; }
  // The clock starts over as well, so the first send after a reset is @1 again.
  void reset() {
    sent.clear();
    clock_ = batch_ = 0;
    inBatch_ = false;
  }

  std::vector<std::string> sent;

 private:
  static std::string describe(const sk_sp<SkSVGNode>& e) {
    return std::string(e->getId().c_str()) + " v" + std::to_string(e->getVersion());
  }
  // Outside a batch this advances the clock, so it must be called once for each recorded line.
  std::string stamp() { return " @" + std::to_string(inBatch_ ? batch_ : ++clock_); }
  int clock_ = 0;
  int batch_ = 0;
  bool inBatch_ = false;
};

// Answers the page's questions about grips, centre, focal and pivot from public fields that a test
// sets, and logs selector calls as text in calls.
class FakeSelectorManager : public SelectorManager {
 public:
  // Logs into its owner through a plain pointer, so it must not be used once the manager is gone.
  class FakeSelector : public Selector {
   public:
    FakeSelector(FakeSelectorManager* owner, std::string id) : owner_(owner), id_(std::move(id)) {}
    void reset(const sk_sp<SkSVGNode>&) override {}
    void update() const override {}
    // The cast cuts towards zero: a move by 2.9,-2.9 is logged as "2,-2".
    void translate(SkPoint& d) override {
      owner_->calls.push_back("translate " + id_ + " " + std::to_string(int(d.fX)) + "," + std::to_string(int(d.fY)));
    }
    void showGrips(bool show) const override { owner_->calls.push_back(std::string(show ? "show " : "hide ") + id_); }

   private:
    FakeSelectorManager* owner_;
    std::string id_;
  };

  // Makes one selector per element at the first request and returns the same one afterwards. The
  // key is the element's address and holds no reference to it.
  std::shared_ptr<Selector> requestSelector(const sk_sp<SkSVGNode>& e) override {
    auto& s = selectors[e.get()];
    if (!s) s = std::make_shared<FakeSelector>(this, e->getId().c_str());
    return s;
  }
  // The release is logged even for an element that never had a selector; the erase then does
  // nothing.
  void releaseSelector(const sk_sp<SkSVGNode>& e) override {
    selectors.erase(e.get());
    calls.push_back(std::string("release ") + e->getId().c_str());
  }
  void reshape() override { ++reshapes; }
  void updateRubberBox(const Json& attrs) override {
    rubber = attrs;
    calls.push_back("rubber " + attrs.dump());
  }
  SkRect getRubberBandBoxBBOX() override { return band; }
  bool gripsShown() override { return grip != nullptr; }
  // A hit needs a grip to be set and a distance strictly below 3. With gripAt at 0,0 the point 2,2
  // hits (about 2.83) and 3,0 misses.
  sk_sp<SkSVGNode> selectGrips(const SkSVGLengthContext&, SkPoint p) override {
    return grip && SkPoint::Distance(p, gripAt) < 3 ? grip : nullptr;
  }
  // The null test matters while grip is unset: a null element would otherwise equal it and count
  // as a grip.
  bool isResizeGrips(const sk_sp<SkSVGNode>& n) override { return n && n == grip; }
  std::string getResizeCursor(const sk_sp<SkSVGNode>&) override { return "resize-NWSE"; }
  SkPoint getGripsCenter() override { return center; }
  std::pair<int, SkPoint> getFocal(sk_sp<SkSVGNode>) override { return {focalIndex, focal}; }
  std::pair<int, SkPoint> getPivot(sk_sp<SkSVGNode>) override { return {pivotIndex, pivot}; }
  SkPoint getResizablePoint(int) override { return {0, 0}; }

  std::map<const SkSVGNode*, std::shared_ptr<Selector>> selectors;
  std::vector<std::string> calls;
  int reshapes = 0;
  Json rubber;
  SkRect band = SkRect::MakeEmpty();
  sk_sp<SkSVGNode> grip;
  SkPoint gripAt{0, 0}, center{0, 0}, focal{0, 0}, pivot{0, 0};
  int focalIndex = 0, pivotIndex = 4;
};

class FakePromptManager : public PromptManager {
 public:
  void requestPrompt(const sk_sp<SkSVGNode>& e) override { prompts.push_back(e->getId().c_str()); }
  std::vector<std::string> prompts;
};

class FakeCursorLayer : public CursorLayer {
 public:
  void show(const char* c) override { cursors.push_back(c); }
  std::vector<std::string> cursors;
};

// Snaps to a grid of 10 while shown.
class FakeGridManager : public GridManager {
 public:
  // Changes the point in place. Halves round away from zero: 14 becomes 10, 15 becomes 20 and -15
  // becomes -20.
  void maySnapGrid(SkPoint& p) override {
    if (!shown) return;
    p = {std::round(p.fX / 10) * 10, std::round(p.fY / 10) * 10};
  }
  bool shown = false;
};

class RecordingEvents : public SlideEvent {
 public:
  void onSlideState(const std::string& page, const std::string& state) override {
    states.push_back(page + " " + state);
  }
  void onEditState(bool e) override { edits.push_back(e); }
  void onGraphReconized(const std::string& json) override { graphs.push_back(json); }
  std::vector<std::string> states;
  std::vector<bool> edits;
  std::vector<std::string> graphs;
};

// Records the attribute objects the page creates elements from, in their order.
class TestSlide : public Slide {
 public:
  using Slide::Slide;
  // Recorded before the base call, so an attempt that yields no element is in the list too.
  sk_sp<SkSVGNode> createElement(const std::string& tag, const Json& attrs) override {
    created.push_back(tag + " " + attrs.dump());
    return Slide::createElement(tag, attrs);
  }
  std::vector<std::string> created;
};

class SlideTest : public ::testing::Test {
 protected:
  static constexpr const char* kPage = "<svg id=\"/0\" width=\"400\" height=\"300\"/>";

  void SetUp() override {
    svgtest::installLogCapture();
    signal = std::make_shared<RecordingSignal>();
    selector = std::make_shared<FakeSelectorManager>();
    prompts = std::make_shared<FakePromptManager>();
    cursor = std::make_shared<FakeCursorLayer>();
    grid = std::make_shared<FakeGridManager>();
    // Assigned rather than replaced: the page is given the address of this member.
    events = RecordingEvents();
    textPos.clear();
    // Copied before the fields below are changed, so that TearDown can undo these changes and
    // those a test makes.
    room_ = *Singleton<RezizodiviRoom>::instance();
    config_ = *Singleton<rodezi::ConfigAttrs>::instance();
    permission_ = *Singleton<rodezi::PermissionAttr>::instance();
    auto* room = Singleton<RezizodiviRoom>::instance();
    room->userId = "u1";
    room->userNickname = "Me";
    // The local user is the master too, as both ids are "u1".
    room->masterId = "u1";
    resources = std::make_shared<SVGModel>();
    const char res[] = "<svg id=\"/\"/>";
    resources->makeDOM(res, sizeof res - 1, nullptr, nullptr);
    slide = std::make_unique<TestSlide>(
        &events, signal, resources, cursor, grid, prompts, selector, [this](int x, int y) { textPos.push_back({x, y}); },
        [](int& w, int& h, SkMatrix& m) {
          // The same size as the page in kPage, under an identity matrix.
          w = 400;
          h = 300;
          m.reset();
        });
    // A failure here keeps the test body from running, so tests may use slide without checking it.
    ASSERT_TRUE(slide->setSVG("/0", kPage, std::strlen(kPage)));
    surface = SkSurface::MakeRasterN32Premul(400, 300);
  }
  // The page goes first, while the singletons still hold the values it was used with.
  void TearDown() override {
    slide.reset();
    *Singleton<RezizodiviRoom>::instance() = room_;
    *Singleton<rodezi::ConfigAttrs>::instance() = config_;
    *Singleton<rodezi::PermissionAttr>::instance() = permission_;
  }

  // Clears the records of the stand-ins.
  void forget() {
    // Not everything is cleared: the selector map, the reshape count, the last rubber band
    // attributes, events.edits, events.graphs and textPos keep their contents.
    signal->reset();
    selector->calls.clear();
    prompts->prompts.clear();
    cursor->cursors.clear();
    events.states.clear();
    slide->created.clear();
    svgtest::clearCapturedLines();
  }

  // The assertion returns from this helper alone; the calling test is marked as failed but runs
  // on.
  void mode(const std::string& name, const Json& attrs = Json::object()) { ASSERT_TRUE(slide->setSlideMode(name, attrs)); }

  // A gesture's press and moves as the viewer drives them; the event, for its release.
  GraphEvent pressAndMove(const std::vector<SkPoint>& points, int modifiers = 0) {
    // points must not be empty, as the first one is the press.
    GraphEvent e;
    e.fDownPos = e.fLastPos = e.fPos = points.front();
    e.fModifiers = modifiers;
    slide->onMouseDown(&e);
    for (size_t i = 1; i < points.size(); ++i) {
      // Each move carries its predecessor's position. For points A, B, C the moves see A to B,
      // then B to C.
      e.fLastPos = e.fPos;
      e.fPos = points[i];
      slide->onMouseMove(&e);
    }
    return e;
  }

  // One gesture: press, moves, release.
  void gesture(std::vector<SkPoint> points, int modifiers = 0) {
    GraphEvent e = pressAndMove(points, modifiers);
    // The release happens where the last move ended, so both positions are equal.
    e.fLastPos = e.fPos;
    slide->onMouseUp(&e);
  }

  // A pen stroke through the points, resting at its end until the page has recognised it.
  GraphEvent restingStroke(const std::vector<SkPoint>& points) {
    // The pen is still down on return; the caller passes the event to onMouseUp to end the stroke.
    GraphEvent e = pressAndMove(points);
    slide->checkStale();
    return e;
  }

  // The recognition preview's points, as its path data set them.
  std::vector<SkPoint> previewPoints() {
    // Empty when there is no preview. The cast below relies on the preview being a path element.
    std::vector<SkPoint> out;
    if (!slide->ocrNode()) return out;
    const SkPath& path = static_cast<SkSVGPath*>(slide->ocrNode().get())->path();
    for (int i = 0; i < path.countPoints(); ++i) out.push_back(path.getPoint(i));
    return out;
  }

  // Draws the page so that its shapes answer hit tests.
  void paint() { slide->draw(surface->getCanvas()); }

  // An element of the local user (or another) drawn directly into the page.
  sk_sp<SkSVGNode> add(const std::string& tag, Json attrs, const std::string& user = "u1") {
    // Shared by all tests of the process, so generated ids do not repeat. The first is
    // "/0/9_101@u1@N"; an id given in attrs is kept.
    static int n = 100;
    if (!attrs.contains("id")) attrs["id"] = "/0/9_" + std::to_string(++n) + "@" + user + "@N";
    auto e = slide->createElement(tag, attrs);
    slide->root()->appendChild(e);
    return e;
  }

  RecordingEvents events;
  std::shared_ptr<RecordingSignal> signal = std::make_shared<RecordingSignal>();
  std::shared_ptr<FakeSelectorManager> selector = std::make_shared<FakeSelectorManager>();
  std::shared_ptr<FakePromptManager> prompts = std::make_shared<FakePromptManager>();
  std::shared_ptr<FakeCursorLayer> cursor = std::make_shared<FakeCursorLayer>();
  std::shared_ptr<FakeGridManager> grid = std::make_shared<FakeGridManager>();
  std::shared_ptr<SVGModel> resources;
  std::unique_ptr<TestSlide> slide;
  sk_sp<SkSurface> surface;
  std::vector<std::pair<int, int>> textPos;

 private:
  RezizodiviRoom room_;
  rodezi::ConfigAttrs config_;
  rodezi::PermissionAttr permission_;
};

}  // namespace slidetest
