#include "app/services/http_client.h"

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

// What the timer saw of the request when it ran out of time.
struct Progress {
  bool requestSent = false;
  bool uploading = false;
  bool timedOut = false;
  bool tooLarge = false;
};

HttpClientError bodyTooLarge() {
  const std::string message =
      "body larger than " + std::to_string(HttpClient::kMaxBodyBytes) + " bytes";
  return HttpClientError(HttpErrorType::other, message, std::nullopt,
                         std::make_shared<HttpBodyTooLargeError>(message));
}

HttpErrorType timeoutKind(const Progress& p) {
  if (p.requestSent) return HttpErrorType::receiveTimeout;
  return p.uploading ? HttpErrorType::sendTimeout : HttpErrorType::connectTimeout;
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
      manager_(std::make_unique<QNetworkAccessManager>()) {
  // Redirects reach the caller as answers of their own.
  manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  manager_->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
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

QCoro::Task<HttpResponse> HttpClient::request(HttpRequestOptions options) {
  co_return co_await run(std::move(options), nullptr);
}

QCoro::Task<HttpResponse> HttpClient::stream(HttpRequestOptions options, PieceSink onPiece) {
  co_return co_await run(std::move(options), std::move(onPiece));
}

QCoro::Task<HttpResponse> HttpClient::run(HttpRequestOptions options, PieceSink onPiece) {
  std::optional<HttpResponse> resolved;
  for (auto& interceptor : interceptors_) {
    resolved = co_await interceptor->onRequest(options);
    if (resolved) break;
  }
  std::optional<HttpClientError> failure;
  HttpResponse response;
  if (resolved) {
    response = std::move(*resolved);
  } else {
    try {
      response = co_await send(options, std::move(onPiece));
    } catch (const HttpClientError& e) {
      failure = e;
    } catch (const std::exception& e) {
      failure = HttpClientError(HttpErrorType::other, e.what(), std::nullopt,
                                std::make_shared<std::runtime_error>(e.what()));
    }
  }
  if (failure) {
    for (auto& interceptor : interceptors_) interceptor->onError(*failure);
    throw *failure;
  }
  for (auto& interceptor : interceptors_) interceptor->onResponse(response);
  co_return response;
}

QCoro::Task<HttpResponse> HttpClient::send(const HttpRequestOptions& options, PieceSink onPiece) {
  const QUrl url = qurl(options.url);
  if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    throw HttpClientError(HttpErrorType::other, "not an HTTP URL: " + options.url, std::nullopt,
                          std::make_shared<std::invalid_argument>("not an HTTP URL"));
  }
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  for (const auto& [name, value] : options.headers) {
    request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  }
  const std::string contentType = options.header("content-type").value_or(defaultContentType_);
  const QByteArray verb = QByteArray::fromStdString(options.method);
  QNetworkReply* reply = nullptr;
  if (const auto* form = std::get_if<FormData>(&options.data)) {
    QHttpMultiPart* multi = multipartOf(*form);
    reply = manager_->sendCustomRequest(request, verb, multi);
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
    reply = hasBody ? manager_->sendCustomRequest(request, verb, body)
                    : manager_->sendCustomRequest(request, verb);
  }

  engine::Completer<HttpResponse> done;
  std::shared_ptr<int> inFlight = inFlight_;
  ++*inFlight;
  auto progress = std::make_shared<Progress>();
  QObject::connect(reply, &QNetworkReply::requestSent, reply, [progress] { progress->requestSent = true; });
  QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                   [progress](qint64 sent, qint64) { progress->uploading |= sent > 0; });
  const int64_t limit = options.timeoutMs > 0 ? options.timeoutMs : timeoutMs_;
  engine::TimerId timer = 0;
  if (limit > 0) {
    QPointer<QNetworkReply> guarded(reply);
    timer = engine::Scheduler::current().singleShot(limit, [guarded, progress, done, limit] {
      progress->timedOut = true;
      // The waiter learns of the time-out here, before the abort: it may drop
      // the client and its replies with it, which must not happen inside the
      // reply's abort, whose own code goes on after the finished signal.
      const HttpErrorType kind = timeoutKind(*progress);
      done.completeError(HttpClientError(kind, std::string(timeoutText(kind)) + " after " +
                                                   std::to_string(limit) + " ms"));
      if (guarded) guarded->abort();
    });
  }
  auto body = std::make_shared<std::string>();
  const std::function<bool(int)> validate = validateStatus_;
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, onPiece, progress, done] {
    const QByteArray piece = reply->readAll();
    if (onPiece) {
      onPiece(piece.toStdString());
      return;
    }
    if (progress->tooLarge) return;
    if (body->size() + static_cast<size_t>(piece.size()) > kMaxBodyBytes) {
      progress->tooLarge = true;
      body->clear();
      body->shrink_to_fit();
      // Failed and aborted from the loop, never inside the reply's own signal: the waiter
      // may drop the client, and an abort finishes the reply at once.
      QPointer<QNetworkReply> guarded(reply);
      engine::Scheduler::current().singleShot(0, [guarded, done] {
        done.completeError(bodyTooLarge());
        if (guarded) guarded->abort();
      });
      return;
    }
    body->append(piece.constData(), static_cast<size_t>(piece.size()));
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [=] {
    --*inFlight;
    engine::Scheduler::current().cancel(timer);
    reply->deleteLater();
    const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
    if (progress->tooLarge) return;  // failed already
    if (!rest.isEmpty()) {
      if (onPiece) {
        onPiece(rest.toStdString());
      } else if (body->size() + static_cast<size_t>(rest.size()) > kMaxBodyBytes) {
        done.completeError(bodyTooLarge());
        return;
      } else {
        body->append(rest.constData(), static_cast<size_t>(rest.size()));
      }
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
