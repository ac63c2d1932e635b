#include "app/services/http_client.h"

#include <zlib.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/future.h"
#include "platform/engine/scheduler.h"
#include "platform/hostlink/frame_codec.h"
#include "platform/redaction/log_redaction.h"

static_assert(HttpClient::kMaxBodyBytes == hostlink::kMaxFrameBody,
              "a body kept here is one the host's connection may carry");

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

QUrl qurl(const std::string& url) { return QUrl(QString::fromStdString(url)); }

std::string textOf(const nlohmann::ordered_json& v) {
  return v.is_string() ? v.get<std::string>() : bounded_json::dump(v);
}

std::string percentEncoded(const std::string& text) {
  return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

// The body as it was before its content coding: gzip (RFC 1952, members one after another) or
// deflate (the zlib format of RFC 1950). A stream is whole only once inflate has checked its
// trailer; bytes after the end, or a stream that stops before it, fail the transfer.
class ContentDecoder {
 public:
  // Takes the decoded bytes in pieces; false stops the decoding.
  using Sink = std::function<bool(std::string_view)>;

  explicit ContentDecoder(bool gzip) : gzip_(gzip) {
    if (inflateInit2(&z_, gzip ? 15 + 16 : 15) != Z_OK) fail("cannot start inflating");
  }
  ~ContentDecoder() { inflateEnd(&z_); }
  ContentDecoder(const ContentDecoder&) = delete;
  ContentDecoder& operator=(const ContentDecoder&) = delete;

  // False when the bytes are not of the coding (error() says why) or the sink stopped.
  bool feed(const char* data, size_t size, const Sink& sink) {
    if (failed()) return false;
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z_.avail_in = static_cast<uInt>(size);
    while (true) {
      if (ended_) {
        if (z_.avail_in == 0) return true;
        // Another gzip member may follow; anything else is garbage after the end.
        if (!gzip_ || inflateReset(&z_) != Z_OK) return fail("data after the end of the stream");
        ended_ = false;
      }
      z_.next_out = reinterpret_cast<Bytef*>(out_);
      z_.avail_out = sizeof(out_);
      const int status = inflate(&z_, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
        return fail(z_.msg ? z_.msg : "not of its coding");
      }
      const size_t produced = sizeof(out_) - z_.avail_out;
      if (produced > 0 && !sink(std::string_view(out_, produced))) return false;
      if (status == Z_STREAM_END) {
        ended_ = true;
        continue;
      }
      // Room left in the buffer: the input is used up and no output is waiting.
      if (z_.avail_out != 0) return true;
    }
  }

  // True once the stream has ended with its trailer checked.
  bool complete() const { return ended_ && !failed(); }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  bool fail(std::string why) {
    error_ = std::move(why);
    return false;
  }

  z_stream z_{};
  const bool gzip_;
  bool ended_ = false;
  std::string error_;
  char out_[64 * 1024];
};

// How the body is coded, from its Content-Encoding head: nullopt for none (identity), else
// true for gzip and false for deflate; an error text for a coding this client did not ask for.
std::variant<std::monostate, bool, std::string> codingOf(const QByteArray& head) {
  std::optional<bool> gzip;
  for (const QByteArray& item : head.split(',')) {
    const QByteArray coding = item.trimmed().toLower();
    if (coding.isEmpty() || coding == "identity") continue;
    if (gzip) return std::string("more than one content coding: ") + head.toStdString();
    if (coding == "gzip" || coding == "x-gzip") {
      gzip = true;
    } else if (coding == "deflate") {
      gzip = false;
    } else {
      return "a content coding that was not asked for: " + coding.toStdString();
    }
  }
  if (!gzip) return std::monostate();
  return *gzip;
}

// What the timer saw of the request when it ran out of time.
struct Progress {
  bool requestSent = false;
  bool uploading = false;
  bool uploaded = false;  // the whole body is sent
  bool timedOut = false;
  bool tooLarge = false;
  // The body's bytes as they came, before any decoding.
  int64_t received = 0;
  // The body's content coding, chosen at its first bytes (when this client decodes it).
  bool codingChosen = false;
  std::unique_ptr<ContentDecoder> decoder;
  std::string decodingError;
};

// Reads how the body is coded, once, at its first bytes or, for a body with none, at its end: a
// transfer coding other than chunked is one the network library leaves in place and this client
// cannot undo; a content coding this client asked for gets its decoder, which must then see its
// coded stream end even when no body byte came.
void chooseCoding(const QNetworkReply& reply, bool decodes, Progress& progress) {
  if (progress.codingChosen) return;
  progress.codingChosen = true;
  for (const QByteArray& item : reply.rawHeader("Transfer-Encoding").split(',')) {
    const QByteArray coding = item.trimmed().toLower();
    if (coding.isEmpty() || coding == "chunked" || coding == "identity") continue;
    progress.decodingError = "a transfer coding this client cannot undo: " + coding.toStdString();
    return;
  }
  if (!decodes) return;
  const auto coding = codingOf(reply.rawHeader("Content-Encoding"));
  if (const auto* why = std::get_if<std::string>(&coding)) {
    progress.decodingError = *why;
  } else if (const auto* gzip = std::get_if<bool>(&coding)) {
    progress.decoder = std::make_unique<ContentDecoder>(*gzip);
  }
}

// Whether the answer carries a body at all: none to a HEAD request, nor with a 1xx, 204 or 304
// status (RFC 9110 6.4.1), whatever its coding heads say.
bool hasBody(const QNetworkReply& reply, int status) {
  if (reply.operation() == QNetworkAccessManager::HeadOperation) return false;
  return status >= 200 && status != 204 && status != 304;
}

// Why a body that announced its length ended short of it, or nothing when it did not: a
// chunked body's length is its chunks' (RFC 9112 6.3).
std::optional<std::string> bodyShortOfItsLength(const QNetworkReply& reply, int status,
                                                int64_t received) {
  if (!hasBody(reply, status) || reply.rawHeader("Transfer-Encoding").toLower().contains("chunked"))
    return std::nullopt;
  const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
  if (!announced.isValid()) return std::nullopt;
  const qint64 length = announced.toLongLong();
  if (received >= length) return std::nullopt;
  return "the connection closed after " + std::to_string(received) + " of the body's " +
         std::to_string(length) + " bytes";
}

// Takes the body's bytes as they arrive: decoded when the body has a content coding this client
// asked for, then handed to the stream's sink or kept within the bound. False once no more are
// wanted: the kept body passed the bound (progress.tooLarge) or cannot be decoded
// (progress.decodingError).
bool takeBody(const QNetworkReply& reply, const QByteArray& piece, bool decodes, Progress& progress,
              std::string& body, const HttpClient::PieceSink& onPiece) {
  if (piece.isEmpty()) return true;
  auto keep = [&](std::string_view bytes) {
    if (onPiece) {
      onPiece(std::string(bytes));
      return true;
    }
    if (body.size() + bytes.size() > HttpClient::kMaxBodyBytes) {
      progress.tooLarge = true;
      return false;
    }
    body.append(bytes);
    return true;
  };
  chooseCoding(reply, decodes, progress);
  if (!progress.decodingError.empty()) return false;
  if (!progress.decoder) return keep(std::string_view(piece.constData(), piece.size()));
  if (progress.decoder->feed(piece.constData(), static_cast<size_t>(piece.size()), keep))
    return true;
  if (progress.decoder->failed()) progress.decodingError = progress.decoder->error();
  return false;
}

HttpClientError contentDecodingFailed(const std::string& why) {
  const std::string message = "the body cannot be decoded: " + why;
  return HttpClientError(HttpErrorType::other, message, std::nullopt,
                         std::make_shared<HttpContentDecodingError>(message));
}

HttpClientError bodyTooLarge() {
  const std::string message =
      "body larger than " + std::to_string(HttpClient::kMaxBodyBytes) + " bytes";
  return HttpClientError(HttpErrorType::other, message, std::nullopt,
                         std::make_shared<HttpBodyTooLargeError>(message));
}

HttpErrorType timeoutKind(const Progress& p) {
  if (p.uploading && !p.uploaded) return HttpErrorType::sendTimeout;
  if (p.requestSent || p.uploaded) return HttpErrorType::receiveTimeout;
  return HttpErrorType::connectTimeout;
}

const char* timeoutText(HttpErrorType type) {
  switch (type) {
    case HttpErrorType::connectTimeout: return "Connecting timed out";
    case HttpErrorType::sendTimeout: return "Sending timed out";
    default: return "Receiving data timed out";
  }
}

bool isSocketError(QNetworkReply::NetworkError e) {
  return e == QNetworkReply::ConnectionRefusedError || e == QNetworkReply::RemoteHostClosedError ||
         e == QNetworkReply::HostNotFoundError || e == QNetworkReply::TimeoutError ||
         e == QNetworkReply::TemporaryNetworkFailureError ||
         e == QNetworkReply::NetworkSessionFailedError ||
         e == QNetworkReply::ProxyConnectionRefusedError ||
         e == QNetworkReply::ProxyConnectionClosedError || e == QNetworkReply::ProxyNotFoundError ||
         e == QNetworkReply::UnknownNetworkError || e == QNetworkReply::UnknownProxyError;
}

QHttpMultiPart* multipartOf(const FormData& form) {
  auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  for (const auto& [name, value] : form) {
    QHttpPart part;
    if (const auto* text = std::get_if<std::string>(&value)) {
      part.setHeader(QNetworkRequest::ContentDispositionHeader,
                     QStringLiteral("form-data; name=\"%1\"").arg(QString::fromStdString(name)));
      part.setBody(QByteArray::fromStdString(*text));
    } else {
      const auto& file = std::get<FormFile>(value);
      auto* device = new QFile(QString::fromStdString(file.path), multi);
      if (!device->open(QIODevice::ReadOnly)) {
        delete multi;
        throw std::runtime_error("cannot read form file " + file.path);
      }
      const std::string filename =
          file.filename.value_or(QFileInfo(device->fileName()).fileName().toStdString());
      part.setHeader(QNetworkRequest::ContentDispositionHeader,
                     QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                         .arg(QString::fromStdString(name), QString::fromStdString(filename)));
      part.setHeader(QNetworkRequest::ContentTypeHeader,
                     QString::fromStdString(file.contentType.value_or("application/octet-stream")));
      part.setBodyDevice(device);
    }
    multi->append(part);
  }
  return multi;
}

}  // namespace

std::optional<std::string> HttpRequestOptions::header(const std::string& name) const {
  const std::string want = lower(name);
  for (const auto& [n, v] : headers)
    if (lower(n) == want) return v;
  return std::nullopt;
}

void HttpRequestOptions::setHeader(const std::string& name, const std::string& value) {
  const std::string want = lower(name);
  for (auto& [n, v] : headers) {
    if (lower(n) == want) {
      v = value;
      return;
    }
  }
  headers.emplace_back(name, value);
}

std::string HttpRequestOptions::path() const {
  return qurl(url).path(QUrl::FullyEncoded).toStdString();
}
std::string HttpRequestOptions::query() const {
  return qurl(url).query(QUrl::FullyEncoded).toStdString();
}
std::string HttpRequestOptions::host() const { return qurl(url).host().toStdString(); }

std::vector<std::string> HttpResponse::header(const std::string& name) const {
  const std::string want = lower(name);
  for (const auto& [n, v] : headers)
    if (n == want) return v;
  return {};
}

void HttpResponse::addHeader(const std::string& name, const std::string& value) {
  const std::string key = lower(name);
  for (auto& [n, v] : headers) {
    if (n == key) {
      v.push_back(value);
      return;
    }
  }
  headers.push_back({key, {value}});
}

QCoro::Task<std::optional<HttpResponse>> HttpInterceptor::onRequest(HttpRequestOptions&) {
  co_return std::nullopt;
}

bool isJsonMediaType(const std::string& contentType) {
  std::string type = lower(contentType.substr(0, contentType.find(';')));
  type.erase(std::remove(type.begin(), type.end(), ' '), type.end());
  return type == "application/json" || type == "text/json" ||
         (type.size() > 5 && type.compare(type.size() - 5, 5, "+json") == 0);
}

std::string formUrlEncode(const nlohmann::ordered_json& map) {
  std::string out;
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (!out.empty()) out += '&';
    out += percentEncoded(it.key()) + "=" + percentEncoded(textOf(it.value()));
  }
  return out;
}

HttpClient::HttpClient(int64_t timeoutMs, std::string defaultContentType)
    : timeoutMs_(timeoutMs),
      defaultContentType_(std::move(defaultContentType)),
      // The last request that holds the manager may let it go inside a reply's own signal,
      // where deleting the reply with it would pull it from under the library: it goes from
      // the event loop.
      manager_(new QNetworkAccessManager(), [](QNetworkAccessManager* manager) {
        if (QCoreApplication::instance()) {
          manager->deleteLater();
        } else {
          delete manager;
        }
      }) {
  // Redirects reach the caller as answers of their own.
  manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  manager_->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

HttpClient::HttpClient(PhaseTimeouts timeouts, std::string defaultContentType)
    : HttpClient(int64_t{0}, std::move(defaultContentType)) {
  phases_ = timeouts;
}

HttpClient::~HttpClient() = default;

void HttpClient::addInterceptor(std::unique_ptr<HttpInterceptor> interceptor) {
  interceptors_.push_back(std::move(interceptor));
}

void HttpClient::setProxy(const std::optional<std::string>& hostPort) {
  if (!hostPort || hostPort->empty()) {
    proxy_.reset();
    manager_->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    return;
  }
  const size_t colon = hostPort->rfind(':');
  const std::string host = hostPort->substr(0, colon);
  int port = 80;
  if (colon != std::string::npos) {
    bool ok = false;
    port = QString::fromStdString(hostPort->substr(colon + 1)).toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
      throw std::invalid_argument("proxy address without a valid port: " + *hostPort);
  }
  proxy_ = *hostPort;
  manager_->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QString::fromStdString(host),
                                   static_cast<quint16>(port)));
}

struct HttpClient::Use {
  std::shared_ptr<QNetworkAccessManager> manager;
  std::vector<std::shared_ptr<HttpInterceptor>> interceptors;
  int64_t timeoutMs;
  std::optional<PhaseTimeouts> phases;
  std::string defaultContentType;
  std::function<bool(int)> validateStatus;
  std::shared_ptr<int> inFlight;
};

HttpClient::Use HttpClient::use() const {
  return Use{manager_,           interceptors_,   timeoutMs_, phases_,
             defaultContentType_, validateStatus_, inFlight_};
}

// Not coroutines themselves: what the request uses is taken now, and the client may go while the
// request is under way.
QCoro::Task<HttpResponse> HttpClient::request(HttpRequestOptions options) {
  return run(use(), std::move(options), nullptr);
}

QCoro::Task<HttpResponse> HttpClient::stream(HttpRequestOptions options, PieceSink onPiece) {
  return run(use(), std::move(options), std::move(onPiece));
}

QCoro::Task<HttpResponse> HttpClient::run(Use use, HttpRequestOptions options, PieceSink onPiece) {
  std::optional<HttpResponse> resolved;
  for (auto& interceptor : use.interceptors) {
    resolved = co_await interceptor->onRequest(options);
    if (resolved) break;
  }
  std::optional<HttpClientError> failure;
  HttpResponse response;
  if (resolved) {
    response = std::move(*resolved);
  } else {
    try {
      response = co_await send(use, options, std::move(onPiece));
    } catch (const HttpClientError& e) {
      failure = e;
    } catch (const std::exception& e) {
      failure = HttpClientError(HttpErrorType::other, e.what(), std::nullopt,
                                std::make_shared<std::runtime_error>(e.what()));
    }
  }
  if (failure) {
    for (auto& interceptor : use.interceptors) interceptor->onError(*failure);
    throw *failure;
  }
  for (auto& interceptor : use.interceptors) interceptor->onResponse(response);
  co_return response;
}

QCoro::Task<HttpResponse> HttpClient::send(const Use& use, const HttpRequestOptions& options,
                                           PieceSink onPiece) {
  const QUrl url = qurl(options.url);
  if (!url.isValid() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    throw HttpClientError(HttpErrorType::other, "not an HTTP URL: " + options.url, std::nullopt,
                          std::make_shared<std::invalid_argument>("not an HTTP URL"));
  }
  const QByteArray verb = QByteArray::fromStdString(options.method);
  // A HEAD answer carries no body whatever length it announces, and only the library's own HEAD
  // request is read so: as a custom verb, the library waits for that length. That request takes
  // no body.
  const bool head = verb == "HEAD";
  if (head && !std::holds_alternative<std::monostate>(options.data)) {
    const std::string message = "a HEAD request carries no body";
    throw HttpClientError(HttpErrorType::other, message, std::nullopt,
                          std::make_shared<std::invalid_argument>(message));
  }
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  for (const auto& [name, value] : options.headers) {
    request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  }
  // The library inflates only what it asked to be compressed, and takes a compressed body that
  // ends short for a whole one: asking here keeps the body as it came, decoded below.
  const bool decodes = !options.header("accept-encoding");
  if (decodes) request.setRawHeader("Accept-Encoding", "gzip, deflate");
  const std::string contentType = options.header("content-type").value_or(use.defaultContentType);
  QNetworkReply* reply = nullptr;
  if (head) {
    reply = use.manager->head(request);
  } else if (const auto* form = std::get_if<FormData>(&options.data)) {
    QHttpMultiPart* multi = multipartOf(*form);
    reply = use.manager->sendCustomRequest(request, verb, multi);
    multi->setParent(reply);
  } else {
    QByteArray body;
    bool hasBody = true;
    if (const auto* text = std::get_if<std::string>(&options.data)) {
      body = QByteArray::fromStdString(*text);
    } else if (const auto* json = std::get_if<nlohmann::ordered_json>(&options.data)) {
      body = QByteArray::fromStdString(isJsonMediaType(contentType) || !json->is_object()
                                           ? bounded_json::dump(*json)
                                           : formUrlEncode(*json));
    } else {
      hasBody = false;
    }
    if (hasBody && !options.header("content-type")) {
      request.setRawHeader("Content-Type", QByteArray::fromStdString(contentType));
    }
    reply = hasBody ? use.manager->sendCustomRequest(request, verb, body)
                    : use.manager->sendCustomRequest(request, verb);
  }

  engine::Completer<HttpResponse> done;
  std::shared_ptr<int> inFlight = use.inFlight;
  ++*inFlight;
  auto progress = std::make_shared<Progress>();
  auto timer = std::make_shared<engine::TimerId>(0);
  // (Re)starts the limit of the phase the request is in.
  auto arm = [timer, progress, done, guarded = QPointer<QNetworkReply>(reply)](int64_t limit) {
    engine::Scheduler::current().cancel(*timer);
    *timer = 0;
    if (limit <= 0 || progress->timedOut) return;
    *timer = engine::Scheduler::current().singleShot(limit, [guarded, progress, done, limit] {
      progress->timedOut = true;
      // The waiter learns of the time-out here, before the abort: it may drop
      // the client and its replies with it, which must not happen inside the
      // reply's abort, whose own code goes on after the finished signal.
      const HttpErrorType kind = timeoutKind(*progress);
      done.completeError(HttpClientError(
          kind, std::string(timeoutText(kind)) + " after " + std::to_string(limit) + " ms"));
      if (guarded) guarded->abort();
    });
  };
  const std::optional<PhaseTimeouts> phases =
      options.timeoutMs > 0 ? std::nullopt : use.phases;
  // The network library tells of the request sent once its first bytes are out, body or not:
  // a body is sent when the upload reports all of it.
  QObject::connect(reply, &QNetworkReply::requestSent, reply, [progress, phases, arm] {
    progress->requestSent = true;
    if (phases && !progress->uploading) arm(phases->receiveMs);
  });
  QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                   [progress, phases, arm](qint64 sent, qint64 total) {
                     if (sent <= 0) return;
                     const bool whole = total > 0 && sent >= total;
                     if (!progress->uploading) {
                       progress->uploading = true;
                       if (phases && !whole) arm(phases->sendMs);
                     }
                     if (whole && !progress->uploaded) {
                       progress->uploaded = true;
                       if (phases) arm(phases->receiveMs);
                     }
                   });
  arm(phases ? phases->connectMs : options.timeoutMs > 0 ? options.timeoutMs : use.timeoutMs);
  auto body = std::make_shared<std::string>();
  const std::function<bool(int)> validate = use.validateStatus;
  QObject::connect(reply, &QNetworkReply::readyRead, reply,
                   [reply, body, onPiece, progress, done, decodes] {
                     const QByteArray piece = reply->readAll();
                     progress->received += piece.size();
                     if (progress->tooLarge || !progress->decodingError.empty()) return;
                     if (takeBody(*reply, piece, decodes, *progress, *body, onPiece)) return;
                     if (progress->tooLarge) {
                       body->clear();
                       body->shrink_to_fit();
                       // Failed and aborted from the loop, never inside the reply's own signal: the
                       // waiter may drop the client, and an abort finishes the reply at once.
                       QPointer<QNetworkReply> guarded(reply);
                       engine::Scheduler::current().singleShot(0, [guarded, done] {
                         done.completeError(bodyTooLarge());
                         if (guarded) guarded->abort();
                       });
                     }
                   });
  QObject::connect(reply, &QNetworkReply::finished, reply, [=] {
    --*inFlight;
    engine::Scheduler::current().cancel(*timer);
    reply->deleteLater();
    const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
    progress->received += rest.size();
    if (progress->tooLarge) return;  // failed already
    if (progress->decodingError.empty() &&
        !takeBody(*reply, rest, decodes, *progress, *body, onPiece) && progress->tooLarge) {
      done.completeError(bodyTooLarge());
      return;
    }
    HttpResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response.realUri = reply->url().toString().toStdString();
    if (progress->timedOut) return;  // failed by the timer already
    // A success or redirect status whose transfer failed all the same (the body ended short or
    // could not be decoded) is no answer. From 400 up the status is the answer; the library
    // reports it as an error of its own too.
    if (!status.isValid() || (status.toInt() < 400 && reply->error() != QNetworkReply::NoError)) {
      const auto error = reply->error();
      const std::string message = reply->errorString().toStdString();
      if (error == QNetworkReply::OperationCanceledError) {
        done.completeError(HttpClientError(HttpErrorType::cancel, "Request cancelled"));
      } else if (isSocketError(error)) {
        done.completeError(HttpClientError(
            HttpErrorType::other, message, std::nullopt,
            std::make_shared<SocketFailure>(message, std::to_string(static_cast<int>(error)),
                                            reply->url().host().toStdString(),
                                            reply->url().port(-1))));
      } else {
        done.completeError(HttpClientError(HttpErrorType::other, message, std::nullopt,
                                           std::make_shared<std::runtime_error>(message)));
      }
      return;
    }
    // A body whose coded stream cannot be decoded, or ends before its trailer, is cut as surely
    // as one shorter than its length. From 400 up the status is still the answer.
    if (status.toInt() < 400) {
      // The network library may end a body that the server's close cut short as a whole one,
      // without an error: one shorter than the length it announced is the connection's failure.
      if (const auto missing = bodyShortOfItsLength(*reply, status.toInt(), progress->received)) {
        done.completeError(HttpClientError(
            HttpErrorType::other, *missing, std::nullopt,
            std::make_shared<SocketFailure>(
                *missing, std::to_string(static_cast<int>(QNetworkReply::RemoteHostClosedError)),
                reply->url().host().toStdString(), reply->url().port(-1))));
        return;
      }
      if (hasBody(*reply, status.toInt())) chooseCoding(*reply, decodes, *progress);
      if (!progress->decodingError.empty()) {
        done.completeError(contentDecodingFailed(progress->decodingError));
        return;
      }
      if (progress->decoder && !progress->decoder->complete()) {
        done.completeError(contentDecodingFailed("the body ends before its coded stream does"));
        return;
      }
    }
    response.statusCode = status.toInt();
    response.statusMessage =
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
    for (const auto& [name, value] : reply->rawHeaderPairs()) {
      response.addHeader(name.toStdString(), value.toStdString());
    }
    response.body = std::move(*body);
    const auto types = response.header("content-type");
    const bool json = !types.empty() && isJsonMediaType(types.front());
    const bool ok = validate ? validate(response.statusCode)
                             : response.statusCode >= 200 && response.statusCode < 300;
    if (onPiece || response.body.empty()) {
      response.data = response.body.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(response.body);
    } else if (json) {
      auto parsed = bounded_json::parse<nlohmann::ordered_json>(response.body);
      if (parsed.is_discarded()) {
        if (ok) {
          // The message reaches the log: the address's credentials stay out of it.
          const std::string message =
              "FormatException: the answer of " + redactedUrl(response.realUri) + " is not JSON";
          done.completeError(HttpClientError(HttpErrorType::other, message, response,
                                             std::make_shared<HttpBodyFormatError>(message)));
          return;
        }
        response.data = response.body;
      } else {
        response.data = std::move(parsed);
      }
    } else {
      response.data = response.body;
    }
    if (!ok && !onPiece) {
      done.completeError(HttpClientError(
          HttpErrorType::response,
          "Http status error [" + std::to_string(response.statusCode) + "]", response));
      return;
    }
    done.complete(std::move(response));
  });
  co_return co_await done.future();
}
