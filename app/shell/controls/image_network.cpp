/*
 * Creates the shared manager on first use, and again if the application object that owned it has
 * gone.
 */
#include "app/shell/controls/image_network.h"

#include <QCoreApplication>
#include <QPointer>

QNetworkAccessManager& imageNetwork() {
  static QPointer<QNetworkAccessManager> manager;
  if (!manager) manager = new QNetworkAccessManager(QCoreApplication::instance());
  return *manager;
}
