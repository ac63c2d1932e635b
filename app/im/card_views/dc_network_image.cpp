/*
 * Keeps one map from picture address to download state and decoded image. fetch adds an entry and
 * starts download, which asks for the headers, sends the request and collects the body; finish
 * then stores the result and runs the callbacks waiting on that address. The key is the address
 * alone, so a second fetch with another auth joins the first.
 */
#include "app/im/card_views/dc_network_image.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <map>
#include <memory>
#include <vector>

#include "app/im/card_views/dc_image_view.h"
#include "app/services/log_util.h"
#include "app/shell/controls/image_network.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

struct Entry {
  QImage image;
  bool done = false;
  bool failed = false;
  std::vector<std::function<void()>> waiting;
};

std::map<std::string, Entry>& entries() {
  static std::map<std::string, Entry> all;
  return all;
}

void finish(const std::string& url, QImage image) {
  auto found = entries().find(url);
  // The entry is gone if clear ran during the download; the picture is then dropped.
  if (found == entries().end()) return;
  Entry& entry = found->second;
  entry.done = true;
  entry.failed = image.isNull();
  entry.image = std::move(image);
  // The list is moved out first, because a callback may call fetch or clear and so erase this very
  // entry while the loop runs.
  auto waiting = std::move(entry.waiting);
  for (auto& done : waiting) {
    if (done) done();
  }
}

// Takes its strings by value, since the coroutine can outlive the references fetch was given.
QCoro::Task<void> download(std::string url, std::string auth) {
  std::optional<std::map<std::string, std::string>> heads;
  try {
    heads = co_await DCImageView::getHeaders(url, auth);
  } catch (const std::exception& e) {
    // A failed ask of the host's headers leaves the picture's box empty and
    // keeps nothing: a later build asks again. Nobody is told, so this
    // failure starts no rebuild of its own.
    LogUtil::waring("DCNetworkImages", "no headers for " + url + ": " + e.what());
    entries().erase(url);
    co_return;
  }
  QNetworkRequest request(QUrl(QString::fromStdString(url)));
  if (heads) {
    for (const auto& [name, value] : *heads) {
      request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    }
  }
  QNetworkReply* reply = imageNetwork().get(request);
  auto body = std::make_shared<QByteArray>();
  QObject::connect(reply, &QNetworkReply::readyRead, reply,
                   [reply, body] { body->append(reply->readAll()); });
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, url] {
    body->append(reply->readAll());
    const bool ok = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    // A picture too large to decode stays null: the decoder's own limit.
    QImage image;
    if (ok) image.loadFromData(*body);
    if (image.isNull()) LogUtil::waring("DCNetworkImages", "no picture from " + url);
    engine::post([url, image] { finish(url, image); });
  });
}

}  // namespace

// The pointer leads into the map and dies with its entry, which a later fetch may evict, so look
// it up again instead of keeping it.
const QImage* DCNetworkImages::image(const std::string& url) {
  auto found = entries().find(url);
  if (found == entries().end() || !found->second.done || found->second.failed) return nullptr;
  return &found->second.image;
}

bool DCNetworkImages::failed(const std::string& url) {
  auto found = entries().find(url);
  return found != entries().end() && found->second.failed;
}

void DCNetworkImages::fetch(const std::string& url, const std::string& auth,
                            std::function<void()> done) {
  auto found = entries().find(url);
  if (found != entries().end()) {
    // Only a running download takes more callbacks; for a finished entry, loaded or failed, `done`
    // is not called.
    if (!found->second.done) found->second.waiting.push_back(std::move(done));
    return;
  }
  // Drops the first finished entry in address order, not the oldest. Running ones stay, so with 64
  // downloads under way the map grows to 65.
  if (entries().size() >= kMaxCached) {
    for (auto it = entries().begin(); it != entries().end(); ++it) {
      if (it->second.done) {
        entries().erase(it);
        break;
      }
    }
  }
  entries()[url].waiting.push_back(std::move(done));
  engine::detach(download(url, auth));
}

void DCNetworkImages::clear() { entries().clear(); }
