#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

#include "app/shell/controls/image_source.h"

class QMovie;
struct NetworkPicture;

// Builds a view on demand; empty when the caller gives none.
using WidgetBuilder = std::function<QWidget*()>;

// The one image view of the app's own views: assets (vector images too),
// local files, network addresses and chat pictures fetched by MD5, with a
// default or error view while a picture is missing.
struct ImageLoader {
  std::optional<QString> key;
  std::optional<QString> assetPath;
  std::optional<QString> headFilePath;
  std::optional<QString> url;
  std::optional<QString> placeholderAsset;
  std::map<QString, QString> headers;
  std::optional<QString> imageType;
  std::optional<QString> md5;
  std::optional<int64_t> chatId;
  std::optional<int64_t> chatType;
  std::optional<double> width;
  std::optional<double> height;
  std::optional<BoxFit> fit;
  std::optional<QColor> color;
  QString package;
  bool showGif = true;
  WidgetBuilder loadingWidget;
  WidgetBuilder defaultWidget;
  WidgetBuilder errorWidget;

  // "images/..." is an asset, "http..." an address, anything else a local file.
  static ImageLoader fromPath(const QString& path, std::optional<double> width = {},
                              std::optional<double> height = {});
  // An asset of the package "domain_module".
  static ImageLoader asset(const QString& path, std::optional<double> width,
                           std::optional<double> height);
  static ImageLoader network(std::optional<QString> placeholder, const QString& url);
  static ImageLoader filePath(const QString& path);
  static ImageLoader md5Picture(int64_t chatId, int64_t chatType, const QString& md5,
                                const QString& kind, std::optional<double> width,
                                std::optional<double> height);

  // The view to show.
  QWidget* build(QWidget* parent = nullptr) const;
  bool isNeedShowGif(const QString& path) const;

 private:
  QWidget* assetView(const QString& path, QWidget* parent) const;
  QWidget* fileView(const QString& path, QWidget* parent) const;
  QWidget* networkView(const QString& url, QWidget* parent) const;
  QWidget* pictureView(const QString& url, QWidget* parent) const;
  QWidget* shownPicture(const NetworkPicture& picture, QWidget* parent) const;
  QWidget* md5View(QWidget* parent) const;
  QWidget* orEmpty(const WidgetBuilder& first, const WidgetBuilder& second, bool sized,
                   QWidget* parent) const;
};

// The picture at `address` drawn at `fit` in width by height, moving ones
// playing: at once when it was fetched before (the same kept pictures as the
// loader's), otherwise nothing until it arrives. What `failed` builds (or
// nothing) stands when it cannot be fetched or read.
QWidget* networkImage(const QString& address, double width, double height, BoxFit fit,
                      WidgetBuilder failed, QWidget* parent = nullptr);

// A picture drawn with a fit, tinted when a colour is given; animated
// pictures move.
class PictureView : public QWidget {
 public:
  PictureView(QImage image, std::optional<double> width, std::optional<double> height, BoxFit fit,
              std::optional<QColor> color, QWidget* parent = nullptr);
  // Plays the animated picture in `path`.
  PictureView(const QString& path, std::optional<double> width, std::optional<double> height,
              BoxFit fit, QWidget* parent = nullptr);
  // Plays the animated picture held in `bytes` (a fetched network picture).
  PictureView(const QByteArray& bytes, std::optional<double> width, std::optional<double> height,
              BoxFit fit, QWidget* parent = nullptr);

  const QImage& image() const { return image_; }
  bool isAnimated() const { return movie_ != nullptr; }
  BoxFit fit() const { return fit_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  BoxFit fit_;
  std::optional<QColor> color_;
  QMovie* movie_ = nullptr;
  bool naturalSize_ = false;
  void play(QMovie* movie);
};

// Holds one view at a time; what waits for a picture shows its stand-in here.
class ImageSlot : public QWidget {
 public:
  explicit ImageSlot(QWidget* parent = nullptr);
  void show(QWidget* view);
  QWidget* current() const { return current_; }

 private:
  QWidget* current_ = nullptr;
};
