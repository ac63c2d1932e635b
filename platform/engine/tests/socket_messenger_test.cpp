/*
 * Runs two SocketMessengers against each other over a local socket and checks how a request ends:
 * with an answer, with an empty reply, or still waiting. A request leaves through send with a
 * callback, the peer's handler for that channel gets it along with a reply function, and what that
 * function is given travels back to the callback. Results come in as the event loop turns, so the
 * tests wait through waitUntil before they look at them. The callbacks write into Answer locals by
 * reference, which ties the lifetime of those locals to the replies still pending.
 */
#include "platform/engine/socket_messenger.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/host_connection.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/hostlink/frame_codec.h"

namespace engine {
namespace {

using testing::drainEvents;
using testing::qtApp;
using testing::waitUntil;
using Bytes = std::vector<uint8_t>;

// The flag is kept apart from the data because an empty reply is a result of its own: arrived with
// no bytes differs from not arrived yet.
struct Answer {
  bool arrived = false;
  Bytes data;
};

// The returned callback holds a reference to the Answer, so the Answer must stay in place until
// the reply has come or can no longer come. An empty reply leaves data empty and still sets
// arrived.
channels::BinaryReply collect(Answer& a) {
  return [&a](const uint8_t* d, size_t n) {
    a.arrived = true;
    a.data.assign(d, d + n);
  };
}

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Two messengers joined by a real socket: `engine` connected through
// HostConnection, `host` wrapping the accepted socket.
class SocketMessengerTest : public ::testing::Test {
 protected:
  // The server has to listen before the engine side opens, and the accepted socket shows up only
  // once the loop has run, hence the wait before it is wrapped. MalformedFrameClosesTheConnection
  // calls this again for every case, so it must also work on a fixture that was used and reset.
  void SetUp() override {
    qtApp();
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath("h.sock");
    ASSERT_TRUE(server_.listen(path_));
    connection_ = HostConnection::open(path_, "token", 2000);
    ASSERT_TRUE(waitUntil([&] { return server_.hasPendingConnections(); }));
    host_ = std::make_unique<SocketMessenger>(server_.nextPendingConnection());
    connect(host_.get());
  }

  // Files the close reason under the side it came from. The comparison with host_ is made when the
  // signal fires, not here, so host_ must already hold the messenger by then.
  void connect(SocketMessenger* m) {
    QObject::connect(m, &SocketMessenger::closed, [this, m](const QString& why) {
      (m == host_.get() ? hostClosed_ : engineClosed_).push_back(why.toStdString());
    });
  }

  // The reference is good only as long as connection_ lives; after a reset and a new SetUp it has
  // to be fetched again.
  SocketMessenger& engine() { return connection_->messenger(); }

  // Members go in reverse order: both ends of the connection before the server, and the directory
  // with the socket file last.
  QTemporaryDir dir_;
  QString path_;
  QLocalServer server_;
  std::unique_ptr<HostConnection> connection_;
  std::unique_ptr<SocketMessenger> host_;
  std::vector<std::string> hostClosed_, engineClosed_;
};

TEST_F(SocketMessengerTest, CarriesMessagesAndRepliesBothWays) {
  // SetUp listens to the host side only, so a loss on the engine side is recorded here for the
  // check at the end.
  QObject::connect(connection_.get(), &HostConnection::lost,
                   [this](const QString& why) { engineClosed_.push_back(why.toStdString()); });
  host_->setMessageHandler("echo", [](const uint8_t* d, size_t n, channels::BinaryReply r) {
    Bytes out(d, d + n);
    out.push_back('!');
    r(out.data(), out.size());
  });
  // A handler may answer later, after other traffic.
  channels::BinaryReply held;
  // Keeps the reply function past the handler's return, which leaves the host's request open until
  // the test calls it.
  engine().setMessageHandler(
      "later", [&](const uint8_t*, size_t, channels::BinaryReply r) { held = std::move(r); });
  Answer a, b, missing;
  Bytes ping = bytes("ping");
  engine().send("echo", ping.data(), ping.size(), collect(a));
  host_->send("later", ping.data(), ping.size(), collect(b));
  engine().send("nobody", ping.data(), ping.size(), collect(missing));
  // Waiting for held as well proves that the engine has received "later", so the check that b has
  // not arrived tests a withheld answer and not a slow message.
  ASSERT_TRUE(waitUntil([&] { return a.arrived && missing.arrived && held; }));
  EXPECT_EQ(a.data, bytes("ping!"));
  // A channel nobody handles still completes the sender's callback, with no bytes.
  EXPECT_TRUE(missing.data.empty());
  EXPECT_FALSE(b.arrived);
  Bytes pong = bytes("pong");
  held(pong.data(), pong.size());
  // Called before the loop has delivered the first answer, so b ending up as "pong" shows that the
  // first call counts.
  held(ping.data(), ping.size());  // a second answer is not sent
  ASSERT_TRUE(waitUntil([&] { return b.arrived; }));
  EXPECT_EQ(b.data, pong);
  // Each answered request has left its sender's table, the unhandled one included.
  EXPECT_EQ(host_->pendingReplies(), 0u);
  EXPECT_EQ(engine().pendingReplies(), 0u);
  EXPECT_TRUE(engineClosed_.empty());
}

TEST_F(SocketMessengerTest, FallbackServesChannelsWithoutHandler) {
  // Written by the fallback only. It still reads "other" after both requests, which shows that
  // "own" went to its handler alone.
  std::string seen;
  host_->setFallbackHandler(
      [&](const std::string& channel, const uint8_t*, size_t, channels::BinaryReply r) {
        seen = channel;
        r(reinterpret_cast<const uint8_t*>("f"), 1);
      });
  host_->setMessageHandler("own", [](const uint8_t*, size_t, channels::BinaryReply r) {
    r(reinterpret_cast<const uint8_t*>("o"), 1);
  });
  Answer own, other;
  // A null pointer with length 0 is a valid empty message.
  engine().send("own", nullptr, 0, collect(own));
  engine().send("other", nullptr, 0, collect(other));
  ASSERT_TRUE(waitUntil([&] { return own.arrived && other.arrived; }));
  EXPECT_EQ(own.data, bytes("o"));
  EXPECT_EQ(other.data, bytes("f"));
  EXPECT_EQ(seen, "other");
  // Removing the handler sends the channel to the fallback.
  host_->setMessageHandler("own", nullptr);
  Answer again;
  engine().send("own", nullptr, 0, collect(again));
  ASSERT_TRUE(waitUntil([&] { return again.arrived; }));
  EXPECT_EQ(again.data, bytes("f"));
}

// What a handler throws is the process's uncaught error (an engine's catcher reports it to the
// host); the sender gets no answer and the connection stays.
TEST_F(SocketMessengerTest, ThrowingHandlerGivesNoAnswerAndIsReported) {
  std::vector<std::string> uncaught;
  // The handler is process-wide and captures a local of this test, so the former one is kept and
  // put back below.
  const auto previous = engine::setUncaughtErrorHandler(
      [&uncaught](std::exception_ptr e) { uncaught.push_back(engine::describeError(e)); });
  host_->setMessageHandler("boom", [](const uint8_t*, size_t, channels::BinaryReply) {
    throw std::runtime_error("bad input");
  });
  Answer a;
  engine().send("boom", nullptr, 0, collect(a));
  // No answer means an empty reply here: the callback does run, so the sender is not left waiting.
  ASSERT_TRUE(waitUntil([&] { return a.arrived; }));
  EXPECT_TRUE(a.data.empty());
  EXPECT_TRUE(host_->isOpen());
  engine::setUncaughtErrorHandler(previous);
  EXPECT_EQ(uncaught, std::vector<std::string>{"bad input"});
}

TEST_F(SocketMessengerTest, LostConnectionCompletesPendingRepliesEmpty) {
  std::vector<std::string> lost;
  QObject::connect(connection_.get(), &HostConnection::lost,
                   [&](const QString& why) { lost.push_back(why.toStdString()); });
  // Lets its reply function go without calling it. That sends nothing back, so both requests stay
  // pending until the connection ends.
  host_->setMessageHandler("never", [](const uint8_t*, size_t, channels::BinaryReply) {});
  Answer a, b;
  engine().send("never", nullptr, 0, collect(a));
  engine().send("never", nullptr, 0, collect(b));
  ASSERT_TRUE(waitUntil(
      [&] { return engine().pendingReplies() == 2 && host_->socket()->bytesAvailable() == 0; }));
  // Gives an unwanted reply the chance to arrive before the next line says there is none.
  drainEvents();
  EXPECT_FALSE(a.arrived);
  // The reason given here comes back through the host's own closed signal, while the engine side
  // learns of the end through lost, once, however many replies were pending.
  host_->close(QStringLiteral("host shutting down"));
  ASSERT_TRUE(waitUntil([&] { return a.arrived && b.arrived && !lost.empty(); }));
  EXPECT_TRUE(a.data.empty());
  EXPECT_TRUE(b.data.empty());
  EXPECT_EQ(lost.size(), 1u);
  EXPECT_EQ(hostClosed_, std::vector<std::string>{"host shutting down"});
  // Once closed, sends complete empty on the loop instead of hanging.
  Answer after;
  engine().send("x", nullptr, 0, collect(after));
  // The callback must not run inside send itself: a caller may still be setting up what the
  // callback uses.
  EXPECT_FALSE(after.arrived);
  ASSERT_TRUE(waitUntil([&] { return after.arrived; }));
  EXPECT_FALSE(connection_->isConnected());
}

// An ending engine waits for the answers to what it sent last, however the
// host answers, and no longer than it is given.
TEST_F(SocketMessengerTest, AwaitRepliesWaitsForTheLastAnswers) {
  // What the host does with the engine's message, one way for each row of the table below.
  enum class Host { answersNow, answersLater, answersThenIsToldMore, neverAnswers, closes };
  // The rows share one connection, so the row that closes it has to stay last. A true result means
  // that nothing is pending any more, which also holds when the connection went and the reply came
  // empty.
  const struct {
    const char* name;
    Host host;
    bool expectedResult;
    bool answered;        // the reply came with the host's bytes
    bool completedEmpty;  // the reply came empty (the connection went)
  } cases[] = {
      {"answered at once", Host::answersNow, true, true, false},
      {"answered on a later turn", Host::answersLater, true, true, false},
      {"an answer that makes the engine say more", Host::answersThenIsToldMore, true, true, false},
      {"never answered: the time runs out", Host::neverAnswers, false, false, false},
      {"the host goes meanwhile", Host::closes, true, false, true},
  };
  const Bytes yes = bytes("yes");
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The handler set below captures this round's locals and stays installed after the round. A
    // channel per round, farewell0 to farewell4, keeps later messages away from it.
    const std::string channel = "farewell" + std::to_string(round++);
    std::vector<channels::BinaryReply> held;
    host_->setMessageHandler(channel, [&](const uint8_t*, size_t, channels::BinaryReply r) {
      if (c.host == Host::answersNow || c.host == Host::answersThenIsToldMore) {
        r(yes.data(), yes.size());
      } else if (c.host == Host::answersLater) {
        // The reply function is copied into the timer because the handler has returned by the time
        // it fires; yes is declared outside the loop and may be referenced.
        QTimer::singleShot(30, [r, &yes] { r(yes.data(), yes.size()); });
      } else if (c.host == Host::closes) {
        // Closing is put off to a later turn, so the host does not close its messenger from within
        // that messenger's own handler.
        QTimer::singleShot(0, [this] { host_->close(QStringLiteral("host ending")); });
      } else {
        held.push_back(std::move(r));
      }
    });
    Answer first, second;
    // In the answersThenIsToldMore row this callback sends again while awaitReplies is running.
    // The wait has to cover the new request too, or second would not have arrived when it returns.
    engine().send(channel, nullptr, 0, [&](const uint8_t* d, size_t n) {
      first.arrived = true;
      first.data.assign(d, d + n);
      // Said after the answer, still before the engine goes.
      if (c.host == Host::answersThenIsToldMore)
        engine().send(channel, nullptr, 0, collect(second));
    });
    // The row without an answer uses up its whole limit, so it gets a short one. The others should
    // finish long before theirs.
    EXPECT_EQ(engine().awaitReplies(c.host == Host::neverAnswers ? 200 : 10000), c.expectedResult);
    // Arrived covers both ways a reply can end. For "closes" it is false || true, so the callback
    // ran, and the next check wants no bytes; for "neverAnswers" both are false and the callback
    // has not run.
    EXPECT_EQ(first.arrived, c.answered || c.completedEmpty);
    EXPECT_EQ(first.data, c.answered ? yes : Bytes());
    if (c.host == Host::answersThenIsToldMore) {
      EXPECT_TRUE(second.arrived);
      EXPECT_EQ(second.data, yes);
    }
    if (c.host != Host::neverAnswers) EXPECT_EQ(engine().pendingReplies(), 0u);
    // Closed, there is nothing to wait for.
    if (c.host == Host::closes) EXPECT_TRUE(engine().awaitReplies(10000));
    // After a timeout the request is still pending, and its callback points at first and second of
    // this round. Answering late and waiting for zero pending replies retires it before those
    // locals go.
    for (auto& r : held) r(yes.data(), yes.size());
    ASSERT_TRUE(waitUntil([&] { return engine().pendingReplies() == 0; }));
  }
}

// Each case writes raw bytes to the engine's socket, past its messenger, and expects the host to
// close with a reason, to complete its own pending request empty, and the engine to see the end.
TEST_F(SocketMessengerTest, MalformedFrameClosesTheConnection) {
  struct Case {
    const char* name;
    Bytes raw;
  };
  // A frame starts with a four-byte length, low byte first: 0x0d is 13, for one byte of kind,
  // eight of id, two of channel length and the two letters. The first case claims 0x7fffffff
  // bytes; the last claims a channel of 9 bytes where 2 are left.
  const Case cases[] = {
      {"oversized", {0xff, 0xff, 0xff, 0x7f, 1}},
      {"bad kind", {0x0d, 0, 0, 0, 9, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 'c', 'h'}},
      {"channel past end", {0x0d, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 'c', 'h'}},
  };
  for (const auto& c : cases) {
    // A fresh pair per case.
    host_.reset();
    connection_.reset();
    // A QLocalServer that is already listening refuses to listen again, so it must be closed
    // before SetUp runs on it.
    server_.close();
    hostClosed_.clear();
    engineClosed_.clear();
    SetUp();
    Answer pending;
    host_->send("any", nullptr, 0, collect(pending));
    engine().socket()->write(reinterpret_cast<const char*>(c.raw.data()),
                             static_cast<qint64>(c.raw.size()));
    ASSERT_TRUE(waitUntil([&] { return !hostClosed_.empty() && pending.arrived; })) << c.name;
    EXPECT_NE(hostClosed_.back().find("malformed frame"), std::string::npos) << c.name;
    EXPECT_TRUE(pending.data.empty()) << c.name;
    ASSERT_TRUE(waitUntil([&] { return !engine().isOpen(); })) << c.name;
  }
}

TEST_F(SocketMessengerTest, OversizedSendGetsNoAnswerAndKeepsTheConnection) {
  host_->setMessageHandler("small", [](const uint8_t*, size_t, channels::BinaryReply r) {
    r(reinterpret_cast<const uint8_t*>("k"), 1);
  });
  // The payload alone is as large as a whole frame body may be, so with the channel name added the
  // message cannot fit.
  Bytes huge(hostlink::kMaxFrameBody, 0);
  Answer big, small;
  engine().send("big", huge.data(), huge.size(), collect(big));
  // Sent after the refused message on the same connection: its answer shows that nothing of the
  // big one reached the stream and upset the framing.
  engine().send("small", nullptr, 0, collect(small));
  ASSERT_TRUE(waitUntil([&] { return big.arrived && small.arrived; }));
  EXPECT_TRUE(big.data.empty());
  EXPECT_EQ(small.data, bytes("k"));
  EXPECT_TRUE(engine().isOpen());
}

TEST_F(SocketMessengerTest, PeerThatStopsReadingIsDropped) {
  // A plain socket that nobody reads: the kernel buffer fills, then ours.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  // Zeroed as a whole, so the path copied below ends in a null byte without one being copied.
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray path = path_.toLocal8Bit();
  std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
  // The kernel queues the connection on the listening socket, so this blocking call returns
  // although the server's event loop has not run yet.
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ASSERT_TRUE(waitUntil([&] { return server_.hasPendingConnections(); }));
  // SetUp has already taken the fixture's own connection, so the pending one belongs to fd.
  SocketMessenger stuck(server_.nextPendingConnection());
  std::vector<std::string> closed;
  QObject::connect(&stuck, &SocketMessenger::closed,
                   [&](const QString& why) { closed.push_back(why.toStdString()); });
  Bytes chunk(16 * 1024 * 1024, 0x5a);
  // Sized once and not grown afterwards, since the callbacks hold references to its elements.
  std::vector<Answer> answers(6);
  // Six chunks of 16 MiB make 96 MiB for a peer that reads nothing.
  for (auto& a : answers) stuck.send("bulk", chunk.data(), chunk.size(), collect(a));
  ASSERT_TRUE(waitUntil([&] { return !closed.empty(); }));
  EXPECT_EQ(closed, std::vector<std::string>{"peer stopped reading"});
  ASSERT_TRUE(waitUntil([&] {
    return std::all_of(answers.begin(), answers.end(), [](const Answer& a) { return a.arrived; });
  }));
  for (const auto& a : answers) EXPECT_TRUE(a.data.empty());
  ::close(fd);
}

// Nothing listens at that path, so open reports the failure by throwing and gives no connection to
// check.
TEST(HostConnectionTest, NoHostIsAClearError) {
  qtApp();
  QTemporaryDir dir;
  EXPECT_THROW(HostConnection::open(dir.filePath("absent.sock"), "token", 200), HostConnectionError);
}

}  // namespace
}  // namespace engine
