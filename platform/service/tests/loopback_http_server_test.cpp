#include "platform/service/loopback_http_server.h"

#include <gtest/gtest.h>

#include <QTcpSocket>
#include <string>

#include "platform/engine/tests/qt_test_support.h"

namespace service {
namespace {

using engine::testing::qtApp;
using engine::testing::waitUntil;

// Sends raw bytes and collects everything until the server closes.
std::string exchange(LoopbackHttpServer& server, const std::string& raw,
                     const std::function<void()>& midway = nullptr) {
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
  EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
  socket.write(raw.data(), static_cast<qint64>(raw.size()));
  std::string got;
  bool closed = false;
  QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
  // With a midway callback the first wait ends as soon as bytes arrive, so the callback runs while
  // the response is still open. Those bytes stay in got and count towards the result.
  if (midway) {
    waitUntil([&] { got += socket.readAll().toStdString(); return !got.empty(); });
    midway();
  }
  EXPECT_TRUE(waitUntil([&] {
    got += socket.readAll().toStdString();
    return closed;
  }));
  // Picks up whatever the last poll left in the socket's buffer, so the tail of a response is not
  // lost.
  got += socket.readAll().toStdString();
  return got;
}

class LoopbackHttpServerTest : public ::testing::Test {
 protected:
  LoopbackHttpServerTest() {
    qtApp();
    EXPECT_TRUE(server.listen());
  }
  LoopbackHttpServer server;
};

TEST_F(LoopbackHttpServerTest, RoutesRequestsAndRecordsThem) {
  server.route("/echo", [](std::shared_ptr<HttpExchange> ex) {
    ex->respond(201, ex->request().method + " " + ex->request().body + " " +
                         ex->request().queryValue("a").value_or("-"));
  });
  struct Case {
    std::string raw;
    std::string statusLine;
    std::string body;
  };
  const Case cases[] = {
      {"POST /echo?a=x%20y HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello",
       "HTTP/1.1 201 Created", "POST hello x y"},
      {"GET http://elsewhere.test/echo?a=1 HTTP/1.1\r\nHost: elsewhere.test\r\n\r\n",
       "HTTP/1.1 201 Created", "GET  1"},
      {"GET /missing HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "no such path /missing"},
      {"NONSENSE\r\n\r\n", "HTTP/1.1 400 Bad Request", "bad request"},
      {"POST /echo HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n", "HTTP/1.1 413", ""},
  };
  for (const auto& c : cases) {
    const std::string got = exchange(server, c.raw);
    EXPECT_EQ(got.rfind(c.statusLine, 0), 0u) << c.raw << "\n" << got;
    // The + 4 skips the blank line that ends the head. It is a prefix match, so the empty body
    // expected for 413 matches whatever text comes.
    EXPECT_EQ(got.substr(got.find("\r\n\r\n") + 4).find(c.body), 0u) << got;
  }
  // Five requests were sent but three are recorded: the unparsable one and the oversized one are
  // refused earlier, while the unknown path still counts.
  ASSERT_EQ(server.requests().size(), 3u);
  EXPECT_EQ(server.requests()[1].target, "http://elsewhere.test/echo?a=1");
  EXPECT_EQ(server.requests()[1].path, "/echo");
  EXPECT_EQ(server.requests()[0].header("content-length"), "5");
}

TEST_F(LoopbackHttpServerTest, StreamsPiecesWhenTold) {
  std::shared_ptr<HttpExchange> held;
  server.route("/stream", [&](std::shared_ptr<HttpExchange> ex) {
    // The handler returns without ending the response; the kept pointer lets the test write the
    // rest later.
    held = ex;
    ex->begin(200, {{"Content-Type", "text/event-stream"}});
    ex->writePiece("data: {\"a\"");
  });
  const std::string got = exchange(server, "GET /stream HTTP/1.1\r\n\r\n", [&] {
    held->writePiece(":1}\n");
    held->end();
  });
  EXPECT_NE(got.find("Transfer-Encoding: chunked"), std::string::npos);
  // Chunk sizes are hexadecimal: the first piece has ten bytes, hence "a", the second has four
  // with its newline, and "0" closes the stream.
  EXPECT_NE(got.find("a\r\ndata: {\"a\"\r\n4\r\n:1}\n\r\n0\r\n\r\n"), std::string::npos) << got;
}

TEST_F(LoopbackHttpServerTest, WaitsForTheWholeBody) {
  server.route("/len", [](std::shared_ptr<HttpExchange> ex) {
    ex->respond(200, std::to_string(ex->request().body.size()));
  });
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
  ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
  socket.write("POST /len HTTP/1.1\r\nContent-Length: 6\r\n\r\nabc");
  // Lets the server see the first three of the six announced bytes; without this the next check
  // could pass just because nothing had arrived.
  engine::testing::drainEvents();
  EXPECT_TRUE(server.requests().empty());
  socket.write("def");
  ASSERT_TRUE(waitUntil([&] { return !server.requests().empty(); }));
  EXPECT_EQ(server.requests()[0].body, "abcdef");
}

}  // namespace
}  // namespace service
