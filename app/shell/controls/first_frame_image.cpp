/*
 * Loads a picture from a file, an asset or the network, decodes its first frame and paints it
 * fitted to the widget. rebuild clears the view, shows a cached frame if there is one, and starts
 * _fetchFirstFrame, whose future then fills shown_ or sets failed_. The cache is one for the whole
 * process, and views made with useCache read and fill it. Files and assets are read within the
 * call, while a network reply completes the future later.
 */
#include "app/shell/controls/first_frame_image.h"

#include <QFile>
#include <QNetworkReply>
#include <QPainter>

#include "app/services/asset_bundle.h"
#include "app/shell/controls/image_network.h"

FirstFrameCache& FirstFrameCache::instance() {
  static FirstFrameCache cache;
  return cache;
}

std::optional<QImage> FirstFrameCache::get(const QString& key) const {
  auto it = frames_.find(key);
  if (it == frames_.end()) return std::nullopt;
  return it->second;
}

void FirstFrameCache::put(const QString& key, const QImage& frame) { frames_[key] = frame; }

void FirstFrameCache::clear() { frames_.clear(); }

FirstFrameImage::FirstFrameImage(ImageSourceRef image, std::optional<double> width,
                                 std::optional<double> height, BoxFit fit, bool useCache,
                                 QWidget* parent)
    : QWidget(parent),
      image_(std::move(image)),
      width_(width),
      height_(height),
      fit_(fit),
      useCache_(useCache) {
  // One dimension alone changes nothing: the size is fixed only when both are given.
  if (width_ && height_) setFixedSize(static_cast<int>(*width_), static_cast<int>(*height_));
  rebuild();
}

// Expires the weak copies held by rebuild's callbacks, so a fetch that ends after the view is gone
// does not touch it.
FirstFrameImage::~FirstFrameImage() { alive_.reset(); }

std::optional<QString> FirstFrameImage::getImageKey(const ImageSourceRef& image) const {
  if (!useCache_) return std::nullopt;
  if (image.kind == ImageSourceRef::Kind::other) return QString("");
  return image.location;
}

engine::Future<QImage> FirstFrameImage::_fetchFirstFrame(const ImageSourceRef& image) {
  engine::Completer<QImage> completer;
  const std::optional<QString> key = getImageKey(image);
  if (useCache_ && key) {
    if (auto cached = FirstFrameCache::instance().get(*key)) {
      completer.complete(*cached);
      return completer.future();
    }
  }
  // Cache hits have returned above, so this counts real fetches, failed ones included.
  ++fetchCount_;
  // Captures copies and not `this`, because a network reply may run it while the view is being
  // destroyed.
  auto decode = [completer, key, useCache = useCache_](const QByteArray& bytes) {
    const QImage frame = decodeFirstFrame(bytes);
    if (frame.isNull()) {
      completer.completeError(std::make_exception_ptr(UnsupportedImageProviderError()));
      return;
    }
    // A frame without a usable key is still handed on, but not stored.
    if (useCache && key && !key->isEmpty()) FirstFrameCache::instance().put(*key, frame);
    completer.complete(frame);
  };
  auto readFile = [&](const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
      completer.completeError(std::make_exception_ptr(UnsupportedImageProviderError()));
      return;
    }
    decode(file.readAll());
  };
  switch (image.kind) {
    case ImageSourceRef::Kind::file:
      readFile(image.location);
      break;
    case ImageSourceRef::Kind::asset:
      readFile(AssetBundle::filePath(image.location, image.package));
      break;
    case ImageSourceRef::Kind::network: {
      QNetworkRequest request{QUrl(image.location)};
      // Naming the encoding ourselves keeps Qt from decompressing the body.
      request.setRawHeader("Accept-Encoding", "identity");
      QNetworkReply* reply = imageNetwork().get(request);
      // A view that goes stops its download.
      QObject::connect(this, &QObject::destroyed, reply, &QNetworkReply::abort);
      QObject::connect(reply, &QNetworkReply::finished, reply, [reply, decode, completer] {
        // The reply must not be deleted inside its own signal, so the deletion waits for the event
        // loop.
        reply->deleteLater();
        // Any status: the body is what gets decoded.
        const QByteArray body = reply->readAll();
        // An error fails the fetch here only when no body came; an error answer that carries a
        // picture is still decoded.
        if (reply->error() != QNetworkReply::NoError && body.isEmpty()) {
          completer.completeError(std::make_exception_ptr(UnsupportedImageProviderError()));
          return;
        }
        decode(body);
      });
      break;
    }
    case ImageSourceRef::Kind::other:
      completer.completeError(std::make_exception_ptr(UnsupportedImageProviderError()));
      break;
  }
  return completer.future();
}

void FirstFrameImage::rebuild() {
  const std::optional<QString> key = getImageKey(image_);
  shown_ = QImage();
  failed_ = false;
  if (useCache_ && key) {
    if (auto cached = FirstFrameCache::instance().get(*key)) shown_ = *cached;
  }
  auto future = _fetchFirstFrame(image_);
  std::weak_ptr<bool> alive = alive_;
  future.onComplete([this, alive, future] {
    if (alive.expired()) return;
    if (future.hasError()) {
      // rebuild has already cleared shown_, so after a failure nothing is painted.
      failed_ = true;
      if (onFailed) onFailed();
      return;
    }
    shown_ = future.get();
    update();
  });
  update();
}

void FirstFrameImage::paintEvent(QPaintEvent*) {
  if (shown_.isNull()) return;
  QPainter painter(this);
  drawFitted(painter, shown_, QRectF(rect()), fit_);
}
