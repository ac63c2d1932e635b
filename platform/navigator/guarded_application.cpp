#include "platform/navigator/guarded_application.h"

#include "platform/navigator/framework_errors.h"

namespace nav {

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    reportThreadError(std::current_exception());
    return false;
  }
}

}  // namespace nav
