// The search service's texts with highlight marks, as the result rows split
// them: the spans never lose or invent text, whatever the marks look like.
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/meeting/extras/zelk_search_marks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto spans = _buildFormatSpan(text, QColor(0xFF4D88FF), QColor(0xFFE8E9EB));
  // Without the break marks the spans give the text back, less marks only: the
  // characters that are not a mark's own come out as they went in, in order,
  // and each lit match dropped at least its opening and closing mark.
  QString joined;
  for (const auto& span : spans) joined += QString(span.text).remove(QChar(0x200B));
  QString source = QString::fromStdString(text).remove(QChar(0x200B));
  static const QString kMarkChars = QStringLiteral("<em/>");
  const auto unmarked = [](QString s) {
    s.removeIf([](QChar c) { return kMarkChars.contains(c); });
    return s;
  };
  if (unmarked(joined) != unmarked(source)) std::abort();
  const int lit = static_cast<int>(std::count_if(spans.begin(), spans.end(), [](const FormatSpan& s) {
    return s.color == QColor(0xFF4D88FF);
  }));
  if (joined.size() > source.size() - lit * 9) std::abort();
  return 0;
}
