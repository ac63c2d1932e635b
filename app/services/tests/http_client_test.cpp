#include "app/services/http_client.h"

#include <zlib.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <string>

#include "app/services/tests/http_fixture.h"

namespace {

class HttpClientTest : public HttpServicesTest {};

// Answers each connection with the same bytes once its request head is in, then closes it: the
// cut and broken answers no well-behaved server library writes.
class RawHttpServer {
 public:
  explicit RawHttpServer(std::string answer) : answer_(std::move(answer)) {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto head = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
          if (head->contains("\r\n\r\n")) return;  // answered already
          head->append(socket->readAll());
          if (!head->contains("\r\n\r\n")) return;
          socket->write(answer_.data(), static_cast<qint64>(answer_.size()));
          socket->disconnectFromHost();  // after what was written has gone out
        });
      }
    });
  }
  std::string url() const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/x";
  }

 private:
  std::string answer_;
  QTcpServer server_;
};

std::string gzipped(const std::string& data) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string withLength(const std::string& head, const std::string& body) {
  return "HTTP/1.1 200 OK\r\n" + head + "Content-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

// An answer that ends short or cannot be decoded is a failed request, never a 200 with what
// arrived; whole answers of the same shapes still come through.
TEST_F(HttpClientTest, ACutOrUndecodableBodyFailsTheRequest) {
  enum class Outcome { whole, cut, undecodable };
  struct Case {
    const char* name;
    std::string answer;
    Outcome outcome;
  };
  const std::string gzipHead = "Content-Type: text/plain\r\nContent-Encoding: gzip\r\n";
  // A gzip header whose deflate data opens with a block of the reserved type 3.
  const std::string damaged = std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03\x07garbage", 18);
  const Case cases[] = {
      {"announced length, whole", withLength("", "hello"), Outcome::whole},
      {"announced length, cut at half",
       "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + std::string(500000, 'a'),
       Outcome::cut},
      {"chunked, whole",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
       Outcome::whole},
      {"chunked, cut before the last chunk",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", Outcome::cut},
      {"gzip, whole", withLength(gzipHead, gzipped("hello")), Outcome::whole},
      {"gzip, damaged stream", withLength(gzipHead, damaged), Outcome::undecodable},
      // 20 MiB of zeros from about 20 KB: past what the network library agrees to inflate.
      {"gzip the library refuses to inflate",
       withLength(gzipHead, gzipped(std::string(20u << 20, '\0'))), Outcome::undecodable},
  };
  for (const Case& c : cases) {
    for (const bool streamed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (streamed ? ", streamed" : ""));
      RawHttpServer raw(c.answer);
      HttpClient client(0);
      HttpRequestOptions options;
      options.url = raw.url();
      std::string pieces;
      auto future = start(
          streamed ? client.stream(std::move(options), [&](const std::string& p) { pieces += p; })
                   : client.request(std::move(options)));
      ASSERT_TRUE(settle(future, 30000));
      if (c.outcome == Outcome::whole) {
        ASSERT_FALSE(future.hasError());
        const HttpResponse response = future.get();
        EXPECT_EQ(response.statusCode, 200);
        EXPECT_EQ(streamed ? pieces : response.body, "hello");
        continue;
      }
      const auto error = errorOf<HttpClientError>(future);
      ASSERT_TRUE(error) << "answered with " << (future.hasError() ? 0 : future.get().body.size())
                         << " bytes";
      EXPECT_EQ(error->type, HttpErrorType::other);
      EXPECT_FALSE(error->response);
      ASSERT_TRUE(error->cause);
      // A cut transfer is the connection's failure; a body that cannot be decoded is not.
      EXPECT_EQ(std::dynamic_pointer_cast<const SocketFailure>(error->cause) != nullptr,
                c.outcome == Outcome::cut)
          << error->message;
      EXPECT_FALSE(error->message.empty());
      EXPECT_TRUE(until([&] { return client.inFlight() == 0; }));
    }
  }
}

// A body is kept whole up to the bound; one byte more fails the request with its own error
// instead of a truncated answer, whether the length was announced or streamed in pieces.
TEST_F(HttpClientTest, BodiesAreKeptWholeUpToTheBoundAndRefusedPastIt) {
  constexpr size_t kMax = HttpClient::kMaxBodyBytes;
  static_assert(kMax == 32u * 1024 * 1024);
  struct Case {
    const char* name;
    size_t size;
    bool chunked;
    bool kept;
  };
  const Case cases[] = {
      {"at the bound", kMax, false, true},
      {"one byte past it", kMax + 1, false, false},
      {"streamed at the bound", kMax, true, true},
      {"streamed past it", kMax + 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.route("/big", [&c](auto ex) {
      const std::string body(c.size, 'b');
      if (!c.chunked) {
        ex->respond(200, body, {{"Content-Type", "application/octet-stream"}});
        return;
      }
      ex->begin(200, {{"Content-Type", "application/octet-stream"}});
      constexpr size_t kPiece = 1 << 20;
      for (size_t at = 0; at < body.size(); at += kPiece) ex->writePiece(body.substr(at, kPiece));
      ex->end();
    });
    HttpClient client(0);
    HttpRequestOptions options;
    options.url = server.baseUrl() + "/big";
    auto future = start(client.request(std::move(options)));
    ASSERT_TRUE(settle(future, 30000));
    if (c.kept) {
      ASSERT_FALSE(future.hasError());
      const HttpResponse response = future.get();
      EXPECT_EQ(response.statusCode, 200);
      EXPECT_EQ(response.body.size(), c.size);
      EXPECT_EQ(response.body.find_first_not_of('b'), std::string::npos);
      continue;
    }
    const auto error = errorOf<HttpClientError>(future);
    ASSERT_TRUE(error) << "a body past the bound was answered";
    EXPECT_EQ(error->type, HttpErrorType::other);
    EXPECT_EQ(error->message, "body larger than 33554432 bytes");
    EXPECT_FALSE(error->response);
    EXPECT_TRUE(std::dynamic_pointer_cast<const HttpBodyTooLargeError>(error->cause));
    EXPECT_TRUE(until([&] { return client.inFlight() == 0; }));
  }
}

}  // namespace
