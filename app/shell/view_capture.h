#pragma once
// Pictures of single views: the widget a key names, rendered with its
// children at a chosen pixel ratio and encoded as an image file's bytes.
#include <QByteArray>
#include <optional>

#include "app/shell/view_key.h"

class QImage;
class QWidget;

enum class ViewCaptureFormat { png, jpeg };

// The bytes of `image` as an image file (JPEG at Qt's default quality, what
// is transparent coming out white); none for a null image or a failed
// encoding.
std::optional<QByteArray> encodeImage(const QImage& image, ViewCaptureFormat format);

// The encoded picture of `widget`, `pixelRatio` device pixels per point
// (JPEG at Qt's default quality). None for a null widget, one without area,
// a ratio that is not positive and finite, or a failed encoding.
std::optional<QByteArray> captureWidget(QWidget* widget, double pixelRatio,
                                        ViewCaptureFormat format);
// The same for the widget that carries `key`; none when no widget carries it.
std::optional<QByteArray> captureView(const ViewKey& key, double pixelRatio,
                                      ViewCaptureFormat format);
