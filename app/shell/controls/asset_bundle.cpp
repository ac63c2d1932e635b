#include "app/shell/controls/asset_bundle.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& rootOverride() {
  static QString root;
  return root;
}
}  // namespace

QString AssetBundle::root() {
  if (!rootOverride().isEmpty()) return rootOverride();
  const QByteArray env = qgetenv("VELACORD_ASSETS");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  return QStringLiteral(VELACORD_ASSET_ROOT);
}

void AssetBundle::setRoot(const QString& root) { rootOverride() = root; }

QString AssetBundle::filePath(const QString& asset, const QString& package) {
  // Asset names are relative; anything that climbs out of the bundle is not one of ours.
  const QString clean = QDir::cleanPath(asset);
  if (clean.startsWith("..") || QDir::isAbsolutePath(clean)) return {};
  if (package.isEmpty()) return root() + "/" + clean;
  return root() + "/packages/" + package + "/" + clean;
}
