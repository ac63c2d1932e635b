#pragma once
// The image element: a network image (sized from the width its parent
// offers and the image's ratio), an image of the card's resource folder, or
// a file of the local disk; clipped to its corners, tinted,
// with foreground images, a hover tip and its click and hover events. It is
// also the background image of a flex box.
#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <string>

#include "app/im/card_views/dc_widget.h"

class DCImageView : public DCWidget {
 public:
  explicit DCImageView(CardXmlElement xml);
  std::string getWidgetType() const override { return "imageview"; }
  DCViewPtr generateView(const LayoutParams& params, const DCMargins& margins,
                         const ViewBuildArgs& args) override;
  std::shared_ptr<DCWidget> copy() const override;

  // Set by the flex box that lays this image under its content.
  bool isBackground = false;
  std::optional<uint32_t> tintColor;
  std::optional<double> cachedRatio;

  // The box of a network image: each side absent when nothing fixes it.
  struct LayoutSize {
    std::optional<double> width, height;
  };
  // `maxWidth` is what the parent offers (infinite when unbounded).
  static LayoutSize imageLayoutParams(std::optional<double> width, std::optional<double> height,
                                      double ratio, int64_t widthPercent, bool placeholderShown,
                                      double maxWidth);
  // The HTTP heads of a network image, from the engine's cache or the host
  // (then cached under "headers_" + url); with `auth`, the host's cookie
  // carries the card's authentication too. No answer gives none; then, as
  // when the ask fails (an error of the task), nothing is cached.
  static QCoro::Task<std::optional<std::map<std::string, std::string>>> getHeaders(
      std::string url, std::string auth);
  // The resource image's file, or none when "local" is empty or leads out of
  // the resource folder's images.
  static std::optional<std::string> localImageFile(const std::optional<std::string>& resDir,
                                                   const std::string& local);
};
