/*
 * Checks that the prompt panel's route can be built, that showing its page sends the host nothing,
 * and that a new view model starts empty.
 */
#include <gtest/gtest.h>

#include "app/im/panels/prompt_panel_page.h"
#include "app/im/panels/tests/im_panels_fixture.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/shell/pending_page.h"

namespace {

class PromptPanelPageTest : public im_testing::IMPanelsTest {};

TEST_F(PromptPanelPageTest, TheRouteBuildsThePageWhichAsksTheHostNothing) {
  PromptPanelPage::registerPage();
  auto route = DesktopSovikRouter::generateRoute(nav::RouteSettings{"/PromptPanel", {}});
  ASSERT_NE(route, nullptr);
  // Drops what the setup sent, so the check below covers just the page.
  host.clearSent();
  auto* page = new PromptPanelPage(root.get());
  root->show();
  settle();
  EXPECT_EQ(page->objectName(), "PromptPanelPage");
  EXPECT_TRUE(host.sentMessages().empty());
  PromptPanelViewModel model;
  EXPECT_TRUE(model.history().empty());
  EXPECT_TRUE(model.responses().empty());
  DesktopSovikRouter::setPageBuilder("PromptPanelPage", nullptr);
}

}  // namespace
