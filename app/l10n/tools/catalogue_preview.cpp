/*
 * Loads a locale, collects a few sample texts through the current accessor and draws them as
 * labels on a widget that is never put on screen.
 */
#include "app/l10n/tools/catalogue_preview.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "app/l10n/s.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Needs an earlier S::load, because S::current throws without one. The fixed arguments show how
// filled-in names and numbers look.
QStringList cataloguePreviewTexts() {
  const S s = S::current();
  return {
      q(s.conf_toolbar_record()),
      q(s.conf_toolbar_microphone()) + "  " + q(s.conf_toolbar_camera()) + "  " +
          q(s.conf_toolbar_share()) + "  " + q(s.conf_toolbar_members()),
      q(s.conf_aigc_start()),
      q(s.conf_control_bar_rezizodivi_info("Li Lei")),
      q(s.meeting_reminder_start_after_hour_min(1, 5)),
      q(s.wireless_max_count(4)),
      q(s.conf_screen_share_paused()),
      q(s.video_conf_remove_last_person_tips("Han Meimei")),
  };
}

QImage renderCataloguePreview(const Locale& locale) {
  // Must come before the texts are read. The locale stays loaded for the whole process afterwards.
  S::load(locale);
  QWidget page;
  page.setAttribute(Qt::WA_DontShowOnScreen);
  page.setStyleSheet("QWidget { background: white; color: #1f2329; font-size: 15px; }");
  auto* layout = new QVBoxLayout(&page);
  for (const QString& text : cataloguePreviewTexts()) {
    auto* label = new QLabel(text, &page);
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  page.resize(520, page.sizeHint().height());
  page.ensurePolished();
  // No event loop runs before the picture is taken, so the labels are placed here at once.
  layout->activate();
  return page.grab().toImage();
}
