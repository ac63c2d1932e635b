#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "app/shell/controls/image_source.h"
#include "platform/engine/future.h"


// Where a picture comes from.
struct ImageSourceRef {
  enum class Kind { file, asset, network, other };
  Kind kind = Kind::other;
  QString location;  // path, asset name or address
  QString package;   // of an asset

  static ImageSourceRef file(QString path) { return {Kind::file, std::move(path), {}}; }
  static ImageSourceRef asset(QString name, QString package = {}) {
    return {Kind::asset, std::move(name), std::move(package)};
  }
  static ImageSourceRef network(QString url) { return {Kind::network, std::move(url), {}}; }
};

// A picture that could not be read, fetched or decoded.
class UnsupportedImageProviderError : public std::runtime_error {
 public:
  UnsupportedImageProviderError() : std::runtime_error("Unsupported image provider") {}
};

// The engine's decoded first frames by image key; filled as frames are
// decoded and never emptied while the engine lives.
class FirstFrameCache {
 public:
  static FirstFrameCache& instance();
  std::optional<QImage> get(const QString& key) const;
  void put(const QString& key, const QImage& frame);
  size_t size() const { return frames_.size(); }
  // For tests: each starts with an empty cache.
  void clear();

 private:
  std::unordered_map<QString, QImage> frames_;
};

// Shows only the first frame of an animated picture.
class FirstFrameImage : public QWidget {
 public:
  FirstFrameImage(ImageSourceRef image, std::optional<double> width, std::optional<double> height,
                  BoxFit fit = BoxFit::contain, bool useCache = false, QWidget* parent = nullptr);
  ~FirstFrameImage() override;

  // Builds the view again: fetches the frame anew.
  void rebuild();

  std::optional<QString> getImageKey(const ImageSourceRef& image) const;
  engine::Future<QImage> _fetchFirstFrame(const ImageSourceRef& image);
  // The frame shown now (null while none).
  const QImage& shownFrame() const { return shown_; }
  // The last fetch came to no picture (unreadable, unsupported, not there).
  bool failed() const { return failed_; }
  // Run when a fetch that did not finish at once fails.
  std::function<void()> onFailed;
  int fetchCount() const { return fetchCount_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ImageSourceRef image_;
  std::optional<double> width_, height_;
  BoxFit fit_;
  bool useCache_;
  QImage shown_;
  bool failed_ = false;
  int fetchCount_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
