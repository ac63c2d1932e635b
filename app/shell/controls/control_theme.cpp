/*
 * Attaches a theme to a widget as a child object and finds it by walking from a widget up through
 * its parents, so the nearest installed theme wins. Lookups hand out copies: a theme read earlier
 * keeps its values when another is installed later.
 */
#include "app/shell/controls/control_theme.h"

#include <QObject>
#include <QWidget>

namespace {
TargetPlatform hostPlatform() {
#if defined(Q_OS_MACOS)
  return TargetPlatform::macOS;
#elif defined(Q_OS_WIN)
  return TargetPlatform::windows;
#else
  return TargetPlatform::linux;
#endif
}

TextStyle textStyle(int pixelSize, int weight) {
  TextStyle style;
  style.font.setPixelSize(pixelSize);
  style.font.setWeight(static_cast<QFont::Weight>(weight));
  return style;
}

// Carries a theme on the widget that scopes it; dies with that widget.
class ThemeHolder : public QObject {
 public:
  ThemeHolder(QWidget* scope, const ControlTheme& theme) : QObject(scope), theme(theme) {}
  ControlTheme theme;
};

ThemeHolder* holderOf(const QWidget* widget) {
  for (QObject* child : widget->children()) {
    // ThemeHolder has no Q_OBJECT macro, so the search relies on dynamic_cast; qobject_cast needs
    // that macro.
    if (auto* holder = dynamic_cast<ThemeHolder*>(child)) return holder;
  }
  return nullptr;
}
}  // namespace

// colorScheme is declared before textSelectionColor and is therefore built first, which is why its
// primary colour can be read here.
ControlTheme::ControlTheme()
    : bodyLarge(textStyle(16, QFont::Normal)),
      labelMedium(textStyle(12, QFont::Medium)),
      textSelectionColor(withOpacity(colorScheme.primary, 0.4)),
      platform(hostPlatform()) {}

ControlTheme ControlTheme::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (ThemeHolder* holder = holderOf(w)) return holder->theme;
  }
  return ControlTheme();
}

void ControlTheme::install(QWidget* scope, const ControlTheme& theme) {
  if (ThemeHolder* holder = holderOf(scope)) {
    // Replacing the value in place keeps one holder per scope. holderOf stops at the first it
    // finds, so a second one would go unread.
    holder->theme = theme;
  } else {
    new ThemeHolder(scope, theme);
  }
}
