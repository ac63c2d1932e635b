#pragma once
// A scripted recognition engine behind the engine's C entry points, recording what it is given.
#include <string>
#include <vector>

#include "rezizodivi/hwsdk/hwsdk.h"

namespace fakehw {

struct Script {
  bool create = true;      // hwsdk_create_hw_recor gives a recogniser
  bool loadModel = true;   // load_model succeeds
  bool reco = true;        // reco_graphic succeeds
  ocr_engine::HwRecorIntface::RecoGraphicItem item;  // what reco_graphic reports
};

struct Record {
  std::vector<std::vector<uint16_t>> strokes;  // each append_points, up to its end pair
  std::vector<std::string> calls;
  size_t modelBytes = 0;
  int logLevel = -1;
  void (*logger)(int, const char*) = nullptr;
  int live = 0;  // recognisers not yet destroyed
};

Script& script();
Record& record();
void reset();

}  // namespace fakehw
