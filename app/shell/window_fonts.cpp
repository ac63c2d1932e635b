/*
 * Points the listed platform font names and the application's default font at the same families.
 */
#include "app/shell/window_fonts.h"

#include <QFont>
#include <QGuiApplication>

namespace window_fonts {

void pin() {
  for (const char* platformName :
       {".AppleSystemUIFont", "PingFang SC", "Microsoft Yahei", "Helvetica Neue", "Sans Serif"})
    QFont::insertSubstitutions(QString::fromLatin1(platformName), families());
  // Starting from the current default keeps its size and weight.
  QFont font = QGuiApplication::font();
  font.setFamilies(families());
  QGuiApplication::setFont(font);
}

}  // namespace window_fonts
