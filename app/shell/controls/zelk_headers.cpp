#include "app/shell/controls/zelk_headers.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "app/shell/controls/image_source.h"

namespace {

// A picture or a line of text on a colour, clipped to a rounded rectangle.
// Drawn once and kept: a list moving its rows repaints every head, and the
// clip and the scaling are what cost.
class ClippedHead : public QWidget {
 public:
  ClippedHead(double w, double h, double radiusX, double radiusY, QWidget* parent)
      : QWidget(parent), radiusX_(radiusX), radiusY_(radiusY) {
    setFixedSize(static_cast<int>(w), static_cast<int>(h));
    setAttribute(Qt::WA_TranslucentBackground);
  }
  QImage picture;
  QColor background = Qt::transparent;
  QString text;
  double fontSize = 14;
  // A text wider than the head starts at its left edge and fades out at its right one.
  bool fadeWhenTooLong = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    const qreal ratio = devicePixelRatioF();
    const Key key{picture.cacheKey(), background.rgba(), text, fontSize, fadeWhenTooLong,
                  size(),           ratio};
    if (drawn_.isNull() || !(key == drawnFor_)) {
      drawn_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
      drawn_.setDevicePixelRatio(ratio);
      drawn_.fill(Qt::transparent);
      QPainter painter(&drawn_);
      paintHead(painter);
      drawnFor_ = key;
    }
    QPainter(this).drawImage(QPointF(0, 0), drawn_);
  }

 private:
  struct Key {
    qint64 picture;
    QRgb background;
    QString text;
    double fontSize;
    bool fade;
    QSize size;
    qreal ratio;
    bool operator==(const Key&) const = default;
  };

  void paintHead(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radiusX_, radiusY_);
    painter.setClipPath(clip);
    painter.fillRect(rect(), background);
    if (!picture.isNull()) drawFitted(painter, picture, QRectF(rect()), BoxFit::contain);
    if (text.isEmpty()) return;
    QFont font;
    font.setPixelSize(std::max(1, static_cast<int>(fontSize)));
    const QFontMetricsF metrics(font);
    if (fadeWhenTooLong && metrics.horizontalAdvance(text) > width()) {
      paintFadingText(painter, font, metrics);
      return;
    }
    painter.setFont(font);
    painter.setPen(Qt::white);
    // One line; what does not fit is cut at the box's edge.
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text);
  }

  // The line from the left edge, its last stretch (an ellipsis wide) going
  // from opaque to clear at the right edge.
  void paintFadingText(QPainter& painter, const QFont& font, const QFontMetricsF& metrics) {
    const qreal ratio = devicePixelRatioF();
    QImage line(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    line.setDevicePixelRatio(ratio);
    line.fill(Qt::transparent);
    QPainter linePainter(&line);
    linePainter.setRenderHint(QPainter::Antialiasing);
    linePainter.setFont(font);
    linePainter.setPen(Qt::white);
    linePainter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    const double fadeStart = std::max(0.0, width() - metrics.horizontalAdvance(QChar(0x2026)));
    QLinearGradient fade(fadeStart, 0, width(), 0);
    fade.setColorAt(0, Qt::white);
    fade.setColorAt(1, Qt::transparent);
    linePainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    linePainter.fillRect(rect(), fade);
    linePainter.end();
    painter.drawImage(QPointF(0, 0), line);
  }

  double radiusX_, radiusY_;
  QImage drawn_;
  Key drawnFor_{};
};

bool digitsOnly(const QString& s) {
  if (s.isEmpty()) return false;
  for (QChar c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

QWidget* zelkPersonDefaultHeader(double height, double width, QWidget* parent) {
  auto* head = new ClippedHead(width, height, width / 2, height / 2, parent);
  head->picture = renderImageFile(
      resolveImagePath("images/head/default_headicon_online.svg", "domain_module"),
      QSize(static_cast<int>(width), static_cast<int>(height)));
  return head;
}

QWidget* zelkSmartRoomHeader(double height, double width, QWidget* parent) {
  auto* head = new ClippedHead(width, height, width / 2, width / 2, parent);
  head->picture = renderImageFile(
      resolveImagePath("images/head/voip_meeting_room.svg", "domain_module"),
      QSize(static_cast<int>(width), static_cast<int>(height)));
  return head;
}

PhoneContactHeadText phoneContactHeadText(const QString& name, const QString& phoneNumber,
                                          bool isWeb) {
  if (!name.isEmpty() && name == phoneNumber) {
    return {phoneNumber.size() > 4 ? phoneNumber.right(4) : phoneNumber, kStandardGreen, true};
  }
  if (isWeb) return {name, kStandardGreen};
  const QColor blue(0xFF5A90FA);
  // A digit name and a name ending in a Chinese character are shortened by their own
  // rule and kept whole when already short; only other names take their first character.
  if (digitsOnly(name)) return {name.size() > 4 ? name.right(4) : name, blue};
  const bool chineseLast =
      !name.isEmpty() && name.back().unicode() >= 0x4E00 && name.back().unicode() <= 0x9FA5;
  if (chineseLast) return {name.size() > 2 ? name.right(2) : name, blue};
  if (name.size() > 1 && name != "Web") return {name.left(1), blue};
  return {name, blue};
}

QWidget* zelkPhoneContactHeader(const QString& name, const QString& phoneNumber, double fontSize,
                                double height, double width, bool isWeb, QWidget* parent) {
  const PhoneContactHeadText shown = phoneContactHeadText(name, phoneNumber, isWeb);
  auto* head = new ClippedHead(width, height, width / 2, width / 2, parent);
  head->background = shown.background;
  head->text = shown.text;
  head->fontSize = fontSize;
  head->fadeWhenTooLong = shown.fadeWhenTooLong;
  return head;
}
