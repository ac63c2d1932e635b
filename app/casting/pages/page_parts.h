#pragma once
// Small pieces every casting view draws with.
#include <QColor>
#include <QFont>
#include <QSize>
#include <functional>
#include <string>

class CastModeSelectWidget;
class QScrollArea;
class QVBoxLayout;
class QWidget;

class QLabel;

// A picture under app/assets at `size`.
QLabel* pageImage(const char* path, QSize size);
// A label in `pixelSize` and `color`.
QLabel* pageText(const std::string& value, int pixelSize, QColor color, int weight = QFont::Normal);
// A picture that runs `onTap` on a release inside it.
QWidget* tapImage(const char* path, QSize size, std::function<void()> onTap, QWidget* parent);

// A press anywhere else in the window takes the focus from `field`, as the
// desktop's text fields let go of it; presses on `region` (the field's frame)
// or on a view `keep` names leave it. Lives as long as `region`.
void leaveFieldOnPressOutside(QWidget* region, QWidget* field, std::function<bool(QWidget* hit)> keep = {});

// A vertical layout of `owner` without margins.
QVBoxLayout* pageColumn(QWidget* owner, int spacing);
// The rooms' scroll bar: a thin dark handle on the page.
inline constexpr int kRoomScrollBarWidth = 6;
// The scenes' room block: `block` in a vertical scroll area `width` wide,
// as tall as its rows up to `limit`.
QScrollArea* roomBlock(QWidget* block, int width);
void fitRoomBlock(QScrollArea* scroll, QWidget* block, int limit);
// The mode selector and the cast button's place, centred in the scene.
CastModeSelectWidget* addModeSelect(QVBoxLayout* page);
QWidget* addCastSlot(QVBoxLayout* page);
