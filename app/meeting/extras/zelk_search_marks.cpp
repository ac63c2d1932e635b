/*
 * Turns a marked search text into coloured runs for the result rows. _buildFormatSpan walks the
 * matches from left to right and passes the pieces to _getSpan, which makes the finished run.
 */
#include "app/meeting/extras/zelk_search_marks.h"

#include <QRegularExpression>

#include "app/meeting/model/data/search_highlight.h"
#include "app/services/convert_utils.h"

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

FormatSpan _getSpan(const std::string& text, const QColor& color) {
  return {q(TextOverflowUtil::toCharacterBreakStr(text)), color};
}

std::vector<FormatSpan> _buildFormatSpan(const std::string& text, const QColor& highlight,
                                         const QColor& plain) {
  // Any Unicode blank parts a run, the ideographic space of Chinese names too.
  static const QRegularExpression kMatch(QStringLiteral("<em>\\S+?</em>"),
                                         QRegularExpression::UseUnicodePropertiesOption);
  // Matching and slicing both use QString positions, so offsets agree for non-Latin names too.
  // With marks around bc in abcd, the runs are a plain, bc lit and d plain.
  const QString all = q(text);
  std::vector<FormatSpan> out;
  qsizetype position = 0;
  for (auto it = kMatch.globalMatch(all); it.hasNext();) {
    const auto match = it.next();
    if (match.capturedStart() > position)
      out.push_back(_getSpan(all.mid(position, match.capturedStart() - position).toStdString(),
                             plain));
    // Every mark inside the match goes, also one it encloses.
    out.push_back(_getSpan(getClearStr(match.captured().toStdString()), highlight));
    // The next plain piece starts behind the closing mark. Two matches side by side leave no empty
    // run between them.
    position = match.capturedEnd();
  }
  if (position < all.size()) out.push_back(_getSpan(all.mid(position).toStdString(), plain));
  return out;
}
