#include "app/casting/pages/page_parts.h"

#include <QLabel>

#include "app/shell/controls/image_source.h"

QLabel* pageImage(const char* path, QSize size) {
  auto* label = new QLabel;
  label->setFixedSize(size);
  label->setPixmap(QPixmap::fromImage(renderImageFile(resolveImagePath(QString::fromLatin1(path)), size)));
  return label;
}

QLabel* pageText(const std::string& value, int pixelSize, QColor color, int weight) {
  auto* label = new QLabel(QString::fromStdString(value));
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(static_cast<QFont::Weight>(weight));
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}
