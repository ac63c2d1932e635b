#include "platform/package_info/package_info.h"

#include <QCoreApplication>
#include <QString>

namespace package_info {

const char* version() {
  // Handed over by the build, from the project's version.
  return VELACORD_VERSION;
}

const char* bundleIdentifier() { return VELACORD_BUNDLE_IDENTIFIER; }

void installApplicationVersion() {
  QCoreApplication::setApplicationVersion(QString::fromUtf8(version()));
}

}  // namespace package_info
