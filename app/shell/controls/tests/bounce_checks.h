#pragma once
// What a bouncing scroll view does under the user's trackpad, checked
// through its window: pulled past either end the content follows against
// growing resistance, and it springs back once the gesture ends.
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/testing/window_events.h"

namespace bounce_checks {

// `offset` tells where the content stands: 0 at its start, -extent at its
// end. `pull` is one trackpad step; `spring` lets that many ms pass.
inline void expectPullsPastBothEnds(window_events::Pointer& pointer, const QWidget& view,
                                    QPointF at, const std::function<int()>& offset, int extent,
                                    int pull, const std::function<void(int64_t)>& spring) {
  pointer.scroll(view, at, QPoint(), Qt::ScrollBegin);
  pointer.scroll(view, at, QPoint(0, pull), Qt::ScrollUpdate);
  const int first = offset();
  EXPECT_GT(first, 0);
  EXPECT_LT(first, pull);
  pointer.scroll(view, at, QPoint(0, pull), Qt::ScrollUpdate);
  EXPECT_GT(offset(), first);
  EXPECT_LT(offset() - first, first) << "each pull gives less";
  pointer.scroll(view, at, QPoint(), Qt::ScrollEnd);
  spring(50);
  EXPECT_GT(offset(), 0) << "still springing back";
  spring(500);
  EXPECT_EQ(offset(), 0);

  // Past the end: the content reaches it, then follows the pull beyond.
  pointer.scroll(view, at, QPoint(), Qt::ScrollBegin);
  for (int i = 0; i < 100 && offset() >= -extent; ++i)
    pointer.scroll(view, at, QPoint(0, -pull), Qt::ScrollUpdate);
  pointer.scroll(view, at, QPoint(0, -pull), Qt::ScrollUpdate);
  EXPECT_LT(offset(), -extent);
  pointer.scroll(view, at, QPoint(), Qt::ScrollEnd);
  spring(500);
  EXPECT_EQ(offset(), -extent);
}

}  // namespace bounce_checks
