#pragma once
// Small pieces every casting view draws with.
#include <QColor>
#include <QFont>
#include <QSize>
#include <string>

class QLabel;

// A picture under app/assets at `size`.
QLabel* pageImage(const char* path, QSize size);
// A label in `pixelSize` and `color`.
QLabel* pageText(const std::string& value, int pixelSize, QColor color, int weight = QFont::Normal);
