#pragma once
// Whether a view speaks English: the language of its nearest localisation
// scope, else the engine's current locale, after legacy codes are mapped.
#include <QObject>

bool isEnglishInterface(const QObject* context);
