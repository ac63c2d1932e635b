#include "app/services/package_info.h"

#include <QCoreApplication>
#include <QString>

namespace package_info {

void installApplicationVersion() {
  // The project's version, handed over by the build.
  QCoreApplication::setApplicationVersion(QStringLiteral(VELACORD_VERSION));
}

}  // namespace package_info
