// The messenger over the message-bus transport and the real client, against the test broker
// on loopback, directly and through a lossy relay.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "mqzclient/tests/mqz_test_broker.h"
#include "platform/gfx/core/sk_stream.h"
#include "quic/test_tools/test_certificates.h"
#include "quic/test_tools/udp_relay.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/signal.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/svg/sk_svg_dom.h"
#include "rezizodivi/svg/tests/log_capture.h"
#include "rezizodivi/sync/canvas_comm.pb.h"
#include "rezizodivi/sync/mqz_transport.h"
#include "rezizodivi/sync/tests/recording_transport_event.h"

namespace {

using Json = nlohmann::ordered_json;
using synctest::eventually;

// What the session does with its transport: hands it to the messenger once subscribed and
// passes every received buffer on.
class Session : public synctest::RecordingTransportEvent {
 public:
  Session(Signal* signal) : signal_(signal) {}
  // Attached before the success is recorded: the test starts sending once it sees it.
  void onSubscribeSuccess() override {
    // The transport member must be filled in before subscribe() is called, or a null pointer would
    // be attached here.
    signal_->attachTransport(transport);
    RecordingTransportEvent::onSubscribeSuccess();
  }
  // Replaces the recording version, so received buffers go to the messenger and do not appear in
  // whats(). That keeps the wait for exactly one "subscribed" in exchange() valid.
  void onReceiveData(const char* data, size_t length) override { signal_->onReceive(data, length); }
  // Set after construction, because the transport needs the session's address first.
  std::shared_ptr<Transport> transport;

 private:
  Signal* signal_;
};

// A payload that does not parse fails the test but still adds an entry, so indexes keep matching
// the broker's list of publications.
std::vector<canvas_comm::Canvas> parsed(const std::vector<std::string>& payloads) {
  std::vector<canvas_comm::Canvas> out;
  for (const auto& p : payloads) {
    canvas_comm::Canvas c;
    EXPECT_TRUE(c.ParseFromString(p));
    out.push_back(std::move(c));
  }
  return out;
}

std::string describe(const canvas_comm::Svg& s) {
  // Cuts the 7 characters of "SVG_OP_", so SVG_OP_DRAW_FULL on /1/B reads "DRAW_FULL /1/B".
  return canvas_comm::SvgOp_Name(s.op()).substr(7) + " " + s.id();
}

// Holds a page of six rectangles, /1/A to /1/E and /1/X, for the messenger to send edits of.
// Signal is declared last and so is destroyed first, while the page and the broker still exist.
class SignalBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    svgtest::installLogCapture();
    ASSERT_TRUE(broker_.Start());
    auto* room = Singleton<RezizodiviRoom>::instance();
    // The same name serves as canvas id, as topic and in the canvases sent by the pretended peer.
    room->canvasId = "board-bus";
    room->conferenceUserId = "41";
    std::string text = "<svg id=\"/1\">";
    for (char c : std::string("ABCDEX")) text += std::string("<rect id=\"/1/") + c + "\" x=\"0\" y=\"0\" width=\"1\" height=\"1\"/>";
    text += "</svg>";
    SkMemoryStream stream(text.data(), text.size());
    dom_ = SkSVGDOM::Builder().make(stream);
    ASSERT_TRUE(dom_);
  }
  void TearDown() override { Singleton<RezizodiviRoom>::replace(nullptr); }
  // Dereferences the lookup without a check, so the letter must be one of those put on the page in
  // SetUp.
  sk_sp<SkSVGNode>& node(char c) { return *dom_->findNodeById((std::string("/1/") + c).c_str()); }
  void sub(char c, Json values) { signal_.sendSubstitute(node(c), values); }

  // Subscribes through `url`, then checks both directions.
  void exchange(const std::string& url) {
    Session session(&signal_);
    auto transport = std::make_shared<MQZTransport>(&session);
    session.transport = transport;
    ASSERT_EQ(transport->init(), 0);
    transport->subscribe(url, "board-bus");
    ASSERT_TRUE(eventually([&] { return session.whats() == std::vector<std::string>{"subscribed"}; }, 20000));

    // A batch: one canvas whose items show how edits of one element merge.
    signal_.startBatchSend();
    // Two changes of the same attribute leave one item with the later value, x="2".
    sub('A', {{"x", "1"}});
    sub('A', {{"x", "2"}});
    // A change after a full drawing does not replace it: both are sent, in this order.
    signal_.sendFullVolume(node('B'));
    sub('B', {{"y", "1"}});
    // The other way round, the full drawing makes the earlier change needless and only the drawing
    // remains.
    sub('C', {{"y", "2"}});
    signal_.sendFullVolume(node('C'));
    // A deletion does not swallow the change before it; both items are kept.
    sub('D', {{"y", "3"}});
    signal_.sendDelete(node('D'));
    // A full drawing after a deletion takes its place, so E is sent once, as drawn.
    signal_.sendDelete(node('E'));
    signal_.sendFullVolume(node('E'));
    signal_.endBatchSend();
    ASSERT_TRUE(eventually([&] { return broker_.Publications("board-bus").size() == 1; }, 20000));
    auto batch = parsed(broker_.Publications("board-bus"));
    std::vector<std::string> got;
    for (const auto& s : batch[0].svg()) got.push_back(describe(s));
    EXPECT_EQ(got, (std::vector<std::string>{"DRAW_SUBSTITUTION /1/A", "DRAW_FULL /1/B", "DRAW_SUBSTITUTION /1/B",
                                             "DRAW_FULL /1/C", "DRAW_SUBSTITUTION /1/D", "MANIPULATE_DELETE /1/D",
                                             "DRAW_FULL /1/E"}));
    EXPECT_EQ(batch[0].svg(0).data(), R"~(<rect id="/1/A" x="2"/>)~");
    EXPECT_EQ(batch[0].canvas_id(), "board-bus");

    // A burst of changes of one element collapses to a few canvases that end with the last.
    for (int i = 0; i < 50; ++i) sub('X', {{"x", std::to_string(i)}});
    // The release marks the end of the burst: once it is the last canvas at the broker, the
    // changes sent before it have arrived too.
    signal_.sendRelease();
    ASSERT_TRUE(eventually([&] {
      auto c = parsed(broker_.Publications("board-bus"));
      return !c.empty() && c.back().type() == canvas_comm::CANVAS_TYPE_RELEASE;
    }, 20000));
    auto all = parsed(broker_.Publications("board-bus"));
    int items = 0;
    std::string last;
    // Starts at 1 to skip the batch and stops before the last canvas, the release.
    for (size_t i = 1; i + 1 < all.size(); ++i) {
      for (const auto& s : all[i].svg()) {
        EXPECT_EQ(s.id(), "/1/X");
        ++items;
        last = s.data();
      }
    }
    // How many items are merged depends on timing, so the test asks only for fewer than the 50
    // sent and for the final value to come last.
    EXPECT_LT(items, 50);
    EXPECT_EQ(last, R"~(<rect id="/1/X" x="49"/>)~");

    // Canvases of another participant reach the viewer's queue in their order.
    for (int i = 0; i < 5; ++i) {
      canvas_comm::Canvas c;
      c.set_canvas_id("board-bus");
      c.set_type(canvas_comm::CANVAS_TYPE_SVG);
      auto* s = c.add_svg();
      s->set_op(canvas_comm::SVG_OP_DRAW_FULL);
      s->set_id("/1/peer" + std::to_string(i));
      broker_.Publish("board-bus", c.SerializeAsString());
    }
    std::vector<std::string> ids;
    ASSERT_TRUE(eventually([&] {
      // Each call hands over what has come so far, so the ids are gathered across polls.
      for (const auto& s : signal_.consume()) ids.push_back(s.id());
      return ids.size() >= 5;
    }, 20000));
    // Comparing the whole list also shows that the client's own edits are not among them.
    EXPECT_EQ(ids, (std::vector<std::string>{"/1/peer0", "/1/peer1", "/1/peer2", "/1/peer3", "/1/peer4"}));

    // The messenger belongs to the fixture and outlives this function, so it has to let go of the
    // transport before the session ends.
    signal_.detachTransport();
    transport->unsubscribe();
  }

  net::test::ScopedTrustedTestRoots roots_;
  mqz_test::MqzTestBroker broker_;
  sk_sp<SkSVGDOM> dom_;
  Signal signal_;
};

TEST_F(SignalBusTest, EditsLeaveAsCanvasesAndPeersCanvasesArriveInOrder) { exchange(broker_.Url()); }

// Runs the same exchange while the relay drops about one packet in ten and duplicates or reorders
// some others. The client has to repair this, since the expectations are no weaker than on the
// direct path.
TEST_F(SignalBusTest, ALossyPathLosesNothingAndKeepsTheOrder) {
  net::test::UdpRelay::Fates fates;
  fates.drop = 0.1;
  fates.duplicate = 0.05;
  fates.reorder = 0.05;
  fates.seed = 86;
  net::test::UdpRelay relay(broker_.address(), fates);
  ASSERT_TRUE(relay.Start());
  // Uses the relay's port instead of the broker's, so the traffic passes through the losses.
  exchange("qzqu://127.0.0.1:" + std::to_string(relay.address().port()) + "/bus");
  // Without a single drop the test would have proved nothing beyond the direct case.
  EXPECT_GT(relay.stats().dropped, 0u);
}

}  // namespace
