/*
 * Draws the settings window and turns pointer input into tab changes, window drags and closing.
 * Host messages come in over the event bus and update the settings model, whose listener calls
 * rebuildMainRegion; that replaces the tab bar only when the tab list or the selected position
 * differs from what is shown. A tap runs the other way: the bar asks the page, the page asks the
 * model, and the model's notification can replace the bar while its tap handler is still running.
 * The page reads the stored "new" marks into one process-wide record, which the bar draws from and
 * clears.
 */
#include "app/meeting/windows/settings/conf_setting_page.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <utility>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/extras/conf_setting/conf_setting_controls.h"
#include "app/meeting/extras/conf_setting/zelk_ar_setting_page.h"
#include "app/meeting/extras/conf_setting/zelk_ar_setting_view_model.h"
#include "app/meeting/model/config/zelk_app_config_storage.h"
#include "app/meeting/windows/settings/audio_setting_detail_page.h"
#include "app/meeting/windows/settings/conf_setting_channel.h"
#include "app/meeting/windows/settings/video_setting_detail_page.h"
#include "app/services/api2_front_impl.h"
#include "app/services/key_value_preferences.h"
#include "app/shell/controls/adapt.h"
#include "app/shell/controls/press_watcher.h"
#include "app/shell/controls/tap_slop.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Tab = VideoSettingTabIndex;
const QColor kBackground(0x30, 0x30, 0x33);
const QColor kLine(0x3F, 0x3F, 0x42);
const QColor kHighlight(0x3F, 0x3F, 0x42);
constexpr char kImages[] = "images/meeting/conf_setting/";
constexpr char kDot[] = "images/meeting/conf_setting/arbg/arbg_dot.svg";
constexpr char kBgDotKey[] = "EnabledBGNewDot";
constexpr char kAuDotKey[] = "EnabledAUNewDot";
constexpr int kItemHeight = 46;
constexpr int kItemGap = 4;

// The tabs' "new" marks as the plain store holds them; unknown until read.
struct NewMarks {
  bool known = false;
  bool bgSet = false;
  bool auSet = false;
};
// One record for the whole process, so a bar that replaces another still sees the marks the old
// one cleared.
NewMarks& newMarks() {
  static NewMarks marks;
  return marks;
}

// Stem of the icon file; paintEvent adds "_d.svg" for a lit item and "_n.svg" otherwise, so an
// unlit audio tab loads conf_setting_audio_n.svg.
const char* iconName(Tab tab) {
  switch (tab) {
    case Tab::tabIndexAudio:
      return "conf_setting_audio";
    case Tab::tabIndexVideo:
      return "conf_setting_video";
    case Tab::tabIndexWatermark:
      return "conf_setting_waterark";
    case Tab::tabIndexBeauty:
      return "conf_setting_beauty";
  }
  return "";
}

// A mark counts as set when its key exists, whatever the value, so a stored false hides the dot
// too. known turns true after both reads, which keeps a dot from showing before the store has
// answered.
QCoro::Task<void> readNewMarks(std::function<void()> done) {
  KeyValuePreferences* prefs = co_await ZelkAppConfigStorage::getInstanceOnPlatform();
  auto& marks = newMarks();
  marks.bgSet = (co_await prefs->getBool(kBgDotKey)).has_value();
  marks.auSet = (co_await prefs->getBool(kAuDotKey)).has_value();
  marks.known = true;
  done();
}

}  // namespace

// tabKinds and tabContents share one index. A content may be null, which is how the page hands
// over the tabs that are not selected.
ConfSettingTabBarV2::ConfSettingTabBarV2(int selectedIndex, std::vector<Tab> tabKinds,
                                         std::vector<QWidget*> tabContents,
                                         std::function<bool(int)> onTabTap,
                                         std::shared_ptr<ConfSettingViewModel> model,
                                         QWidget* parent)
    : QWidget(parent),
      _selectedTabIndex(selectedIndex),
      tabKinds_(std::move(tabKinds)),
      tabContents_(std::move(tabContents)),
      onTabTap_(std::move(onTabTap)),
      model_(std::move(model)) {
  // Without tracking, Qt sends moves only while a button is down, and hovering would light
  // nothing.
  setMouseTracking(true);
  // 172 + 1 + 480 makes the page's width of 653; the 520 is the page's height less its 50 pixel
  // title area.
  setFixedSize(barWidth + 1 + 480, 520);
  for (size_t i = 0; i < tabContents_.size(); ++i) {
    if (!tabContents_[i]) continue;
    // As children of the bar the contents are deleted together with it, so nobody else may delete
    // them.
    tabContents_[i]->setParent(this);
    tabContents_[i]->move(barWidth + 1, 0);
  }
  showContent();
  // The model is shared and can outlive the bar, so the destructor must remove this listener or a
  // later notification would call into a destroyed widget.
  listener_ = model_->addListener([this] { update(); });
}

ConfSettingTabBarV2::~ConfSettingTabBarV2() { model_->removeListener(listener_); }

QString ConfSettingTabBarV2::label(Tab tab) const {
  const S s = S::current();
  switch (tab) {
    case Tab::tabIndexAudio:
      return QString::fromStdString(s.conf_setting_audio());
    case Tab::tabIndexVideo:
      return QString::fromStdString(s.conf_setting_video());
    case Tab::tabIndexWatermark:
      return QString::fromStdString(s.conf_setting_watermark());
    case Tab::tabIndexBeauty:
      return QString::fromStdString(s.conf_setting_beauty());
  }
  return {};
}

QRect ConfSettingTabBarV2::itemRect(int position) const {
  // Items repeat every 50 pixels: position 0 covers y 4 to 49 and position 1 starts at 54. Rows 50
  // to 53 are a gap that belongs to no item, for hover and press alike.
  return QRect(0, kItemGap + position * (kItemHeight + kItemGap), barWidth, kItemHeight);
}

bool ConfSettingTabBarV2::showsDot(int position) const {
  if (position < 0 || position >= static_cast<int>(tabKinds_.size())) return false;
  const auto& marks = newMarks();
  // No dot is drawn on a guess: until the store has been read, the answer is no.
  if (!marks.known) return false;
  const QString text = label(tabKinds_[static_cast<size_t>(position)]);
  const S s = S::current();
  // Tabs are told apart by their text in the current language, as in _onTaped. The beauty dot
  // depends on its key alone; the audio dot also needs noise reduction to be on offer, so it can
  // appear once the model's init has finished.
  if (text == QString::fromStdString(s.conf_setting_beauty())) return !marks.bgSet;
  if (text == QString::fromStdString(s.conf_setting_audio()))
    return model_->noiseReductionVisible && !marks.auSet;
  return false;
}

QWidget* ConfSettingTabBarV2::shownContent() const {
  // The selection may be -1, when the current tab is not in the list; no content is shown then.
  if (_selectedTabIndex < 0 || _selectedTabIndex >= static_cast<int>(tabContents_.size()))
    return nullptr;
  return tabContents_[static_cast<size_t>(_selectedTabIndex)];
}

void ConfSettingTabBarV2::showContent() {
  // Compares each index with the selection, so a selection of -1 hides every built content.
  for (size_t i = 0; i < tabContents_.size(); ++i)
    if (tabContents_[i]) tabContents_[i]->setVisible(static_cast<int>(i) == _selectedTabIndex);
}

void ConfSettingTabBarV2::_onTaped(int position) {
  // The callback can make the page replace this bar. It stays usable for the rest of this method
  // because the page drops it with deleteLater. When the callback refuses, the old selection and
  // content stay.
  if (onTabTap_ && onTabTap_(position)) {
    _selectedTabIndex = position;
    showContent();
    update();
  }
  // The mark is cleared whether or not the tab was taken.
  const QString text = label(tabKinds_.at(static_cast<size_t>(position)));
  const S s = S::current();
  const char* key = nullptr;
  if (text == QString::fromStdString(s.conf_setting_beauty())) {
    key = kBgDotKey;
    // The shared record changes at once, so the repaint below hides the dot without waiting for
    // the store.
    newMarks().bgSet = true;
  } else if (text == QString::fromStdString(s.conf_setting_audio())) {
    key = kAuDotKey;
    newMarks().auSet = true;
  }
  // The write runs on its own and outlasts this call; tabs other than beauty and audio have no key
  // and store nothing.
  if (key) engine::detach(ZelkAppConfigStorage::setBoolValueVirtualBGGuide(key, true));
  update();
}

void ConfSettingTabBarV2::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRect(0, 0, barWidth, height()), kBackground);
  p.fillRect(QRect(barWidth, 0, 1, height()), kLine);
  QFont f = font();
  f.setPixelSize(14);
  p.setFont(f);
  const QFontMetrics metrics(f);
  for (int i = 0; i < static_cast<int>(tabKinds_.size()); ++i) {
    const QRect item = itemRect(i);
    // The selected and the hovered item look the same, so two items can be lit at a time.
    const bool lit = i == _selectedTabIndex || i == hoverTabIndex_;
    if (lit) p.fillRect(item, kHighlight);
    const Tab tab = tabKinds_[static_cast<size_t>(i)];
    const QString icon = QString(kImages) + iconName(tab) + (lit ? "_d.svg" : "_n.svg");
    // Centres the 18 pixel icon in the row: the first item's centre is y 26, so its icon starts at
    // 17.
    paintAsset(p, icon, QRectF(24, item.center().y() - 9, 18, 18));
    p.setPen(Qt::white);
    // The text starts at x 50 and is cut with an ellipsis at 110 pixels, which ends it at 160 of
    // the bar's 172.
    p.drawText(QRect(24 + 18 + 8, item.top(), 110, item.height()), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(label(tab), Qt::ElideRight, 110));
    if (showsDot(i)) {
      // Distance of the dot from the item's right edge. QRect::right() is one less than that edge,
      // hence the + 1 below: the 6 pixel dot starts at 172 - 8 - 6 = 158 for beauty and at 172 -
      // 77 - 6 = 89 for the other tab.
      const int right = tab == Tab::tabIndexBeauty ? 8 : 77;
      paintAsset(p, kDot, QRectF(item.right() + 1 - right - 6, item.bottom() + 1 - 18 - 6, 6, 6));
    }
  }
}

void ConfSettingTabBarV2::mouseMoveEvent(QMouseEvent* event) {
  if (tap_.move(event->globalPosition())) pressedItem_ = -1;
  int hover = -1;
  for (int i = 0; i < static_cast<int>(tabKinds_.size()); ++i)
    if (itemRect(i).contains(event->position().toPoint())) hover = i;
  // Moves within one item end here, so the tip calls and the repaint run once per change of item.
  // The tap check above has to come first, or this return would skip it.
  if (hover == hoverTabIndex_) return;
  const bool english = ConfSettingViewModel::isEnglishWindow();
  hoverTabIndex_ = hover;
  // Under an English locale the long beauty label shows in full as a tip.
  if (english && hover >= 0 && tabKinds_[static_cast<size_t>(hover)] == Tab::tabIndexBeauty) {
    // The tip's anchor is given in window coordinates, not in those of the bar.
    const QRect r = itemRect(hover);
    DesktopChannelManager::instance().showToolTip(label(Tab::tabIndexBeauty).toStdString(),
                                                  QRectF(mapTo(window(), r.topLeft()), r.size()));
  } else if (english) {
    DesktopChannelManager::instance().hideToolTip();
  }
  update();
}

void ConfSettingTabBarV2::leaveEvent(QEvent*) {
  // The beauty label's tip goes with the pointer, also when it leaves the
  // bar straight from that tab.
  if (ConfSettingViewModel::isEnglishWindow()) DesktopChannelManager::instance().hideToolTip();
  // Forgetting the item also makes the next entry count as a change, so the tip can show again on
  // the same tab.
  hoverTabIndex_ = -1;
  update();
}

int ConfSettingTabBarV2::itemAt(QPointF position) const {
  for (int i = 0; i < static_cast<int>(tabKinds_.size()); ++i)
    if (itemRect(i).contains(position.toPoint())) return i;
  return -1;
}

// A tap of the item the primary button went down on: the press stayed near
// where it went down, wherever it is let go.
void ConfSettingTabBarV2::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Read and cleared in one step before _onTaped runs, so one press leads to one tap at most.
  const int pressed = std::exchange(pressedItem_, -1);
  // release() stands first in the condition so that the tracker hears of the release even when no
  // item was pressed.
  if (tap_.release(event->globalPosition()) == TapSlop::Release::tap && pressed >= 0)
    _onTaped(pressed);
}

ConfSettingPage::ConfSettingPage(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setMinimumSize(kWidth, kHeight);
  // The beauty model comes first because the settings model takes it in create(). Both inits are
  // left running on their own: the page is built from the values at hand, and the model's
  // notification brings the later ones.
  _arSettingViewModel = std::make_shared<ZelkArSettingViewModel>();
  engine::detach(_arSettingViewModel->init(""));
  _settingModel = ConfSettingViewModel::create(_arSettingViewModel);
  engine::detach(_settingModel->init());
  settingChannel = std::make_unique<ConfSettingChannel>(Api2FrontImpl::getEventBus());
  settingChannel->registerNativeEvent();
  // A message that does not fit goes to the engine's error handler; the
  // window keeps what it showed.
  std::weak_ptr<ConfSettingViewModel> weak = _settingModel;
  // The subscription holds the model weakly: it does not prolong the model's life, and an event
  // that comes after it is gone is dropped. The catch keeps a SettingMessageError from escaping
  // into the event bus.
  eventSubscription = Api2FrontImpl::getEventBus().on<ConfSettingSyncEvent>(
      [weak](const ConfSettingSyncEvent& event) {
        if (auto model = weak.lock()) {
          try {
            model->syncNativeDataFromNA(event.map);
          } catch (...) {
            engine::reportUncaught(std::current_exception());
          }
        }
      });
  // Changes have a record of their own because they are merged key by key, while a sync has to
  // bring the tab list and the current tab.
  changeSubscription = Api2FrontImpl::getEventBus().on<ConfSettingChangeEvent>(
      [weak](const ConfSettingChangeEvent& event) {
        if (auto model = weak.lock()) {
          try {
            model->onReceivdChangeEventFromNA(event.map);
          } catch (...) {
            engine::reportUncaught(std::current_exception());
          }
        }
      });
  // The read may finish after the page is gone; the QPointer is null by then and the callback does
  // nothing.
  QPointer<ConfSettingPage> self(this);
  engine::detach(readNewMarks([self] {
    if (self && self->tabBar_) self->tabBar_->update();
  }));
  line_ = new QWidget(this);
  // The line lies over the tab bar as a widget of its own, so it has to let mouse events through.
  line_->setAttribute(Qt::WA_TransparentForMouseEvents);
  line_->setAutoFillBackground(true);
  QPalette linePalette = line_->palette();
  linePalette.setColor(QPalette::Window, kLine);
  line_->setPalette(linePalette);
  line_->setGeometry(0, 50, width(), 1);
  // Runs on every notification of the model; rebuildMainRegion itself decides whether there is
  // anything to replace.
  listener_ = _settingModel->addListener([this] { rebuildMainRegion(); });
  rebuildMainRegion();
  // Any press on the page may move the window, on its controls too, except
  // on a slider, whose drag moves the slider.
  std::weak_ptr<ConfSettingViewModel> model = _settingModel;
  PressWatcher::onPress(this, [model] {
    auto m = model.lock();
    if (m && !m->pointerOnSlider) DesktopChannelManager::instance().startDragWindow();
  });
}

ConfSettingPage::~ConfSettingPage() {
  // The listener captures a bare this, and the model can outlive the page because a running init()
  // holds it too, so it must be removed here.
  _settingModel->removeListener(listener_);
  engine::detach(_arSettingViewModel->stopeRender());
  eventSubscription.cancel();
  changeSubscription.cancel();
}

void ConfSettingPage::registerPage() {
  DesktopSovikRouter::setPageBuilder("ConfSettingPage", [](const nlohmann::ordered_json&) {
    // Each request builds a new page, owned by whoever asked; the route's arguments are not used.
    return std::unique_ptr<QWidget>(new ConfSettingPage());
  });
}

bool ConfSettingPage::onTabTap(int position) {
  // There are four kinds of tab, so no valid position is above 3; the list's own size is checked
  // next.
  if (position < 0 || position > 3) return false;
  const auto& tabs = _settingModel->tabKindList;
  if (position >= static_cast<int>(tabs.size())) return false;
  // The page goes along as the widget that a refusal's toast is shown on. False, as for the tab
  // already open, makes the bar keep its selection.
  return _settingModel->changeSelectTab(tabs[static_cast<size_t>(position)], this);
}

void ConfSettingPage::rebuildMainRegion() {
  const auto& model = *_settingModel;
  // Level, volume and name changes notify as well. Without this return each of them would throw
  // away the open content and build it anew.
  if (tabBar_ && model.selectedTabPosition == shownPosition_ && model.tabKindList == shownTabs_)
    return;
  shownPosition_ = model.selectedTabPosition;
  shownTabs_ = model.tabKindList;
  std::vector<QWidget*> contents;
  for (Tab tab :
       {Tab::tabIndexAudio, Tab::tabIndexVideo, Tab::tabIndexWatermark, Tab::tabIndexBeauty}) {
    // Tabs that are not listed add nothing, so contents.size() is the place the tab at hand will
    // take. With audio, watermark and beauty listed and position 1 selected, audio adds a null,
    // then watermark meets size 1 and is built.
    if (std::find(shownTabs_.begin(), shownTabs_.end(), tab) == shownTabs_.end()) continue;
    // Only the selected tab's content is built.
    const bool selected = static_cast<int>(contents.size()) == shownPosition_;
    QWidget* content = nullptr;
    if (selected) {
      switch (tab) {
        case Tab::tabIndexAudio:
          content = new AudioSettingDetailPage(_settingModel);
          break;
        case Tab::tabIndexVideo:
          content = new VideoSettingDetailPage(_settingModel, _arSettingViewModel);
          break;
        case Tab::tabIndexWatermark:
          content = new WatermarkSettingDetailPage(_settingModel);
          break;
        case Tab::tabIndexBeauty:
          content = new ZelkArSettingPage(_arSettingViewModel, _settingModel);
          break;
      }
      // The host's scripts find the open tab by its name.
      static const char* const kTabNames[] = {"ConfSettingAudio", "ConfSettingVideo",
                                              "ConfSettingWatermark", "ConfSettingBeauty"};
      // The names are indexed by the enum's value, so a new or reordered kind needs this table
      // changed with it.
      if (content) content->setObjectName(QString::fromLatin1(kTabNames[static_cast<int>(tab)]));
    }
    // A null is pushed for a tab that is not selected, which keeps the later indexes right.
    contents.push_back(content);
  }
  // Filled by the same walk and the same test as contents, so index i means the same tab in both
  // lists.
  std::vector<Tab> ordered;
  for (Tab tab :
       {Tab::tabIndexAudio, Tab::tabIndexVideo, Tab::tabIndexWatermark, Tab::tabIndexBeauty})
    if (std::find(shownTabs_.begin(), shownTabs_.end(), tab) != shownTabs_.end())
      ordered.push_back(tab);
  // The bar stands for the one it replaces, as the same bar given new
  // parameters.
  const bool replaced = tabBar_ != nullptr;
  // This can run inside the old bar's own tap handler, so the deletion waits for the event loop.
  // The old content goes with the bar as its child.
  if (tabBar_) tabBar_->deleteLater();
  QPointer<ConfSettingPage> self(this);
  tabBar_ = new ConfSettingTabBarV2(
      shownPosition_, ordered, contents,
      [self](int position) { return self && self->onTabTap(position); }, _settingModel, this);
  if (replaced) tabBar_->parametersChanged();
  tabBar_->move(0, 50);
  // A child created under a parent that is already visible stays hidden until it is shown.
  tabBar_->show();
  // The line at 50 lies over the main region's first row.
  line_->raise();
}

// Whole-pixel hit area of the 25.46 pixel icon: at width 653 it covers x 610 to 635 and y 15 to
// 40.
QRect ConfSettingPage::closeButtonRect() const { return QRect(width() - 18 - 25, 15, 26, 26); }

void ConfSettingPage::paintEvent(QPaintEvent*) {
  // The engine's layout scale, once, from the window the page is drawn in.
  Adapt::initialize(this);
  // The flag is cleared as it is read, so later paints do not report the page again.
  if (std::exchange(firstFrame_, false)) {
    // Once the first frame is up the host may show the window.
    engine::post([] { engine::detach(DesktopChannelManager::instance().sendPageReady()); });
  }
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), kBackground);
  QFont f = font();
  f.setPixelSize(16);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(25, 21, 300, QFontMetricsF(f).height()), Qt::AlignLeft | Qt::AlignTop,
             QString::fromStdString(S::current().live_setting()));
  paintAsset(
      p, QString(kImages) + (closeHover_ ? "conf_setting_close_d.svg" : "conf_setting_close_n.svg"),
      QRectF(width() - 18 - 25.46, 15, 25.46, 25.46));
}

void ConfSettingPage::resizeEvent(QResizeEvent*) {
  // Only the line follows the width; the tab bar has a fixed size.
  if (line_) line_->setGeometry(0, 50, width(), 1);
}

void ConfSettingPage::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A press elsewhere sets this to false, so its release closes nothing.
  closePressed_ = closeButtonRect().contains(event->position().toPoint());
  if (closePressed_) closeTap_.press(event->globalPosition());
}

void ConfSettingPage::mouseMoveEvent(QMouseEvent* event) {
  // Stands before the hover check, whose early return would otherwise skip it.
  if (closeTap_.move(event->globalPosition())) closePressed_ = false;
  const bool hover = closeButtonRect().contains(event->position().toPoint());
  if (hover == closeHover_) return;
  closeHover_ = hover;
  update();
}

// The pointer may leave the window straight from the close button.
void ConfSettingPage::leaveEvent(QEvent*) {
  // Repaints only if the button was lit.
  if (!std::exchange(closeHover_, false)) return;
  update();
}

void ConfSettingPage::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Cleared on any left release, so a press that was no tap cannot close the window later.
  const bool pressed = std::exchange(closePressed_, false);
  // A tap: the press stayed near where it went down, wherever it is let go.
  if (closeTap_.release(event->globalPosition()) == TapSlop::Release::tap && pressed)
    _settingModel->closeWindow();
}

void ConfSettingTabBarV2::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A press in a gap stores -1, and its release then selects nothing.
  pressedItem_ = itemAt(event->position());
  tap_.press(event->globalPosition());
}
