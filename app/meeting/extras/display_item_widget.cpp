#include "app/meeting/extras/display_item_widget.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "app/shell/controls/pointer_region.h"

namespace {

constexpr int kSide = 16;
constexpr int kGap = 12;
constexpr double kLineHeight = 1.4;

TextStyle itemStyle() { return baseTextStyle(12, 300); }

// Text wrapped at the width, its lines 1.4 times the font size apart.
class SpacedText {
 public:
  SpacedText(QString text, QFont font) : text_(std::move(text)), font_(std::move(font)) {}

  double height(double width) const { return layOut(width, nullptr, {}); }
  void paint(QPainter& painter, QPointF at, double width) const { layOut(width, &painter, at); }

 private:
  double layOut(double width, QPainter* painter, QPointF at) const {
    const double step = font_.pixelSize() * kLineHeight;
    double y = 0;
    for (const QString& paragraph : text_.split('\n')) {
      QTextLayout layout(paragraph, font_);
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y + (step - line.height()) / 2));
        y += step;
      }
      layout.endLayout();
      if (painter) layout.draw(painter, at);
    }
    return y;
  }

  QString text_;
  QFont font_;
};

class DisplayItemView : public QWidget {
 public:
  DisplayItemView(const DisplayItemWidget& item, QWidget* parent)
      : QWidget(parent),
        top_(static_cast<int>(std::lround(item.topMargin))),
        labelWidth_(item.labelWidth),
        label_(item.label, itemStyle().font),
        value_(item.value, itemStyle().font) {
    setObjectName(QStringLiteral("DisplayItemWidget"));
    setAccessibleName(item.label + item.value);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const double h = std::max(label_.height(labelWidth_), value_.height(valueWidth(width)));
    return top_ + static_cast<int>(std::ceil(h));
  }
  QSize sizeHint() const override { return QSize(360, heightForWidth(360)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(0xFFB4B5B8));
    label_.paint(painter, QPointF(kSide, top_), labelWidth_);
    painter.setPen(QColor(0xFFF2F3F5));
    value_.paint(painter, QPointF(kSide + labelWidth_ + kGap, top_), valueWidth(width()));
  }
  void resizeEvent(QResizeEvent*) override {
    const int h = heightForWidth(width());
    if (h != height()) setFixedHeight(h);
  }

 private:
  double valueWidth(int width) const { return width - kSide * 2 - labelWidth_ - kGap; }

  int top_;
  double labelWidth_;
  SpacedText label_;
  SpacedText value_;
};

}  // namespace

double DisplayItemWidget::labelColumnFor(const std::vector<QString>& labels) {
  const QFontMetricsF metrics(itemStyle().font);
  double widest = kDefaultLabelWidth;
  for (const QString& label : labels) widest = std::max(widest, std::ceil(metrics.horizontalAdvance(label)));
  return widest;
}

QWidget* DisplayItemWidget::build(QWidget* parent) const { return new DisplayItemView(*this, parent); }
