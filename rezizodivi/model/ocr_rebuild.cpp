/*
 * Feeds a stroke to the recognition engine and returns the rebuilt shape as SVG path data.
 * recognize encodes the points as 16-bit pairs, directly if they lie near whole numbers and
 * otherwise scaled into the target size, and doRecognize maps the result back with the inverse
 * matrix. The engine is set up on the first recognition, from a model file read into memory. If
 * the user's configuration names a folder, stroke and result are also drawn into an SVG file
 * there. Engine, writer and stream live across calls and are released in a fixed order.
 */
#include "rezizodivi/model/ocr_rebuild.h"

#include <dlfcn.h>
#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/bounded_json/bounded_json.h"
#include "platform/gfx/core/sk_stream.h"
#include "platform/gfx/geom/sk_path.h"
#include "platform/gfx/xml/sk_xml_writer.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/model/number_text.h"

namespace {

// The x value of the pair (65535, 0) that closes a stroke. doConvertPoints accepts coordinates up
// to 65534 only, so none of its points can look like this marker.
constexpr uint16_t kStrokeEnd = 65535;

// The folder of the binary that holds this code: the shared library, or the program it is
// linked into.
std::string libraryDir() {
  Dl_info info{};
  // dladdr names the binary containing a given address; a function defined in this file serves as
  // that address. Without a folder in the name the current directory is used.
  if (dladdr(reinterpret_cast<void*>(&loadGraphFromResource), &info) && info.dli_fname) {
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) return path.substr(0, slash);
  }
  return ".";
}

SkMatrix centredFit(const SkRect& from, const SkRect& to) {
  SkMatrix m;
  m.setRectToRect(from, to, SkMatrix::kCenter_ScaleToFit);
  return m;
}

// Rounds to the nearest whole number and limits it to 16 bits: 2.5 gives 3, -4 gives 0, 70000
// gives 65535. The negated comparison sends NaN to 0 too, since casting it would be undefined.
uint16_t clampedCoordinate(float v) {
  const float r = std::floor(v + 0.5f);
  if (!(r > 0)) return 0;
  if (r >= 65535) return 65535;
  return uint16_t(r);
}

std::string polylineText(const std::vector<SkPoint>& points) {
  std::string out;
  for (size_t i = 0; i < points.size(); ++i)
    out += fmt::format("{}{} {}", i ? "L" : "M", points[i].fX, points[i].fY);
  return out;
}

}  // namespace

std::string& OcrRebuild::resourceDir() {
  // Worked out on the first call and then kept; a caller that assigns through the reference must
  // do so before the model is loaded.
  static std::string dir = libraryDir();
  return dir;
}

std::string OcrRebuild::debugConfigPath() {
  // The user's own configuration folder, never a folder shared between users.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // A relative XDG_CONFIG_HOME is ignored in favour of HOME. If neither is absolute the result is
  // empty, which initOCR treats as having no configuration.
  if (xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    base = std::string(home) + "/.config";
  } else {
    return std::string();
  }
  return base + "/rezizodivi/rezizodivi.json";
}

void* loadGraphFromResource(size_t& length) {
  length = 0;
  const std::string path = OcrRebuild::resourceDir() + "/geometry.pkg";
  // Opening at the end lets tellg report the file size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (in) {
    std::streamoff size = in.tellg();
    if (size > 0) length = size_t(size);
  }
  logger::logI("<loadGraphFromResource> resource length: %d", int(length));
  // malloc(0) may return null, so at least one byte is requested and null means only that
  // allocation failed. A missing file thus gives a non-null buffer with length 0: callers must
  // check the length and still free the buffer.
  void* buffer = std::malloc(length ? length : 1);
  if (!buffer) {
    logger::logE("<loadGraphFromResource> malloc failed");
    length = 0;
    return nullptr;
  }
  if (length) {
    in.seekg(0);
    // A short read counts as no data, so a truncated model never reaches the engine.
    if (!in.read(static_cast<char*>(buffer), std::streamsize(length))) length = 0;
  }
  return buffer;
}

void OnOcrLogging(int level, const char* text) {
  // The text is passed as an argument to "%s", so percent signs in it are not read as format
  // directives.
  const char* t = text ? text : "";
  switch (level) {
    case 1:
    case 2:
      logger::logE("%s", t);
      break;
    case 3:
      logger::logW("%s", t);
      break;
    case 4:
      logger::logI("%s", t);
      break;
    case 5:
      logger::logD("%s", t);
      break;
    default:
      break;
  }
}

OcrRebuild* OcrRebuild::instance() { return Singleton<OcrRebuild>::instance(); }

void OcrRebuild::destroyInstance() {
  std::unique_ptr<OcrRebuild> p = Singleton<OcrRebuild>::release();
  // The destructor run at the end of this scope calls deinitOCR again, which then returns at once
  // because the pointer is already null.
  if (p) p->deinitOCR();
}

OcrRebuild::OcrRebuild() = default;

OcrRebuild::~OcrRebuild() {
  // The writer holds a plain pointer to the stream, so it must close the root element and go away
  // before the stream does.
  if (fSaveWriter) {
    fSaveWriter->endElement();
    fSaveWriter->flush();
    fSaveWriter.reset();
    fSaveStream->flush();
    fSaveStream.reset();
  }
  deinitOCR();
}

bool OcrRebuild::initOCR() {
  logger::logI("<OcrRebuild>: create hand write recognizer");
  hwsdk_set_logger(OnOcrLogging);
  hwsdk_set_log_level(3);
  fRecognizer = hwsdk_create_hw_recor();
  if (!fRecognizer) {
    logger::logE("<OcrRebuild>: create hand write recognizer failed");
    return false;
  }
  size_t length = 0;
  void* buffer = loadGraphFromResource(length);
  if (!buffer || length == 0) {
    logger::logE("<OcrRebuild>: load ocr model resource failed! len:%u", unsigned(length));
    std::free(buffer);
    return false;
  }
  const bool loaded = fRecognizer->load_model(static_cast<const unsigned char*>(buffer), length);
  // Freed here for both outcomes, before the result is looked at, so the later returns have
  // nothing to release.
  std::free(buffer);
  if (!loaded) {
    logger::logI("<OcrRebuild>: load model failed");
    return false;
  }
  logger::logI("<OcrRebuild>: code_version : %s model_version : %s ", fRecognizer->code_version(),
               fRecognizer->model_version());
  if (!fRecognizer->set_points_type(0)) {
    logger::logI("<OcrRebuild>: set points type error");
    return false;
  }
  if (!fRecognizer->set_engine_mode(3)) {
    logger::logI("<OcrRebuild>: set engine mode error");
    return false;
  }
  logger::logI("<OcrRebuild>: init ocr succ");

  const std::string config = debugConfigPath();
  std::ifstream in(config);
  if (!config.empty() && in) {
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json j = bounded_json::parse<nlohmann::json>(text.str());
    // Anything but an object with a string under this key leaves fSaveDir empty, and an empty
    // folder turns the saving off.
    if (j.is_object()) {
      auto it = j.find("save ocr graph path");
      if (it != j.end() && it->is_string()) fSaveDir = it->get<std::string>();
    }
    logger::logI("<OcrRebuild>: rezizodivi config file : %s. ocr save file path : %s", config, fSaveDir);
  } else {
    logger::logI("<OcrRebuild>: rezizodivi config file : %s. not exist", config);
  }
  return true;
}

void OcrRebuild::deinitOCR() {
  if (!fRecognizer) return;
  logger::logI("<OcrRebuild>: destroy dector");
  // The model is unloaded while the recognizer still exists. fInitialised is left set, so after
  // this doRecognize does not set the engine up again by itself.
  fRecognizer->unload_model();
  hwsdk_destroy_hw_recor(fRecognizer);
  fRecognizer = nullptr;
}

std::string OcrRebuild::recognize(const std::vector<SkPoint>& points, int width, int height, int& category) {
  SkMatrix back;
  std::vector<uint16_t> buffer;
  // The second conversion runs only if the first refuses the points. When the first succeeds, back
  // keeps its initial identity and the result needs no mapping.
  if (!doConvertPoints(buffer, points) &&
      !doConvertUniformedPoints(buffer, back, points, SkRect::MakeWH(float(width), float(height)))) {
    logger::logE("<OcrRebuild>: uniform pre-ocr data failed. pts count %d", int(points.size()));
    return std::string();
  }
  std::string text = doRecognize(buffer, category, back);
  // Recognitions that gave no shape are saved too, with an empty result path; strokes that could
  // not be encoded returned earlier and are not.
  maybeSaveOcrData(points, text);
  return text;
}

bool OcrRebuild::doConvertPoints(std::vector<uint16_t>& buffer, const std::vector<SkPoint>& points) {
  buffer.clear();
  for (const auto& p : points) {
    const float rx = std::floor(p.fX + 0.5f), ry = std::floor(p.fY + 0.5f);
    if (!(rx >= 0 && rx <= 65534 && ry >= 0 && ry <= 65534)) return false;
    // Only points within 0.1 of whole coordinates are taken as they are: 12.05 becomes 12, while
    // 12.3 refuses the whole stroke. The pairs already written do no harm, because the other
    // conversion clears the buffer.
    if (std::fabs(p.fX - rx) > 0.1f || std::fabs(p.fY - ry) > 0.1f) return false;
    buffer.push_back(uint16_t(rx));
    buffer.push_back(uint16_t(ry));
  }
  buffer.push_back(kStrokeEnd);
  buffer.push_back(0);
  return true;
}

bool OcrRebuild::doConvertUniformedPoints(std::vector<uint16_t>& buffer, SkMatrix& back,
                                          const std::vector<SkPoint>& points, const SkRect& target) {
  SkPath path = SkPath::Polygon(points.data(), int(points.size()), false);
  const SkRect b = path.computeTightBounds();
  // A stroke without width or height cannot be scaled to the target, so an exactly horizontal or
  // vertical line is refused here. The negated comparisons refuse NaN bounds as well.
  if (!(b.fRight > b.fLeft) || !(b.fBottom > b.fTop) || !b.isFinite()) return false;
  SkMatrix t;
  // One scale serves both axes and the rest is centred: bounds (0.5, 0.5) to (10.5, 20.5) in a 100
  // by 100 target get scale 5 and fill x from 25 to 75. The inverse then takes x 25 back to 0.5.
  if (t.setRectToRect(b, target, SkMatrix::kCenter_ScaleToFit)) path.transform(t);
  if (t.isIdentity()) {
    back.reset();
  } else if (!t.invert(&back)) {
    logger::logE("<OcrRebuild>: uniform svg path failed. unifrom %s", model::matrixText(t));
    return false;
  }
  buffer.clear();
  for (int i = 0; i < path.countPoints(); ++i) {
    const SkPoint p = path.getPoint(i);
    buffer.push_back(clampedCoordinate(p.fX));
    buffer.push_back(clampedCoordinate(p.fY));
  }
  buffer.push_back(kStrokeEnd);
  buffer.push_back(0);
  return true;
}

std::string OcrRebuild::doRecognize(const std::vector<uint16_t>& buffer, int& category, const SkMatrix& back) {
  const auto t0 = std::chrono::steady_clock::now();
  if (!fInitialised) {
    // Set before the attempt, so a failed setup is not repeated for every stroke. The timer is
    // already running, so the first logged time includes loading the model.
    fInitialised = true;
    initOCR();
  }
  if (!fRecognizer) {
    logger::logE("<OcrRebuild>: whithout hand write recognizer.");
    return std::string();
  }
  // The recognizer is reused between strokes, so the points of the previous one have to go first.
  if (!fRecognizer->clear_points()) {
    logger::logE("<OcrRebuild>: clear_points failed.");
    return std::string();
  }
  // No length is passed, which is why both conversions must finish the buffer with the closing
  // pair.
  if (!fRecognizer->append_points(buffer.data())) {
    logger::logE("<OcrRebuild>: append_points failed. points size %u", unsigned(buffer.size()));
    return std::string();
  }
  ocr_engine::HwRecorIntface::RecoGraphicItem item;
  if (!fRecognizer->reco_graphic(item)) {
    logger::logE("<OcrRebuild>: reco_graphic failed.");
    return std::string();
  }
  for (int c : item.graph_ids) {
    // The last id wins. With no ids the caller's category stays untouched, so callers should
    // initialise it.
    category = c;
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    logger::logI("<OcrRebuild>: reco_graphic graph category is %d. time consumed %lldms", c, ms);
  }
  // The category has been set by now, so a caller can receive one together with an empty path.
  if (item.graph_ids.empty() || item.graph_ids.back() == 8) return std::string();
  // A single unset flag discards the whole shape, not just its own part.
  for (size_t j = 0; j < item.rebuild_flags.size(); ++j) {
    if (!item.rebuild_flags[j]) {
      logger::logW("<OcrRebuild>: reco_graphic rebuild flag is unset. index:%u of total:%u, graph id:%d", unsigned(j),
                   unsigned(item.rebuild_flags.size()), category);
      return std::string();
    }
  }
  std::string out;
  for (const auto& list : item.points) {
    // Each list holds x and y in turn, and a leftover odd value is ignored. Only the first point
    // of all gets "M", so the lists join into one outline: {10,10,50,10} and {50,40} with an
    // identity matrix give "M10 10L50 10L50 40Z".
    for (size_t i = 0; i + 1 < list.size(); i += 2) {
      const SkPoint p = back.mapXY(list[i], list[i + 1]);
      out += fmt::format("{}{} {}", out.empty() ? "M" : "L", p.fX, p.fY);
    }
  }
  if (!out.empty()) out += "Z";
  return out;
}

void OcrRebuild::maybeOpenOcrFile() {
  if (fSaveWriter) {
    fSaveWriter->endElement();
    fSaveWriter->flush();
    fSaveWriter.reset();
  }
  if (fSaveStream) {
    fSaveStream->flush();
    fSaveStream.reset();
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string stem = fSaveDir + "/ocr " + fmt::format("{:%Y-%m-%d %H-%M-%S}", local);
  std::string path = stem + ".svg";
  // A hundred recognitions can take less than a second; the next file must not replace the last.
  for (int n = 2; std::ifstream(path).good() && n < 1000; ++n) path = stem + " (" + std::to_string(n) + ").svg";
  logger::logI("<OcrRebuild>: save ocr data to file : %s", path);
  auto stream = std::make_unique<SkFILEWStream>(path.c_str());
  // On failure writer and stream stay null, and saving pauses until the count reaches the next
  // multiple of 100.
  if (!stream->isValid()) {
    logger::logE("<OcrRebuild>: export ocr data failed! cannot open file %s.", path);
    return;
  }
  fSaveStream = std::move(stream);
  // The stream must already be in its member, as the writer keeps using this pointer until the
  // next file is opened or the instance ends.
  fSaveWriter = std::make_unique<SkXMLStreamWriter>(fSaveStream.get(), SkXMLStreamWriter::kNoPretty_Flag);
  fSaveWriter->startElement("svg");
  fSaveWriter->addAttribute("xmlns", "http://www.w3.org/2000/svg");
  fSaveWriter->addAttribute("xmlns:xlink", "http://www.w3.org/1999/xlink");
}

void OcrRebuild::maybeSaveOcrData(const std::vector<SkPoint>& points, const std::string& path) {
  if (fSaveDir.empty()) return;
  const uint64_t k = fSavedCount++;
  // Counts 0, 100, 200 and so on start a new file, so the first save opens one.
  if (k % 100 == 0) maybeOpenOcrFile();
  if (!fSaveWriter) return;
  fSaveWriter->startElement("g");
  fSaveWriter->addAttribute("stroke-width", "1");
  fSaveWriter->addAttribute("fill", "none");
  SkRect bounds = SkPath::Polygon(points.data(), int(points.size()), false).getBounds();
  if (!points.empty() && bounds.isFinite()) {
    const uint64_t c = fSavedCount - 1;
    // Places the drawing in a ten by ten grid of cells 100 units wide: count 237 gives column 7
    // and row 3, the cell from (700, 300) to (800, 400).
    const float column = float(c % 10), row = float((c / 10) % 10);
    const SkMatrix t =
        centredFit(bounds, SkRect::MakeLTRB(100 * column, 100 * row, 100 * column + 100, 100 * row + 100));
    // The transform sits on the group, so stroke and result, both in page coordinates, are scaled
    // alike and can be compared on top of each other.
    fSaveWriter->addAttribute("transform", model::matrixText(t).c_str());
  }
  fSaveWriter->startElement("path");
  fSaveWriter->addAttribute("d", polylineText(points).c_str());
  fSaveWriter->addAttribute("stroke", "black");
  fSaveWriter->endElement();
  fSaveWriter->startElement("path");
  fSaveWriter->addAttribute("d", path.c_str());
  fSaveWriter->addAttribute("stroke", "red");
  fSaveWriter->endElement();
  // Closes the group only; the root element stays open for the next recognition.
  fSaveWriter->endElement();
}
