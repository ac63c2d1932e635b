/*
 * Holds the accessor of one view tree, loaded at construction, and finds the scope for a view by
 * walking up its parents.
 */
#include "app/l10n/localization_scope.h"

LocalizationScope::LocalizationScope(QObject* root, Locale locale, AppLocalizationDelegate delegate)
    : QObject(root), locale_(std::move(locale)), delegate_(delegate) {
  if (delegate_.isSupported(locale_)) accessor_ = delegate_.load(locale_);
}

const LocalizationScope* LocalizationScope::nearest(const QObject* view) {
  for (const QObject* o = view; o != nullptr; o = o->parent()) {
    // The scope is a direct child of its root; a recursive search could return the scope of an
    // unrelated subtree.
    if (auto* scope = o->findChild<LocalizationScope*>(QString(), Qt::FindDirectChildrenOnly)) {
      return scope;
    }
  }
  return nullptr;
}

void LocalizationScope::setDelegate(AppLocalizationDelegate delegate) {
  // Asked before delegate_ is overwritten, because the new delegate is compared with the old.
  const bool reload = delegate.shouldReload(delegate_);
  delegate_ = delegate;
  if (reload && delegate_.isSupported(locale_)) accessor_ = delegate_.load(locale_);
}
