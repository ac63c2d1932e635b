// The messenger's merge rules, batches, urgent canvases and element requests on the virtual
// clock, with a transport that keeps what it is handed.
#include "rezizodivi/api/signal.h"

#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/gfx/core/sk_stream.h"
#include "platform/rtcbase/thread.h"
#include "platform/rtcbase/virtual_clock.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/svg/sk_svg_dom.h"
#include "rezizodivi/svg/tests/log_capture.h"
#include "rezizodivi/sync/canvas_comm.pb.h"
#include "rezizodivi/sync/tests/null_transport.h"
#include "rezizodivi/view/sk_package.h"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// One broadcast as the transport saw it, already parsed, so tests compare message fields instead
// of bytes.
struct Sent {
  int64_t ms;  // virtual time of the broadcast
  bool urgent;
  canvas_comm::Canvas canvas;
};

// Stands in for the network: it keeps each canvas in the order of the broadcast calls. The fixture
// holds it through a shared pointer of its own, so what was sent can still be read after the
// Signal has detached from it.
class KeepingTransport : public synctest::NullTransport {
 public:
  size_t broadcast(std::string&& bytes, bool urgent) override {
    // The clock is read here, at the handover, so ms shows when the throttle let the canvas go and
    // not when the operation was queued.
    Sent s{rtc::TimeMillis(), urgent, {}};
    EXPECT_TRUE(s.canvas.ParseFromString(bytes));
    std::lock_guard g(lock_);
    sent_.push_back(std::move(s));
    // Although the parameter is an rvalue reference, nothing moves out of bytes, so its size is
    // still the full length here.
    return bytes.size();
  }
  // Returns a copy made under the lock. Tests can index and iterate over it while later broadcasts
  // extend sent_, but they must call it again to see those.
  std::vector<Sent> sent() {
    std::lock_guard g(lock_);
    return sent_;
  }

 private:
  std::mutex lock_;
  std::vector<Sent> sent_;
};

// One line per item: "SUB /1/a <data>", "FULL /1/b", ...
bool infoStartsWith(const std::string& prefix) {
  // Only the beginning is compared because the log lines looked up this way go on with a time
  // stamp.
  for (const auto& m : svgtest::messages('I'))
    if (m.rfind(prefix, 0) == 0) return true;
  return false;
}

std::vector<std::string> items(const canvas_comm::Canvas& c) {
  std::vector<std::string> out;
  for (const auto& s : c.svg()) {
    std::string op = canvas_comm::SvgOp_Name(s.op()).substr(7);  // without "SVG_OP_"
    // Data is added only when the field is present, so an expected "REQ /1/z" also asserts that
    // the item carries no data at all.
    out.push_back(op + " " + s.id() + (s.has_data() ? " " + s.data() : ""));
  }
  return out;
}

class SignalTest : public ::testing::Test {
 protected:
  // The members, signal_ among them, are already constructed when this runs. The room gets its
  // canvasId before any test sends, as the first test expects to find that id in the canvas.
  void SetUp() override {
    svgtest::installLogCapture();
    auto* room = Singleton<RezizodiviRoom>::instance();
    room->canvasId = "board-9";
    const std::string text =
        R"~(<svg id="/1"><rect id="/1/a" version="2" modifier="u1@Me" x="0" y="0" width="1" height="1"/>)~"
        R"~(<rect id="/1/b" x="0" y="0" width="2" height="2"/><g id="/cursor/c"/></svg>)~";
    SkMemoryStream stream(text.data(), text.size());
    dom_ = SkSVGDOM::Builder().make(stream);
    ASSERT_TRUE(dom_);
    // The lookups are dereferenced unchecked, so these ids must stay in step with the text above.
    // /1/a has a version and a modifier while /1/b has neither, which is why their expected items
    // differ in the attributes that come along.
    a_ = *dom_->findNodeById("/1/a");
    b_ = *dom_->findNodeById("/1/b");
    cursor_ = *dom_->findNodeById("/cursor/c");
    signal_->attachTransport(transport_);
    // Baseline for the timing checks: the tests look at differences from t0_, never at absolute
    // clock values.
    t0_ = rtc::TimeMillis();
  }
  // Runs before the fixture's members are destroyed, so signal_ still exists when the room is
  // replaced.
  void TearDown() override { Singleton<RezizodiviRoom>::replace(nullptr); }

  // Takes the values by value because sendSubstitute needs an lvalue and empties it. The copy lets
  // callers pass a braced list.
  void sub(sk_sp<SkSVGNode>& e, Json values) { signal_->sendSubstitute(e, values); }
  // Moves the clock from one due task to the next until none is left, so throttled canvases go out
  // too. clock_.Settle() is used instead where an operation has to leave before time moves on. A
  // task that kept rescheduling itself would make this loop endless.
  void settle() {
    while (clock_.RunToNextDue()) {
    }
  }
  std::vector<Sent> sent() { return transport_->sent(); }

  // Declared before signal_, so the clock is constructed first and destroyed last. Signal
  // therefore lives entirely on virtual time; keep this order.
  rtc::VirtualClock clock_;
  std::shared_ptr<KeepingTransport> transport_ = std::make_shared<KeepingTransport>();
  std::unique_ptr<Signal> signal_ = std::make_unique<Signal>();
  sk_sp<SkSVGDOM> dom_;
  sk_sp<SkSVGNode> a_, b_, cursor_;
  int64_t t0_ = 0;
};

TEST_F(SignalTest, TheFirstOperationLeavesAtOnceAndABurstAt66ms) {
  sub(b_, {{"x", "5"}});
  // Lets the opener leave alone at 0 ms. The three changes after it then fall into the running
  // window and are held together until 66 ms.
  clock_.Settle();
  sub(a_, {{"x", "1"}});
  sub(b_, {{"y", "1"}});
  sub(a_, {{"x", "2"}});
  settle();
  auto s = sent();
  // Four operations give two canvases: the opener, and one for the burst with two items. /1/a
  // keeps the place of its first change, ahead of /1/b, although its last change came later.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].ms - t0_, 0);
  EXPECT_EQ(s[1].ms - t0_, 66);
  EXPECT_EQ(s[0].canvas.type(), canvas_comm::CANVAS_TYPE_SVG);
  EXPECT_EQ(s[0].canvas.canvas_id(), "board-9");
  EXPECT_FALSE(s[0].urgent);
  // A substitution carries the id and the changed attribute only; width and height of the rect are
  // not repeated.
  EXPECT_EQ(items(s[0].canvas), std::vector<std::string>{R"~(DRAW_SUBSTITUTION /1/b <rect id="/1/b" x="5"/>)~"});
  // The second change of /1/a takes the first one's place; "version" and "modifier" come along.
  EXPECT_EQ(items(s[1].canvas),
            (std::vector<std::string>{R"~(DRAW_SUBSTITUTION /1/a <rect id="/1/a" x="2" version="2" modifier="u1@Me"/>)~",
                                      R"~(DRAW_SUBSTITUTION /1/b <rect id="/1/b" y="1"/>)~"}));
  EXPECT_TRUE(infoStartsWith("<Signal>: ThrottleSend svg: op=SVG_OP_DRAW_SUBSTITUTION, ts="));
}

// The results fit one rule, in which a new operation is compared with the latest pending one of
// the same element. A full volume replaces it, whatever it is; a substitution replaces only
// another substitution; a delete after a substitution is appended. So in "delete, substitution,
// full" the full volume takes the substitution's place and the earlier delete stays.
TEST_F(SignalTest, MergeRulesOfOneElementWithinTheWindow) {
  struct Case {
    const char* what;
    std::function<void()> edits;
    std::vector<std::string> ops;  // of /1/a, in the canvas after the opener
  };
  const std::vector<Case> cases = {
      {"full then substitution", [&] { signal_->sendFullVolume(a_); sub(a_, {{"x", "3"}}); }, {"DRAW_FULL", "DRAW_SUBSTITUTION"}},
      {"substitution then full", [&] { sub(a_, {{"x", "3"}}); signal_->sendFullVolume(a_); }, {"DRAW_FULL"}},
      {"delete after substitution", [&] { sub(a_, {{"x", "3"}}); signal_->sendDelete(a_); }, {"DRAW_SUBSTITUTION", "MANIPULATE_DELETE"}},
      {"full after delete", [&] { signal_->sendDelete(a_); signal_->sendFullVolume(a_); }, {"DRAW_FULL"}},
      {"delete, substitution, full", [&] { signal_->sendDelete(a_); sub(a_, {{"x", "1"}}); signal_->sendFullVolume(a_); },
       {"MANIPULATE_DELETE", "DRAW_FULL"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one Signal, so canvases are counted from here. Each case adds two, its
    // opener and the merged edits, and must end settled, or the next opener would share a canvas
    // with the edits that follow it.
    const size_t before = sent().size();
    sub(b_, {{"x", "0"}});  // opens the window
    clock_.Settle();
    c.edits();
    settle();
    auto s = sent();
    ASSERT_EQ(s.size(), before + 2);
    std::vector<std::string> ops;
    for (const auto& item : s.back().canvas.svg()) ops.push_back(canvas_comm::SvgOp_Name(item.op()).substr(7));
    EXPECT_EQ(ops, c.ops);
  }
  // Case i, counted from 0, leaves its merged canvas at index 2 * i + 1: index 1 belongs to "full
  // then substitution" and index 5 to "delete after substitution". The 30 characters reach just
  // past the id attribute.
  EXPECT_EQ(items(sent()[1].canvas)[0].substr(0, 30), "DRAW_FULL /1/a <rect id=\"/1/a\"");
  // A delete names the element with its version and modifier but without its geometry.
  EXPECT_EQ(items(sent()[5].canvas)[1], R"~(MANIPULATE_DELETE /1/a <rect id="/1/a" version="2" modifier="u1@Me"/>)~");
}

TEST_F(SignalTest, ABatchLeavesAsOneCanvasWithOneTimeStamp) {
  signal_->setNtpDiff(500);
  signal_->startBatchSend();
  // Taken while the clock still stands at the start of the batch, with the NTP difference of 500
  // ms added. All three operations must carry this value, although they are made 0, 30 and 330 ms
  // into the batch.
  const int64_t stamp = rtc::TimeUTCMillis() + 500;
  sub(a_, {{"x", "1"}});
  clock_.RunFor(30ms);
  signal_->sendFullVolume(b_);
  clock_.RunFor(300ms);
  signal_->sendDelete(cursor_);
  clock_.RunFor(300ms);
  // By now 630 ms have passed, many times the 66 ms window, so it is the open batch that holds the
  // operations back.
  EXPECT_TRUE(sent().empty()) << "nothing leaves while the batch is open";
  const int64_t ended = rtc::TimeMillis();
  signal_->endBatchSend();
  settle();
  auto s = sent();
  ASSERT_EQ(s.size(), 1u);
  // A tenth of 66 ms is 6.6 ms, rounded up to 7 for whole milliseconds.
  EXPECT_LE(s[0].ms - ended, 7) << "at the next tenth of the throttle period";
  ASSERT_EQ(s[0].canvas.svg_size(), 3);
  for (const auto& item : s[0].canvas.svg()) EXPECT_EQ(item.ts(), uint64_t(stamp));
  // Outside a batch each operation takes its own time.
  clock_.RunFor(1000ms);
  // The clock has moved on by more than a second, so this value cannot equal the batch's stamp,
  // and a stamp left over from the batch would show.
  const int64_t own = rtc::TimeUTCMillis() + 500;
  sub(a_, {{"x", "2"}});
  settle();
  EXPECT_EQ(sent().back().canvas.svg(0).ts(), uint64_t(own));
}

TEST_F(SignalTest, AReleaseFlushesWhatIsPendingFirstAndIsUrgent) {
  sub(b_, {{"x", "0"}});
  clock_.Settle();
  sub(a_, {{"x", "9"}});
  signal_->sendRelease();
  // Read without running the clock, because sendRelease may return only after the pending
  // substitution and the release have both reached the transport.
  auto s = sent();
  ASSERT_EQ(s.size(), 3u) << "sendRelease waits until the release is handed on";
  EXPECT_EQ(items(s[1].canvas), std::vector<std::string>{R"~(DRAW_SUBSTITUTION /1/a <rect id="/1/a" x="9" version="2" modifier="u1@Me"/>)~"});
  // Only the release is flagged urgent to the transport. The flushed substitution goes ahead of it
  // as an ordinary canvas, though the log line checked below calls its path UrgentSend.
  EXPECT_FALSE(s[1].urgent);
  EXPECT_EQ(s[2].canvas.type(), canvas_comm::CANVAS_TYPE_RELEASE);
  EXPECT_EQ(s[2].canvas.svg_size(), 0);
  EXPECT_TRUE(s[2].urgent);
  settle();
  EXPECT_EQ(sent().size(), 3u) << "the throttle finds nothing more";
  auto warnings = svgtest::messages('W');
  EXPECT_EQ(warnings, (std::vector<std::string>{"<Signal>: send release message.",
                                                "<Signal>: flush throttle send, as next message is urgent!"}));
  EXPECT_TRUE(infoStartsWith("<Signal>: UrgentSend svg: op=SVG_OP_DRAW_SUBSTITUTION, ts="));
}

TEST_F(SignalTest, AnElementIsRequestedAtMostOnceASecondUntilItsAnswerArrives) {
  signal_->sendElementRequest("/1/z");
  clock_.RunFor(999ms);
  signal_->sendElementRequest("/1/z");
  // Goes out in the same millisecond in which the repeat for /1/z is held back: the limit counts
  // per id, not for requests as a whole.
  signal_->sendElementRequest("/1/y");
  clock_.Settle();
  auto s = sent();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].canvas.type(), canvas_comm::CANVAS_TYPE_DOCUMENT_REQ);
  EXPECT_EQ(items(s[0].canvas), std::vector<std::string>{"REQ /1/z"});
  // Requests carry no time stamp, unlike drawing operations.
  EXPECT_FALSE(s[0].canvas.svg(0).has_ts());
  EXPECT_EQ(items(s[1].canvas), std::vector<std::string>{"REQ /1/y"});
  // Completes 999 + 1 = 1000 ms since the first request, the exact edge at which a repeat is let
  // through.
  clock_.RunFor(1ms);
  signal_->sendElementRequest("/1/z");
  clock_.Settle();
  EXPECT_EQ(sent().size(), 3u) << "1000 ms later it goes again";
  // The answer clears the record.
  canvas_comm::Canvas rsp;
  rsp.set_canvas_id("board-9");
  rsp.set_type(canvas_comm::CANVAS_TYPE_SVG);
  auto* item = rsp.add_svg();
  item->set_op(canvas_comm::SVG_OP_RSP);
  item->set_id("/1/z");
  const std::string bytes = rsp.SerializeAsString();
  signal_->onReceive(bytes.data(), bytes.size());
  // The clock has not advanced since the third request, so time cannot let this one or the next
  // through. Only consume() makes the difference: receiving the answer merely queues it, consuming
  // it clears the record.
  signal_->sendElementRequest("/1/z");
  clock_.Settle();
  EXPECT_EQ(sent().size(), 3u) << "still recorded until the answer is consumed";
  EXPECT_EQ(signal_->consume().size(), 1u);
  signal_->sendElementRequest("/1/z");
  clock_.Settle();
  EXPECT_EQ(sent().size(), 4u);
}

TEST_F(SignalTest, AWholeDocumentRequestReachesItsHandlerAndAnElementRequestTheViewer) {
  int asked = 0;
  // Both kinds of request share the canvas type; what tells them apart is whether the canvas has
  // an item.
  const auto receive = [&](bool withItem) {
    canvas_comm::Canvas req;
    req.set_canvas_id("board-9");
    req.set_type(canvas_comm::CANVAS_TYPE_DOCUMENT_REQ);
    if (withItem) {
      auto* item = req.add_svg();
      item->set_op(canvas_comm::SVG_OP_REQ);
      item->set_id("/1/z");
    }
    const std::string bytes = req.SerializeAsString();
    signal_->onReceive(bytes.data(), bytes.size());
  };
  receive(false);
  // The early request is not kept for later either: if it were, the count below would be 2 and not
  // 1.
  EXPECT_EQ(asked, 0) << "no handler yet";
  signal_->setDocumentRequestHandler([&] { ++asked; });
  receive(false);
  receive(true);
  EXPECT_EQ(asked, 1);
  // The viewer has the element's layer answer it.
  const auto requests = signal_->consume();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].op(), canvas_comm::SVG_OP_REQ);
  EXPECT_EQ(requests[0].id(), "/1/z");
  // The handler refers to the local variable asked, while signal_ belongs to the fixture and
  // outlives the test body, so the handler is removed before the test ends.
  signal_->setDocumentRequestHandler(nullptr);
  receive(false);
  EXPECT_EQ(asked, 1);
}

TEST_F(SignalTest, ThePackageWithItsPagesFollowsTheAnnouncement) {
  auto* room = Singleton<RezizodiviRoom>::instance();
  // The room's ids are strings but the message wants numbers. The expected -12 shows that leading
  // blanks are skipped and reading stops at the first character that is not a digit.
  room->roomId = "  -12abc";
  room->conferenceUserId = "cu";
  room->userId = "u1";
  room->device = "3";
  room->conferenceId = "";
  SkPackage pkg;
  pkg.fSelectPage = SkString("/1");
  signal_->sendPackageWithDOM(pkg, {dom_});
  settle();
  auto s = sent();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].canvas.type(), canvas_comm::CANVAS_TYPE_INIT);
  const auto& info = s[0].canvas.conf_info();
  EXPECT_EQ(info.room_id(), -12);
  EXPECT_EQ(info.conf_user_id(), "cu");
  EXPECT_EQ(info.user_id(), "u1");
  EXPECT_EQ(info.dev_type(), 3);
  // Presence is checked apart from the value, since an unset field would read as 0 as well.
  EXPECT_TRUE(info.has_conf_id());
  EXPECT_EQ(info.conf_id(), 0);
  ASSERT_EQ(s[1].canvas.svg_size(), 1);
  EXPECT_EQ(s[1].canvas.svg(0).op(), canvas_comm::SVG_OP_DRAW_FULL);
  EXPECT_EQ(s[1].canvas.svg(0).id(), "/");
  // Header and pages travel as one full volume with the id "/", the page nested inside the pkg
  // element. Comparing from position 0 only pins the beginning and leaves the rest of the page
  // open.
  EXPECT_EQ(s[1].canvas.svg(0).data().rfind(R"~(<pkg id="/" window="0 0 0 0" camera="matrix(1 0 0 1 0 0)" select-page="/1" zorder="0"><svg id="/1")~", 0), 0u);
  // The header alone, and one page (at once or in the next canvas, as the thread takes them).
  signal_->sendPackageOnly(pkg);
  signal_->sendDOMOnly(dom_);
  settle();
  s = sent();
  std::vector<canvas_comm::Svg> later;
  // Gathers the items from all canvases after the first two, so the checks below depend on the
  // order of the items and not on how they were grouped.
  for (size_t i = 2; i < s.size(); ++i) later.insert(later.end(), s[i].canvas.svg().begin(), s[i].canvas.svg().end());
  ASSERT_EQ(later.size(), 2u);
  // Without pages the header is a substitution and an element closed in itself, whereas with its
  // pages it was a full volume.
  EXPECT_EQ(later[0].op(), canvas_comm::SVG_OP_DRAW_SUBSTITUTION);
  EXPECT_EQ(later[0].data(), R"~(<pkg id="/" window="0 0 0 0" camera="matrix(1 0 0 1 0 0)" select-page="/1" zorder="0"/>)~");
  EXPECT_EQ(later[1].op(), canvas_comm::SVG_OP_DRAW_FULL);
  EXPECT_EQ(later[1].id(), "/1");
  EXPECT_EQ(svgtest::messages('W'), (std::vector<std::string>{"<Signal>: send init message.", "<Signal>: send rezizodivi content.",
                                                              "<Signal>: send one page, aka one svg dom. id:/1"}));
}

TEST_F(SignalTest, WithoutATransportTheSendsDropTheirMessages) {
  signal_->detachTransport();
  Json values = {{"x", "1"}};
  signal_->sendSubstitute(a_, values);
  EXPECT_TRUE(values.empty()) << "taken over all the same";
  signal_->sendFullVolume(a_);
  signal_->sendDelete(a_);
  signal_->sendDOMOnly(dom_);
  // Has to return although nothing can be handed on; with a transport this call waits for the
  // release to go out.
  signal_->sendRelease();
  signal_->sendPackageOnly(SkPackage());
  // These go on without a transport and are dropped when they would leave.
  signal_->sendDocumentRequest();
  signal_->sendElementRequest("/1/a");
  settle();
  EXPECT_TRUE(sent().empty());
  // The list is compared as a whole, so it also says that the other sends drop their messages
  // without logging an error.
  EXPECT_EQ(svgtest::messages('E'), (std::vector<std::string>{
                                        "<Signal>: sendDOMOnly missed, as transport is not ready. id:/1",
                                        "<Signal>: sendRelease missed, as transport is not ready.",
                                    }));
}

TEST_F(SignalTest, DetachingDiscardsPendingOperationsAndRequests) {
  signal_->sendElementRequest("/1/q");
  clock_.Settle();
  sub(b_, {{"x", "0"}});
  clock_.Settle();
  // These two fall into the window opened above and are still pending at the detach. They are the
  // 2 in the flush message, and attaching the same transport again must not bring them back.
  sub(a_, {{"x", "1"}});
  sub(b_, {{"x", "2"}});
  signal_->detachTransport();
  signal_->attachTransport(transport_);
  settle();
  EXPECT_EQ(sent().size(), 2u) << "the opener and the request only";
  EXPECT_EQ(svgtest::messages('W').back(), "<Signal>: flush 2 send messages.");
  signal_->sendElementRequest("/1/q");
  clock_.Settle();
  EXPECT_EQ(sent().size(), 3u) << "the record of the request went with the transport";
}

TEST_F(SignalTest, ReceivedOperationsWaitForTheViewerInArrivalOrder) {
  EXPECT_TRUE(signal_->consume().empty());
  auto canvas = [](canvas_comm::CanvasType type, std::vector<std::string> ids) {
    canvas_comm::Canvas c;
    c.set_canvas_id("board-9");
    c.set_type(type);
    for (auto& id : ids) {
      auto* s = c.add_svg();
      // The items of all these canvases are DRAW_FULL, even in the DOCUMENT_REQ one. That is why
      // it is refused here as unexpected, while a DOCUMENT_REQ with an SVG_OP_REQ item reaches
      // consume().
      s->set_op(canvas_comm::SVG_OP_DRAW_FULL);
      s->set_id(id);
      s->set_ts(7);
      s->set_data("<g/>");
    }
    return c.SerializeAsString();
  };
  // The last buffer gives its length explicitly because it contains a zero byte, at which a string
  // built from the bare literal would end. It is the one expected to fail parsing.
  const std::vector<std::string> buffers = {
      canvas(canvas_comm::CANVAS_TYPE_SVG, {"/1/a", "/cursor/u2"}),
      canvas(canvas_comm::CANVAS_TYPE_DOCUMENT_REQ, {"/1/x"}),
      canvas(canvas_comm::CANVAS_TYPE_INIT, {}),
      canvas(canvas_comm::CANVAS_TYPE_RELEASE, {}),
      canvas(canvas_comm::CANVAS_TYPE_DOCUMENT_RSP, {"/1/b"}),
      std::string("\x0a\x00\x10\x06", 4),
  };
  for (const auto& b : buffers) signal_->onReceive(b.data(), b.size());
  auto got = signal_->consume();
  std::vector<std::string> ids;
  for (const auto& s : got) ids.push_back(s.id());
  // Items from the SVG and DOCUMENT_RSP canvases come out in one queue. /1/x went with its refused
  // canvas, and INIT and RELEASE brought no items.
  EXPECT_EQ(ids, (std::vector<std::string>{"/1/a", "/cursor/u2", "/1/b"}));
  EXPECT_TRUE(signal_->consume().empty());
  std::vector<std::string> consumed;
  for (const auto& m : svgtest::messages('I'))
    if (m.rfind("<Signal>: consume", 0) == 0) consumed.push_back(m);
  // Three operations were consumed but only two are logged, those of /1/a and /1/b.
  EXPECT_EQ(consumed, (std::vector<std::string>{"<Signal>: consume: op=SVG_OP_DRAW_FULL, ts=7, data=<g/>",
                                                "<Signal>: consume: op=SVG_OP_DRAW_FULL, ts=7, data=<g/>"}))
      << "the cursor's operation stays out of the log";
  EXPECT_EQ(svgtest::messages('W'), (std::vector<std::string>{"<Signal>: OnReceive: message. type=CANVAS_TYPE_INIT.",
                                                              "<Signal>: OnReceive: message. type=CANVAS_TYPE_RELEASE."}));
  auto errors = svgtest::messages('E');
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "<Signal>: OnReceive: unexpected message. type=CANVAS_TYPE_DOCUMENT_REQ.");
  // Only the fixed text before and after the dumped data is checked, not the dump itself.
  EXPECT_NE(errors[1].find("<Signal>: OnReceive: parse protobuf failed. data:0x"), std::string::npos);
  EXPECT_NE(errors[1].find(" length:4"), std::string::npos);
}

// Uses no fixture and so no virtual clock: nothing here may depend on time being moved forward.
TEST(SignalWithoutThreadTest, SendsRunOnTheCallersThreadInsteadOfWaitingForEver) {
  svgtest::installLogCapture();
  // Thread starts fail only while the Signal is being constructed, which is when it starts its
  // worker. The switch is turned back at once so that later thread starts are not affected.
  rtc::Thread::FailStartsForTesting(true);
  auto signal = std::make_unique<Signal>();
  rtc::Thread::FailStartsForTesting(false);
  auto transport = std::make_shared<KeepingTransport>();
  signal->attachTransport(transport);
  auto node = sk_sp<SkSVGNode>(SkSVGG::Make());
  node->setId(SkString("/1/g"));
  signal->sendFullVolume(node);
  // Waiting for a worker that never started would hang the test here.
  signal->sendRelease();
  // Read straight after the two calls, with no settling: both messages must have been broadcast,
  // in call order, before the calls returned.
  auto s = transport->sent();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(items(s[0].canvas), std::vector<std::string>{R"~(DRAW_FULL /1/g <g id="/1/g" zorder="0"/>)~"});
  EXPECT_EQ(s[1].canvas.type(), canvas_comm::CANVAS_TYPE_RELEASE);
  signal->detachTransport();
  EXPECT_EQ(svgtest::messages('I')[1], "<Signal>: start worker thread failed!!!");
}

}  // namespace
