#include "app/meeting/windows/called/called_member_text.h"

#include <QFont>
#include <QFontMetricsF>

namespace {
constexpr double kLineWidth = 300;
const QString kSeparator = QStringLiteral("、");
}  // namespace

double _calcTextWidth(const QString& text) {
  QFont font;
  font.setPixelSize(12);
  return std::min(350.0, QFontMetricsF(font).horizontalAdvance(text));
}

QString cutCalledName(const QString& name) {
  // By code points, so that no surrogate pair is split.
  const QList<uint> points = name.toUcs4();
  if (points.size() <= 13) return name;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), 13) +
         QStringLiteral("...");
}

CalledMemberLines calledMemberLines(const QString& hostName, const QString& hostLabel,
                                    const QStringList& others, const CalledTextWidth& width) {
  const QString host = cutCalledName(hostName) + QLatin1Char('(') + hostLabel + QLatin1Char(')');
  const qsizetype n = others.size();
  // The first prefix of fewer than n names that no longer fits beside the
  // host part; when all those fit, the whole list is the first line, whose
  // ellipsis cuts what the line cannot hold.
  qsizetype overflow = -1;
  for (qsizetype i = 0; i < n; ++i) {
    if (width(host + kSeparator + others.mid(0, i).join(kSeparator)) > kLineWidth) {
      overflow = i;
      break;
    }
  }
  CalledMemberLines lines;
  if (overflow < 0) {
    lines.first = n > 0 ? host + kSeparator + others.join(kSeparator) : host;
  } else if (overflow == 0) {
    lines.first = host;
  } else {
    lines.first = host + kSeparator;
    for (qsizetype k = 0; k < overflow - 1; ++k) lines.first += others[k] + kSeparator;
  }
  if (width(host) > kLineWidth || overflow == 0) {
    lines.second = others.join(kSeparator);
  } else if (overflow > 0) {
    lines.second = others.mid(overflow - 1).join(kSeparator);
  }
  if (width(lines.second) > kLineWidth) lines.count = QString::number(n + 1) + QStringLiteral("人");
  return lines;
}

QString calledMembersTip(const QString& hostName, const QString& hostLabel,
                         const QStringList& others) {
  QString tip = hostName + QLatin1Char('(') + hostLabel + QLatin1Char(')');
  if (!others.isEmpty()) tip += kSeparator + others.join(kSeparator);
  return tip;
}

QString getLocalizedImagePath(const QString& path, bool english) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (!english || dot < 0) return path;
  return path.left(dot) + QStringLiteral("_en") + path.mid(dot);
}
