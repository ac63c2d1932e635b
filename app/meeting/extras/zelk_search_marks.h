#pragma once
// The search service's texts carry their matched parts between "<em>" and
// "</em>"; the result rows show them as runs of text, the matches lit.
#include <QColor>
#include <QString>
#include <string>
#include <vector>

// A run of text in one colour.
struct FormatSpan {
  QString text;
  QColor color;
  bool operator==(const FormatSpan&) const = default;
};

// `text` cut at its "<em>…</em>" matches (no blanks inside), the matches lit.
std::vector<FormatSpan> _buildFormatSpan(const std::string& text, const QColor& highlight,
                                         const QColor& plain);
FormatSpan _getSpan(const std::string& text, const QColor& color);
