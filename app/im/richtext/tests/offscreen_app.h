#pragma once
// Text layout needs fonts, which need an application object: one offscreen
// application for the whole run of a fuzz target or benchmark.
#include <QGuiApplication>

inline void offscreenApp() {
  static int argc = 1;
  static char name[] = "velacord";
  static char* argv[] = {name, nullptr};
  if (!qApp) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);
  }
}
