#pragma once
// Text wrapped at a width: at word boundaries where it can, inside a word
// only when the word alone is wider than the line. Line breaks of the text
// stay breaks.
#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;

// The widest line and the height of `text` wrapped at `width`; painted with
// the painter's pen at `origin` when a painter is given.
QSizeF layOutWrappedText(const QString& text, const QFont& font, double width,
                         QPainter* painter = nullptr, QPointF origin = {});
