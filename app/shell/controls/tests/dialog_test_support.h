#pragma once
// A window with a navigator on a grey page, for the dialog routes.
#include <gtest/gtest.h>

#include "app/shell/controls/tests/hover_test_support.h"
#include "platform/navigator/navigator.h"

class DialogRouteTest : public ::testing::Test {
 protected:
  explicit DialogRouteTest(QSize size = QSize(480, 320))
      : app_((ensureTestApplication(), 0)), navigator(key, [](const nav::RouteSettings&) {
          return std::make_unique<nav::Route>(nav::RouteSettings{"/"}, [] {
            return fillBackground(new QWidget, QColor(0xFF808080));
          });
        }) {
    navigator.resize(size);
    navigator.pushNamed("/");
    parkPointer();
    navigator.show();
  }
  // The dialog's own part of that name.
  static QWidget* child(QWidget* dialog, const char* name) {
    return dialog->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
  }
  int app_;
  nav::NavigatorKey key;
  nav::Navigator navigator;
};
