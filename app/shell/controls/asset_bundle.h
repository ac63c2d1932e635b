#pragma once

#include <QString>

// Files packed with the app: "images/..." paths under the bundle root, those
// of a package under its own folder.
class AssetBundle {
 public:
  static QString root();
  // Points the bundle at another folder (tests).
  static void setRoot(const QString& root);
  static QString filePath(const QString& asset, const QString& package = {});
};
