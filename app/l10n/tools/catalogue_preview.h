// A small page of catalogue texts in one language, to look at the catalogue as users see it.
#pragma once

#include <QImage>
#include <QStringList>

#include "app/l10n/locale.h"

// Loads the locale, lays the texts out in a plain widget and returns its picture.
QImage renderCataloguePreview(const Locale& locale);

// The texts the preview shows, in the current language.
QStringList cataloguePreviewTexts();
