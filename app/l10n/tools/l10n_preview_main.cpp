// Writes a picture of a few catalogue texts: l10n_preview zh|en FILE.png
#include <QApplication>
#include <cstdio>
#include <string>

#include "app/l10n/tools/catalogue_preview.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s zh|en FILE.png\n", argv[0]);
    return 2;
  }
  const QImage image = renderCataloguePreview(Locale{argv[1], {}, {}});
  if (!image.save(QString::fromLocal8Bit(argv[2]))) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
