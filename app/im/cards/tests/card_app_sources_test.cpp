/*
 * Checks that installCardAppSources makes the cards take their current user and interface language
 * from the app's own services.
 */
#include "app/im/cards/card_app_sources.h"

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/tests/card_fixture.h"
#include "app/l10n/message_service.h"
#include "app/services/api2_front_impl.h"
#include "app/services/user_manager.h"

namespace {

class CardAppSourcesTest : public CardTest {
 protected:
  // The locale belongs to a shared instance and outlives the test. savedLocale is filled when the
  // fixture is built, before the test body changes anything, and is put back here for later tests.
  ~CardAppSourcesTest() override { MessageService::instance().setCurrentLocale(savedLocale); }
  std::string savedLocale = MessageService::instance().currentLocale();
};

TEST_F(CardAppSourcesTest, CurrentUserAndLanguageComeFromTheApp) {
  UserManager::instance();
  clock.flush();
  UserManager::updateCurrentUser(
      std::string(R"({"imid":4242,"corpId":3,"staffEmail":"han.mei@corp.example"})"));
  Api2FrontImpl front;
  installCardAppSources(front);
  EXPECT_TRUE(front.dynamicCardReceiver);
  const CardUser user = cardCurrentUser()();
  EXPECT_EQ(user.imid, 4242);
  EXPECT_EQ(user.corpId, 3);
  EXPECT_EQ(user.staffEmail, "han.mei@corp.example");
  // Each row: the engine's locale name and whether cards show their English texts.
  const std::vector<std::pair<std::string, bool>> locales = {
      {"en", true}, {"en_US", true}, {"zh", false}, {"zh_CN", false}, {"", false}};
  for (const auto& [locale, english] : locales) {
    // The sources were installed once, before the loop, so each row also shows that a later locale
    // change is noticed.
    MessageService::instance().setCurrentLocale(locale);
    EXPECT_EQ(cardUiIsEnglish()(), english) << locale;
  }
}

}  // namespace
