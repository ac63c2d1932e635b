/*
 * Paints with a real QApplication to check that Chinese glyphs are there and that the preview
 * follows its locale. The message service outlives a single test, so each test resets it before
 * loading a language.
 */
#include "app/l10n/tools/catalogue_preview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"

namespace {

// Qt allows one application object per process and keeps referring to argc and argv, so all of
// them are static.
QApplication& app() {
  static int argc = 1;
  static char name[] = "l10n_preview_test";
  static char* argv[] = {name, nullptr};
  static QApplication instance(argc, argv);
  return instance;
}

// Glyphs the fonts lack all paint the same box, so two different texts then look alike.
QImage paintText(const QString& text) {
  QImage image(120, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::black);
  painter.drawText(image.rect(), Qt::AlignCenter, text);
  return image;
}

TEST(L10nPreview, ChineseTextsHaveGlyphs) {
  app();
  MessageService::instance().reset();
  S::load(Locale{"zh", {}, {}});
  const QString record = QString::fromStdString(S::current().conf_toolbar_record());
  const QString other = QString::fromStdString(S::current().conf_toolbar_share());
  // The strings must differ first; otherwise equal images would say nothing about the glyphs.
  ASSERT_NE(record, other);
  EXPECT_NE(paintText(record), paintText(other)) << "the CJK font (fonts-noto-cjk) is missing";
}

TEST(L10nPreview, PagesShowTheLanguage) {
  app();
  MessageService::instance().reset();
  const QImage zh = renderCataloguePreview(Locale{"zh", {}, {}});
  // Taken before the English render, because the texts follow the language rendered last.
  const QStringList zhTexts = cataloguePreviewTexts();
  const QImage en = renderCataloguePreview(Locale{"en", {}, {}});
  const QStringList enTexts = cataloguePreviewTexts();
  EXPECT_FALSE(zh.isNull());
  EXPECT_FALSE(en.isNull());
  EXPECT_NE(zh, en);
  EXPECT_EQ(zhTexts.first(), "录制");
  EXPECT_EQ(enTexts.first(), "Record");
  // A template with arguments: one hour and five minutes, worded by each language.
  EXPECT_EQ(zhTexts[4], "1小时5分钟后开始");
  EXPECT_EQ(enTexts[4], "Start in 1h5m");
  MessageService::instance().reset();
}

}  // namespace
