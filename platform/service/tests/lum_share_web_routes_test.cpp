// The knowledge base's access-request count on loopback, asked with raw
// HTTP: counts per token, none for an unknown token, refusals of what is not
// a POST with a token.
#include "platform/service/lum_share_web_routes.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <string>

#include "platform/engine/tests/qt_test_support.h"

namespace service {
namespace {

using engine::testing::qtApp;
using engine::testing::waitUntil;

// The server is declared before the routes because they are built on it; destruction runs in
// reverse, so the routes go first.
class LumShareWebRoutesTest : public ::testing::Test {
 protected:
  LumShareWebRoutesTest() : routes(server) {
    qtApp();
    EXPECT_TRUE(server.listen());
  }

  // (status, body) of one request.
  std::pair<int, QJsonObject> ask(const std::string& method, const std::string& body) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    const std::string raw = method + " " + LumShareWebRoutes::kChatRecordListPath +
                            " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body;
    socket.write(raw.data(), static_cast<qint64>(raw.size()));
    std::string got;
    EXPECT_TRUE(waitUntil([&] {
      got += socket.readAll().toStdString();
      // The answer counts as complete once the head has ended and the last byte closes a JSON
      // object, so this helper needs answers with nothing after the object. The first condition
      // also keeps back() off an empty string.
      return got.find("\r\n\r\n") != std::string::npos && got.back() == '}';
    }));
    // The three status digits follow the nine characters of "HTTP/1.1 ".
    const int status = std::stoi(got.substr(9, 3));
    const auto json =
        QJsonDocument::fromJson(QByteArray::fromStdString(got.substr(got.find("\r\n\r\n") + 4)));
    return {status, json.object()};
  }
  // Gives -1 when "data" or "total" is missing or is no integer, so that a refusal can be told
  // from a real count of 0.
  static int64_t total(const QJsonObject& answer) {
    return answer.value("data").toObject().value("total").toInteger(-1);
  }

  LoopbackHttpServer server;
  LumShareWebRoutes routes;
};

TEST_F(LumShareWebRoutesTest, CountsAreKeptPerToken) {
  routes.setAccessRequests("tok-a", 4);
  routes.setAccessRequests("tok-b", 1);
  // The first body carries further fields, which must not affect the count. An unknown token is a
  // regular answer with 0, not a refusal.
  const std::pair<const char*, int64_t> cases[] = {
      {R"({"rlId":1,"token":"tok-a","pageSize":0})", 4},
      {R"({"token":"tok-b"})", 1},
      {R"({"token":"unknown"})", 0},
  };
  for (const auto& [body, expected] : cases) {
    SCOPED_TRACE(body);
    const auto [status, answer] = ask("POST", body);
    EXPECT_EQ(status, 200);
    // The default of -1 makes a missing "code" fail here instead of passing as 0.
    EXPECT_EQ(answer.value("code").toInt(-1), 0);
    EXPECT_EQ(total(answer), expected);
  }
}

TEST_F(LumShareWebRoutesTest, WhatIsNotAPostWithATokenIsRefused) {
  // A count is set for the token so that a request wrongly accepted, such as the array holding
  // "tok-a", could show it.
  routes.setAccessRequests("tok-a", 4);
  for (const auto& [method, body] : {std::pair<std::string, std::string>{"GET", ""},
                                     {"POST", ""},
                                     {"POST", "not json"},
                                     {"POST", R"({"token":7})"},
                                     {"POST", R"(["tok-a"])"}}) {
    SCOPED_TRACE(method + " " + body);
    const auto [status, answer] = ask(method, body);
    EXPECT_EQ(status, 400);
    EXPECT_EQ(total(answer), -1);
  }
}

}  // namespace
}  // namespace service
