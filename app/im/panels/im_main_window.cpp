/*
 * Lays out the IM main window and keeps its panels in step with the window model. The window
 * places a top bar, a left bar and a content area by fixed offsets; the content area makes or
 * deletes the conversation column as the model's route changes, and the column shows, hides and
 * sizes its boxes. Both listen to the model's change signal and also rebuild once when
 * constructed. Host messages come in through a pair of receivers that outlives any single window.
 * The first show of a window posts the page-ready message to the host.
 */
#include "app/im/panels/im_main_window.h"

#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "app/im/panels/conversation_top_avatar.h"
#include "app/im/panels/im_app_router.h"
#include "app/im/panels/im_main_window_channel.h"
#include "app/im/panels/im_main_window_view_model.h"
#include "app/im/panels/quick_filter_reorder_page.h"
#include "app/im/panels/top_conversation_receiver.h"
#include "app/services/api2_front_impl.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/engine/window_input.h"

namespace {

const QColor kNavigationColumn(0xF2, 0xF3, 0xF5);

// The window's host receivers, one pair per engine, for the engine's life:
// while the host shows another page on this router's navigator, its layout
// and pinned list still reach the engine's models, and a window made again
// registers the same handlers, not a second pair.
struct WindowReceivers {
  explicit WindowReceivers(EventBus& bus) : channel(bus), topConversations(bus) {}
  IMMainWindowChannel channel;
  top_conversation_desktop::TopConversationReceiver topConversations;
};

std::unique_ptr<WindowReceivers>& receiversSlot() {
  // The registry and the names the receivers leave it by first, so that
  // both outlive the receivers, which leave it as the program ends.
  DesktopEventBroadcast::onNativeEventMap();
  top_conversation_desktop::TopConversationReceiver::eventNames();
  static std::unique_ptr<WindowReceivers> slot;
  return slot;
}

// Makes the pair on first use and returns the same one afterwards. After endReceiversForTest has
// emptied the slot, the next window makes a fresh pair.
WindowReceivers& windowReceivers() {
  auto& slot = receiversSlot();
  if (!slot) slot = std::make_unique<WindowReceivers>(Api2FrontImpl::getEventBus());
  return *slot;
}

QWidget* box(const char* name, QWidget* parent) {
  auto* widget = new QWidget(parent);
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

IMTopBar::IMTopBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("IMTopBar"));
  // Mouse events pass this widget by and go to whatever lies beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

IMLeftBar::IMLeftBar(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("IMLeftBar")); }

void IMLeftBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kNavigationColumn);
}

// The strip is built as a child of the top chat box, so that box must be initialised first; member
// order in the class decides this.
ChatLeftPanel::ChatLeftPanel(IMMainWindowViewModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      colorBar_(box("ColorBarBox", this)),
      quickFilter_(box("QuickFilterBox", this)),
      topChat_(box("TopChatBox", this)),
      strip_(new ConversationTopAvatar(topChat_)) {
  setObjectName(QStringLiteral("ChatLeftPanel"));
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, Qt::white);
  setPalette(look);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(colorBar_);
  column->addWidget(quickFilter_);
  column->addWidget(topChat_);
  // The stretch takes the spare height, so the boxes stay packed at the top.
  column->addStretch(1);
  new QVBoxLayout(topChat_);
  topChat_->layout()->setContentsMargins(0, 0, 0, 0);
  topChat_->layout()->addWidget(strip_);
  quickFilter_->setFixedHeight(kQuickFilterHeight);
  new QVBoxLayout(quickFilter_);
  quickFilter_->layout()->setContentsMargins(0, 0, 0, 0);
  quickFilter_->layout()->addWidget(new MsgFilterPanel(quickFilter_));
  connect(&model_, &IMMainWindowViewModel::changed, this, [this] { rebuild(); });
  rebuild();
}

// Hidden boxes take no room in the column layout, so those below move up.
void ChatLeftPanel::rebuild() {
  const bool recent = model_.chatListType() == ChatListType::recentChat;
  colorBar_->setVisible(recent && model_.colorBarHeight() > 0);
  // A height of 0 only hides the box and leaves its last fixed height in place.
  if (model_.colorBarHeight() > 0) colorBar_->setFixedHeight(static_cast<int>(model_.colorBarHeight()));
  quickFilter_->setVisible(recent && model_.showQuickFilterPanel());
  topChat_->setVisible(recent && model_.showTopChatPanel());
  // Fractions are cut off, not rounded: 71.9 gives 71.
  topChat_->setFixedHeight(static_cast<int>(std::trunc(model_.topChatPanelHeight())));
}

IMMainContent::IMMainContent(IMMainWindowViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("IMMainContent"));
  connect(&model_, &IMMainWindowViewModel::changed, this, [this] { rebuild(); });
  rebuild();
}

// Runs on each model change and each resize, so it must be cheap to repeat: the panel is made or
// deleted only when the route crosses between recent chats and another section. Deleting the panel
// also ends its own connection to the model.
void IMMainContent::rebuild() {
  const bool recent = model_.navigateRoute() == NavigateRoute::recentChatList;
  if (!recent && panel_) {
    delete panel_;
    panel_ = nullptr;
  } else if (recent && !panel_) {
    panel_ = new ChatLeftPanel(model_, this);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    panel_->show();
  }
  // The width is rounded to the nearest pixel, so 279.5 gives 280; the height follows the content
  // area.
  if (panel_) panel_->setGeometry(0, 0, static_cast<int>(std::round(model_.chatListWidth())), height());
}

void IMMainContent::resizeEvent(QResizeEvent*) { rebuild(); }

IMMainWindow::IMMainWindow(QWidget* parent)
    : QWidget(parent),
      topBar_(new IMTopBar(this)),
      leftBar_(new IMLeftBar(this)),
      content_(new IMMainContent(*IMAppRouter::providers().mainWindow, this)) {
  setObjectName(QStringLiteral("IMMainWindow"));
  // Each window made runs these registrations again, on the shared receivers.
  WindowReceivers& receivers = windowReceivers();
  receivers.channel.registerNativeEvent();
  receivers.topConversations.initNativeMsgListen();
  // The picture of the window waits for the host's first layout.
  setProperty(engine::kLayoutPendingProperty, true);
  firstLayout_ = Api2FrontImpl::getEventBus().on<IMMainWindowStateSyncEvent>(
      [this](const IMMainWindowStateSyncEvent&) { setProperty(engine::kLayoutPendingProperty, false); });
}

IMMainWindow::~IMMainWindow() = default;

// Destroying the pair runs the channel's destructor, which unregisters its handler.
void IMMainWindow::endReceiversForTest() { receiversSlot().reset(); }

// For a 1000 by 700 window the content area starts at (64, 44) and measures 936 by 656.
void IMMainWindow::resizeEvent(QResizeEvent*) {
  topBar_->setGeometry(0, 0, width(), IMTopBar::kHeight);
  leftBar_->setGeometry(0, IMTopBar::kHeight, IMLeftBar::kWidth, height() - IMTopBar::kHeight);
  content_->setGeometry(IMLeftBar::kWidth, IMTopBar::kHeight, width() - IMLeftBar::kWidth,
                        height() - IMTopBar::kHeight);
}

void IMMainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget can be shown many times; the flag limits the message to one per window object.
  if (readySent_) return;
  readySent_ = true;
  // After the first frame, so that what the host shows is the window.
  engine::post([] { engine::detach(DesktopChannelManager::instance().sendPageReady()); });
}
