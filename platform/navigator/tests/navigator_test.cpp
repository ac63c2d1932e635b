// The navigator stand-in: named routes, failed generators and builds as
// toolkit errors, dialog routes, and the global key.
#include "platform/navigator/navigator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <stdexcept>

#include "platform/navigator/framework_errors.h"
#include "platform/navigator/guarded_application.h"

namespace nav {
namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "navigator-test";
  static char* argv[] = {name, nullptr};
  static GuardedApplication* a = new GuardedApplication(argc, argv);
  return *a;
}

class NavigatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    previous_ = setFrameworkErrorHandler([this](const FrameworkErrorDetails& d) {
      errors.push_back(errorText(d.error).toStdString());
    });
  }
  void TearDown() override {
    setFrameworkErrorHandler(previous_);
    setErrorViewBuilder(nullptr);
  }
  static std::unique_ptr<Route> labelRoute(const RouteSettings& s) {
    const std::string name = s.name.value_or("");
    if (name == "bad") throw std::runtime_error("no such data");
    if (name == "broken") {
      return std::make_unique<Route>(s, []() -> QWidget* { throw std::runtime_error("build"); });
    }
    const bool dialog = name.rfind("dialog:", 0) == 0;
    return std::make_unique<Route>(
        s, [name] { return new QLabel(QString::fromStdString(name)); }, dialog);
  }
  static QString text(const Route* r) { return qobject_cast<QLabel*>(r->view())->text(); }

  std::vector<std::string> errors;
  FrameworkErrorHandler previous_;
};

TEST_F(NavigatorTest, NamedRoutesStackAndReplace) {
  NavigatorKey key;
  Navigator navigator(key, &labelRoute);
  navigator.resize(400, 300);
  EXPECT_EQ(Navigator::of(key), &navigator);
  EXPECT_EQ(key.overlayContext(), navigator.overlay());
  EXPECT_TRUE(navigator.pushNamed("a", 1));
  EXPECT_TRUE(navigator.pushNamed("b"));
  EXPECT_TRUE(navigator.pushNamed("c"));
  EXPECT_EQ(navigator.depth(), 3);
  EXPECT_EQ(std::any_cast<int>(navigator.routeAt(0)->settings().arguments), 1);
  EXPECT_TRUE(navigator.pop());
  EXPECT_EQ(text(navigator.topRoute()), "b");
  EXPECT_TRUE(navigator.pushNamedAndRemoveUntil("d", {}, [](const Route& r) {
    return r.settings().name == std::optional<std::string>("a");
  }));
  ASSERT_EQ(navigator.depth(), 2);
  EXPECT_EQ(text(navigator.routeAt(0)), "a");
  EXPECT_EQ(text(navigator.routeAt(1)), "d");
  EXPECT_TRUE(navigator.pushNamedAndRemoveUntil("e"));
  EXPECT_EQ(navigator.depth(), 1);
  EXPECT_FALSE(navigator.pop());
  EXPECT_TRUE(errors.empty());
}

TEST_F(NavigatorTest, DialogsShowAboveTheTopPage) {
  Navigator navigator(NavigatorKey(), &labelRoute);
  navigator.resize(400, 300);
  navigator.show();
  navigator.pushNamed("page");
  navigator.pushNamed("dialog:ask");
  const Route* dialog = navigator.topRoute();
  EXPECT_TRUE(dialog->isDialog());
  EXPECT_TRUE(dialog->view()->isVisible());
  EXPECT_TRUE(navigator.routeAt(0)->view()->isVisible());
  const QRect g = dialog->view()->geometry();
  EXPECT_NEAR(g.center().x(), 200, 1);
  EXPECT_NEAR(g.center().y(), 150, 1);
  navigator.pushNamed("next");
  EXPECT_FALSE(dialog->view()->isVisible());
}

TEST_F(NavigatorTest, FailuresAreToolkitErrors) {
  Navigator navigator(NavigatorKey(), &labelRoute);
  EXPECT_FALSE(navigator.pushNamed("bad"));
  EXPECT_EQ(navigator.depth(), 0);
  EXPECT_EQ(errors, std::vector<std::string>{"no such data"});

  // A failed build shows the error view in the page's place.
  EXPECT_TRUE(navigator.pushNamed("broken"));
  EXPECT_EQ(errors.back(), "build");
  EXPECT_EQ(navigator.topRoute()->view()->objectName(), "ErrorView");
  setErrorViewBuilder([](const FrameworkErrorDetails&) { return new QLabel("custom"); });
  navigator.pushNamed("broken");
  EXPECT_EQ(text(navigator.topRoute()), "custom");
}

TEST_F(NavigatorTest, KeyLetsGoWhenTheNavigatorEnds) {
  NavigatorKey key;
  {
    Navigator navigator(key, &labelRoute);
    EXPECT_NE(key.currentState(), nullptr);
  }
  EXPECT_EQ(key.currentState(), nullptr);
  EXPECT_EQ(key.overlayContext(), nullptr);
  EXPECT_EQ(Navigator::of(key), nullptr);
}

TEST_F(NavigatorTest, ErrorsEscapingEventHandlersGoToTheThreadListener) {
  std::vector<std::string> seen;
  setThreadErrorListener(
      [&](std::exception_ptr e, const QString&) { seen.push_back(errorText(e).toStdString()); });
  QObject target;
  QObject::connect(&target, &QObject::objectNameChanged, [] { throw std::runtime_error("slot"); });
  QMetaObject::invokeMethod(
      &target, [&] { target.setObjectName("x"); }, Qt::QueuedConnection);
  QCoreApplication::processEvents();
  setThreadErrorListener(nullptr);
  EXPECT_EQ(seen, std::vector<std::string>{"slot"});
}

}  // namespace
}  // namespace nav
