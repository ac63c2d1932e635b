#pragma once
// The windows' fonts. Their sizes were made for the platform's own fonts,
// which this machine lacks; its default Latin face (DejaVu Sans) is about a
// tenth wider, so fixed-width texts would be cut. The Latin text is pinned to
// Liberation Sans, whose widths are close to the platform's, and the Chinese
// text keeps Noto Sans CJK; the platform font names the views ask for find
// the same pair.
#include <QStringList>

namespace window_fonts {

// The families, in the order a character is looked for in them.
inline const QStringList& families() {
  static const QStringList pair{QStringLiteral("Liberation Sans"),
                                QStringLiteral("Noto Sans CJK SC")};
  return pair;
}

// Sets the application's default font and the platform names' substitutes.
// Call once the QGuiApplication is there, before the first view is made.
void pin();

}  // namespace window_fonts
