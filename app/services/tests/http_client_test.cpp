#include "app/services/http_client.h"

#include <zlib.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <limits>
#include <memory>
#include <string>

#include "app/services/tests/http_fixture.h"

namespace {

class HttpClientTest : public HttpServicesTest {
 protected:
  // Asks `url` buffered, or streamed with the pieces collected in `pieces`.
  engine::Future<HttpResponse> ask(HttpClient& client, const std::string& url, bool streamed,
                                   std::string& pieces) {
    HttpRequestOptions options;
    options.url = url;
    return start(streamed ? client.stream(std::move(options),
                                          [&pieces](const std::string& p) { pieces += p; })
                          : client.request(std::move(options)));
  }
};

// Answers each connection with the same bytes once its request head is in, then closes it (at
// once, `closeAfterMs` after the bytes went out, or for kKeepsOpen only when the server goes): the
// cut and broken answers no well-behaved server library writes.
class RawHttpServer {
 public:
  static constexpr int kKeepsOpen = std::numeric_limits<int>::max();

  explicit RawHttpServer(std::string answer, int closeAfterMs = -1) : answer_(std::move(answer)) {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    QObject::connect(&server_, &QTcpServer::newConnection, [this, closeAfterMs] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto head = std::make_shared<QByteArray>();
        QObject::connect(
            socket, &QTcpSocket::readyRead, socket, [this, socket, head, closeAfterMs] {
              if (head->contains("\r\n\r\n")) return;  // answered already
              head->append(socket->readAll());
              if (!head->contains("\r\n\r\n")) return;
              requestLine_ = head->left(head->indexOf("\r\n")).toStdString();
              socket->write(answer_.data(), static_cast<qint64>(answer_.size()));
              if (closeAfterMs < 0) {
                socket->disconnectFromHost();  // after what was written has gone out
                return;
              }
              socket->flush();
              if (closeAfterMs == kKeepsOpen) return;
              QTimer::singleShot(closeAfterMs, socket, [socket] { socket->disconnectFromHost(); });
            });
      }
    });
  }
  std::string url() const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/x";
  }
  // The first line of the last request answered.
  const std::string& requestLine() const { return requestLine_; }

 private:
  std::string answer_;
  std::string requestLine_;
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

// The zlib format (RFC 1950), as HTTP's "deflate" coding carries it.
std::string zlibbed(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &size,
                     reinterpret_cast<const Bytef*>(data.data()), data.size()),
            Z_OK);
  out.resize(size);
  return out;
}

// `n` letters that do not repeat in a way deflate could fold away much of.
std::string letters(size_t n) {
  std::string out(n, 'a');
  uint32_t state = 12345;
  for (char& c : out) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>('a' + (state >> 16) % 26);
  }
  return out;
}

std::string withLength(const std::string& head, const std::string& body) {
  return "HTTP/1.1 200 OK\r\n" + head + "Content-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

// An answer that ends short or cannot be decoded is a failed request, never a 200 with what
// arrived; whole answers of the same shapes still come through.
TEST_F(HttpClientTest, ACutOrUndecodableBodyFailsTheRequest) {
  // The network library can end a chunked body that the server's close cut short as a whole one
  // (its interface shows no difference): such a body, when coded, still fails as undecodable,
  // and when plain it can only come as what arrived.
  enum class Outcome { whole, cut, undecodable, chunkedCut, codedChunkedCut };
  struct Case {
    const char* name;
    std::string answer;
    Outcome outcome;
    std::string body = "hello";  // of a whole answer
  };
  const std::string gzipHead = "Content-Type: text/plain\r\nContent-Encoding: gzip\r\n";
  // A gzip header whose deflate data opens with a block of the reserved type 3.
  const std::string damaged = std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03\x07garbage", 18);
  const std::string long_gzip = gzipped(letters(200000));
  const std::string half = long_gzip.substr(0, long_gzip.size() / 2);
  const std::string hello = gzipped("hello world");
  auto chunkedAs = [](const std::string& codings, const std::string& head, const std::string& body,
                      bool last) {
    std::string out = "HTTP/1.1 200 OK\r\n" + head + "Transfer-Encoding: " + codings + "\r\n\r\n";
    constexpr size_t kChunk = 4096;
    for (size_t at = 0; at < body.size(); at += kChunk) {
      const std::string piece = body.substr(at, kChunk);
      char size[16];
      std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
      out += size + piece + "\r\n";
    }
    return out + (last ? "0\r\n\r\n" : "");
  };
  auto chunked = [&](const std::string& head, const std::string& body, bool last) {
    return chunkedAs("chunked", head, body, last);
  };
  const Case cases[] = {
      {"announced length, whole", withLength("", "hello"), Outcome::whole},
      {"announced length, cut at half",
       "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + std::string(500000, 'a'),
       Outcome::cut},
      {"chunked, whole",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
       Outcome::whole},
      {"chunked, cut before the last chunk",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", Outcome::chunkedCut},
      {"gzip, whole", withLength(gzipHead, gzipped("hello")), Outcome::whole},
      {"gzip, damaged stream", withLength(gzipHead, damaged), Outcome::undecodable},
      {"gzip, chunked, whole", chunked(gzipHead, gzipped("hello"), true), Outcome::whole},
      {"deflate, whole", withLength("Content-Encoding: deflate\r\n", zlibbed("hello")),
       Outcome::whole},
      {"two gzip members, whole", withLength(gzipHead, gzipped("hel") + gzipped("lo")),
       Outcome::whole},
      // 20 MiB of zeros from about 20 KB: within the bound once inflated.
      {"gzip of 20 MiB", withLength(gzipHead, gzipped(std::string(20u << 20, '\0'))),
       Outcome::whole, std::string(20u << 20, '\0')},
      // Half of the gzip of 200,000 letters, then the connection closes.
      {"gzip, half sent, length announced",
       "HTTP/1.1 200 OK\r\n" + gzipHead + "Content-Length: " + std::to_string(long_gzip.size()) +
           "\r\n\r\n" + half,
       Outcome::cut},
      {"gzip, half sent, chunked", chunked(gzipHead, half, false), Outcome::codedChunkedCut},
      {"gzip, half sent, up to the close",
       "HTTP/1.1 200 OK\r\n" + gzipHead + "Connection: close\r\n\r\n" + half, Outcome::undecodable},
      {"gzip, half sent as a whole chunked body", chunked(gzipHead, half, true),
       Outcome::undecodable},
      {"gzip, its first 14 bytes as the whole body", withLength(gzipHead, hello.substr(0, 14)),
       Outcome::undecodable},
      {"gzip without its trailer", withLength(gzipHead, hello.substr(0, hello.size() - 8)),
       Outcome::undecodable},
      {"gzip with a wrong CRC-32",
       withLength(gzipHead, hello.substr(0, hello.size() - 8) + std::string(4, '\0') +
                                hello.substr(hello.size() - 4)),
       Outcome::undecodable},
      {"gzip with bytes after its end", withLength(gzipHead, gzipped("hello") + "xyz"),
       Outcome::undecodable},
      {"a coding not asked for", withLength("Content-Encoding: br\r\n", "hello"),
       Outcome::undecodable},
      // A coded body must end its coded stream, also when not one byte of it came.
      {"gzip, no body byte before the close",
       "HTTP/1.1 200 OK\r\n" + gzipHead + "Connection: close\r\n\r\n", Outcome::undecodable},
      {"gzip, chunked, only the last chunk", chunked(gzipHead, "", true), Outcome::undecodable},
      {"gzip, a length of 0", withLength(gzipHead, ""), Outcome::undecodable},
      // A transfer coding is not the content's: the library undoes only chunked.
      {"a gzip transfer coding", chunkedAs("gzip, chunked", "", gzipped("hello"), true),
       Outcome::undecodable},
      {"a deflate transfer coding",
       chunkedAs("deflate, chunked", "Content-Type: text/plain\r\n", zlibbed("hello"), true),
       Outcome::undecodable},
      // The network library ends a chunked body at a chunk size that is no number, such as "zz",
      // and says nothing of it; a compressed body cut so still shows as cut.
      {"gzip, half sent, then a chunk size zz", chunked(gzipHead, half, false) + "zz\r\n\r\n",
       Outcome::undecodable},
  };
  for (const Case& c : cases) {
    for (const bool streamed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (streamed ? ", streamed" : ""));
      RawHttpServer raw(c.answer);
      HttpClient client(0);
      std::string pieces;
      auto future = ask(client, raw.url(), streamed, pieces);
      ASSERT_TRUE(settle(future, 30000));
      if (c.outcome == Outcome::chunkedCut && !future.hasError()) {
        EXPECT_EQ(streamed ? pieces : future.get().body, "hello");
        continue;
      }
      if (c.outcome == Outcome::whole) {
        ASSERT_FALSE(future.hasError());
        const HttpResponse response = future.get();
        EXPECT_EQ(response.statusCode, 200);
        const std::string& got = streamed ? pieces : response.body;
        EXPECT_EQ(got.size(), c.body.size());
        EXPECT_TRUE(got == c.body);
        continue;
      }
      const auto error = errorOf<HttpClientError>(future);
      ASSERT_TRUE(error)
          << (future.hasError()
                  ? std::string("failed with another error")
                  : "answered " + std::to_string(future.get().statusCode) + " with " +
                        std::to_string((streamed ? pieces : future.get().body).size()) + " bytes");
      EXPECT_EQ(error->type, HttpErrorType::other);
      EXPECT_FALSE(error->response);
      ASSERT_TRUE(error->cause);
      // A cut transfer is the connection's failure; a body that cannot be decoded is not.
      const bool socket = std::dynamic_pointer_cast<const SocketFailure>(error->cause) != nullptr;
      if (c.outcome != Outcome::codedChunkedCut) {
        EXPECT_EQ(socket, c.outcome == Outcome::cut || c.outcome == Outcome::chunkedCut)
            << error->message;
      }
      EXPECT_FALSE(error->message.empty());
      EXPECT_TRUE(until([&] { return client.inFlight() == 0; }));
    }
  }
}

// The network library now and then ends a body that the server's close cut short as a whole one,
// without an error (more often when the close comes a little after the last bytes): an answer
// shorter than the length it announced fails as the connection's failure every time.
TEST_F(HttpClientTest, AnAnswerShorterThanItsLengthFailsEveryTime) {
  const std::string answers[] = {
      "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + std::string(500000, 'a'),
      "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhello",
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 12\r\n\r\n{}",
  };
  for (const std::string& answer : answers) {
    for (const int closeAfterMs : {-1, 0, 20}) {
      RawHttpServer raw(answer, closeAfterMs);
      HttpClient client(0);
      for (int i = 0; i < 40; ++i) {
        const bool streamed = i % 2 == 1;
        SCOPED_TRACE(answer.substr(17, 20) + ", closed after " + std::to_string(closeAfterMs) +
                     " ms, try " + std::to_string(i) + (streamed ? ", streamed" : ""));
        std::string pieces;
        auto future = ask(client, raw.url(), streamed, pieces);
        ASSERT_TRUE(settle(future, 30000));
        const auto error = errorOf<HttpClientError>(future);
        ASSERT_TRUE(error) << (future.hasError()
                                   ? std::string("failed with another error")
                                   : "answered " + std::to_string(future.get().statusCode));
        EXPECT_EQ(error->type, HttpErrorType::other);
        EXPECT_FALSE(error->response);
        ASSERT_TRUE(std::dynamic_pointer_cast<const SocketFailure>(error->cause)) << error->message;
      }
      EXPECT_TRUE(until([&] { return client.inFlight() == 0; }));
    }
  }
}

// An answer that has no body by its method or status is whole with none, whatever its length and
// coding heads say and whether the server closes the connection or keeps it for the next request:
// there is no body to wait for, to find short or to decode.
TEST_F(HttpClientTest, AnswersWithoutABodyAreWholeWithNone) {
  struct Case {
    const char* name;
    const char* method;
    std::string answer;
    int status;
    bool keptOpen = false;
  };
  const std::string head1000 =
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1000\r\n\r\n";
  const std::string gzipHead1000 =
      "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 1000\r\n\r\n";
  const Case cases[] = {
      {"HEAD, gzip", "HEAD",
       "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 0\r\n\r\n", 200},
      {"HEAD, a length of 1000, closed", "HEAD", head1000, 200},
      {"HEAD, a length of 1000, kept open", "HEAD", head1000, 200, true},
      {"HEAD, gzip, a length of 1000, closed", "HEAD", gzipHead1000, 200},
      {"HEAD, gzip, a length of 1000, kept open", "HEAD", gzipHead1000, 200, true},
      {"204, gzip", "GET", "HTTP/1.1 204 No Content\r\nContent-Encoding: gzip\r\n\r\n", 204},
      {"204, gzip, kept open", "GET", "HTTP/1.1 204 No Content\r\nContent-Encoding: gzip\r\n\r\n",
       204, true},
      {"304, gzip", "GET",
       "HTTP/1.1 304 Not Modified\r\nContent-Encoding: gzip\r\nContent-Length: 25\r\n\r\n", 304},
      {"304, gzip, a length of 1000, kept open", "GET",
       "HTTP/1.1 304 Not Modified\r\nContent-Encoding: gzip\r\nContent-Length: 1000\r\n\r\n", 304,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer raw(c.answer, c.keptOpen ? RawHttpServer::kKeepsOpen : -1);
    HttpClient client(0);
    HttpRequestOptions options;
    options.url = raw.url();
    options.method = c.method;
    // Every status is taken as an answer: the body is what is asked about.
    client.setValidateStatus([](int) { return true; });
    auto future = start(client.request(std::move(options)));
    if (!settle(future, 30000)) {
      ADD_FAILURE() << "no answer to " << raw.requestLine();
      continue;
    }
    if (const auto error = errorOf<HttpClientError>(future)) {
      ADD_FAILURE() << error->message;
      continue;
    }
    const HttpResponse response = future.get();
    EXPECT_EQ(response.statusCode, c.status);
    EXPECT_EQ(response.body, "");
    // The heads are what a HEAD request asks for: each arrives as the answer gave it.
    const QList<QByteArray> lines = QByteArray::fromStdString(c.answer).trimmed().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      EXPECT_EQ(response.header(lines[i].left(colon).toLower().toStdString()),
                std::vector<std::string>{lines[i].mid(colon + 1).trimmed().toStdString()});
    }
    EXPECT_EQ(raw.requestLine(), std::string(c.method) + " /x HTTP/1.1");
    EXPECT_TRUE(until([&] { return client.inFlight() == 0; }));
  }
}

// The network library sends HEAD without a body: one given fails the request before anything is
// sent, rather than going without it.
TEST_F(HttpClientTest, AHeadRequestWithABodyIsRefused) {
  struct Case {
    const char* name;
    HttpBody data;
  };
  const Case cases[] = {
      {"a text", std::string("hello")},
      {"an empty text", std::string()},
      {"a JSON value", nlohmann::ordered_json{{"a", 1}}},
      {"a form", FormData{{"f", std::string("part")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer raw(withLength("", ""));
    HttpClient client(0);
    HttpRequestOptions options;
    options.url = raw.url();
    options.method = "HEAD";
    options.data = c.data;
    auto future = start(client.request(std::move(options)));
    ASSERT_TRUE(settle(future));
    const auto error = errorOf<HttpClientError>(future);
    ASSERT_TRUE(error) << "answered " << future.get().statusCode;
    EXPECT_EQ(error->type, HttpErrorType::other);
    EXPECT_EQ(error->message, "a HEAD request carries no body");
    EXPECT_TRUE(std::dynamic_pointer_cast<const std::invalid_argument>(error->cause));
    EXPECT_EQ(client.inFlight(), 0);
    // Nothing reaches the server, given time to.
    EXPECT_FALSE(until([&] { return !raw.requestLine().empty(); }, 200));
  }
}

// A chunk size that is no number, such as "zz" or "-1", in an uncoded body: the network library
// reports no error for it and ends the body there. Only at "-1" with nothing after it does the
// transfer fail: mostly the library never ends it, though the server has closed, and the client's
// time-out does; now and then it reports the close. With no coded stream to check, the client can
// only pass on what the library gives: a 200 with the chunks before the bad size, framed as
// chunked and without a length.
TEST_F(HttpClientTest, AChunkSizeThatIsNoNumberIsNotSignalledByTheLibrary) {
  enum class Shows { theChunksBefore, noAnswer };
  struct Case {
    const char* name;
    std::string after;  // what follows the chunk "hello"
    Shows shows;
  };
  const Case cases[] = {
      {"zz, then the close", "zz\r\n\r\n", Shows::theChunksBefore},
      {"zz, then more chunks", "zz\r\nworld\r\n0\r\n\r\n", Shows::theChunksBefore},
      {"-1, then more chunks", "-1\r\nworld\r\n0\r\n\r\n", Shows::theChunksBefore},
      {"-1, then the close", "-1\r\n\r\n", Shows::noAnswer},
  };
  constexpr int64_t kTimeoutMs = 2000;
  for (const Case& c : cases) {
    for (const bool streamed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (streamed ? ", streamed" : ""));
      RawHttpServer raw("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                        "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n" +
                        c.after);
      HttpClient client(kTimeoutMs);
      std::string pieces;
      auto future = ask(client, raw.url(), streamed, pieces);
      if (c.shows == Shows::noAnswer) {
        // Up to a second of real time: the answer is written and the connection closed long
        // before. The library may still wait for the rest of the chunk.
        const bool ended = settle(future, 1000);
        if (!ended) {
          if (streamed) EXPECT_EQ(pieces, "hello");
          clock.advance(kTimeoutMs);
          ASSERT_TRUE(settle(future));
        }
        const auto error = errorOf<HttpClientError>(future);
        ASSERT_TRUE(error) << "answered with " << future.get().body.size() << " bytes";
        if (ended) {
          EXPECT_TRUE(std::dynamic_pointer_cast<const SocketFailure>(error->cause))
              << error->message;
        } else {
          EXPECT_EQ(error->type, HttpErrorType::receiveTimeout);
          EXPECT_EQ(error->message, "Receiving data timed out after 2000 ms");
        }
        EXPECT_TRUE(until([&] { return client.inFlight() == 0; }));
        continue;
      }
      ASSERT_TRUE(settle(future, 5000));
      ASSERT_FALSE(future.hasError());
      const HttpResponse response = future.get();
      EXPECT_EQ(response.statusCode, 200);
      EXPECT_EQ(streamed ? pieces : response.body, "hello");
      EXPECT_EQ(response.header("transfer-encoding"), std::vector<std::string>{"chunked"});
      EXPECT_TRUE(response.header("content-length").empty());
      EXPECT_EQ(client.inFlight(), 0);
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
    bool gzip = false;  // the bound holds for the body as inflated
  };
  const Case cases[] = {
      {"at the bound", kMax, false, true},
      {"one byte past it", kMax + 1, false, false},
      {"streamed at the bound", kMax, true, true},
      {"streamed past it", kMax + 1, true, false},
      {"gzip, at the bound once inflated", kMax, false, true, true},
      {"gzip, one byte past it once inflated", kMax + 1, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.route("/big", [&c](auto ex) {
      const std::string body(c.size, 'b');
      if (c.gzip) {
        ex->respond(200, gzipped(body),
                    {{"Content-Type", "application/octet-stream"}, {"Content-Encoding", "gzip"}});
        return;
      }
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

// Counts what reaches it, into a record that outlives the client.
class CountingInterceptor : public HttpInterceptor {
 public:
  struct Counts {
    int requests = 0, responses = 0, errors = 0;
  };
  CountingInterceptor(std::shared_ptr<Counts> counts, int64_t waitMs)
      : counts_(std::move(counts)), waitMs_(waitMs) {}
  QCoro::Task<std::optional<HttpResponse>> onRequest(HttpRequestOptions&) override {
    ++counts_->requests;
    if (waitMs_ > 0) co_await engine::Scheduler::current().delay(waitMs_);
    co_return std::nullopt;
  }
  void onResponse(HttpResponse&) override { ++counts_->responses; }
  void onError(HttpClientError&) override { ++counts_->errors; }

 private:
  std::shared_ptr<Counts> counts_;
  int64_t waitMs_;
};

// A request under way when its client goes holds what it uses: it still ends as it would have,
// through the client's interceptors, whether the answer comes, the time runs out or the client
// went while an interceptor was still deciding.
TEST_F(HttpClientTest, ARequestOutlivesItsClient) {
  std::shared_ptr<service::HttpExchange> held;
  server.route("/slow", [&held](auto ex) { held = ex; });
  enum class End { answered, timedOut };
  struct Case {
    const char* name;
    int64_t interceptorWaitMs;
    End end;
  };
  const Case cases[] = {
      {"answered after the client went", 0, End::answered},
      {"timed out after the client went", 0, End::timedOut},
      {"client gone while an interceptor waits", 50, End::answered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    held.reset();
    auto counts = std::make_shared<CountingInterceptor::Counts>();
    auto client = std::make_unique<HttpClient>(c.end == End::timedOut ? 2000 : 0);
    client->addInterceptor(std::make_unique<CountingInterceptor>(counts, c.interceptorWaitMs));
    HttpRequestOptions options;
    options.url = server.baseUrl() + "/slow";
    auto future = start(client->request(std::move(options)));
    if (c.interceptorWaitMs == 0) ASSERT_TRUE(until([&] { return held != nullptr; }));
    client.reset();
    if (c.interceptorWaitMs > 0) {
      clock.advance(c.interceptorWaitMs);
      ASSERT_TRUE(until([&] { return held != nullptr; }));
    }
    if (c.end == End::answered) {
      held->respond(200, "late", {{"Content-Type", "text/plain"}});
    } else {
      clock.advance(2000);
    }
    ASSERT_TRUE(settle(future));
    EXPECT_EQ(counts->requests, 1);
    if (c.end == End::answered) {
      ASSERT_FALSE(future.hasError());
      EXPECT_EQ(future.get().body, "late");
      EXPECT_EQ(counts->responses, 1);
      EXPECT_EQ(counts->errors, 0);
    } else {
      const auto error = errorOf<HttpClientError>(future);
      ASSERT_TRUE(error);
      EXPECT_EQ(error->type, HttpErrorType::receiveTimeout);
      EXPECT_EQ(counts->errors, 1);
    }
  }
}

// A JSON answer of 40,000 members arrives whole, each member in its place.
TEST_F(HttpClientTest, AJsonAnswerOfManyMembersKeepsThemAllInOrder) {
  constexpr int kMembers = 40000;
  std::string text = "{";
  for (int i = 0; i < kMembers; ++i) {
    if (i) text += ',';
    text += "\"k" + std::to_string(kMembers - i) + "\":" + std::to_string(i);
  }
  text += "}";
  server.route("/many", [&text](auto ex) { ex->respondJson(200, text); });
  HttpClient client(0);
  HttpRequestOptions options;
  options.url = server.baseUrl() + "/many";
  auto future = start(client.request(std::move(options)));
  ASSERT_TRUE(settle(future, 60000));
  ASSERT_FALSE(future.hasError());
  const auto& data = future.get().data;
  ASSERT_TRUE(data.is_object());
  ASSERT_EQ(data.size(), static_cast<size_t>(kMembers));
  int i = 0;
  for (auto it = data.begin(); it != data.end(); ++it, ++i) {
    ASSERT_EQ(it.key(), "k" + std::to_string(kMembers - i));
    ASSERT_EQ(it.value(), i);
  }
}

}  // namespace
