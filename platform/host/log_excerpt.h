#pragma once
// What the host's log keeps of a long text (a route with a card in its
// query, a message body): its head and how much was left out, so that one
// large card does not write hundreds of kilobytes a start.
#include <QString>

namespace devhost {

// The characters of a text that a log line keeps.
inline constexpr qsizetype kMaxLoggedChars = 2000;

inline QString logExcerpt(const QString& text) {
  if (text.size() <= kMaxLoggedChars) return text;
  return text.left(kMaxLoggedChars) +
         QStringLiteral("… (%1 more characters)").arg(text.size() - kMaxLoggedChars);
}

}  // namespace devhost
