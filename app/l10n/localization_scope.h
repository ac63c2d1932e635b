// The localisation scope of a view tree: loads the accessor for the tree's locale through the
// delegate, and lets S::of find it from any view below.
#pragma once

#include <QObject>
#include <optional>

#include "app/l10n/app_localization_delegate.h"
#include "app/l10n/locale.h"
#include "app/l10n/s.h"

class LocalizationScope : public QObject {
  Q_OBJECT

 public:
  // Becomes a child of the root view; loads at once when the delegate supports the locale.
  LocalizationScope(QObject* root, Locale locale,
                    AppLocalizationDelegate delegate = AppLocalizationDelegate());

  // The scope of the view itself or of its nearest ancestor; nullptr for none.
  static const LocalizationScope* nearest(const QObject* view);

  const Locale& locale() const { return locale_; }
  // Empty when the delegate refused the locale.
  const std::optional<S>& accessor() const { return accessor_; }
  // A scope rebuilt with a new delegate reloads only when the delegate asks for it.
  void setDelegate(AppLocalizationDelegate delegate);

 private:
  Locale locale_;
  AppLocalizationDelegate delegate_;
  std::optional<S> accessor_;
};
