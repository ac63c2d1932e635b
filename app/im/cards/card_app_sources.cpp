/*
 * Swaps the card items' default user and language sources for lambdas over the app's services, and
 * gives the front its card receiver.
 */
#include "app/im/cards/card_app_sources.h"

#include <QString>

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/card_events.h"
#include "app/l10n/message_service.h"
#include "app/services/api2_front_impl.h"
#include "app/services/user_manager.h"

void installCardAppSources(Api2FrontImpl& front) {
  front.dynamicCardReceiver = std::make_unique<DynamicCardReceiver>(Api2FrontImpl::getEventBus());
  // Asked anew at each call, not captured once, so items get what the services hold at that
  // moment.
  cardCurrentUser() = [] {
    const User user = UserManager::instance().currentUser();
    return CardUser{user.imid, user.corpId, user.staffEmail, user.staffUserId};
  };
  cardUiIsEnglish() = [] {
    const QString locale = QString::fromStdString(MessageService::instance().currentLocale());
    return locale.startsWith(QLatin1String("en"), Qt::CaseInsensitive);
  };
}
