#pragma once
// Sorts a file name into a file-type class by its extension, and names the
// icon that stands for the class (shown for a file without a thumbnail).
#include <string>
#include <string_view>

enum class FileTypeClass {
  unknown, doc, img, audio, video, zip, txt, pdf, ps, ai, ae, pages, numbers, key, axture,
  excel, ppt, sketch,
};

class FileHelper {
 public:
  // The class of the last path component's extension (after its last ".",
  // in lower case); `unknown` without one.
  static FileTypeClass getFileTypeClass(std::string_view path);
  static std::string getFileImage(std::string_view path);
  static const char* imageOf(FileTypeClass type);
};
