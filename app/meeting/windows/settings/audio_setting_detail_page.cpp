/*
 * Draws the audio tab and turns clicks, drags and hovers on it into calls on a shared
 * ConfSettingViewModel. The constructor lays out the speaker section, the microphone section and
 * the noise-mode buttons, then registers refresh() as a listener. From then on refresh() copies
 * the model's names, levels, test stages and volumes into the widgets. A test-button click changes
 * the model first and calls refresh() afterwards, which also drops a test timer whose stage has
 * passed. Two single-shot timers move a test on when nobody clicks, and their callbacks check a
 * weak reference to alive_ before touching the page.
 */
#include "app/meeting/windows/settings/audio_setting_detail_page.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/bars/conf_embedded_pop_menu.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/extras/conf_setting/conf_setting_controls.h"
#include "app/meeting/extras/conf_setting/setting_slider.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/windows/settings/conf_setting_view_model.h"
#include "app/services/local_report.h"
#include "app/services/toast_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/device_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Stage = AudioDeviceTestStage;
const QColor kPage(0x30, 0x30, 0x33);
const QColor kHeading(0xF2, 0xF3, 0xF5);
const QColor kDim(0x8F, 0x90, 0x92);
const QColor kLabel(0xC8, 0xC9, 0xCC);
const QColor kBlue(0x4D, 0x88, 0xFF);
const QColor kInactive(0x53, 0x53, 0x57);
constexpr uint32_t kToastBackground = 0xFF434347;
constexpr int kLeft = 20;
constexpr char kImages[] = "images/meeting/conf_setting/";

// A picture button: its image by hover and press.
class NoiseModeButton : public QWidget {
 public:
  // The image function runs on each paint and onTap on each left release inside the button.
  // Neither may be empty, because calling an empty std::function throws.
  NoiseModeButton(std::function<QString(bool hover)> image, std::function<void()> onTap,
                  QWidget* parent)
      : QWidget(parent), image_(std::move(image)), onTap_(std::move(onTap)) {
    setFixedSize(207, 48);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Including pressed_ keeps the highlighted image while the button is held, whatever hover_
    // says.
    paintAsset(p, image_(hover_ || pressed_), QRectF(rect()));
  }
  void enterEvent(QEnterEvent*) override {
    hover_ = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    hover_ = false;
    update();
  }
  // Taps are the primary button's.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = false;
    update();
    // Qt sends the release to the widget that took the press even if the pointer has since moved
    // off, so this check lets a user cancel by dragging away.
    if (rect().contains(event->position().toPoint())) onTap_();
  }

 private:
  std::function<QString(bool)> image_;
  std::function<void()> onTap_;
  bool hover_ = false;
  bool pressed_ = false;
};

// The help mark whose host tooltip explains the two modes.
class TipMark : public QWidget {
 public:
  // The tip is a function rather than a string, so its text is worked out anew on each hover and
  // follows the model's current state.
  TipMark(std::function<QString()> tip, QWidget* parent) : QWidget(parent), tip_(std::move(tip)) {
    setFixedSize(16, 16);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintAsset(p, "images/meeting/memberlist/conf_memberlist_prompt.svg", QRectF(rect()));
  }
  void enterEvent(QEnterEvent*) override {
    // The tooltip anchor is the mark's rectangle in the coordinates of its top-level window, hence
    // the mapping from the local origin.
    const QPoint at = mapTo(window(), QPoint(0, 0));
    DesktopChannelManager::instance().showToolTip(tip_().toStdString(),
                                                  QRectF(at, QSizeF(width(), height())));
  }
  void leaveEvent(QEvent*) override { DesktopChannelManager::instance().hideToolTip(); }

 private:
  std::function<QString()> tip_;
};

void report(const char* id, const std::string& confId) {
  // The nested braces make the body a JSON object with the one key "id", not an array.
  LocalReport::uploadLocalReport(ReportData{id, nlohmann::ordered_json{{"id", confId}}, "click"});
}

}  // namespace

SettingTestButton::SettingTestButton(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
  setFixedSize(96, 36);
  setCursor(Qt::PointingHandCursor);
}

// Measures the label with the same 14-pixel font that paintEvent() draws with, so the two sizes
// have to change together. A label 60 pixels wide keeps the minimum of 96, since 60 + 24 is 84;
// one 100 pixels wide makes the button 124.
void SettingTestButton::setTexts(const QString& label, const QString& tip) {
  label_ = label;
  tip_ = tip;
  QFont f = font();
  f.setPixelSize(14);
  setFixedWidth(std::max(96, QFontMetrics(f).horizontalAdvance(label) + 24));
  update();
}

void SettingTestButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), 3, 3);
  p.fillPath(box, kBlue);
  QFont f = font();
  f.setPixelSize(14);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(rect(), Qt::AlignCenter, label_);
}

// The action runs on release inside the button, not on press. An empty onTap_ is tolerated here.
void SettingTestButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
    onTap_();
}

void SettingTestButton::enterEvent(QEnterEvent*) {
  // An empty tip means no tooltip; refresh() sets one for the microphone button when there is no
  // device.
  if (tip_.isEmpty()) return;
  const QPoint at = mapTo(window(), QPoint(0, 0));
  DesktopChannelManager::instance().showToolTip(tip_.toStdString(),
                                                QRectF(at, QSizeF(width(), height())));
}

void SettingTestButton::leaveEvent(QEvent*) {
  if (!tip_.isEmpty()) DesktopChannelManager::instance().hideToolTip();
}

SettingLevelBar::SettingLevelBar(QWidget* parent) : QWidget(parent) { setFixedSize(354, 4); }

// Out-of-range input is clamped, so 1.7 is stored as 1. An unchanged level returns early, which
// spares a repaint when refresh() passes the same value again.
void SettingLevelBar::setLevel(double level) {
  level = std::clamp(level, 0.0, 1.0);
  if (level == level_) return;
  level_ = level;
  update();
}

void SettingLevelBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath track;
  track.addRoundedRect(QRectF(rect()), 2, 2);
  p.fillPath(track, kInactive);
  if (level_ > 0) {
    QPainterPath fill;
    // The fill grows from the left in proportion to the level: 0.5 covers 177 of the 354 pixels.
    fill.addRoundedRect(QRectF(0, 0, width() * level_, height()), 2, 2);
    p.fillPath(fill, kBlue);
  }
}

AudioSettingDetailPage::AudioSettingDetailPage(std::shared_ptr<ConfSettingViewModel> model,
                                               QWidget* parent)
    : QWidget(parent), viewModel(std::move(model)) {
  setFixedSize(480, 520);
  const S s = S::current();
  std::weak_ptr<bool> alive = alive_;
  int y = 20;
  // Builds one device section at the running y and moves y down by 156 (30 + 52 + 20 + 54), so the
  // order of the calls is the order on the page: speaker at 20, microphone at 176, noise block at
  // 332. Capturing y and s by reference works because this lambda is used just inside the
  // constructor. The callbacks stored in widgets live longer and must capture by value.
  const auto section = [&](const std::string& title, bool speaker) {
    auto* heading = new SettingText(QString::fromStdString(title), 14, kHeading, this);
    QFontMetrics metrics(heading->font());
    // The measured heading width places the dim hint right after it, so a longer translation
    // pushes the hint to the right.
    const int w = metrics.horizontalAdvance(heading->text()) + 4;
    heading->setGeometry(kLeft, y, w, 20);
    auto* tips =
        new SettingText(QString::fromStdString(s.conf_setting_audio_change_tips()), 14, kDim, this);
    tips->setGeometry(kLeft + w, y, 300, 20);
    y += 20 + 10;
    auto* name = new SettingText("", 14, Qt::white);
    auto* combo = new CustomComboxWidget(
        318,
        [this, alive, speaker](QRectF anchor) {
          if (alive.lock()) openMenu(anchor, speaker);
        },
        name, this);
    combo->move(kLeft, y);
    name->setFixedWidth(272);
    auto* button = new SettingTestButton(
        [this, speaker] { speaker ? _onOutputTestBtnClick() : _onInputTestBtnClick(); }, this);
    button->move(kLeft + 318 + 15, y);
    y += 36 + 16;
    auto* level = new SettingText(QString::fromStdString(speaker ? s.conf_setting_output_level()
                                                                 : s.conf_setting_input_level()),
                                  14, kLabel, this);
    // Raising the label by 8 centres its 20 pixels on the 4-pixel bar: in the speaker section y is
    // 102 here and both centres fall at 104.
    level->setGeometry(kLeft, y - 8, 60, 20);
    auto* bar = new SettingLevelBar(this);
    bar->move(kLeft + 72, y);
    y += 4 + 16;
    auto* volume = new SettingText(QString::fromStdString(speaker ? s.conf_setting_output_volume()
                                                                  : s.conf_setting_input_volume()),
                                   14, kLabel, this);
    volume->setGeometry(kLeft, y + 5, 60, 20);
    auto* slider = new SettingSlider(339, this);
    slider->move(kLeft + 72 + 18, y);
    // Both sliders write the same model flag, so it tells that the pointer is on a slider but not
    // on which one.
    slider->onPointerInside = [this, alive](bool inside) {
      if (alive.lock()) viewModel->pointerOnSlider = inside;
    };
    auto* icons = new QWidget(this);
    // This strip draws nothing. It reserves 18 pixels on either side of the slider, spanning x 92
    // to 467 around the slider's 110 to 449, and paintEvent() finds it by its property to place
    // the volume marks.
    icons->setGeometry(kLeft + 72, y + 7, 339 + 36, 16);
    // The strip is created after the slider and so lies on top of it; without this attribute it
    // would take the slider's mouse input.
    icons->setAttribute(Qt::WA_TransparentForMouseEvents);
    icons->setProperty("volumeIcons", true);
    y += 30 + 24;
    // refresh() and refreshSliders() use these pointers without null checks, so both sections must
    // be built before the first refresh.
    if (speaker) {
      speakerText_ = name;
      speakerButton_ = button;
      speakerBar_ = bar;
      speakerSlider_ = slider;
    } else {
      microphoneText_ = name;
      microphoneButton_ = button;
      microphoneBar_ = bar;
      microphoneSlider_ = slider;
    }
  };
  section(s.global_Speaker(), true);
  section(s.global_Microphone(), false);

  noise_ = new QWidget(this);
  noise_->setGeometry(kLeft, y, 440, 20 + 12 + 48);
  auto* title = new SettingText(
      QString::fromStdString(s.noise_reduction_setting_title()) + " (Beta)", 14, kHeading, noise_);
  QFontMetrics metrics(title->font());
  const int w = metrics.horizontalAdvance(title->text()) + 6;
  title->setGeometry(0, 0, w, 20);
  auto* mark = new TipMark(
      [this] {
        return QString::fromStdString(
            viewModel->getNoiseReductionTips(ConfSettingViewModel::isEnglishWindow()));
      },
      noise_);
  mark->move(w + 2, 2);
  // The image name is asked for at paint time, so a plain update() is enough to show a mode
  // change.
  advancedButton_ =
      new NoiseModeButton([this](bool hover) { return noiseButtonImage(true, hover); },
                          [this] { onNoiseModeButton(true); }, noise_);
  advancedButton_->move(0, 32);
  basicButton_ = new NoiseModeButton([this](bool hover) { return noiseButtonImage(false, hover); },
                                     [this] { onNoiseModeButton(false); }, noise_);
  basicButton_->move(207 + 15, 32);

  // The listener captures a bare this and the model is shared, so it may outlive the page; the
  // destructor has to remove the listener by this id.
  listener_ = viewModel->addListener([this] { refresh(); });
  refresh();
}

// Cuts the links that lead back to the page before its members go. alive_ is released after this
// body and before the QWidget base deletes the child widgets, so a guarded callback that arrives
// later finds the weak reference expired.
AudioSettingDetailPage::~AudioSettingDetailPage() {
  viewModel->removeListener(listener_);
  cancelMicrophoneTimer();
  cancelSpeakerTimer();
  if (menuContext) menuContext->close();
}

// Builds the file name from mode, state, language and hover. The advanced button, when current,
// hovered and in English, gives conf_setting_noise_button_on_en_h.svg; the basic one, not current
// and in another language, gives conf_setting_noise_normal_off.svg.
QString AudioSettingDetailPage::noiseButtonImage(bool advanced, bool hover) const {
  const bool current = viewModel->onNoiseReduction() == advanced;
  return QString(kImages) + "conf_setting_noise" + (advanced ? "_button" : "_normal") +
         (current ? "_on" : "_off") + (ConfSettingViewModel::isEnglishWindow() ? "_en" : "") +
         (hover ? "_h" : "") + ".svg";
}

// An id of 0 means nothing is pending, so calling this repeatedly is harmless.
void AudioSettingDetailPage::cancelMicrophoneTimer() {
  if (microphoneTimer_) engine::Scheduler::current().cancel(microphoneTimer_);
  microphoneTimer_ = 0;
}

void AudioSettingDetailPage::cancelSpeakerTimer() {
  if (speakerTimer_) engine::Scheduler::current().cancel(speakerTimer_);
  speakerTimer_ = 0;
}

// Each click takes the microphone test one step on: idle starts recording, recording goes to
// playback, playback stops. With no device the click opens the system sound panel instead.
void AudioSettingDetailPage::_onInputTestBtnClick() {
  auto& m = *viewModel;
  switch (m.microphoneTestStage) {
    case Stage::stageNone: {
      // The speaker test is ended first so that the two tests do not run together;
      // _onOutputTestBtnClick() does the same the other way round.
      if (m.speakerTestStage == Stage::stagePlaying) m.stopAudioOutputTest();
      m.startAudioInputRecordingTest();
      cancelMicrophoneTimer();
      std::weak_ptr<bool> alive = alive_;
      // Recording has to start before this is set, because refresh() at the end of the click
      // cancels the timer in any stage but recording. Left alone, the test goes to playback after
      // 5000 ms.
      microphoneTimer_ = engine::Scheduler::current().singleShot(kRecordingMs, [this, alive] {
        if (!alive.lock()) return;
        // The timer has fired, so its id is cleared before refresh() could try to cancel it.
        microphoneTimer_ = 0;
        if (viewModel->microphoneTestStage == Stage::stageRecording) {
          viewModel->startAudioInputPlayingTest();
          refresh();
        }
      });
      break;
    }
    // A click before the time is up plays back what was recorded so far; once the stage has left
    // recording, refresh() cancels the pending timer.
    case Stage::stageRecording:
      m.startAudioInputPlayingTest();
      break;
    case Stage::stagePlaying:
      m.stopAudioInputTest();
      break;
    case Stage::stageNoDevice:
      DeviceManager::instance().openSystemSoundPanel();
      break;
  }
  // Reached from every stage, so opening the sound panel is reported as a click too.
  report("20003.3.2", m.confId);
  refresh();
}

// A two-way toggle: an idle speaker test starts, and a click in any other stage stops it.
void AudioSettingDetailPage::_onOutputTestBtnClick() {
  auto& m = *viewModel;
  if (m.speakerTestStage == Stage::stageNone) {
    if (m.microphoneTestStage == Stage::stageRecording ||
        m.microphoneTestStage == Stage::stagePlaying)
      m.stopAudioInputTest();
    m.startAudioOutputPlayingTest();
    // A timer left from an earlier run would cut the new one short: stopped after 8 seconds and
    // restarted at once, the test would end 3 seconds later instead of 11.
    cancelSpeakerTimer();
    std::weak_ptr<bool> alive = alive_;
    speakerTimer_ = engine::Scheduler::current().singleShot(kSpeakerTestMs, [this, alive] {
      if (!alive.lock()) return;
      speakerTimer_ = 0;
      if (viewModel->speakerTestStage == Stage::stagePlaying) {
        viewModel->stopAudioOutputTest();
        refresh();
      }
    });
  } else {
    m.stopAudioOutputTest();
  }
  report("20003.3.3", m.confId);
  refresh();
}

// Does not call refresh() itself; the other button's image changes when the model's listener call
// or some other repaint reaches it.
void AudioSettingDetailPage::onNoiseModeButton(bool advanced) {
  viewModel->setOnNoiseReduction(advanced);
  ZelkMeetingCommonReport::reportNoiseReduction(viewModel->confId, advanced ? 2 : 1);
}

void AudioSettingDetailPage::onMicrophoneDragEnd() {
  // Without a device there is no input volume to explain, so no toast appears.
  if (viewModel->microphoneTestStage == Stage::stageNoDevice) return;
  ToastUtil::showCommonToast(this, S::current().VideoConf_Setting_Input_Volume_Change_Tips(),
                             kToastBackground);
}

void AudioSettingDetailPage::openMenu(QRectF anchor, bool speaker) {
  // The menu callback may run after the page is gone. A QPointer turns null when its object is
  // destroyed, so the callback then does nothing.
  QPointer<AudioSettingDetailPage> self(this);
  engine::detach(ConfEmbeddedPopMenu::showAVDevicesMenu(
      this, anchor,
      speaker ? ConfSettingPageMenuType::confSettingPageMenuTypeAudioOutput
              : ConfSettingPageMenuType::confSettingPageMenuTypeAudioInput,
      [self](QWidget* menu) {
        // Kept so that the destructor can close a menu that is still open.
        if (self) self->menuContext = menu;
      },
      210));
}

// Safe to repeat at any time, since it derives the widgets' state from the model alone. It runs on
// every listener call, after test clicks and when a timer ends a stage.
void AudioSettingDetailPage::refresh() {
  auto& m = *viewModel;
  // A test whose stage moved on no longer needs its timer.
  if (m.microphoneTestStage != Stage::stageRecording) cancelMicrophoneTimer();
  if (m.speakerTestStage != Stage::stagePlaying) cancelSpeakerTimer();
  const S s = S::current();
  speakerText_->setText(QString::fromStdString(m.speakerName));
  microphoneText_->setText(QString::fromStdString(m.microphoneName));
  // Outside its own test a bar is forced to 0, so the last measured level does not linger. The
  // microphone bar moves while recording and stays empty during playback.
  speakerBar_->setLevel(m.speakerTestStage == Stage::stagePlaying ? m.speakerLevel : 0);
  microphoneBar_->setLevel(m.microphoneTestStage == Stage::stageRecording ? m.microphoneLevel : 0);
  switch (m.microphoneTestStage) {
    case Stage::stageNone:
      microphoneButton_->setTexts(QString::fromStdString(s.conf_setting_input_test()),
                                  QString::fromStdString(s.conf_setting_input_test_tips()));
      break;
    case Stage::stageRecording:
      microphoneButton_->setTexts(
          QString::fromStdString(s.conf_setting_test_recording()),
          QString::fromStdString(s.conf_setting_input_test_recording_tips()));
      break;
    case Stage::stagePlaying:
      microphoneButton_->setTexts(QString::fromStdString(s.conf_setting_test_playing()),
                                  QString::fromStdString(s.conf_setting_input_test_playing_tips()));
      break;
    case Stage::stageNoDevice:
      microphoneButton_->setTexts(QString::fromStdString(s.conf_setting_noAudio_systemSetting()),
                                  "");
      break;
  }
  if (m.speakerTestStage == Stage::stagePlaying) {
    speakerButton_->setTexts(QString::fromStdString(s.conf_setting_test_playing()),
                             QString::fromStdString(s.conf_setting_output_test_playing_tips()));
  } else {
    speakerButton_->setTexts(QString::fromStdString(s.conf_setting_output_test()),
                             QString::fromStdString(s.conf_setting_output_test_tips()));
  }
  noise_->setVisible(m.noiseReductionVisible);
  advancedButton_->update();
  basicButton_->update();
  refreshSliders();
  update();
}

// Reapplies both sliders when a volume or the automatic microphone setting has changed, and
// otherwise leaves them untouched, since refresh() also runs for mere level changes.
void AudioSettingDetailPage::refreshSliders() {
  auto& m = *viewModel;
  // The shown values start at -1. As the automatic setting converts to 0 or 1, the first call
  // always gets past this test and sets up the sliders.
  if (m.speakerVolume == shownSpeakerVolume_ && m.microphoneVolume == shownMicrophoneVolume_ &&
      static_cast<int>(m.autoMicVolumeOn) == shownAutoMic_)
    return;
  shownSpeakerVolume_ = m.speakerVolume;
  shownMicrophoneVolume_ = m.microphoneVolume;
  shownAutoMic_ = m.autoMicVolumeOn;
  SettingSliderLook active;
  active.active = kBlue;
  active.thumbOuter = kBlue;
  active.thumbInner = Qt::white;
  SettingSliderLook inactive;
  inactive.active = kInactive;
  inactive.thumbOuter = kInactive;
  inactive.thumbInner = QColor(0x72, 0x72, 0x75);
  const auto label = [](double volume) { return QString::number(static_cast<int>(volume * 100)); };
  std::weak_ptr<bool> alive = alive_;
  // The model keeps volume as a fraction while the slider and its label use hundredths: 0.5
  // becomes position 50 and the text 50.
  speakerSlider_->apply(
      m.speakerVolume * 100, label(m.speakerVolume), active,
      [this, alive](double value) {
        if (alive.lock()) viewModel->setVolume(false, value);
      },
      nullptr);
  // The microphone's volume follows the system; a drag only explains where
  // to change it.
  microphoneSlider_->apply(
      m.microphoneVolume * 100, label(m.microphoneVolume), m.autoMicVolumeOn ? inactive : active,
      [](double) {},
      [this, alive](double) {
        if (alive.lock()) onMicrophoneDragEnd();
      });
}

void AudioSettingDetailPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kPage);
  // The small and large volume marks beside each slider.
  for (auto* icons : findChildren<QWidget*>()) {
    if (!icons->property("volumeIcons").toBool()) continue;
    const QRect r = icons->geometry();
    paintAsset(p, QString(kImages) + "conf_setting_volum_min.svg",
               QRectF(r.left(), r.top(), 16, 16));
    paintAsset(p, QString(kImages) + "conf_setting_volumn_max.svg",
               QRectF(r.right() - 16, r.top(), 16, 16));
  }
}

// QWidget's default handler ignores a press and lets it travel to the parent; accepting it keeps
// the press with the button.
void SettingTestButton::mousePressEvent(QMouseEvent* event) { event->accept(); }
