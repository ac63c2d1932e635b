// Text layout needs fonts, which need an application object; it stays to
// the end of the process.
#include <gtest/gtest.h>

#include <QApplication>

namespace {

class GuiApp : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "card_richtext_test";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
  }
};

const auto* const kGuiApp = ::testing::AddGlobalTestEnvironment(new GuiApp);

}  // namespace
