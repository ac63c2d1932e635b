#include "app/meeting/service/app_lifecycle.h"

#include <QGuiApplication>

namespace {

std::string lifecycleText(Qt::ApplicationState state) {
  switch (state) {
    case Qt::ApplicationActive:
      return "resumed";
    case Qt::ApplicationInactive:
      return "inactive";
    case Qt::ApplicationHidden:
      return "hidden";
    case Qt::ApplicationSuspended:
      return "paused";
  }
  return "inactive";
}

}  // namespace

QMetaObject::Connection observeAppLifecycle(std::function<void(const std::string&)> changed) {
  auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!gui) return {};
  return QObject::connect(gui, &QGuiApplication::applicationStateChanged,
                          [changed = std::move(changed)](Qt::ApplicationState state) {
                            changed(lifecycleText(state));
                          });
}
