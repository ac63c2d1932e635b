#pragma once
// Shape recognition of plain-pen strokes: sets the recognition engine up once per process from
// the model package beside the library, encodes a stroke into the engine's 16-bit point space,
// maps the rebuilt shape back into page coordinates and writes it as SVG path data. When the
// per-user debug configuration names a folder, every recognition is also drawn into SVG files
// there, 100 to a file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/geom/sk_matrix.h"
#include "rezizodivi/hwsdk/hwsdk.h"

class SkFILEWStream;
class SkXMLStreamWriter;

class OcrRebuild {
 public:
  OcrRebuild();
  ~OcrRebuild();

  // The process's instance, made on first use; destroyInstance releases it (the rezizodivi's
  // teardown), and the next use makes a fresh one.
  static OcrRebuild* instance();
  static void destroyInstance();

  bool initOCR();
  void deinitOCR();
  // Path data of the recognised shape in page coordinates, or empty; category is the engine's.
  std::string recognize(const std::vector<SkPoint>& points, int width, int height, int& category);

  bool doConvertPoints(std::vector<uint16_t>& buffer, const std::vector<SkPoint>& points);
  bool doConvertUniformedPoints(std::vector<uint16_t>& buffer, SkMatrix& back, const std::vector<SkPoint>& points,
                                const SkRect& target);
  std::string doRecognize(const std::vector<uint16_t>& buffer, int& category, const SkMatrix& back);
  void maybeSaveOcrData(const std::vector<SkPoint>& points, const std::string& path);
  void maybeOpenOcrFile();

  const std::string& saveDir() const { return fSaveDir; }

  // Where the model package and the debug configuration are looked for: beside the library and
  // in the user's configuration folder; tests point them elsewhere.
  static std::string& resourceDir();
  static std::string debugConfigPath();

 private:
  bool fInitialised = false;
  ocr_engine::HwRecorIntface* fRecognizer = nullptr;
  std::string fSaveDir;
  uint64_t fSavedCount = 0;
  std::unique_ptr<SkFILEWStream> fSaveStream;
  std::unique_ptr<SkXMLStreamWriter> fSaveWriter;
};

// The model package, read whole; free() it. Null (length 0) when it is missing or empty.
void* loadGraphFromResource(size_t& length);
// The engine's log sink.
void OnOcrLogging(int level, const char* text);
