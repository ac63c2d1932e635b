#include "app/shell/my_home_page.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "app/devices/utils.h"
#include "app/l10n/localization_scope.h"
#include "app/l10n/message_service.h"
#include "app/services/log_util.h"
#include "app/shell/app_runtime.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/shell/toolkit_localizations.h"
#include "platform/navigator/framework_errors.h"
#include "platform/navigator/navigator.h"

namespace {

// The app view's supported locales, in its order.
constexpr const char* kSupportedLocales[] = {"zh", "en"};

std::string supportedLocale(const std::optional<std::string>& code) {
  const std::string wanted = code.value_or("zh");
  for (const char* locale : kSupportedLocales) {
    if (wanted == locale) return wanted;
  }
  // An unsupported language falls back to the first supported locale.
  return kSupportedLocales[0];
}

}  // namespace

MyHomePage::MyHomePage(std::optional<std::string> initialPageName,
                       std::optional<std::string> languageCode, QWidget* parent)
    : QWidget(parent),
      initialPageName_(std::move(initialPageName)),
      languageCode_(std::move(languageCode)),
      locale_(supportedLocale(languageCode_)) {
  // "FrontApp" names the app view inside; the window shows the client's own name.
  setWindowTitle(QStringLiteral("Velacord"));
  setObjectName(QStringLiteral("FrontApp"));
  resize(1024, 680);
  QPalette theme = palette();
  theme.setColor(QPalette::Highlight, QColor(0x9e, 0x9e, 0x9e));
  setPalette(theme);
  new QVBoxLayout(this);
  layout()->setContentsMargins(0, 0, 0, 0);
  build();
}

void MyHomePage::build() {
  AppRuntime& runtime = AppRuntime::instance();
  runtime.init();
  runtime.navigatorKey = navigatorKey();
  DesktopChannelManager::instance().init();
  if (navigator_) return;

  // The app's texts first, then the toolkit's own, in the same language.
  scope_ = new LocalizationScope(this, Locale{locale_, std::nullopt, std::nullopt});
  setLocale(QLocale(QString::fromStdString(locale_)));
  QCoreApplication::installTranslator(new ToolkitLocalizations(this));
  navigator_ = new nav::Navigator(navigatorKey(), &DesktopSovikRouter::generateRoute, this);
  layout()->addWidget(navigator_);
  try {
    for (auto& route : DesktopSovikRouter::generateInitialRoutes(initialPageName_.value_or("/"))) {
      navigator_->push(std::move(route));
    }
    // A page drawn on a transparent ground has a transparent window, as the
    // host makes it: around the page (a bar's rounded corners, a float
    // ball) the window shows nothing of its own.
    const nav::Route* first = navigator_->depth() > 0 ? navigator_->routeAt(0) : nullptr;
    if (first && first->view() && first->view()->testAttribute(Qt::WA_TranslucentBackground))
      setAttribute(Qt::WA_TranslucentBackground);
  } catch (const RouteDataFormatError& e) {
    // The window says why in its own language; the report keeps the detail.
    showRouteFailure(e.shown());
    nav::reportFrameworkError({std::current_exception(), {}, QStringLiteral("initial route")});
  } catch (const std::exception& e) {
    // The catcher reports the failure; the window says it too instead of
    // staying blank.
    showRouteFailure(e.what());
    nav::reportFrameworkError({std::current_exception(), {}, QStringLiteral("initial route")});
  } catch (...) {
    nav::reportFrameworkError({std::current_exception(), {}, QStringLiteral("initial route")});
  }
}

void MyHomePage::showRouteFailure(const std::string& why) {
  auto* label = new QLabel(this);
  label->setObjectName(QStringLiteral("RouteFailure"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  const std::string failed =
      MessageService::instance().message("Failed to load", "swipe_load_failed", {});
  label->setText(QString::fromStdString(failed + "\n" + why));
  navigator_->hide();
  layout()->addWidget(label);
}
