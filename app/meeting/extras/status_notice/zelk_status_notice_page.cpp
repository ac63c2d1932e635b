/*
 * Draws the notice picked by the view model as an icon and one line of text, and hides itself when
 * there is nothing to say. The page keeps no copy of the notice: each change in the model calls
 * refresh(), which sizes and shows the widget from sizeHint(), and paintEvent() then reads the
 * model again. Texts come from the localized strings for the background notice and from the
 * conference's tips configuration for the others. A missing conference, configuration or text
 * therefore ends in a hidden page.
 */
#include "app/meeting/extras/status_notice/zelk_status_notice_page.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/extras/status_notice/zelk_staus_notice_view_model.h"
#include "app/meeting/model/data/conference.h"

namespace {

// Searching backwards from position 0 tests the prefix alone, so "en" and "en_US" both count as
// English and "zh" does not.
bool englishShown() { return MessageService::instance().currentLocale().rfind("en", 0) == 0; }

// The pointer reaches into the conference's own data, so use it within the call and do not store
// it.
const TipsConfig* tipsConfig() {
  const auto conference = noticeConference();
  if (!conference || !conference->netTipsEntity.tipsConfig) return nullptr;
  return &*conference->netTipsEntity.tipsConfig;
}

// There is no fallback between the languages: an English text that is not configured gives none
// even when the Chinese one is set.
std::optional<std::string> pick(const std::optional<std::string>& en,
                                const std::optional<std::string>& zh, bool english) {
  return english ? en : zh;
}

// Shared by sizeHint() and paintEvent(), because the box fits the text only if both use the same
// font.
QFont noticeFont() {
  QFont font;
  font.setPixelSize(13);
  return font;
}

}  // namespace

std::optional<std::string> _getAudioDeviceErrorText(int64_t value, bool english) {
  const TipsConfig* c = tipsConfig();
  if (!c) return std::nullopt;
  switch (value) {
    case 5:
    case 6:
      return pick(c->audioDeviceOpenFailEn, c->audioDeviceOpenFailZh, english);
    case 15:
      return pick(c->audioDeviceEngineErrorEn, c->audioDeviceEngineErrorZh, english);
    case 17:
      return pick(c->audioDeviceNoPermissionEn, c->audioDeviceNoPermissionZh, english);
    case 18:
      return pick(c->audioDeviceInputErrorEn, c->audioDeviceInputErrorZh, english);
    case 20:
      return pick(c->audioDeviceOutputErrorEn, c->audioDeviceOutputErrorZh, english);
    case 22:
    case 23:
      return pick(c->audioDeviceNotDetectedEn, c->audioDeviceNotDetectedZh, english);
    default:
      return std::nullopt;
  }
}

ZelkStatusNoticePage::ZelkStatusNoticePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ZelkStatusNoticePage"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  _zelkStausNoticeViewModel = ZelkStausNoticeViewModel::create();
  // The model can outlive the page, since its running timers hold it, so the callback goes through
  // a QPointer that turns null with the page.
  _zelkStausNoticeViewModel->addListener([page = QPointer<ZelkStatusNoticePage>(this)] {
    if (page) page->refresh();
  });
  // The checks started by create() may have raised a notice before the listener was added, so the
  // state is read once here.
  refresh();
}

ZelkStatusNoticePage::~ZelkStatusNoticePage() { _zelkStausNoticeViewModel->dispose(); }

std::optional<std::string> ZelkStatusNoticePage::_getNoticeText() const {
  const auto& model = *_zelkStausNoticeViewModel;
  const bool english = englishShown();
  // Handled before the configuration is looked up, because these two texts do not depend on it.
  if (model.currentNotice() == NoticeType::background) {
    return model.backgroundStatus() == BackgroundStatus::foreground ? S().voip_forground_notice()
                                                                     : S().voip_background_notice();
  }
  const TipsConfig* c = tipsConfig();
  if (!c) return std::nullopt;
  switch (model.currentNotice()) {
    case NoticeType::udpError:
      return pick(c->audioMediaServiceToastEn, c->audioMediaServiceToastZh, english);
    case NoticeType::weakNetworkSelf:
      return pick(c->mediaStatusToastSelfEn, c->mediaStatusToastSelfZh, english);
    case NoticeType::wekNetworkOther:
      return pick(c->mediaStatusToastOtherEn, c->mediaStatusToastOtherZh, english);
    case NoticeType::audioDeviceError:
      return _getAudioDeviceErrorText(model.audioDeviceStatus(), english);
    default:
      return std::nullopt;
  }
}

std::string ZelkStatusNoticePage::iconPath() const {
  const auto& model = *_zelkStausNoticeViewModel;
  if (model.currentNotice() == NoticeType::background &&
      model.backgroundStatus() == BackgroundStatus::foreground)
    return "images/voip_normal_notice.png";
  return "images/voip_error_notice.png";
}

QSize ZelkStatusNoticePage::sizeHint() const {
  const auto text = _getNoticeText();
  if (_zelkStausNoticeViewModel->currentNotice() == NoticeType::unknown || !text || text->empty())
    return {0, 0};
  // A text 100 pixels wide gives 28 + 14 + 4 + 100 + 1 = 147 by 32; paintEvent() takes the insets,
  // icon and gap off again and has 101 left for the text.
  const int textWidth =
      QFontMetrics(noticeFont()).horizontalAdvance(QString::fromStdString(*text));
  return {2 * kInset + kIconSize + kGap + textWidth + 1, kHeight};
}

void ZelkStatusNoticePage::refresh() {
  const QSize size = sizeHint();
  resize(size);
  // The zero size returned for "nothing to show" is what hides the page.
  setVisible(!size.isEmpty());
  // Two texts can have the same width, so a repaint is asked for even when the size stays.
  update();
  // The content area centres it again.
  updateGeometry();
}

void ZelkStatusNoticePage::paintEvent(QPaintEvent*) {
  const auto text = _getNoticeText();
  if (_zelkStausNoticeViewModel->currentNotice() == NoticeType::unknown || !text || text->empty())
    return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), 6, 6);
  p.fillPath(box, QColor(63, 63, 66));
  // At the full height of 32 the icon starts at (32 - 14) / 2 = 9.
  const double top = (height() - kIconSize) / 2.0;
  paintAsset(p, QString::fromStdString(iconPath()), QRectF(kInset, top, kIconSize, kIconSize));
  p.setFont(noticeFont());
  p.setPen(QColor(240, 240, 240));
  const QRectF textBox(kInset + kIconSize + kGap, 0, width() - 2 * kInset - kIconSize - kGap,
                       height());
  p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
             QString::fromStdString(*text));
}
