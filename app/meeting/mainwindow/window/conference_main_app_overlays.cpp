// The main window page's overlays: the status notices, the AI minutes'
// views in their places, and the toast that tells a muted user how to talk.
#include <QEvent>
#include <QPointer>

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_guide_popup.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_listener.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/extras/status_notice/zelk_status_notice_page.h"
#include "app/meeting/mainwindow/title/conf_in_mute_toast_manager.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_window_ai_views.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conference_main_app.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/my_home_page.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kTag[] = "ConfMainWindow";
constexpr int kToolBarHeight = 52;
constexpr int kAigcBarHeight = 40;
constexpr int kPanelWidth = 332;
constexpr int kNoticesTop = 80;

// One value shared by all pages of the process: it is empty until captureLocale() fills it and is
// not cleared when a conference ends.
std::optional<std::string>& appLocale() {
  static std::optional<std::string> locale;
  return locale;
}

// Keeps its one child centred along its top edge as the child resizes
// itself; lets the pointer through to what lies below.
class CentredRow : public QWidget {
 public:
  // In Qt this attribute covers the children too, so the held notice page gets no mouse events
  // either.
  explicit CentredRow(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void hold(QWidget* child) {
    child_ = child;
    child->installEventFilter(this);
    centre();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { centre(); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The filter sees Resize when the child already has its new size, so centre() can measure it
    // at once. Returning false lets the child handle the event as well.
    if (watched == child_ && (event->type() == QEvent::Resize ||
                              event->type() == QEvent::LayoutRequest))
      centre();
    return false;
  }

 private:
  void centre() {
    if (!child_) return;
    // A 400 wide child in a 1000 wide row stands at x 300. A child wider than the row gets a
    // negative x and is cut evenly on both sides.
    const QSize size = child_->size();
    const QPoint at((width() - size.width()) / 2, 0);
    if (child_->pos() != at) child_->move(at);
  }
  QWidget* child_ = nullptr;
};

// A view's own size: its hint, or the size it was given.
QSize naturalSize(const QWidget* view) {
  // A plain QWidget without a layout has an invalid hint; the fallback keeps such a view from
  // being placed with a negative size.
  const QSize hint = view->sizeHint();
  return hint.isValid() ? hint : view->size();
}

// Makes a slot's view while it is wanted and drops it when not.
void fill(QPointer<QWidget>& slot, bool wanted, const std::function<QWidget*()>& make) {
  // Safe to call on each placement: a view that already stands is kept. If `make` gives null the
  // slot stays empty and the next placement tries again, as it does when a view has deleted itself
  // while still wanted.
  if (wanted && !slot && make) {
    slot = make();
    if (slot) slot->show();
  } else if (!wanted && slot) {
    // A click on the view can be what took it away.
    slot->hide();
    slot->deleteLater();
    // Cleared at once, so that a view wanted again before the deletion runs is made anew and not
    // taken from the dying one.
    slot = nullptr;
  }
}

class InMuteListener : public ZelkTeklSdkListener {
 public:
  explicit InMuteListener(ConferenceMainApp* page) : page_(page) {}
  void teklAudioLocalSpeakInMute() override {
    if (page_) page_->teklAudioLocalSpeakInMute();
  }

 private:
  // The listener is shared with the SDK wrapper and could outlive the page; the guarded pointer
  // then turns the call into nothing.
  QPointer<ConferenceMainApp> page_;
};

}  // namespace

ConfMainWindowAiViews& ConfMainWindowAiViews::installed() {
  static ConfMainWindowAiViews views;
  return views;
}

const std::optional<std::string>& ConferenceMainApp::meetingAppLocale() { return appLocale(); }

bool ConferenceMainApp::englishLocale() {
  const std::string locale = appLocale().value_or("zh");
  // A prefix test: "en" and "en_US" count as English, "zh" does not.
  return locale.rfind("en", 0) == 0;
}

void ConferenceMainApp::captureLocale() {
  if (appLocale()) return;
  // The engine's start page holds the page once it is placed.
  for (QWidget* up = parentWidget(); up; up = up->parentWidget())
    if (auto* home = dynamic_cast<MyHomePage*>(up)) {
      appLocale() = home->localeCode();
      return;
    }
}

// Needs the page and the three holders to be set already, since they are handed to the views here.
// The AI bar, its guide and the screenshot views are not made here but by placeOverlays() when
// their conditions hold.
void ConferenceMainApp::makeOverlays() {
  if (!rtcListener_) {
    rtcListener_ = std::make_shared<InMuteListener>(this);
    ZelkTeklSdkWrapper::instance().registerListener(rtcListener_);
  }
  auto* row = new CentredRow(page_);
  row->setObjectName(QStringLiteral("ConfMainWindowNotices"));
  row->hold(new ZelkStatusNoticePage(row));
  statusNotices_ = row;
  row->show();
  const ConfMainWindowAiHolders holders{window_, toolBar_, content_};
  const auto& ai = ConfMainWindowAiViews::installed();
  if (ai.smartRecordPrivacy) privacy_ = ai.smartRecordPrivacy(holders, page_);
  if (privacy_) privacy_->show();
}

void ConferenceMainApp::dropOverlays() {
  if (rtcListener_) {
    // Unregistering goes by the raw pointer, so it has to come before the reset that clears it.
    ZelkTeklSdkWrapper::instance().unregisterListener(rtcListener_.get());
    rtcListener_.reset();
  }
  if (inMuteToast_) inMuteToast_->dismiss(true);
  inMuteToast_.reset();
  for (QPointer<QWidget>* slot :
       {&statusNotices_, &aigcBar_, &aigcGuide_, &shotButton_, &shotTip_, &privacy_}) {
    // Deleted on the spot, unlike in fill(), so no overlay is left on the holders when this
    // returns. It must therefore not be called from inside an event handler of one of these views.
    delete slot->data();
    *slot = nullptr;
  }
}

// Works everything out again from the current state, so it can run after any change. The page, the
// tool bar state and the window state must exist, as they are used unchecked.
void ConferenceMainApp::placeOverlays(bool normalLayout, int right) {
  const int w = page_->width();
  const int h = page_->height();
  const auto& bar = *toolBar_;
  const bool aigc = normalLayout && bar.isShowAIGCEntry() && bar.showAigcBar();
  const bool panelNone = bar._getRightPanelSel() == ConfRightPanelSel::none;
  const ConfMainWindowAiHolders holders{window_, toolBar_, content_};
  const auto& ai = ConfMainWindowAiViews::installed();

  fill(aigcBar_, aigc, [&]() -> QWidget* {
    if (!ai.aigcBar) return nullptr;
    // The close callback holds the tool bar state weakly: a view waiting for its deletion neither
    // keeps the state alive nor touches a dead one.
    return ai.aigcBar(holders, [tools = std::weak_ptr(toolBar_)] {
      if (auto shown = tools.lock()) shown->setShowAigcBar(false);
    }, page_);
  });
  if (aigcBar_)
    aigcBar_->setGeometry(0, h - kToolBarHeight - kAigcBarHeight, std::max(0, w - right),
                          kAigcBarHeight);

  // The offer to switch the AI minutes on stands in the bar's slot while the
  // bar is not there.
  const bool guide = normalLayout && bar.isShowAIGCEntry() && bar.showAigcGuide() && !aigc;
  // On a 1000 by 700 page with `right` at 332 the slot starts at y 700 - 52 - 40 = 608 and is 668
  // wide, ending where the tool bar begins. The lower bound of 0 guards a page narrower than the
  // panel.
  const QRect slot(0, h - kToolBarHeight - kAigcBarHeight, std::max(0, w - right),
                   kAigcBarHeight);
  fill(aigcGuide_, guide, [&]() -> QWidget* {
    if (!ai.aigcGuide) return nullptr;
    std::weak_ptr<ConfToolBarStateChangeNotifier> tools = toolBar_;
    QWidget* view = ai.aigcGuide(
        holders,
        [tools] {
          if (auto shown = tools.lock()) shown->setShowAigcGuide(false);
        },
        [tools] {
          auto shown = tools.lock();
          if (!shown) return;
          // Detached, so the guide is switched off right away and does not wait for the entry's
          // task to end.
          engine::detach(shown->processAIGCEntryClick());
          shown->setShowAigcGuide(false);
        },
        page_);
    // Placed before it is shown: the guide closes itself when it is first
    // laid out narrower than the window's default width.
    if (view) view->setGeometry(slot);
    return view;
  });
  if (aigcGuide_) aigcGuide_->setGeometry(slot);

  const Conference* conference = ConfEngineBase::_getCurrentConf();
  // Without a current conference the button is still allowed; an interview meeting rules it out.
  const bool shot = normalLayout && window_->screenshotSupported() &&
                    (!conference || conference->meetingSource != MeetingSource::interview);
  fill(shotButton_, shot, [&]() -> QWidget* {
    return ai.screenShotButton ? ai.screenShotButton(holders, page_) : nullptr;
  });
  if (shotButton_) {
    const QSize size = naturalSize(shotButton_);
    // 340 is the panel's 332 plus the same margin of 8, and 103 is 63 plus the 40 of the AI bar. A
    // 48 by 48 button on a 1000 by 700 page with neither shown lands at x 944, y 589.
    const int fromRight = panelNone ? 8 : 340;
    const int fromBottom = aigc ? 103 : 63;
    shotButton_->setGeometry(w - fromRight - size.width(), h - fromBottom - size.height(),
                             size.width(), size.height());
  }
  fill(shotTip_, shot && window_->showScreenShotHoverTip(), [&]() -> QWidget* {
    return ai.screenShotHoverTip ? ai.screenShotHoverTip(holders, page_) : nullptr;
  });
  if (shotTip_) {
    const int tipWidth = englishLocale() ? 275 : 235;
    const int tipHeight = 53;
    // With a panel open the tip's centre stays 368 from the right edge at either width: 230.5 +
    // 137.5 in English, 250.5 + 117.5 otherwise. On a 1000 wide page the English tip starts at
    // 494.5, cut to 494.
    const double fromRight = panelNone ? 5 : kPanelWidth - (tipWidth / 2.0 - 28 - 8);
    const int fromBottom = aigc ? 177 : 137;
    shotTip_->setGeometry(static_cast<int>(w - fromRight - tipWidth), h - fromBottom - tipHeight,
                          tipWidth, tipHeight);
  }
  if (privacy_) {
    // The notice centres itself in the stack it is given.
    privacy_->setVisible(normalLayout);
    privacy_->setGeometry(0, 0, w, h);
  }
  if (statusNotices_) {
    // Hidden and not dropped outside the normal layout, because makeOverlays() makes this view and
    // the privacy notice once and nothing here would make them again.
    statusNotices_->setVisible(normalLayout);
    statusNotices_->setGeometry(0, kNoticesTop, std::max(0, w - right),
                                ZelkStatusNoticePage::kHeight);
  }
  // Stacking order: the bar or its guide, the screenshot button and tip, the privacy
  // notice, the notices on top.
  for (QWidget* view : {aigcBar_.data(), aigcGuide_.data(), shotButton_.data(), shotTip_.data(),
                        privacy_.data(), statusNotices_.data()})
    if (view) view->raise();
}

void ConferenceMainApp::teklAudioLocalSpeakInMute() {
  if (ConfBaseBarStateChangeNotifier::mutedSpeakingToastShown ||
      ConfMainContentStateChangeNotifier::mainPageConfId() <= 0 || !window_)
    return;
  // In these two styles the toast goes through the manager with a width of its own; in the others
  // it is shown over this page.
  const auto style = window_->style();
  if (style == ConfMainWndStyle::screenShare || style == ConfMainWndStyle::small)
    engine::detach(ConfInMuteToastManager::instance().show(englishLocale() ? 510 : 420));
  else
    engine::detach(showInWindowToast());
  // Set as soon as the toast is started, not when it appears: the in-window one still waits for
  // the window's frame, and further callbacks in that time must not start a second.
  ConfBaseBarStateChangeNotifier::mutedSpeakingToastShown = true;
}

QCoro::Task<void> ConferenceMainApp::showInWindowToast() {
  // The page can be deleted while the frame is awaited, so this guard is checked before any member
  // is touched.
  QPointer<ConferenceMainApp> page(this);
  const QRectF frame = co_await DesktopChannelManager::instance().getViewFrameOnScreen();
  if (!page) {
    MeetingLog::info(kTag, MeetingContext::ui, "context is not mounted");
    co_return;
  }
  if (inMuteToast_) inMuteToast_->dismiss(true);
  ConfGuidePopupOptions options;
  options.text = QString::fromStdString(S().voip_conf_audio_local_speaker_in_mute());
  TextStyle text;
  text.font.setPixelSize(16);
  text.color = Qt::white;
  options.textStyle = text;
  options.smallAnimateResource = QStringLiteral("images/meeting/guide/speak_inmute_toast.json");
  options.arrowDirection = ArrowDirection::none;
  options.dismissTime = 5;
  inMuteToast_ = std::make_unique<ConfGuidePopup>(this, ConfGuidePopupStyle::toast, options);
  // The holders can be gone after the wait; without a tool bar state the toast is placed as if no
  // panel were open.
  const bool panelNone =
      !toolBar_ || toolBar_->_getRightPanelSel() == ConfRightPanelSel::none;
  // Centres the toast in the width left of the panel. A 1280 wide frame gives (1280 - 350) / 2 =
  // 465 with no panel, and (1280 - 332 - 450) / 2 = 249 in English with one open.
  const double x =
      (frame.width() - (panelNone ? 0 : kPanelWidth) - (englishLocale() ? 450 : 350)) / 2;
  inMuteToast_->showToast(x);
}
