// The cursor layer on the virtual clock, sending through a real messenger over a recording
// loopback transport: what leaves is read back from the recorded canvases.
#include "rezizodivi/view/cursor_layer.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_surface.h"
#include "platform/gfx/xml/sk_dom.h"
#include "platform/rtcbase/virtual_clock.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/signal.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/svg/sk_svg_use.h"
#include "rezizodivi/svg/tests/log_capture.h"
#include "rezizodivi/sync/canvas_comm.pb.h"
#include "rezizodivi/sync/loopback_transport.h"
#include "rezizodivi/sync/tests/recording_transport_event.h"

namespace {

using namespace std::chrono_literals;
using Json = SVGModel::Json;

// The page holds no cursor, so a local cursor found later was made by the layer.
constexpr char kCursorTemplate[] =
    R"(<svg id="/cursor" zorder="1000" xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"/>)";

// The shapes: a red 4 × 4 square for "select", a blue one for "eraser".
class Resources : public SVGModel {
 public:
  Resources() {
    static const char kText[] =
        R"(<svg id="/rc" xmlns:xlink="http://www.w3.org/1999/xlink"><defs id="/rc/defs">)"
        R"(<rect id="/rc/defs/select" x="0" y="0" width="4" height="4" fill="#FF0000"/>)"
        R"(<rect id="/rc/defs/eraser" x="0" y="0" width="4" height="4" fill="#0000FF"/>)"
        R"(</defs></svg>)";
    // The length leaves out the terminating zero of the array.
    makeDOM(kText, sizeof(kText) - 1, nullptr, nullptr);
  }
};

// Keeps what the layer asks the messenger for, at what virtual time, and passes it on.
class RecordingSignal : public Signal {
 public:
  // Each override records the call first and then forwards it, so a test can check both what was
  // asked for and what went out on the wire.
  void sendSubstitute(sk_sp<SkSVGNode>& element, Json& attributes) override {
    calls.push_back(at() + " SUB " + attributes.dump());
    Signal::sendSubstitute(element, attributes);
  }
  void sendFullVolume(sk_sp<SkSVGNode>& element) override {
    // The cast is unchecked and relies on these tests sending nothing but "use" elements.
    const auto* use = static_cast<const SkSVGUse*>(element.get());
    const auto& display = use->presentationAttributes().fDisplay;
    calls.push_back(at() + " FULL " + element->getId().c_str() + " " + std::to_string(int(use->getX().value())) + "," +
                    std::to_string(int(use->getY().value())) + " " + use->getHref().iri().c_str() +
                    (display.isValue() && *display == SkSVGDisplay::kNone ? " hidden" : ""));
    Signal::sendFullVolume(element);
  }
  // Hands over the records and leaves the list empty, so the next take shows just what was called
  // since.
  std::vector<std::string> take() { return std::exchange(calls, {}); }
  int64_t t0 = rtc::TimeMillis();

 private:
  // Milliseconds since t0, which SetUp sets just before it builds the layer; "66" therefore means
  // 66 ms after construction.
  std::string at() const { return std::to_string(rtc::TimeMillis() - t0); }
  std::vector<std::string> calls;
};

// Runs a layer against a recording signal and a loopback transport on virtual time. The user is
// the master unless a test calls participant().
class CursorLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    svgtest::installLogCapture();
    auto* room = Singleton<RezizodiviRoom>::instance();
    room->userId = "u1";
    room->masterId = "u1";
    room->canvasId = "board";
    // The transport is attached and recording before the layer exists, so even a send made during
    // construction would be caught.
    signal_->attachTransport(transport_);
    transport_->startRecord();
    signal_->t0 = rtc::TimeMillis();
    layer_ = std::make_unique<CursorLayer>(sk_app::Window::kRaster_BackendType, signal_, resources_);
    ASSERT_TRUE(layer_->setSVG("/cursor", kCursorTemplate, sizeof(kCursorTemplate) - 1));
  }
  void TearDown() override {
    // The layer goes before the transport is detached, and the room is replaced last because it is
    // shared beyond the fixture.
    layer_.reset();
    signal_->detachTransport();
    Singleton<RezizodiviRoom>::replace(nullptr);
  }

  // With another user as master, "u1" keeps its id and its cursor but is no longer the one who
  // sends.
  void participant() { Singleton<RezizodiviRoom>::instance()->masterId = "boss"; }

  // What left on the wire, one line per operation: "SUBSTITUTION <use .../>". Runs the clock
  // on until everything has left.
  std::vector<std::string> drain() {
    // The first run lets queued sends reach the recorder. Playing the record back queues
    // deliveries in turn, so the clock has to run a second time before sink_ is complete.
    while (clock_.RunToNextDue()) {
    }
    transport_->stopRecord();
    transport_->loopback();
    while (clock_.RunToNextDue()) {
    }
    std::vector<std::string> out;
    for (const auto& bytes : sink_.data()) {
      canvas_comm::Canvas canvas;
      EXPECT_TRUE(canvas.ParseFromString(bytes));
      for (const auto& s : canvas.svg()) {
        const std::string op = canvas_comm::SvgOp_Name(s.op());
        // Keeps what follows the last underscore of the enum name, such as SUBSTITUTION.
        out.push_back(op.substr(op.rfind('_') + 1) + " " + s.data());
      }
    }
    seen_ += sink_.data().size();
    // The whole sink is parsed on each call; reported_ skips the operations returned before.
    std::vector<std::string> fresh(out.begin() + long(reported_), out.end());
    reported_ = out.size();
    transport_->startRecord();
    return fresh;
  }

  // Moves the clock and runs one animation step.
  bool stepAfter(std::chrono::milliseconds ms) {
    // Time passes first, then one step runs, so whatever falls due within the wait is handled by
    // that step. The result is the layer's wish to repaint.
    clock_.RunFor(ms);
    return layer_->animate();
  }

  // Needs an existing local cursor, so call it after show. It looks the element up anew each time
  // because setSVG can put another one in its place.
  const SkSVGUse& use() { return *static_cast<const SkSVGUse*>(layer_->localCursor().get()); }

  // Declared first, so the clock is in place before the members that read the time and outlives
  // them.
  rtc::VirtualClock clock_;
  synctest::RecordingTransportEvent sink_;
  std::shared_ptr<LoopbackTransport> transport_ = std::make_shared<LoopbackTransport>(&sink_);
  std::shared_ptr<RecordingSignal> signal_ = std::make_shared<RecordingSignal>();
  std::shared_ptr<Resources> resources_ = std::make_shared<Resources>();
  std::unique_ptr<CursorLayer> layer_;
  size_t seen_ = 0, reported_ = 0;
};

TEST_F(CursorLayerTest, TheFirstShowMakesTheCursorOutsideTheWindowAndSendsItAtOnce) {
  EXPECT_EQ(layer_->localCursor(), nullptr) << "loading the page makes no cursor";
  EXPECT_EQ(layer_->localCursorId(), "/cursor/u1");
  layer_->show("select");
  ASSERT_NE(layer_->localCursor(), nullptr);
  // The position is a placeholder until the first mouse motion; the shape is set locally at once,
  // though it is sent later.
  EXPECT_EQ(use().getX().value(), -100);
  EXPECT_EQ(use().getY().value(), -100);
  EXPECT_STREQ(use().getHref().iri().c_str(), "/rc/defs/select");
  // The creation leaves at once, before any animation step, with the shape still empty; the
  // shape follows at the first step 66 ms after construction.
  EXPECT_EQ(signal_->take(), std::vector<std::string>{"0 FULL /cursor/u1 -100,-100 "});
  EXPECT_TRUE(stepAfter(10ms)) << "the page changed: repaint";
  // This brings the clock to 65 ms, one short of the interval, and the next step to exactly 66.
  EXPECT_FALSE(stepAfter(55ms));
  EXPECT_TRUE(signal_->take().empty());
  EXPECT_FALSE(stepAfter(1ms)) << "nothing changed, nothing to repaint";
  EXPECT_EQ(signal_->take(), std::vector<std::string>{"66 FULL /cursor/u1 -100,-100 /rc/defs/select"});

  // Both left the board as whole elements.
  const auto wire = drain();
  // The exact count shows that nothing else was sent besides the creation and the shape.
  ASSERT_EQ(wire.size(), 2u);
  EXPECT_EQ(wire[0].substr(0, 25), R"(FULL <use id="/cursor/u1")");
  EXPECT_NE(wire[0].find(R"(x="-100" y="-100" xlink:href="")"), std::string::npos) << wire[0];
  // The wire text carries the "#" of a local reference, which iri() leaves out.
  EXPECT_NE(wire[1].find(R"(xlink:href="#/rc/defs/select")"), std::string::npos) << wire[1];
}

TEST_F(CursorLayerTest, FiveMovesWithinTheIntervalLeaveAsOneSubstitutionWithTheLastPosition) {
  layer_->show("select");
  // Gets the pending shape sent at 66 ms, so that the next send is due at 132.
  stepAfter(66ms);
  signal_->take();
  // The steps run at 76 to 116 ms, all before the next send is due, and each move replaces the
  // position of the one before.
  for (int i = 1; i <= 5; ++i) {
    stepAfter(10ms);
    layer_->onMouseMotion(10 * i, 20 * i);
  }
  EXPECT_EQ(use().getX().value(), 50) << "the local cursor follows at once";
  stepAfter(15ms);
  EXPECT_TRUE(signal_->take().empty()) << "65 ms after the last send";
  stepAfter(1ms);
  // The second step, at 133 ms, would add another record if the position were still marked as
  // unsent.
  stepAfter(1ms);
  EXPECT_EQ(signal_->take(), std::vector<std::string>{R"(132 SUB {"x":50.0,"y":100.0})"});

  const auto wire = drain();
  ASSERT_FALSE(wire.empty());
  // A change of position alone goes out with just x and y, not as the whole element.
  EXPECT_EQ(wire.back().substr(0, 13), "SUBSTITUTION ");
  EXPECT_NE(wire.back().find(R"(x="50" y="100")"), std::string::npos) << wire.back();
}

TEST_F(CursorLayerTest, LeavingAndMovingInOneIntervalSendTheWholeElementOnce) {
  layer_->show("select");
  stepAfter(66ms);
  signal_->take();
  layer_->onMouseLeave();
  // The move does not undo the leave: the cursor is still hidden when it is sent, now at the new
  // position.
  layer_->onMouseMotion(7, 8);
  stepAfter(66ms);
  // A further full interval gives a leftover substitution the chance to show up. There is none,
  // because the whole element already carried the position.
  stepAfter(66ms);
  EXPECT_EQ(signal_->take(), std::vector<std::string>{"132 FULL /cursor/u1 7,8 /rc/defs/select hidden"})
      << "no separate substitution";
}

TEST_F(CursorLayerTest, ASecondShowOfTheSameShapeMarksNothingButNoneMarksEveryTime) {
  layer_->show("select");
  stepAfter(66ms);
  signal_->take();
  layer_->show("select");
  // The interval has passed in full, so the silence comes from the unchanged shape and not from
  // waiting.
  stepAfter(66ms);
  EXPECT_TRUE(signal_->take().empty());
  layer_->show("none");
  stepAfter(66ms);
  EXPECT_EQ(signal_->take().size(), 1u);
  // The same call again is sent again, unlike the repeated "select" above; the reference is empty
  // both times.
  layer_->show("none");
  stepAfter(66ms);
  EXPECT_EQ(signal_->take().size(), 1u);
  EXPECT_STREQ(use().getHref().iri().c_str(), "");
}

TEST_F(CursorLayerTest, AParticipantsCursorFollowsLocallyAndNothingIsSent) {
  // Switched before the first show, since a master's first show sends the new cursor at once.
  participant();
  layer_->show("select");
  layer_->onMouseEnter();
  layer_->onMouseMotion(30, 40);
  // 100 ms is more than the interval, so a pending send would have left by now.
  EXPECT_TRUE(stepAfter(100ms));
  EXPECT_EQ(use().getX().value(), 30);
  EXPECT_TRUE(signal_->take().empty());
  // Checks the wire as well, which would catch a send that went past the two recorded calls.
  EXPECT_TRUE(drain().empty());
}

TEST_F(CursorLayerTest, APackageKeepsTheLocalCursorsShapePositionAndDisplay) {
  layer_->show("eraser");
  layer_->onMouseMotion(12, 34);
  layer_->onMouseLeave();
  // Sends what is pending, and the take after it clears the record, so the final check of this
  // test sees the sends of both packages below and nothing earlier.
  stepAfter(66ms);
  signal_->take();

  // A package that has this user's cursor elsewhere and without shape, and another's.
  const std::string withMine =
      R"(<svg id="/cursor" xmlns:xlink="http://www.w3.org/1999/xlink"><use id="/cursor/u1" x="500" y="500" xlink:href=""/>)"
      R"(<use id="/cursor/u2" x="1" y="2" xlink:href="#/rc/defs/select"/></svg>)";
  SkDOM xml;
  ASSERT_TRUE(xml.build(withMine.data(), withMine.size()));
  ASSERT_TRUE(layer_->setSVG("/cursor", xml, xml.getRootNode()));
  // The values set before the package win over its 500, 500 and empty shape.
  EXPECT_EQ(use().getX().value(), 12);
  EXPECT_EQ(use().getY().value(), 34);
  EXPECT_STREQ(use().getHref().iri().c_str(), "/rc/defs/eraser");
  EXPECT_EQ(*use().presentationAttributes().fDisplay, SkSVGDisplay::kNone);
  // Another user's cursor is taken from the package as it comes.
  EXPECT_NE(layer_->findElementById("/cursor/u2"), nullptr);
  const auto info = svgtest::messages('I');
  EXPECT_NE(std::find(info.begin(), info.end(),
                      R"(<CursorLayer>: use local cursor attrs: {"display":"none","x":12.0,"y":34.0})"),
            info.end());

  // A package without it: a new cursor at (-100, -100) with the old shape only.
  const std::string without = R"(<svg id="/cursor" xmlns:xlink="http://www.w3.org/1999/xlink"/>)";
  SkDOM other;
  ASSERT_TRUE(other.build(without.data(), without.size()));
  ASSERT_TRUE(layer_->setSVG("/cursor", other, other.getRootNode()));
  ASSERT_NE(layer_->localCursor(), nullptr);
  EXPECT_EQ(use().getX().value(), -100);
  EXPECT_STREQ(use().getHref().iri().c_str(), "/rc/defs/eraser");
  // Position and display are not carried over here, so the cursor hidden before is visible again.
  EXPECT_FALSE(use().presentationAttributes().fDisplay.isValue());
  // The one record belongs to the second package; the first, which already held this user's
  // cursor, caused no send. Its shape is still empty because the old one is put back after the
  // sending.
  EXPECT_EQ(signal_->take(), std::vector<std::string>{"66 FULL /cursor/u1 -100,-100 "}) << "made and sent at once";
}

TEST_F(CursorLayerTest, BadPagesAndRequestsAreRefusedWithTheirLines) {
  layer_->show("select");
  signal_->take();
  // Four bytes of an unfinished tag: the parser's line and the layer's line are both logged, in
  // that order, as the list below expects.
  EXPECT_FALSE(layer_->setSVG("/cursor", "<svg", 4));
  EXPECT_NE(layer_->localCursor(), nullptr) << "the old page stays";

  layer_->remoteRequestElement("/cursor/nobody");
  participant();  // answered whoever asks and whoever owns it
  // The answer comes without an animation step, hence at 0 ms, and holds the current shape
  // although no step has sent it yet.
  layer_->remoteRequestElement("/cursor/u1");
  const auto errors = svgtest::messages('E');
  EXPECT_EQ(errors, (std::vector<std::string>{"<SVGModel>: parse and build svg dom failed.",
                                              "<CursorLayer>: load svg failed!!! do something now!!!",
                                              "<CursorLayer>: remote request element id:/cursor/nobody, but not found"}));
  EXPECT_EQ(signal_->take(), std::vector<std::string>{"0 FULL /cursor/u1 -100,-100 /rc/defs/select"});
}

TEST_F(CursorLayerTest, OthersAreDrawnThroughTheViewAndTheLocalCursorInWindowUnits) {
  const std::string text =
      R"(<use id="/cursor/u2" x="10" y="10" xlink:href="#/rc/defs/eraser"/>)";
  SkDOM xml;
  ASSERT_TRUE(xml.build(text.data(), text.size()));
  // The page has no element with this id, so the full update adds it.
  ASSERT_TRUE(layer_->remoteUpdateElement(xml, xml.getRootNode(), UpdateMode::Full));
  layer_->show("select");
  layer_->onMouseMotion(30, 5);
  // Uses up the pending change, so that the repaint asked for further down stems from the second
  // move alone.
  layer_->animate();

  auto surface = SkSurface::MakeRasterN32Premul(100, 100);
  const SkMatrix view = SkMatrix::Scale(3, 3);
  // The view scales by 3 and the window by 2; with different factors the pixels show which one
  // each cursor was drawn with.
  layer_->draw(surface->getCanvas(), view, 2.0f);
  SkPixmap pixels;
  ASSERT_TRUE(surface->peekPixels(&pixels));
  // The other cursor at page (10, 10) × 3, 12 px wide; the local one at window (30, 5) × 2, 8 px.
  EXPECT_EQ(pixels.getColor(31, 31), SK_ColorBLUE);
  // The square covers 30 to 42, so 41 is just inside and 43 just outside.
  EXPECT_EQ(pixels.getColor(41, 41), SK_ColorBLUE);
  EXPECT_EQ(pixels.getColor(43, 43), SK_ColorTRANSPARENT);
  EXPECT_EQ(pixels.getColor(61, 11), SK_ColorRED);
  EXPECT_EQ(pixels.getColor(67, 17), SK_ColorRED);
  // The local square runs from x = 60 to 68; scaled by the view it would start at 90 instead.
  EXPECT_EQ(pixels.getColor(69, 11), SK_ColorTRANSPARENT);

  // The cached picture is drawn again until the page changes.
  layer_->onMouseMotion(0, 0);  // changes the page, but the picture stays until animate
  // A new surface starts transparent, so a red pixel can't be left over from the drawing before.
  auto second = SkSurface::MakeRasterN32Premul(100, 100);
  layer_->draw(second->getCanvas(), view, 2.0f);
  ASSERT_TRUE(second->peekPixels(&pixels));
  EXPECT_EQ(pixels.getColor(61, 11), SK_ColorRED);
  EXPECT_TRUE(layer_->animate());
  auto third = SkSurface::MakeRasterN32Premul(100, 100);
  layer_->draw(third->getCanvas(), view, 2.0f);
  ASSERT_TRUE(third->peekPixels(&pixels));
  // The step has dropped the old picture: the cursor has left (60, 10) and is drawn at the origin.
  EXPECT_EQ(pixels.getColor(61, 11), SK_ColorTRANSPARENT);
  EXPECT_EQ(pixels.getColor(1, 1), SK_ColorRED);
}

}  // namespace
