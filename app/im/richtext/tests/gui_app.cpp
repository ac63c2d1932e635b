// Text layout needs fonts, which need an application object; it stays to
// the end of the process.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/shell/controls/tests/control_test_support.h"

namespace {

class GuiApp : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "card_richtext_test";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
  }
  // Before the statics go.
  void TearDown() override { endApplicationNetwork(); }
};

const auto* const kGuiApp = ::testing::AddGlobalTestEnvironment(new GuiApp);

}  // namespace

// Text layout's font fallback keeps the patterns fontconfig matched, and
// fontconfig holds a pattern's element array as an offset from the pattern,
// not a pointer, so LeakSanitizer counts those arrays as lost while they
// live. The binary carries the suppression ctest's environment gives, so a
// leak check in a run by hand counts only the blocks of the code under test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
