#pragma once
// The emoji selector beside a control: a float page of the host, whose
// first chosen emoji comes back as a host event.
#include <qcoro/qcorotask.h>

#include <QRectF>
#include <QSizeF>
#include <functional>

#include "app/services/emotions_manager.h"
#include "app/shell/controls/arrow_edge.h"

inline constexpr QSizeF kEmojiSelectorSize{346, 262};
inline constexpr QSizeF kDialPadSize{346, 282};

// Where a float page of `size` opens beside `anchor` (in the window's
// coordinates) of a view whose frame on the screen is `view`: centred on the
// control, below it for the arrow edge `top`, above it otherwise.
QRectF floatPageRect(const QRectF& view, const QRectF& anchor, QSizeF size, ArrowEdge edge);

class EmojiPopup {
 public:
  static QCoro::Task<void> show(QRectF anchor, ArrowEdge arrowEdge,
                                std::function<void(const EmotionItem&)> onSelected,
                                bool independent = true);
};
