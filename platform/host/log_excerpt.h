#pragma once
// What the host's log keeps of a long text (a route with a card in its
// query, a message body): its head and how much was left out, so that one
// large card does not write hundreds of kilobytes a start.
#include <QString>
#include <string>

namespace devhost {

// The characters of a text that a log line keeps.
inline constexpr qsizetype kMaxLoggedChars = 2000;

inline QString logExcerpt(const QString& text) {
  if (text.size() <= kMaxLoggedChars) return text;
  return text.left(kMaxLoggedChars) +
         QStringLiteral("… (%1 more characters)").arg(text.size() - kMaxLoggedChars);
}

// A route as the host's lines name it: its path, and "?…" for a query left
// out. The engine that takes the route logs it once, cut as above; a card's
// data in the query would otherwise be written again by every line about
// its window.
inline QString loggedRoute(const std::string& route) {
  const size_t query = route.find('?');
  if (query == std::string::npos) return QString::fromStdString(route);
  return QString::fromStdString(route.substr(0, query)) + QStringLiteral("?…");
}

}  // namespace devhost
