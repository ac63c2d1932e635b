#include "app/shell/controls/image_loader.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QMovie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <list>
#include <memory>

#include "app/services/image_loader_module.h"
#include "app/shell/controls/first_frame_image.h"
#include "app/shell/controls/image_network.h"
#include "platform/engine/future.h"
#include "platform/engine/scheduler.h"

// A fetched network picture: its first frame, and its bytes when it moves.
struct NetworkPicture {
  // Null when the fetch failed or the bytes could not be decoded; callers test this to tell
  // failure from success.
  QImage firstFrame;
  // Empty for a still picture, which is how pictureOf() chooses between playing and drawing.
  QByteArray animated;
};

namespace {

// Keeps a download's future for the slot that waits for it. The future's own
// callback must not hold it: a future that holds a copy of itself is never
// freed when the download never ends.
class PendingDownload : public QObject {
 public:
  // As a child of the slot it is deleted with it, which drops this copy of the future too.
  PendingDownload(engine::Future<std::string> future, QObject* owner)
      : QObject(owner), future(std::move(future)) {}
  const engine::Future<std::string> future;
};

// A missing measure counts as 0, and fractions are cut off: 19.8 becomes 19.
QWidget* emptyBox(std::optional<double> w, std::optional<double> h, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setFixedSize(static_cast<int>(w.value_or(0)), static_cast<int>(h.value_or(0)));
  return box;
}

// Fixes only the sides that are given; the other stays free for the layout.
void sizeTo(QWidget* view, std::optional<double> w, std::optional<double> h) {
  if (w && h) {
    view->setFixedSize(static_cast<int>(*w), static_cast<int>(*h));
  } else if (w) {
    view->setFixedWidth(static_cast<int>(*w));
  } else if (h) {
    view->setFixedHeight(static_cast<int>(*h));
  }
}

// SourceIn keeps the picture's alpha and replaces its colours: an opaque pixel takes the full
// colour, a half-transparent one half of it, a clear one stays clear. A picture without
// transparency therefore becomes a plain block of colour.
QImage tinted(QImage image, const std::optional<QColor>& color) {
  if (!color || image.isNull()) return image;
  // Not all formats can be painted on, indexed ones for example, and the tint needs an alpha
  // channel.
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(image.rect(), *color);
  return image;
}

// Fetched network pictures by address, for the engine's life; bounded.
class NetworkImageCache {
 public:
  static constexpr size_t kCapacity = 128;
  static NetworkImageCache& instance() {
    static NetworkImageCache cache;
    return cache;
  }
  std::optional<NetworkPicture> get(const QString& url) {
    for (auto it = images_.begin(); it != images_.end(); ++it) {
      if (it->first != url) continue;
      // A hit moves to the front without copying the entry, so the back of the list is the picture
      // that has gone unused longest.
      images_.splice(images_.begin(), images_, it);
      return images_.front().second;
    }
    return std::nullopt;
  }
  void put(const QString& url, NetworkPicture picture) {
    images_.emplace_front(url, std::move(picture));
    // The limit counts pictures, not bytes: adding a 129th drops the one at the back.
    if (images_.size() > kCapacity) images_.pop_back();
  }

 private:
  std::list<std::pair<QString, NetworkPicture>> images_;
};

// Both tests are needed: an icon file may hold several images without being an animation, and an
// animation format may hold just one frame.
bool hasSeveralFrames(const QByteArray& bytes) {
  QBuffer buffer;
  // QBuffer takes new data only while closed, so this comes before open().
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return reader.supportsAnimation() && reader.imageCount() > 1;
}

NetworkPicture networkPictureOf(const QByteArray& bytes) {
  NetworkPicture picture{decodeFirstFrame(bytes), {}};
  // The bytes are kept only when the first frame could be read, so a picture with animated bytes
  // also has a valid first frame.
  if (!picture.firstFrame.isNull() && hasSeveralFrames(bytes)) picture.animated = bytes;
  return picture;
}

// A moving picture plays; a still one shows its one frame.
QWidget* pictureOf(const NetworkPicture& picture, std::optional<double> w, std::optional<double> h,
                   BoxFit fit, QWidget* parent) {
  if (!picture.animated.isEmpty()) return new PictureView(picture.animated, w, h, fit, parent);
  return new PictureView(picture.firstFrame, w, h, fit, std::nullopt, parent);
}

// Fetches the picture at `address` for `slot`. One that can be read is kept
// for the next ask; while the slot lives it shows what `shown` makes of the
// picture, or what `failed` builds when it cannot be fetched or read.
void fetchInto(ImageSlot* slot, const QString& address, const std::map<QString, QString>& headers,
               std::function<QWidget*(const NetworkPicture&)> shown, WidgetBuilder failed) {
  QNetworkRequest request{QUrl(address)};
  for (const auto& [name, value] : headers) request.setRawHeader(name.toUtf8(), value.toUtf8());
  QNetworkReply* reply = imageNetwork().get(request);
  // The slot may be deleted while the download runs; the pointer then turns null.
  QPointer<ImageSlot> guard = slot;
  // The reply, not the slot, is the context of the connection, so a download whose slot has gone
  // still ends here, is cached and frees its reply.
  QObject::connect(reply, &QNetworkReply::finished, reply,
                   [reply, guard, address, shown = std::move(shown), failed = std::move(failed)] {
                     reply->deleteLater();
                     // A failed request yields an empty picture, so it takes the same path below
                     // as bytes that cannot be decoded.
                     const NetworkPicture picture = reply->error() == QNetworkReply::NoError
                                                        ? networkPictureOf(reply->readAll())
                                                        : NetworkPicture{};
                     // Stored before the slot is checked, so that the next ask profits even if
                     // this view has gone. Failures are not stored and are fetched again.
                     if (!picture.firstFrame.isNull()) {
                       NetworkImageCache::instance().put(address, picture);
                     }
                     if (!guard) return;
                     guard->show(picture.firstFrame.isNull() ? failed() : shown(picture));
                   });
}

}  // namespace

PictureView::PictureView(QImage image, std::optional<double> width, std::optional<double> height,
                         BoxFit fit, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), image_(tinted(std::move(image), color)), fit_(fit), color_(color) {
  sizeTo(this, width, height);
  if (!width && !height) {
    // The picture's own size, unless the parent gives it a box: a fixed size would refuse it.
    naturalSize_ = true;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(image_.size());
  }
}

// Gives a layout the picture's own size to go by, as the fixed size policy set in the constructor
// relies on this hint.
QSize PictureView::sizeHint() const { return naturalSize_ ? image_.size() : QWidget::sizeHint(); }

PictureView::PictureView(const QString& path, std::optional<double> width,
                         std::optional<double> height, BoxFit fit, QWidget* parent)
    : QWidget(parent), fit_(fit) {
  sizeTo(this, width, height);
  play(new QMovie(path, QByteArray(), this));
}

PictureView::PictureView(const QByteArray& bytes, std::optional<double> width,
                         std::optional<double> height, BoxFit fit, QWidget* parent)
    : QWidget(parent), fit_(fit) {
  sizeTo(this, width, height);
  // QMovie reads from the buffer while it plays, so the buffer must live as long as the view. It
  // shares the bytes, so the cache may drop its entry meanwhile.
  auto* buffer = new QBuffer(this);
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  play(new QMovie(buffer, QByteArray(), this));
}

// Connected before start(), so that the first frame is not missed. The frame is also read right
// after it, so image() has an answer before the event loop runs again.
void PictureView::play(QMovie* movie) {
  movie_ = movie;
  connect(movie_, &QMovie::frameChanged, this, [this] {
    image_ = movie_->currentImage();
    update();
  });
  movie_->start();
  image_ = movie_->currentImage();
}

void PictureView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFitted(painter, image_, QRectF(rect()), fit_);
}

ImageSlot::ImageSlot(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  // Without margins the view covers the slot exactly.
  layout->setContentsMargins(0, 0, 0, 0);
}

// Takes ownership of the view and deletes the one before, so a pointer to the old view must not be
// kept. Null just empties the slot and leaves its size as it was.
void ImageSlot::show(QWidget* view) {
  delete current_;
  current_ = view;
  if (!view) return;
  view->setParent(this);
  layout()->addWidget(view);
  // A view of 40 by 30 with a minimum of 60 by 20 makes a slot of 60 by 30.
  setFixedSize(view->size().expandedTo(view->minimumSize()));
  view->show();
}

ImageLoader ImageLoader::fromPath(const QString& path, std::optional<double> width,
                                  std::optional<double> height) {
  ImageLoader loader;
  if (path.startsWith("images/")) {
    loader.assetPath = path;
  } else if (path.startsWith("http")) {
    loader.url = path;
  } else {
    // An empty path lands here too; build() passes over empty fields and ends at the default view.
    loader.headFilePath = path;
  }
  loader.width = width;
  loader.height = height;
  return loader;
}

ImageLoader ImageLoader::asset(const QString& path, std::optional<double> width,
                               std::optional<double> height) {
  ImageLoader loader;
  loader.assetPath = path;
  loader.width = width;
  loader.height = height;
  loader.package = "domain_module";
  return loader;
}

ImageLoader ImageLoader::network(std::optional<QString> placeholder, const QString& url) {
  ImageLoader loader;
  loader.placeholderAsset = std::move(placeholder);
  loader.url = url;
  return loader;
}

ImageLoader ImageLoader::filePath(const QString& path) {
  ImageLoader loader;
  loader.headFilePath = path;
  return loader;
}

ImageLoader ImageLoader::md5Picture(int64_t chatId, int64_t chatType, const QString& md5,
                                    const QString& kind, std::optional<double> width,
                                    std::optional<double> height) {
  ImageLoader loader;
  loader.chatId = chatId;
  loader.chatType = chatType;
  loader.md5 = md5;
  loader.imageType = kind;
  loader.width = width;
  loader.height = height;
  loader.fit = BoxFit::cover;
  return loader;
}

// False only for a path ending in "gif" while showGif is off; then just the first frame is shown.
// A "png" gives true with either setting, and true does not mean that the picture moves: the
// callers still count its frames.
bool ImageLoader::isNeedShowGif(const QString& path) const {
  return showGif || !path.endsWith("gif");
}

// Uses the first builder that is set. If that one returns null the second is not tried, and an
// empty box stands in: of the loader's size when `sized`, so a width of 40 without a height gives
// 40 by 0, otherwise 0 by 0.
QWidget* ImageLoader::orEmpty(const WidgetBuilder& first, const WidgetBuilder& second, bool sized,
                              QWidget* parent) const {
  QWidget* view = first ? first() : (second ? second() : nullptr);
  if (view) {
    view->setParent(parent);
    return view;
  }
  return sized ? emptyBox(width, height, parent) : emptyBox(0, 0, parent);
}

// The order decides when several sources are set: asset, file, address, then MD5. A field that is
// set but empty is skipped like an unset one.
QWidget* ImageLoader::build(QWidget* parent) const {
  if (assetPath && !assetPath->isEmpty()) return assetView(*assetPath, parent);
  if (headFilePath && !headFilePath->isEmpty()) return fileView(*headFilePath, parent);
  if (url && !url->isEmpty()) return networkView(*url, parent);
  // md5View() dereferences both fields, so both must be set here.
  if (md5 && !md5->isEmpty() && chatId) return md5View(parent);
  return orEmpty(defaultWidget, errorWidget, true, parent);
}

QWidget* ImageLoader::assetView(const QString& path, QWidget* parent) const {
  const QString file = resolveImagePath(path, package);
  const BoxFit boxFit = fit.value_or(BoxFit::cover);
  if (path.endsWith(".svg")) {
    // The drawing is rendered at the size asked for, so it stays sharp. If either side is missing
    // the size counts as empty, and renderImageFile() uses the drawing's default size.
    const QSize size(static_cast<int>(width.value_or(0)), static_cast<int>(height.value_or(0)));
    return new PictureView(renderImageFile(file, size), width, height, boxFit, color, parent);
  }
  if (isNeedShowGif(path)) {
    QImageReader reader(file);
    // Counting the frames does not use up the first one, so the same reader can still read it
    // below. A moving asset is played without the tint.
    if (reader.supportsAnimation() && reader.imageCount() > 1) {
      return new PictureView(file, width, height, boxFit, parent);
    }
    const QImage image = reader.read();
    if (image.isNull()) return orEmpty(errorWidget, nullptr, false, parent);
    return new PictureView(image, width, height, boxFit, color, parent);
  }
  return new FirstFrameImage(ImageSourceRef::asset(path, package), width, height,
                             fit.value_or(BoxFit::contain), false, parent);
}

QWidget* ImageLoader::fileView(const QString& path, QWidget* parent) const {
  // A file that is not there gets the default view; one that is there but cannot be read gets the
  // error view below.
  if (!QFileInfo::exists(path)) return orEmpty(defaultWidget, nullptr, false, parent);
  if (isNeedShowGif(path)) {
    QImageReader reader(path);
    if (reader.supportsAnimation() && reader.imageCount() > 1) {
      return new PictureView(path, width, height, BoxFit::cover, parent);
    }
    const QImage image = reader.read();
    if (image.isNull()) return orEmpty(errorWidget, nullptr, false, parent);
    return new PictureView(image, width, height, BoxFit::cover, std::nullopt, parent);
  }
  return new FirstFrameImage(ImageSourceRef::file(path), width, height,
                             fit.value_or(BoxFit::contain), true, parent);
}

QWidget* ImageLoader::networkView(const QString& address, QWidget* parent) const {
  auto& module = ImageLoaderModule::instance();
  // The path found is not used: a hit only means that the picture view is built directly, without
  // the default view before it.
  if (module.getPathFromCache(address.toStdString())) return pictureView(address, parent);
  auto* slot = new ImageSlot(parent);
  slot->show(orEmpty(defaultWidget, nullptr, false, nullptr));
  QPointer<ImageSlot> guard = slot;
  // The task runs after this call has returned, when the loader itself may be gone.
  const ImageLoader self = *this;
  engine::post([guard, self, address] {
    // If the slot has gone, the address is not stored either.
    if (!guard) return;
    ImageLoaderModule::instance().setPathToCache(address.toStdString());
    guard->show(self.pictureView(address, nullptr));
  });
  return slot;
}

QWidget* ImageLoader::pictureView(const QString& address, QWidget* parent) const {
  if (!isNeedShowGif(address)) {
    return new FirstFrameImage(ImageSourceRef::network(address), width, height,
                               fit.value_or(BoxFit::contain), false, parent);
  }
  // A moving network picture takes only the caller's size: it is drawn untinted at the image
  // view's own fit, never enlarged; the colour and fit are for packed images.
  auto& cache = NetworkImageCache::instance();
  // A kept picture needs no slot, as there is nothing to wait for.
  if (auto picture = cache.get(address)) return shownPicture(*picture, parent);
  auto* slot = new ImageSlot(parent);
  // A placeholder asset takes precedence over loadingWidget.
  if (placeholderAsset && !placeholderAsset->isEmpty()) {
    const QImage placeholder = renderImageFile(
        resolveImagePath(*placeholderAsset),
        QSize(static_cast<int>(width.value_or(0)), static_cast<int>(height.value_or(0))));
    slot->show(new PictureView(placeholder, width, height, BoxFit::cover, std::nullopt, nullptr));
  } else {
    slot->show(orEmpty(loadingWidget, nullptr, false, nullptr));
  }
  const ImageLoader self = *this;
  fetchInto(
      slot, address, headers,
      [self](const NetworkPicture& picture) { return self.shownPicture(picture, nullptr); },
      [self] { return self.orEmpty(self.errorWidget, self.defaultWidget, false, nullptr); });
  return slot;
}

// Kept and freshly fetched pictures both pass through here, so they look the same.
QWidget* ImageLoader::shownPicture(const NetworkPicture& picture, QWidget* parent) const {
  return pictureOf(picture, width, height, BoxFit::scaleDown, parent);
}

QWidget* networkImage(const QString& address, double width, double height, BoxFit fit,
                      WidgetBuilder failed, QWidget* parent) {
  auto shown = [width, height, fit](const NetworkPicture& picture) {
    return pictureOf(picture, width, height, fit, nullptr);
  };
  // The caller gets a slot even for a kept picture, so the kind of widget does not depend on the
  // cache.
  auto* slot = new ImageSlot(parent);
  if (auto picture = NetworkImageCache::instance().get(address)) {
    slot->show(shown(*picture));
    return slot;
  }
  // The empty box already has the final size, so the layout around it does not jump when the
  // picture arrives.
  slot->show(emptyBox(width, height, nullptr));
  fetchInto(slot, address, {}, shown, [failed = std::move(failed), width, height] {
    QWidget* fallback = failed ? failed() : nullptr;
    return fallback ? fallback : emptyBox(width, height, nullptr);
  });
  return slot;
}

QWidget* ImageLoader::md5View(QWidget* parent) const {
  auto& module = ImageLoaderModule::instance();
  const std::string key =
      ImageLoaderModule::getKey(md5->toStdString(), *chatId, chatType.value_or(0));
  // An empty path counts as a miss and leads to a new download.
  if (auto path = module.getPathFromCache(key); path && !path->empty()) {
    return fileView(QString::fromStdString(*path), parent);
  }
  auto* slot = new ImageSlot(parent);
  slot->show(orEmpty(defaultWidget, nullptr, false, nullptr));
  auto future = module.downloadImage(imageType.value_or("").toStdString(), md5->toStdString(),
                                     *chatId, chatType.value_or(0));
  QPointer<ImageSlot> guard = slot;
  // The callback gets only a pointer to this holder; capturing the future itself would make it
  // hold its own copy.
  QPointer<PendingDownload> pending = new PendingDownload(future, slot);
  const ImageLoader self = *this;
  future.onComplete([guard, self, pending] {
    if (!guard || !pending) return;
    // Copied out first, since deleting the holder destroys the future it keeps.
    const engine::Future<std::string> future = pending->future;
    delete pending;
    // The error is checked before get(). Three ends are told apart: an error shows the error view,
    // an empty path the default view, and a path goes through fileView(), which may still find the
    // file missing.
    if (future.hasError()) {
      guard->show(self.orEmpty(self.errorWidget, nullptr, false, nullptr));
      return;
    }
    const std::string path = future.get();
    if (path.empty()) {
      guard->show(self.orEmpty(self.defaultWidget, nullptr, false, nullptr));
    } else {
      guard->show(self.fileView(QString::fromStdString(path), nullptr));
    }
  });
  return slot;
}
