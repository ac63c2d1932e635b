// App: the engine of one client window.
//   App --page NAME --lang zh|en --host SOCKET
//   App --list-pages
//   App --list-float-pages
// Connects to the host, installs the exception catcher and runs the app in
// its guarded zone: the root view sets up the host bridge and the channel
// manager and routes to the page.
#include <QBuffer>
#include <QCoreApplication>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/casting/pages/wireless_app.h"
#include "app/casting/wavecast/wave_cast_controller.h"
#include "app/devices/host/smart_device_window.h"
#include "app/im/cards/card_app_sources.h"
#include "app/im/cards/card_route_data.h"
#include "app/im/cards/dynamic_card.h"
#include "app/im/panels/at_selector_page.h"
#include "app/im/panels/conversation_top_avatar.h"
#include "app/im/panels/global_floating_panel_router.h"
#include "app/im/panels/im_app_router.h"
#include "app/im/panels/im_host_receivers.h"
#include "app/im/panels/prompt_panel_page.h"
#include "app/im/panels/quick_filter_reorder_page.h"
#include "app/im/panels/robot_menus_sort_page.h"
#include "app/im/panels/video_list_page.h"
#include "app/im/panels/zelk_chat_ceiling_panel.h"
#include "app/im/panels/zelk_web_context_view.h"
#include "app/meeting/ai/conf_aigc/conf_aigc_bar.h"
#include "app/meeting/ai/conf_subtitle/conf_subtitle_main_page.h"
#include "app/meeting/ai/meeting_room/meeting_room_aigc_page.h"
#include "app/meeting/bars/conf_in_mute_toast_page.h"
#include "app/meeting/extras/share_bar/desk_top_bar_page.h"
#include "app/meeting/mainwindow/window/conf_main_window_aigc_bar.h"
#include "app/meeting/mainwindow/window/conf_main_window_screen_shot.h"
#include "app/meeting/mainwindow/window/conf_main_window_smart_record.h"
#include "app/meeting/mainwindow/window/conference_main_app.h"
#include "app/meeting/model/data/meeting_feedback_data.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/service/re_request_confirm_handler.h"
#include "app/meeting/service/zelk_meeting_share_service.h"
#include "app/meeting/state/audio_manager.h"
#include "app/meeting/windows/called/called_main_window.h"
#include "app/meeting/windows/called_reply/conf_reject_winodw.h"
#include "app/meeting/windows/chat/conf_chat_im.h"
#include "app/meeting/windows/member_list/conf_member_list.h"
#include "app/meeting/windows/netcheck/conf_network_env_check_main_page.h"
#include "app/meeting/windows/prepare/conf_prepare_page.h"
#include "app/meeting/windows/reminder/meeting_reminder_page.h"
#include "app/meeting/windows/rezizodivi_tool/rezizodivi_tool_bars.h"
#include "app/meeting/windows/settings/conf_setting_page.h"
#include "app/services/front_exception_catcher.h"
#include "app/services/front_exception_pef_plugin.h"
#include "app/services/fxc_reporter_custom.h"
#include "app/shell/app_runtime.h"
#include "app/shell/controls/desktop_drop_down_panel.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/shell/my_home_page.h"
#include "app/shell/window_fonts.h"
#include "app/workstatus/work_status_panel_router.h"
#include "app/workstatus/work_status_sync_receiver.h"
#include "platform/engine/default_messenger.h"
#include "platform/engine/engine_start.h"
#include "platform/engine/native_layer.h"
#include "platform/engine/window_frame.h"
#include "platform/engine/window_input.h"
#include "platform/engine/window_picture.h"
#include "platform/engine/window_shown.h"
#include "platform/navigator/guarded_application.h"
#include "platform/package_info/package_info.h"

namespace {

// How long an ending engine waits for the answers to its page's last words.
constexpr int kFarewellMs = 2000;

// The development host asks for a picture of the window once it has drawn
// its first frame, then the engine ends.
// Cards prepare after the page is ready; the picture waits for them (at most 5 s),
// then a little longer for what they ask the host next (mentions' names, link titles).
bool cardsLoading(QWidget& page) {
  for (auto* child : page.findChildren<QWidget*>()) {
    if (auto* card = dynamic_cast<DynamicCard*>(child);
        card && card->shown() == DynamicCard::Shown::loading) {
      return true;
    }
  }
  return false;
}

// A page still being sized by its window: the picture waits for the size.
bool layoutPending(QWidget& page) {
  for (auto* child : page.findChildren<QWidget*>()) {
    if (child->property(ConferenceMainApp::kLayoutPendingProperty).toBool()) return true;
  }
  return false;
}

// The host holds the picture while its scenario plays; the host's own
// time limit ends a hold that is never released.
bool heldByHost(QWidget& page) {
  const auto* hold = page.findChild<QWidget*>(QString::fromLatin1(engine::kWindowInputHoldName));
  return hold && hold->property(engine::kLayoutPendingProperty).toBool();
}

// The host tells the engine its window's size; the root view takes it. A
// transparent window's root paints no background of its own, so that what
// the page leaves undrawn (the corners, an arrow's sides) shows through.
void followWindowFrame(channels::BinaryMessenger& messenger, QWidget& root) {
  QPointer<QWidget> rootView(&root);
  messenger.setMessageHandler(
      engine::kWindowFrameChannel,
      [rootView](const uint8_t* message, size_t size, channels::BinaryReply reply) {
        if (auto window = engine::windowSizeFrom(message, size); window && rootView) {
          rootView->resize(window->width, window->height);
          // Only ever turned on: a page on a transparent ground keeps its
          // window transparent whatever the host says.
          if (window->transparent.value_or(false) &&
              !rootView->testAttribute(Qt::WA_TranslucentBackground)) {
            rootView->setAttribute(Qt::WA_TranslucentBackground);
            rootView->update();
          }
        }
        if (reply) reply(nullptr, 0);
      });
}

// The host asks for a picture of the window as it is now.
void answerWindowPictures(channels::BinaryMessenger& messenger, QWidget& root) {
  QPointer<QWidget> rootView(&root);
  messenger.setMessageHandler(engine::kWindowPictureChannel,
                              [rootView](const uint8_t*, size_t, channels::BinaryReply reply) {
                                if (!reply) return;
                                QByteArray png;
                                QBuffer buffer(&png);
                                buffer.open(QIODevice::WriteOnly);
                                if (rootView) rootView->grab().save(&buffer, "PNG");
                                reply(reinterpret_cast<const uint8_t*>(png.constData()),
                                      static_cast<size_t>(png.size()));
                              });
}

// How long the picture waits after the cards (a streamed card's frames); the
// host has refused a value it cannot read before it started this engine.
int settleMs() {
  return engine::screenshotSettleMs(std::getenv(engine::kScreenshotSettleVariable))
      .value_or(engine::kDefaultScreenshotSettleMs);
}

void writeScreenshotWhenReady(MyHomePage& page, QString file) {
  auto* wait = new QTimer(&page);
  // Milliseconds waited for the cards, then after them.
  auto waited = std::make_shared<std::pair<int, int>>(0, 0);
  QObject::connect(wait, &QTimer::timeout, &page, [&page, file, wait, waited] {
    if (heldByHost(page)) return;
    if ((cardsLoading(page) || layoutPending(page)) && (waited->first += 50) < 5000) return;
    if ((waited->second += 50) < settleMs()) return;
    wait->stop();
    const bool saved = page.grab().save(file, "PNG");
    if (!saved) {
      std::fprintf(stderr, "App: could not write the window's picture to %s\n",
                   file.toLocal8Bit().constData());
    }
    QCoreApplication::exit(saved ? 0 : engine::kPictureNotWrittenExitCode);
  });
  wait->start(50);
}

}  // namespace

int main(int argc, char** argv) {
  // The pages this engine knows, one route path a line, for the host's help
  // and checks; asked before any window or display is needed.
  if (argc == 2 && std::string(argv[1]) == "--list-pages") {
    for (const std::string& path : DesktopSovikRouter::routePaths())
      std::printf("%s\n", path.c_str());
    return 0;
  }
  // The pages the float panel shows, for the host's --float check and help:
  // a name a line, and for a page that cannot be shown without parameters,
  // after a tab each, their form and an example.
  if (argc == 2 && std::string(argv[1]) == "--list-float-pages") {
    for (const auto* route : GlobalFloatingPanelRouter::routes().all()) {
      if (route->needs.form.empty())
        std::printf("%s\n", route->name.c_str());
      else
        std::printf("%s\t%s\t%s\n", route->name.c_str(), route->needs.form.c_str(),
                    route->needs.example.c_str());
    }
    return 0;
  }
  nav::GuardedApplication app(argc, argv);
  package_info::installApplicationVersion();
  window_fonts::pin();
  engine::EngineStart start = engine::startEngine(QCoreApplication::arguments(), "App",
                                                  "App [--page NAME] [--lang zh|en] --host SOCKET");
  if (!start.connection) return start.failureExitCode;
  const engine::EntryArguments& args = start.args;
  engine::setDefaultMessenger(&start.connection->messenger());
  installCardAppSources(AppRuntime::api2FrontImpl());
  installMeetingShareReceiver(AppRuntime::api2FrontImpl());
  installAudioSessionHandler(AppRuntime::api2FrontImpl());
  // The meeting records learn who is signed in from the user manager.
  MeetingUserDirectory::setCurrent(&UserManagerDirectory::shared());
  MeetingFeedbackData::installReader(AppRuntime::api2FrontImpl());

  FrontExceptionCatcher catcher(
      [] {
        return FXCCustomData{{"pageName", currentPagePath()}};
      },
      std::make_shared<FXCReporterCustom>(),
      [](FXCExceptionType, std::exception_ptr error, const std::optional<std::string>&) {
        return FrontExceptionPefPlugin::needReportException(error);
      });
  catcher._setup();

  DesktopSovikRouter::setPageBuilder("DesktopDropDownPanel", [](const nlohmann::ordered_json& a) {
    return std::unique_ptr<QWidget>(DesktopDropDownPanel::fromArguments(a).createState());
  });

  ConferenceMainApp::registerPage();
  installConfMainWindowAigcBar();
  installConfMainWindowScreenShot();
  installConfMainWindowSmartRecordViews();
  ConfSubtitleMainPage::registerPage();
  MeetingRoomAigcPage::registerPage();
  DeskTopBar::registerPage();
  RezizOdiviSelectBar::registerPage();
  ConfInMuteToastPage::registerPage();
  ConfRejectWinodw::registerPage();
  ConfMemberList::registerPage();
  ConfPreparePage::registerPage();
  CalledMainWindow::registerPage();
  ConfSettingPage::registerPage();
  ConfChatIM::registerPage();
  MeetingReminderPage::registerPage();
  ConfAigcBar::registerPage();
  ConfNetworkEnvCheckMainPage::registerPage();
  installWorkStatusReceiver(AppRuntime::api2FrontImpl());
  device_link::installSmartDeviceModule(AppRuntime::api2FrontImpl());
  ReRequestConfirmHandler::install();
  WorkStatusPanelRouter::registerPage();
  GlobalFloatingPanelRouter::registerPage();
  IMAppRouter::registerPage();
  ConversationTopAvatar::registerPage();
  installImHostReceivers(AppRuntime::api2FrontImpl());
  ZelkChatCeilingPanel::registerPage();
  PromptPanelPage::registerPage();
  QuickFilterReorderPage::registerPage();
  VideoListPage::registerPage();
  AtSelectorPage::registerPage();
  RobotMenusSortPage::registerPage();
  ZelkWebContextView::registerPage();
  WirelessApp::registerApp(args.lang);
  WaveCastManager::install();
  // A card map of the wrong shape fails the route before a card is built.
  DesktopSovikRouter::setPageBuilder("MultiDynamicCard", [](const nlohmann::ordered_json& a) {
    checkCardRouteData(a);
    return std::unique_ptr<QWidget>(new MultiDynamicCard(a));
  });
  DesktopSovikRouter::setPageBuilder("DynamicCard", [](const nlohmann::ordered_json& a) {
    const auto map = a.is_object() && a.contains("map") ? a["map"] : nlohmann::ordered_json();
    checkCardRouteData(map);
    return std::unique_ptr<QWidget>(new DynamicCard(map));
  });

  std::unique_ptr<MyHomePage> home;
  runZonedWithExceptionCather(catcher, [&] {
    home = std::make_unique<MyHomePage>(args.page, args.lang);
    followWindowFrame(start.connection->messenger(), *home);
    answerWindowPictures(start.connection->messenger(), *home);
    engine::answerWindowInput(start.connection->messenger(), *home);
    engine::parkOffscreenPointer();
    engine::showNativeLayers(start.connection->messenger(), *home);
    std::function<void()> picture;
    if (const char* file = std::getenv("VELACORD_SCREENSHOT"); file && *file) {
      picture = [page = home.get(), shot = QString::fromLocal8Bit(file)] {
        writeScreenshotWhenReady(*page, shot);
      };
    }
    home->show();
    engine::announceFirstFrame(start.connection->messenger(), *home, std::move(picture));
  });
  const int status = app.exec();
  // The page goes while the host still listens: what it says on its way out
  // (the incoming call's "stop_ring", its last log lines) reaches the host
  // and is answered, instead of failing unanswered once the engine is gone.
  home.reset();
  start.connection->messenger().awaitReplies(kFarewellMs);
  engine::setDefaultMessenger(nullptr);
  return status;
}
