// The stand-in board's page export: a white page with a faint grid and
// a mark of its number, written whole as a PNG, as a saved board page looks.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>

#include "platform/host/rtc_standin.h"

namespace devhost {

channels::EncodableValue RtcStandin::exportBoardPage(const channels::EncodableValue& args) {
  const auto* map = args.getIf<channels::EncodableMap>();
  const channels::EncodableValue* file = map ? map->find(channels::EncodableValue("filename")) : nullptr;
  const channels::EncodableValue* index = map ? map->find(channels::EncodableValue("index")) : nullptr;
  if (!file || !file->is<std::string>() || !index || !(index->is<int32_t>() || index->is<int64_t>()))
    return int64_t{-1};
  const QString path = QString::fromStdString(file->as<std::string>());
  if (!QDir::isAbsolutePath(path)) return int64_t{-1};
  QImage page(1280, 720, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.setPen(QColor(0xFFE6E8EB));
  for (int x = 40; x < page.width(); x += 40) painter.drawLine(x, 0, x, page.height());
  for (int y = 40; y < page.height(); y += 40) painter.drawLine(0, y, page.width(), y);
  // One dot a page in the bottom right corner tells the pages apart (the
  // host may run without fonts).
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xFF1A1C1F));
  const int64_t dots = std::clamp<int64_t>(index->longValue(), 0, 20);
  for (int64_t i = 0; i < dots; ++i)
    painter.drawEllipse(QPointF(page.width() - 24 - 14.0 * static_cast<double>(i), page.height() - 24.0), 4, 4);
  painter.end();
  // Nothing half-written is left at the path.
  QSaveFile out(QDir::cleanPath(path));
  if (!out.open(QIODevice::WriteOnly) || !page.save(&out, "PNG") || !out.commit()) return int64_t{-1};
  return int64_t{0};
}

}  // namespace devhost
