/*
 * Sorts a file into a type class by the extension in its path and names the icon for that class.
 * The file itself is not opened, so a wrong extension gives a wrong class. The work runs in two
 * steps, path to class and class to image, and a path without a known extension ends at the
 * unknown icon.
 */
#include "app/im/panels/file_helper.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_set>

namespace {

using Set = std::unordered_set<std::string_view>;

// Like the sets below, built once on first use. The views point at string literals, which live as
// long as the program; entries must be lower case, because the lookup is done with a lowered
// extension.
const Set& docExtensions() {
  static const Set set{"doc", "docx", "docm", "wps", "wpt", "dot", "dotx", "dotm", "odt", "rtf"};
  return set;
}
const Set& excelExtensions() {
  static const Set set{"xls", "xlsx", "xlsm", "xlsb", "xlt", "xltx", "xltm", "et", "csv", "ods"};
  return set;
}
const Set& pptExtensions() {
  static const Set set{"ppt", "pptx", "pptm", "pps", "ppsx", "ppsm",
                       "pot", "potx", "potm", "dps", "dpt",  "odp"};
  return set;
}
const Set& imgExtensions() {
  static const Set set{"jpg", "jpeg", "jpel", "jpe", "jfif", "jif", "bmp", "dib",
                       "gif", "svg",  "webp", "tif", "tiff", "cur", "svgz", "ico"};
  return set;
}
const Set& audioExtensions() {
  static const Set set{"mp3", "ace", "wav", "wma", "ra", "mid", "amr", "m4a", "oga", "ogg", "ape", "midi"};
  return set;
}
const Set& videoExtensions() {
  static const Set set{"avi", "mpeg", "mp4", "flv", "wmv", "3gp", "3g2",
                       "m4v", "mov",  "rm",  "rmvb", "asf", "mkv"};
  return set;
}
const Set& zipExtensions() {
  static const Set set{"rar", "zip", "tar", "gz", "bz2", "7z"};
  return set;
}

}  // namespace

FileTypeClass FileHelper::getFileTypeClass(std::string_view path) {
  // Both separators count, so a dot in a folder name is not taken for an extension: "a.b/readme"
  // gives "readme" and ends as unknown.
  const auto slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  // Only the last dot matters: "x.tar.gz" gives "gz". A name ending in a dot, an empty path and a
  // path ending in a separator are unknown, while ".pdf" counts as pdf.
  if (dot == std::string_view::npos || dot + 1 == name.size()) return FileTypeClass::unknown;
  std::string ext(name.substr(dot + 1));
  // The unsigned char parameter matters: tolower() is undefined for negative values, which bytes
  // of a non-ASCII name can be where char is signed.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // A view into ext, made after the lowering and valid only while ext lives.
  const std::string_view e = ext;
  // The first match wins. The sets share no entry now, so their order matters only if an extension
  // is added to two of them.
  if (docExtensions().count(e)) return FileTypeClass::doc;
  if (excelExtensions().count(e)) return FileTypeClass::excel;
  if (pptExtensions().count(e)) return FileTypeClass::ppt;
  if (imgExtensions().count(e)) return FileTypeClass::img;
  if (audioExtensions().count(e)) return FileTypeClass::audio;
  if (videoExtensions().count(e)) return FileTypeClass::video;
  if (zipExtensions().count(e)) return FileTypeClass::zip;
  if (e == "txt" || e == "text") return FileTypeClass::txt;
  if (e == "pdf") return FileTypeClass::pdf;
  if (e == "psd") return FileTypeClass::ps;
  if (e == "eps" || e == "ai") return FileTypeClass::ai;
  if (e == "aep" || e == "ae") return FileTypeClass::ae;
  if (e == "pages") return FileTypeClass::pages;
  if (e == "numbers") return FileTypeClass::numbers;
  if (e == "key") return FileTypeClass::key;
  if (e == "rp" || e == "rpli") return FileTypeClass::axture;
  if (e == "sketch") return FileTypeClass::sketch;
  return FileTypeClass::unknown;
}

const char* FileHelper::imageOf(FileTypeClass type) {
  // There is no default case, so compilers that check switches over enumerations can warn when a
  // new class has no icon. The unknown class leaves the switch for the fallback below.
  switch (type) {
    case FileTypeClass::doc: return "images/video_list/word.svg";
    case FileTypeClass::img: return "images/video_list/img.svg";
    case FileTypeClass::audio: return "images/video_list/audio.svg";
    case FileTypeClass::video: return "images/video_list/video.svg";
    case FileTypeClass::zip: return "images/video_list/zip.svg";
    case FileTypeClass::txt: return "images/video_list/txt.svg";
    case FileTypeClass::pdf: return "images/video_list/pdf.svg";
    case FileTypeClass::ps: return "images/video_list/ps.svg";
    case FileTypeClass::ai: return "images/video_list/ai.svg";
    case FileTypeClass::ae: return "images/video_list/ae.svg";
    case FileTypeClass::pages: return "images/video_list/pages.svg";
    case FileTypeClass::numbers: return "images/video_list/numbers.svg";
    case FileTypeClass::key: return "images/video_list/key.svg";
    case FileTypeClass::axture: return "images/video_list/rp.svg";
    case FileTypeClass::excel: return "images/video_list/excel.svg";
    case FileTypeClass::ppt: return "images/video_list/ppt.svg";
    case FileTypeClass::sketch: return "images/video_list/sketch.svg";
    case FileTypeClass::unknown: break;
  }
  return "images/video_list/unknown.svg";
}

std::string FileHelper::getFileImage(std::string_view path) { return imageOf(getFileTypeClass(path)); }
