#include "app/shell/controls/no_shadow_scroll_behavior.h"

#include <QAbstractScrollArea>
#include <QScroller>
#include <QScrollerProperties>

namespace {

using Metric = QScrollerProperties::ScrollMetric;

}  // namespace

void NoShadowScrollBehavior::apply(QAbstractScrollArea* list) {
  if (!list) return;
  // Plain scroll bars never overscroll; kinetic scrolling would bounce.
  QScroller* scroller = QScroller::scroller(list->viewport());
  QScrollerProperties properties = scroller->scrollerProperties();
  const QVariant off = QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff);
  properties.setScrollMetric(Metric::HorizontalOvershootPolicy, off);
  properties.setScrollMetric(Metric::VerticalOvershootPolicy, off);
  properties.setScrollMetric(Metric::OvershootDragResistanceFactor, 0.0);
  properties.setScrollMetric(Metric::OvershootDragDistanceFactor, 0.0);
  properties.setScrollMetric(Metric::OvershootScrollDistanceFactor, 0.0);
  scroller->setScrollerProperties(properties);
}

bool NoShadowScrollBehavior::isApplied(QAbstractScrollArea* list) {
  if (!list || !QScroller::hasScroller(list->viewport())) return false;
  const QScrollerProperties properties =
      QScroller::scroller(list->viewport())->scrollerProperties();
  const auto policy = [&](Metric metric) {
    return properties.scrollMetric(metric).value<QScrollerProperties::OvershootPolicy>();
  };
  return policy(Metric::HorizontalOvershootPolicy) == QScrollerProperties::OvershootAlwaysOff &&
         policy(Metric::VerticalOvershootPolicy) == QScrollerProperties::OvershootAlwaysOff;
}
