// The control link against a box on a loopback port: the app's messages as
// the box reads them, the box's requests as the host hears them, bad frames,
// and how the link ends and comes back.
#include "app/casting/link/wireless_socket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>

#include "app/casting/link/testing/link_test_box.h"
#include "app/casting/link/wireless_encrypt.h"
#include "app/services/tests/services_fixture.h"
#include "platform/engine/tests/qt_test_support.h"

namespace {

using Json = nlohmann::ordered_json;
using Strings = std::vector<std::string>;

// Sixteen bytes, so the cipher is AES-128.
constexpr char kKey[] = "0123456789abcdef";

// Joins the link under test to a real box over loopback, with the host's side answered by the
// handlers set in the constructor. The link learns the box's port and key from those answers, so a
// test changes the configuration by changing what they return.
class WirelessSocketTest : public ServicesTest {
 protected:
  WirelessSocketTest() : box(kKey, WirelessEncrypt::kDefaultIv) {
    engine::testing::qtApp();
    // The link and its key are process-wide, so what an earlier test left in them is cleared
    // before this one starts.
    WirelessSocket::resetForTest();
    WirelessEncrypt::resetForTest();
    EXPECT_TRUE(box.listen());
    // The key is read when the host is asked, not when the handler is set, so a test may change
    // the member up to its initConfig call. Any other configuration key gets an empty value.
    host.answerHostEvent("front_call_native_qecore_dynaConfig", [this](const Front2NAMessage& m) {
      const Json p = Json::parse(*m.params);
      if (p["qecoreKey"] == ":tvbox_setting/uibc_tcp_server/port") return Value(int64_t{box.port()});
      if (p["qecoreKey"] == ":tvbox_setting/uibc_tcp_server/sk") return Value(key);
      return Value();
    });
    host.answerHostEvent("wireless_event", [this](const Front2NAMessage& m) {
      const Json p = Json::parse(*m.params);
      // Recorded before it is answered, so requests that get an empty value are seen by eventsOf
      // too.
      events.push_back(p);
      if (p["cmd"] == "get_client_info") return Value(std::string(R"({"client_version":"9.9.1"})"));
      if (p["cmd"] == "show_ask_uibc") return Value(std::string(R"({"result":1})"));
      return Value();
    });
  }
  // Runs before the box member is destroyed, so the link is reset while its peer still exists.
  ~WirelessSocketTest() override {
    WirelessSocket::resetForTest();
    WirelessEncrypt::resetForTest();
  }
  static WirelessSocket& link() { return WirelessSocket::instance(); }

  // Runs the loop and the clock until `done` holds.
  template <typename Pred>
  bool settle(Pred done) {
    // Thirty seconds of real time, independent of the test clock; it bounds a failing wait and
    // costs a passing one nothing.
    QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired()) {
      clock.flush();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    clock.flush();
    // The condition is evaluated once more here, after the last flush. A condition with side
    // effects, such as one that advances the clock, therefore acts one time more than the loop
    // ran.
    return done();
  }
  // Drives a coroutine to its end from plain test code by turning the event loop. An exception
  // thrown in the task comes out of get(), which is what lets a test wrap this call in
  // EXPECT_THROW.
  template <typename T>
  T finish(QCoro::Task<T> task) {
    auto future = engine::toFuture(std::move(task));
    EXPECT_TRUE(settle([&] { return future.isCompleted(); }));
    if constexpr (std::is_void_v<T>) {
      future.get();
    } else {
      return future.get();
    }
  }
  // Configured, enabled and connected, with the hello sent.
  void open() {
    // The port and the key must be known before connecting, and connect refuses while the link is
    // not enabled. Waiting for the hello makes it received()[0] for every test that starts here. A
    // failed ASSERT leaves just this helper, not the test that called it.
    finish(link().initConfig("10001"));
    finish(WirelessEncrypt::initConfig());
    link().enabled = true;
    ASSERT_TRUE(finish(link().connect("127.0.0.1")));
    link().sendHello();
    ASSERT_TRUE(settle([&] { return box.received().size() >= 1; }));
  }
  // Counts log lines, not occurrences: a line holding the text twice adds one.
  size_t logCount(const std::string& part) const {
    size_t n = 0;
    for (const std::string& l : logLines()) n += l.find(part) != std::string::npos;
    return n;
  }
  std::vector<Json> eventsOf(const std::string& cmd) const {
    std::vector<Json> out;
    // An event without "data" still adds an entry, a null one, so the size of the result is the
    // number of events.
    for (const Json& e : events)
      if (e["cmd"] == cmd) out.push_back(e.contains("data") ? e["data"] : Json());
    return out;
  }
  // The box's message with the current time, and its frame.
  Json boxMessage(Json members) const {
    // The members keep this order when dumped. A "method" among the given members replaces the
    // default one, while "timestamp" is set last and so overrides a given one.
    Json m = {{"method", "uibc"}};
    for (auto& [k, v] : members.items()) m[k] = v;
    m["timestamp"] = clock.now();
    return m;
  }

  std::string key = kKey;
  LinkTestBox box;
  std::vector<Json> events;
};

TEST_F(WirelessSocketTest, TheBoxHearsHelloHeartbeatsAndTheUsersAnswers) {
  // No key is there until initConfig has fetched it from the host.
  EXPECT_FALSE(WirelessEncrypt::existEncryptKey());
  open();
  EXPECT_TRUE(WirelessEncrypt::existEncryptKey());
  EXPECT_EQ(WirelessSocket::port(), box.port());
  EXPECT_EQ(logCount("get encrypt key"), 1u);
  EXPECT_EQ(logCount(kKey), 0u) << "the key is never logged";
  EXPECT_EQ(link().socketStatus(), WSocketStatus::WSocketStatusConnected);
  // Comparing the dumped text checks the order of the members as well as their values.
  EXPECT_EQ(box.received()[0].dump(), R"({"method":"uibc","action":"hello","imid":10001,"app_version":"9.9.1",)"
                                      R"("timestamp":)" + std::to_string(clock.now()) + R"(,"authorized":0})");

  // The heartbeat is due 30000 ms after the connect. One millisecond before that the agreement
  // still goes out as the second message, and the advance by 1 below then brings the heartbeat as
  // the third.
  clock.advance(29999);
  link().sendAgree();
  EXPECT_EQ(link().uibcStatus(), WSUIBCStatus::WSUIBCStatusAgree);
  ASSERT_TRUE(settle([&] { return box.received().size() == 2; }));
  EXPECT_EQ(box.received()[1].dump(),
            R"({"method":"uibc","action":"agree_uibc","imid":10001,"timestamp":)" + std::to_string(clock.now()) + "}");
  clock.advance(1);
  ASSERT_TRUE(settle([&] { return box.received().size() == 3; }));
  EXPECT_EQ(box.received()[2].dump(),
            R"({"method":"uibc","action":"heartbeat","timestamp":)" + std::to_string(clock.now()) + "}");
  // This brings the second heartbeat before the refusal is sent, which gives five messages with
  // the refusal last.
  clock.advance(30000);
  link().sendRefuse();
  EXPECT_EQ(link().uibcStatus(), WSUIBCStatus::WSUIBCStatusRefuse);
  ASSERT_TRUE(settle([&] { return box.received().size() == 5; }));
  EXPECT_EQ(box.actions(), (Strings{"hello", "agree_uibc", "heartbeat", "heartbeat", "refuse_uibc"}));
  EXPECT_EQ(box.refused(), 0);
}

TEST_F(WirelessSocketTest, TheBoxsAskReachesTheHostAndItsInputOnlyOnceTheUserAgreed) {
  open();
  box.send(boxMessage({{"action", "ask_uibc"}, {"name", "Room A"}}));
  ASSERT_TRUE(settle([&] { return !eventsOf("show_ask_uibc").empty(); }));
  EXPECT_EQ(eventsOf("show_ask_uibc"), (std::vector<Json>{Json{{"castName", "Room A"}}}));
  EXPECT_EQ(link().uibcStatus(), WSUIBCStatus::WSUIBCStatusAsk);

  // Built once and sent several times, so the events that reach the host can be compared with this
  // very object, timestamp included.
  const Json key = boxMessage({{"action", "generic_event"}, {"type", "key"}, {"code", 39}});
  box.send(key);  // asked, not granted: dropped
  box.send(boxMessage({{"action", "start_uibc"}}));
  box.send(key);  // started by the box alone: dropped
  // The ask, two keys and one start make four. Waiting for the log shows that the dropped messages
  // were read, and not merely still on their way.
  ASSERT_TRUE(settle([&] { return logCount("onRecvMessage:") == 4; }));
  // Once agreed, the box's input goes to the host whatever the box reports.
  link().sendAgree();
  // Three keys follow the agreement: before the start, after it and after the stop. All three are
  // expected at the host.
  box.send(key);
  box.send(boxMessage({{"action", "start_uibc"}}));
  box.send(key);
  box.send(boxMessage({{"action", "stop_uibc"}}));
  box.send(key);
  // Another method is ignored, whatever its action; so is an unknown action.
  Json other = boxMessage({{"action", "ask_uibc"}, {"name", "Other"}});
  // Changed after boxMessage built it, so just the method differs from a valid ask.
  other["method"] = "cast";
  box.send(other);
  box.send(boxMessage({{"action", "unknown"}}));
  // An ask without a name as text is an ask whose window cannot be shown:
  // each fails to the engine's report, and the host is asked nothing.
  const size_t before = uncaught.size();
  box.send(boxMessage({{"action", "ask_uibc"}}));
  box.send(boxMessage({{"action", "ask_uibc"}, {"name", 7}}));
  // Four from before, five around the start and stop, two that are ignored and two asks without a
  // usable name: 13.
  ASSERT_TRUE(settle([&] { return logCount("onRecvMessage:") == 13; }));
  // An ask with an unusable name still moves the status to Ask, which also withdraws the earlier
  // agreement.
  EXPECT_EQ(link().uibcStatus(), WSUIBCStatus::WSUIBCStatusAsk);
  ASSERT_EQ(uncaught.size(), before + 2);
  EXPECT_EQ(uncaught.back(), "ask_uibc: \"name\" is no text");
  EXPECT_EQ(eventsOf("show_ask_uibc").size(), 1u);
  box.send(boxMessage({{"action", "ask_uibc"}, {"name", "Last"}}));
  ASSERT_TRUE(settle([&] { return eventsOf("show_ask_uibc").size() == 2; }));
  EXPECT_EQ(eventsOf("show_ask_uibc").back(), (Json{{"castName", "Last"}}));
  EXPECT_EQ(eventsOf("generic_event"), (std::vector<Json>{key, key, key})) << "the three after the agreement";
  EXPECT_EQ(logCount("onRecvMessage:"), 14u);
  // A new ask wants a new answer; a refusal grants nothing.
  box.send(boxMessage({{"action", "start_uibc"}}));
  box.send(key);
  link().sendRefuse();
  box.send(boxMessage({{"action", "start_uibc"}}));
  box.send(key);
  // Four more messages on top of 14. The host's count below stays at 3, so neither key got
  // through.
  ASSERT_TRUE(settle([&] { return logCount("onRecvMessage:") == 18; }));
  EXPECT_EQ(eventsOf("generic_event").size(), 3u);

  // A host that fails the ask: the failure reaches the engine's report.
  host.failHostEvent("wireless_event", "NO_WINDOW");
  // Taken after the two failures above, so the comparison sees just the one this ask adds.
  const size_t errors = uncaught.size();
  box.send(boxMessage({{"action", "ask_uibc"}, {"name", "Failing"}}));
  ASSERT_TRUE(settle([&] { return uncaught.size() > errors; }));
  EXPECT_EQ(uncaught.size(), errors + 1);
  EXPECT_EQ(link().uibcStatus(), WSUIBCStatus::WSUIBCStatusAsk);
  // "Room A" and "Last" were answered; the failing ask throws before its answer could be logged.
  EXPECT_EQ(logCount("showAskUIBCWindow::"), 2u) << "the two answers only";
}

TEST_F(WirelessSocketTest, FramesAreReadAcrossChunksAndBadOnesAreDroppedWithTheLinkKept) {
  open();
  const Json start = boxMessage({{"action", "start_uibc"}});
  // Made once and cut below, so both pieces belong to the same cipher text. The first ten bytes,
  // {"timestam, are neither a line nor an object and have to wait for the rest.
  const std::string frame = box.frameOf(start);
  // Split in two writes, then two frames in one write.
  box.sendRaw(frame.substr(0, 10));
  box.sendRaw(frame.substr(10));
  ASSERT_TRUE(settle([&] { return link().uibcStatus() == WSUIBCStatus::WSUIBCStatusStart; }));
  // The status ends at Ask only if reading goes on behind the first line feed of a write.
  box.sendRaw(box.frameOf(boxMessage({{"action", "stop_uibc"}})) +
              box.frameOf(boxMessage({{"action", "ask_uibc"}, {"name", "B"}})));
  ASSERT_TRUE(settle([&] { return link().uibcStatus() == WSUIBCStatus::WSUIBCStatusAsk; }));

  const Json ask = boxMessage({{"action", "ask_uibc"}, {"name", "Bad"}});
  const int64_t t = ask["timestamp"];
  // Never listens; it serves to build a frame. Its key also has 16 bytes, so the frame fails in
  // the decryption and not in the check of the key's length.
  LinkTestBox wrongKey("fedcba9876543210", WirelessEncrypt::kDefaultIv);
  // Taken from a good frame, so the entry that uses it with a text timestamp is refused for that
  // timestamp alone.
  const std::string cipher = Json::parse(box.frameOf(ask))["message"];
  // Each entry breaks one step of decodeFrame: the outer object, its two members, the Base64 or
  // the cipher, the inner object, or the match of the two timestamps. The offsets of +1 and -1
  // show that the match must be exact in both directions. The last entry is far longer than a
  // usual frame and is still refused for its content, not its length.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {box.frameOf(ask, t + 1), "recv verify timestamp error"},
      {box.frameOf(ask, t - 1), "recv verify timestamp error"},
      {"not json\n", "recv decode is null"},
      {"[1,2]\n", "recv decode is null"},
      {Json{{"timestamp", t}}.dump() + "\n", "recv encData is null"},
      {Json{{"timestamp", "1"}, {"message", cipher}}.dump() + "\n", "recv encData is null"},
      {Json{{"timestamp", t}, {"message", "%%%"}}.dump() + "\n", "recv decrypt data is null"},
      {wrongKey.frameOf(ask), "recv decrypt data is null"},
      {Json{{"timestamp", t}, {"message", base64Encode(aesCbcEncrypt(kKey, WirelessEncrypt::kDefaultIv, "[1]"))}}
               .dump() + "\n", "recv message is null"},
      {std::string(70000, 'x') + "\n", "recv decode is null"},
  };
  for (const auto& entry : bad) {
    const std::string& logged = entry.second;
    // Several entries share a reason, so the wait is for a rise over the count so far and not for
    // a fixed number.
    const size_t before = logCount(logged);
    box.sendRaw(entry.first);
    EXPECT_TRUE(settle([&] { return logCount(logged) > before; })) << logged;
  }
  EXPECT_TRUE(eventsOf("show_ask_uibc").size() == 1u) << "only the good ask reached the host";
  // A plain text with bytes that are not UTF-8 is read with them replaced.
  const size_t decryptErrors = logCount("decrypt error: ");
  // The byte 0xFF sits inside the encrypted name, so it passes the outer JSON as Base64 and
  // matters first when the decrypted text is parsed. Both timestamps are t, so the frame is
  // otherwise valid.
  box.sendRaw(
      Json{{"timestamp", t},
           {"message", base64Encode(aesCbcEncrypt(
                           kKey, WirelessEncrypt::kDefaultIv,
                           std::string(R"({"method":"uibc","action":"ask_uibc","name":"R)") +
                               '\xff' + R"(","timestamp":)" + std::to_string(t) + "}"))}}
          .dump() +
      "\n");
  ASSERT_TRUE(settle([&] { return eventsOf("show_ask_uibc").size() == 2u; }));
  // EF BF BD is U+FFFD, the replacement character, in UTF-8. The unchanged error count below shows
  // that the decryption itself did not fail.
  EXPECT_EQ(eventsOf("show_ask_uibc").back(), (Json{{"castName", "R\xEF\xBF\xBD"}}));
  EXPECT_EQ(logCount("decrypt error: "), decryptErrors);
  // A frame is read whatever its length, here over 100 KiB in many writes.
  const std::string longName(100000, 'L');
  // Base64 writes four characters for three bytes, so the 100000-letter name alone takes over
  // 133000 characters, which is at least 33 writes of 4096.
  const std::string longFrame = box.frameOf(boxMessage({{"action", "ask_uibc"}, {"name", longName}}));
  ASSERT_GT(longFrame.size(), 100u * 1024);
  for (size_t at = 0; at < longFrame.size(); at += 4096) box.sendRaw(longFrame.substr(at, 4096));
  ASSERT_TRUE(settle([&] { return eventsOf("show_ask_uibc").size() == 3u; }));
  EXPECT_EQ(eventsOf("show_ask_uibc").back(), (Json{{"castName", longName}}));
  // A last good message after all the refused ones shows that none of them cost the connection.
  box.send(boxMessage({{"action", "start_uibc"}}));
  EXPECT_TRUE(settle([&] { return link().uibcStatus() == WSUIBCStatus::WSUIBCStatusStart; })) << "still open";
  EXPECT_EQ(link().socketStatus(), WSocketStatus::WSocketStatusConnected);
}

TEST_F(WirelessSocketTest, ABoxThatEndsItsFramesWithTheWriteInsteadOfALineFeedIsRead) {
  open();
  // Builds a valid frame without its final line feed, so what ends it is the closing brace alone.
  const auto bare = [&](const Json& members) {
    std::string frame = box.frameOf(boxMessage(members));
    frame.pop_back();  // no line feed
    return frame;
  };
  box.sendRaw(bare({{"action", "ask_uibc"}, {"name", "Room A"}}));
  ASSERT_TRUE(settle([&] { return eventsOf("show_ask_uibc").size() == 1u; }));
  EXPECT_EQ(eventsOf("show_ask_uibc").back(), (Json{{"castName", "Room A"}}));
  // Garbage written on its own is dropped, and the frame after it still counts.
  const size_t dropped = logCount("recv decode is null");
  // It ends in a brace, so it is tried as JSON, fails and stays pending. The next write has to
  // arrive as a chunk of its own: LineSplitter tries the last chunk separately only when it knows
  // where that chunk begins, and two merged writes would hide the border.
  box.sendRaw("not a frame}");
  // Apart from the next write, as the box's writes arrive.
  for (QDeadlineTimer apart(200); !apart.hasExpired();)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  box.sendRaw(bare({{"action", "start_uibc"}}));
  ASSERT_TRUE(settle([&] { return link().uibcStatus() == WSUIBCStatus::WSUIBCStatusStart; }));
  // The garbage is reported once, when the good frame behind it is taken.
  EXPECT_EQ(logCount("recv decode is null"), dropped + 1);
  // A frame cut in two writes still waits for its end.
  const std::string stop = bare({{"action", "stop_uibc"}});
  // The first twelve bytes, {"timestamp", do not end in a brace, so they are kept without being
  // parsed.
  box.sendRaw(stop.substr(0, 12));
  box.sendRaw(stop.substr(12));
  ASSERT_TRUE(settle([&] { return link().uibcStatus() == WSUIBCStatus::WSUIBCStatusStop; }));
  // And a box that does end its frames with a line feed reads as before.
  box.send(boxMessage({{"action", "start_uibc"}}));
  EXPECT_TRUE(settle([&] { return link().uibcStatus() == WSUIBCStatus::WSUIBCStatusStart; }));
}

TEST(LineSplitterTest, LinesAreCutAtLineFeedsWhateverTheChunksAndTheirLength) {
  struct Case {
    std::vector<std::string> chunks;
    Strings lines;
  };
  const std::string longLine(200000, 'x');
  // In the second case "ab" waits, "c" completes "abc", and "de" waits for the "f". In the third
  // the empty line is left out, and "c" is not returned because its line feed never comes. The two
  // long cases show that the pending text has no length limit.
  const std::vector<Case> cases = {
      {{"{\"a\":1}\n"}, {"{\"a\":1}"}},
      {{"ab", "c\nde", "f\n"}, {"abc", "def"}},
      {{"a\nb\n\nc"}, {"a", "b"}},
      {{"a", "\n", "\n"}, {"a"}},
      {{longLine.substr(0, 10), longLine.substr(10), "\nok\n"}, {longLine, "ok"}},
      {{longLine, longLine, "\n", "z\n"}, {longLine + longLine, "z"}},
  };
  for (const Case& c : cases) {
    // A new splitter for each case, as an unfinished line would otherwise run into the next one.
    cast_link::LineSplitter splitter;
    Strings lines;
    for (const std::string& chunk : c.chunks)
      for (std::string& line : splitter.push(chunk)) lines.push_back(std::move(line));
    EXPECT_EQ(lines.size(), c.lines.size()) << c.chunks.front().substr(0, 20);
    // EXPECT_TRUE on the comparison and a 20-character label keep the 200000-character lines out
    // of a failure's output.
    if (lines.size() == c.lines.size()) EXPECT_TRUE(lines == c.lines) << c.chunks.front().substr(0, 20);
  }
}

TEST(LineSplitterTest, AWriteThatEndsAWholeObjectIsTakenWithoutALineFeed) {
  struct Case {
    std::vector<std::string> chunks;
    Strings taken;  // a line's or a whole write's text, in order
    Strings dropped;
  };
  // In the third case the first chunk ends in a brace but is unfinished, so it stays until the
  // second closes it. In the fourth the whole text fails and the last chunk alone passes, so
  // "junk}" is dropped. Text without a closing brace is neither taken nor dropped. In the last
  // case the line feed after an object already taken makes an empty line, which is left out.
  const std::vector<Case> cases = {
      {{R"({"a":1})"}, {R"({"a":1})"}, {}},
      {{R"({"a":)", R"(1})"}, {R"({"a":1})"}, {}},
      {{R"({"a":{"b":1})", R"(})"}, {R"({"a":{"b":1}})"}, {}},
      {{"junk}", R"({"a":1})"}, {R"({"a":1})"}, {"junk}"}},
      {{"junk", "more"}, {}, {}},
      {{R"({"a":1})", "\n",
        R"({"b":2})"
        "\n"},
       {R"({"a":1})", R"({"b":2})"},
       {}},
  };
  for (const Case& c : cases) {
    cast_link::LineSplitter splitter;
    Strings taken;
    Strings dropped;
    for (const std::string& chunk : c.chunks) {
      // Lines first, then the rest: takeWhole looks at what push left pending and at where the
      // latest chunk began in it.
      for (std::string& line : splitter.push(chunk)) taken.push_back(std::move(line));
      std::string lost;
      if (auto whole = splitter.takeWhole(&lost)) taken.push_back(std::move(*whole));
      if (!lost.empty()) dropped.push_back(lost);
    }
    EXPECT_EQ(taken, c.taken) << c.chunks.front();
    EXPECT_EQ(dropped, c.dropped) << c.chunks.front();
  }
}

TEST(WirelessEncryptTest, TheCipherRoundTripsForEveryKeySizeAndRefusesOthers) {
  // 16, 24 and 32 bytes, which select AES-128, AES-192 and AES-256.
  for (const std::string key : {"0123456789abcdef", "0123456789abcdef01234567", "0123456789abcdef0123456789abcdef"}) {
    const std::string cipher = aesCbcEncrypt(key, WirelessEncrypt::kDefaultIv, "{\"a\":\"é\"}");
    // The plain text has 10 bytes, as "é" takes two in UTF-8, and padding fills them up to one
    // block of 16.
    EXPECT_EQ(cipher.size() % 16, 0u);
    EXPECT_EQ(aesCbcDecrypt(key, WirelessEncrypt::kDefaultIv, base64Decode(base64Encode(cipher))), "{\"a\":\"é\"}");
  }
  EXPECT_THROW(aesCbcEncrypt("short", WirelessEncrypt::kDefaultIv, "x"), std::runtime_error);
  EXPECT_THROW(aesCbcEncrypt("0123456789abcdef", "short", "x"), std::runtime_error);
  // Eleven bytes are no whole number of blocks, so the final step refuses them.
  EXPECT_THROW(aesCbcDecrypt("0123456789abcdef", WirelessEncrypt::kDefaultIv, "not sixteen"), std::runtime_error);
  EXPECT_THROW(base64Decode("%%"), std::runtime_error);
  // The boxes' vector, as a known answer: AES-128-CBC of "hello" under this key.
  EXPECT_EQ(base64Encode(aesCbcEncrypt("0123456789abcdef", WirelessEncrypt::kDefaultIv, "hello")), "eEv2rEAkq1x0CgZJxFZ3Jg==");
}

TEST_F(WirelessSocketTest, NothingConnectsWhileDisabledWithoutAnAddressOrWithoutABox) {
  finish(link().initConfig(std::nullopt));
  // The address and the box are both good here, so the missing permission is the one thing that
  // can stop the connect.
  EXPECT_FALSE(finish(link().connect("127.0.0.1"))) << "not enabled";
  link().enabled = true;
  EXPECT_FALSE(finish(link().connect("")));
  EXPECT_EQ(logCount("ip is empty"), 1u);
  // Both refusals come before a socket is opened: the box saw nothing, and the status below is
  // still None, not Error.
  EXPECT_EQ(box.accepted(), 0);
  EXPECT_EQ(link().socketStatus(), WSocketStatus::WSocketStatusNone);

  box.stopListening();
  // Nothing listens on the port any more, so this attempt, unlike the two above, gets as far as
  // the network and ends in Error.
  EXPECT_FALSE(finish(link().connect("127.0.0.1")));
  EXPECT_EQ(link().socketStatus(), WSocketStatus::WSocketStatusError);
  EXPECT_EQ(logCount("connect exception: "), 1u);
  EXPECT_EQ(link().retryCount(), 0) << "a failed connect retries nothing";
  // The address is not kept after a failed connect, so a later network report would have nothing
  // to reconnect to.
  EXPECT_TRUE(WirelessSocket::lastAddress().empty());
  // Messages while not connected are dropped.
  link().sendHello();
  // The log names the status that made the message be dropped.
  EXPECT_EQ(logCount("socketStatus: WSocketStatus.WSocketStatusError"), 1u);

  // Digits followed by a letter are refused as a whole; the leading 12 is not used.
  EXPECT_THROW(finish(link().initConfig("12a")), std::invalid_argument);
}

TEST_F(WirelessSocketTest, AClientVersionTheHostCannotGiveIsReportedAndTheLinkGoesOnWithoutIt) {
  bool answered = false;
  // Takes the place of the fixture's handler, and its answer cannot be parsed as JSON. The port
  // and key come through the other host event and are not affected.
  host.answerHostEvent("wireless_event", [&](const Front2NAMessage& m) {
    if (Json::parse(*m.params)["cmd"] == "get_client_info") answered = true;
    return Value(std::string("no json"));
  });
  const size_t errors = uncaught.size();
  finish(link().initConfig("10001"));
  // The port arrives although the version failed, so one failed answer does not hold up the rest
  // of the configuration.
  ASSERT_TRUE(settle([&] { return answered && WirelessSocket::port() == box.port(); }));
  ASSERT_TRUE(settle([&] { return uncaught.size() > errors; }));
  EXPECT_EQ(uncaught.size(), errors + 1);
  EXPECT_EQ(logCount("getClientInfo::"), 0u) << "not caught on the way";
  finish(WirelessEncrypt::initConfig());
  EXPECT_TRUE(WirelessEncrypt::existEncryptKey());
  link().enabled = true;
  ASSERT_TRUE(finish(link().connect("127.0.0.1")));
  link().sendHello();
  ASSERT_TRUE(settle([&] { return box.received().size() == 1; }));
  // The missing version is sent as an empty text, and the hello keeps its other members.
  EXPECT_EQ(box.received()[0]["app_version"], "");
  EXPECT_EQ(box.received()[0]["imid"], 10001);
}

TEST_F(WirelessSocketTest, AKeyOfAnotherLengthSendsEmptyFramesAndReadsNone) {
  // Set before initConfig, which fetches it. The box was built with the 16-byte key and keeps it,
  // so the two ends now disagree; ten bytes fit no AES key size.
  key = "0123456789";
  finish(link().initConfig("10001"));
  finish(WirelessEncrypt::initConfig());
  link().enabled = true;
  ASSERT_TRUE(finish(link().connect("127.0.0.1")));
  link().sendHello();
  // The failed encryption leaves "message" empty. That is valid Base64 for no bytes, which the box
  // cannot decrypt, so it counts the frame as refused.
  ASSERT_TRUE(settle([&] { return box.refused() == 1; }));
  EXPECT_EQ(logCount("encrypt error: "), 1u);
  box.send(boxMessage({{"action", "start_uibc"}}));
  // The box's frame is good, but the app's key fails for decryption as well; the start is lost and
  // the status stays None.
  ASSERT_TRUE(settle([&] { return logCount("recv decrypt data is null") == 1; }));
  EXPECT_EQ(logCount("decrypt error: "), 1u);
  EXPECT_EQ(link().uibcStatus(), WSUIBCStatus::WSUIBCStatusNone);
}

TEST_F(WirelessSocketTest, AfterTheBoxHangsUpANetworkReportReconnectsAtMostSixTimesInARow) {
  open();
  box.closeClient();
  ASSERT_TRUE(settle([&] { return link().socketStatus() == WSocketStatus::WSocketStatusDisconnect; }));
  // A full heartbeat interval. A heartbeat still running would leave its line in the log even
  // though the link is down.
  clock.advance(30000);
  EXPECT_EQ(logCount("\"action\":\"heartbeat\""), 0u) << "the heartbeat ended with the stream";

  link().appNetStatusChanged({{"net_status", 0}});
  EXPECT_EQ(link().networkStatus(), WSNetworkStatus::WSNetworkStatusDisconnected);
  link().appNetStatusChanged({{"net_status", 1}});
  // The report that the network is back is enough to connect and send a new hello, with no call
  // from the test.
  ASSERT_TRUE(settle([&] { return box.received().size() == 2; }));
  EXPECT_EQ(box.accepted(), 2);
  EXPECT_EQ(box.actions(), (Strings{"hello", "hello"}));
  EXPECT_EQ(box.received()[1]["authorized"], 0);
  EXPECT_EQ(link().retryCount(), 0) << "the connect succeeded";

  // With the box gone, every report tries once; the seventh in a row is not made.
  box.closeClient();
  box.stopListening();
  ASSERT_TRUE(settle([&] { return link().socketStatus() == WSocketStatus::WSocketStatusDisconnect; }));
  // The result of the wait is not checked; the counts after the loop decide. The total of 7 is the
  // earlier reconnect plus six here, and the successful one had set the retry count back to 0.
  for (int i = 1; i <= 7; ++i) {
    link().appNetStatusChanged({{"net_status", 1}});
    settle([&] { return link().socketStatus() == WSocketStatus::WSocketStatusError; });
  }
  EXPECT_EQ(logCount("断开重连第"), 7u) << "one reconnect above, six here";
  EXPECT_EQ(link().retryCount(), 6);

  // A close forgets the address: nothing to reconnect to.
  link().destory();
  link().appNetStatusChanged({{"net_status", 1}});
  EXPECT_EQ(logCount("断开重连第"), 7u);
  link().enabled = false;
  // While disabled, a report stops at a log line of its own and makes no attempt.
  link().appNetStatusChanged({{"net_status", 1}});
  EXPECT_EQ(logCount("投屏已断开，不再重试"), 1u);
}

TEST_F(WirelessSocketTest, ALinkThatTimesOutWhileInputIsGrantedReconnectsSayingSo) {
  // The system gives up on unacknowledged data after 300 ms here; the box's
  // small buffer shuts its window after a few heartbeats, however slow the
  // machine.
  WirelessSocket::setUserTimeoutMs(300);
  // Has to come before open(), because a connection inherits the buffer size when it is accepted.
  ASSERT_TRUE(box.limitReceiveBuffer(4096));
  open();
  box.send(boxMessage({{"action", "start_uibc"}}));
  ASSERT_TRUE(settle([&] { return link().uibcStatus() == WSUIBCStatus::WSUIBCStatusStart; }));
  box.pauseReading();
  // Heartbeats pile up until the box's window is shut, then the time-out ends the link.
  ASSERT_TRUE(settle([&] {
    // Each round advances one heartbeat interval, so each adds unread data until the time-out
    // strikes. The second accepted connection is the link's own reconnect, as no network report is
    // given. The box reads it normally, since the pause applied to the first socket alone.
    clock.advance(30000);
    return box.accepted() == 2 && box.received().size() >= 2 && box.received().back()["action"] == "hello";
  }));
  // The hello after the drop carries 1 because the status was Start when the link broke; after the
  // plain hang-up in the test above it was 0.
  EXPECT_EQ(box.received().back()["authorized"], 1);
  EXPECT_EQ(logCount("onError: "), 1u);
  EXPECT_EQ(logCount("(" + std::to_string(ETIMEDOUT) + ")"), 1u);
}

TEST_F(WirelessSocketTest, AfterAStreamErrorTheHeartbeatFallsDueAndIsDroppedUntilTheCloseEndsIt) {
  WirelessSocket::setUserTimeoutMs(300);
  ASSERT_TRUE(box.limitReceiveBuffer(4096));
  open();
  // The reconnect after the time-out finds no box.
  box.stopListening();
  box.pauseReading();
  ASSERT_TRUE(settle([&] {
    clock.advance(30000);
    // Both have to be logged: the time-out of the first link and the failure of the reconnect that
    // follows it.
    return logCount("onError: ") == 1 && logCount("connect exception: ") == 1;
  }));
  EXPECT_EQ(link().socketStatus(), WSocketStatus::WSocketStatusError);
  const std::string dropped = "\"action\":\"heartbeat\"";
  // Counts the log lines that name both the heartbeat and the Error status, which are the
  // heartbeats dropped in that state.
  const auto heartbeatsWhileError = [&] {
    size_t n = 0;
    for (const std::string& l : logLines())
      n += l.find(dropped) != std::string::npos && l.find("socketStatus: WSocketStatus.WSocketStatusError") != std::string::npos;
    return n;
  };
  // The rounds above may already have dropped some, so the checks compare with this count, one
  // more for each 30000 ms.
  const size_t before = heartbeatsWhileError();
  clock.advance(30000);
  EXPECT_EQ(heartbeatsWhileError(), before + 1) << "still due, and dropped";
  clock.advance(30000);
  EXPECT_EQ(heartbeatsWhileError(), before + 2);
  // The close ends the failed connection's stream, and with it the heartbeat.
  link().destory();
  EXPECT_EQ(link().socketStatus(), WSocketStatus::WSocketStatusDisconnect);
  const size_t sends = logCount("sendMessage: ");
  // Three heartbeat intervals without a single new send show that the timer has ended, not just
  // that its messages are dropped.
  clock.advance(90000);
  EXPECT_EQ(logCount("sendMessage: "), sends);
}

}  // namespace
