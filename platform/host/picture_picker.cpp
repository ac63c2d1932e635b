/*
 * Hands out the scripted paths in order, checking each file when it is asked for, so a path that
 * fails the check still uses up its turn.
 */
#include "platform/host/picture_picker.h"

#include <QFileInfo>
#include <QString>
#include <cstdlib>

namespace devhost {

PicturePicker::PicturePicker(std::vector<std::string> pictures) : pictures_(std::move(pictures)) {}

PicturePicker PicturePicker::fromEnvironment() {
  std::vector<std::string> out;
  if (const char* text = std::getenv("VELACORD_PICKED_PICTURES")) {
    for (const QString& piece : QString::fromUtf8(text).split(':', Qt::SkipEmptyParts))
      out.push_back(piece.toStdString());
  }
  return PicturePicker(std::move(out));
}

PicturePicker::Pick PicturePicker::pick() {
  if (pictures_.empty()) return {std::string(), "", ""};
  // With two paths next_ goes 0, 1, 2 and stays there, and min() turns 2 back into index 1. The
  // empty list has already returned, so size() - 1 cannot wrap.
  const std::string& path = pictures_[std::min(next_, pictures_.size() - 1)];
  if (next_ < pictures_.size()) ++next_;
  const QFileInfo file(QString::fromStdString(path));
  // The app stores the path and opens it later: only a plain file it can read.
  if (!file.isAbsolute() || file.isSymLink() || !file.isFile() || !file.isReadable() ||
      file.size() > kMaxBytes)
    return {std::nullopt, "bad_picture", "'" + path + "' is not a readable picture file"};
  return {path, "", ""};
}

}  // namespace devhost
