/*
 * Stands in for the recognition engine: the C entry points hand out a FakeRecognizer whose answers
 * come from the shared Script and whose calls go into the shared Record. Both are process-wide, so
 * a test calls reset() first, then edits the script, runs the code and reads the record.
 */
#include "rezizodivi/model/tests/fake_hwsdk.h"

namespace fakehw {

Script& script() {
  static Script s;
  return s;
}
Record& record() {
  static Record r;
  return r;
}
// Assigns fresh values to the same two objects, so references to them stay valid. The live count
// also returns to 0, so recognisers must be destroyed before a reset or their later destruction
// takes the count below zero.
void reset() {
  script() = Script();
  record() = Record();
}

namespace {
class FakeRecognizer : public ocr_engine::HwRecorIntface {
 public:
  bool load_model(const char*) override { return false; }
  bool load_model(const unsigned char*, unsigned long size) override {
    record().calls.push_back("load_model");
    // The size is noted before the scripted outcome is applied, so a failing load still shows how
    // many bytes arrived.
    record().modelBytes = size;
    loaded_ = script().loadModel;
    return loaded_;
  }
  bool unload_model() override {
    record().calls.push_back("unload_model");
    return true;
  }
  bool enabel() const override { return loaded_; }
  std::string code_version() const override { return "c1"; }
  std::string model_version() const override { return "m1"; }
  bool set_points_type(int t) override { return loaded_ && t == 0; }
  bool set_engine_mode(int m) override { return m == 3; }
  bool clear_points() override {
    record().calls.push_back("clear_points");
    // Fails until a model has loaded, which lets a failed load show up again at the start of a
    // recognition.
    return loaded_;
  }
  bool input_points(const unsigned short*) override { return false; }
  bool append_points(const unsigned short* p) override {
    std::vector<uint16_t> stroke;
    // The loop has no length to go by: the buffer must hold x, y pairs closed by 65535, 0. That
    // end pair is stored too, so a two-point stroke is recorded as six numbers.
    for (size_t i = 0;; i += 2) {
      stroke.push_back(p[i]);
      stroke.push_back(p[i + 1]);
      if (p[i] == 65535 && p[i + 1] == 0) break;
    }
    record().strokes.push_back(stroke);
    return true;
  }
  bool reco_graphic(RecoGraphicItem& item) override {
    record().calls.push_back("reco_graphic");
    if (!script().reco) return false;
    item = script().item;
    return true;
  }
  int reco_wenzi_v1(RecoHzItem*, unsigned int) override { return 0; }
  int reco_wenzi_v1_c(ocr_engine::HwRecoResult*, unsigned int) override { return 0; }
  bool reco_wenzi(RecoHzItem*) override { return false; }
  bool reco_formula(std::u16string&) override { return false; }

 private:
  bool loaded_ = false;
};
}  // namespace

}  // namespace fakehw

extern "C" {
ocr_engine::HwRecorIntface* hwsdk_create_hw_recor() {
  if (!fakehw::script().create) return nullptr;
  ++fakehw::record().live;
  return new fakehw::FakeRecognizer();
}
// Takes null without counting it. It does not record or call unload_model, so an "unload_model"
// entry comes from the caller.
void hwsdk_destroy_hw_recor(ocr_engine::HwRecorIntface* r) {
  if (r) --fakehw::record().live;
  delete r;
}
int hwsdk_set_logger(void (*logger)(int, const char*)) {
  if (!logger) return -1;
  fakehw::record().logger = logger;
  return 0;
}
void hwsdk_set_log_level(int level) { fakehw::record().logLevel = level; }
int hwsdk_get_log_level() { return fakehw::record().logLevel; }
}
