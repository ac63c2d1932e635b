// The shape model's build tool, driven by scripts/train_shape_model:
//   features  generated figures as the rebuilder's normalised features, for training
//   package   trained weights into the engine's model file, wrapped in the resource package
//   probe     the engine's outputs for given features, to check the trained network against it
//   evaluate  a package's classes on generated figures, with the confusion table
//   fixtures  the held-out figures the tests draw
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rezizodivi/ocr_engine/ocr_infer.h"
#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "rezizodivi/shape/tools/figure_generator.h"
#include "rezizodivi/shape/tools/shape_evaluation.h"
#include "rezizodivi/shape/tools/shape_model.h"

namespace {

using namespace shapegen;

// Returns 2, which main passes on as the exit status, to tell wrong arguments from a run that
// failed with 1.
int usage() {
  std::cerr << "usage: shape_model_tool features --seed S --first F --count N --habits "
               "training|held-out --out FILE\n"
               "       shape_model_tool package --weights FILE --out FILE [--threshold T]\n"
               "       shape_model_tool probe --package FILE --features FILE --out FILE\n"
               "       shape_model_tool evaluate --package FILE --seed S --count N --habits "
               "training|held-out\n"
               "       shape_model_tool fixtures --out DIR\n";
  return 2;
}

// Options as name and value pairs, read from the third argument on, after the program and the
// command. "--seed 7" is stored as seed = 7; a name without a value makes parse fail, and a
// repeated option keeps its last value. Unknown names are accepted and simply not looked up.
struct Args {
  std::map<std::string, std::string> values;
  bool parse(int argc, char** argv) {
    for (int i = 2; i < argc; i += 2) {
      if (std::strncmp(argv[i], "--", 2) != 0 || i + 1 >= argc) return false;
      values[argv[i] + 2] = argv[i + 1];
    }
    return true;
  }
  bool has(const std::string& k) const { return values.count(k) > 0; }
  std::string text(const std::string& k) const { return has(k) ? values.at(k) : std::string(); }
  // The fallback applies only when the option is absent; text that does not start with a number
  // gives 0.
  uint64_t number(const std::string& k, uint64_t fallback = 0) const {
    return has(k) ? std::strtoull(values.at(k).c_str(), nullptr, 10) : fallback;
  }
};

// An empty file succeeds with an empty string, so callers must check the content themselves.
bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return bool(in) || in.eof();
}

// Written under a new name and renamed, so that a stopped run leaves no half file.
bool writeFile(const std::string& path, const std::string& bytes) {
  // The temporary file lies beside the target, so the rename stays within one directory.
  const std::string temporary = path + ".partial";
  {
    // The inner block closes the stream before the rename. The flush is checked as well, because a
    // full disk may show only when buffered bytes are written out.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), std::streamsize(bytes.size())) || !out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  return !ec;
}

// A missing option arrives as an empty name and is refused like an unknown one; habits is then
// left unset.
bool habitsOf(const std::string& name, Habits& habits) {
  if (name == "training")
    habits = Habits::kTraining;
  else if (name == "held-out")
    habits = Habits::kHeldOut;
  else
    return false;
  return true;
}

void putU32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

// "SHPF", the figure count, then per figure its class, its frame count and the frames.
int features(const Args& a) {
  // Each record starts with the figure's index, then its class and frame count, then 8 floats per
  // frame: 5 frames take 12 + 160 = 172 bytes. probe reads this same layout.
  Habits habits;
  if (!a.has("out") || !a.has("count") || !habitsOf(a.text("habits"), habits)) return usage();
  const uint64_t seed = a.number("seed"), first = a.number("first"), count = a.number("count");
  // At least one worker is needed, or no figure would be made at all.
  const unsigned threads = unsigned(std::max<uint64_t>(1, a.number("threads", 4)));
  std::vector<std::string> parts(threads);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      // Workers take figures in strides: with 4 threads and a count of 10, worker 1 makes 1, 5 and
      // 9. A worker appends only to its own part, so no lock is needed.
      for (uint64_t i = t; i < count; i += threads) {
        const Figure f = drawFigure(seed, first + i, habits);
        const std::vector<float> feats = figureFeatures(f);
        std::string& out = parts[t];
        putU32(out, uint32_t(first + i));
        putU32(out, uint32_t(f.kind));
        putU32(out, uint32_t(feats.size() / kFeatureWidth));
        out.append(reinterpret_cast<const char*>(feats.data()), feats.size() * sizeof(float));
      }
    });
  // The parts may be read only after all workers have ended.
  for (auto& w : workers) w.join();
  std::string out = "SHPF";
  putU32(out, uint32_t(count));
  // Records are grouped by worker and so not in index order: 4 threads and 10 figures give 0, 4,
  // 8, 1, 5, 9, 2, 6, 3, 7. The order depends on the thread count but not on timing, and readers
  // go by the stored index.
  for (const auto& p : parts) out += p;
  if (!writeFile(a.text("out"), out)) {
    std::cerr << "cannot write " << a.text("out") << "\n";
    return 1;
  }
  return 0;
}

int package(const Args& a) {
  if (!a.has("weights") || !a.has("out")) return usage();
  std::string bytes, error;
  Weights weights;
  if (!readFile(a.text("weights"), bytes) || !parseWeights(bytes, weights, error)) {
    // parseWeights sets a reason whenever it fails, so an empty one means that the file itself
    // could not be read.
    std::cerr << a.text("weights") << ": " << (error.empty() ? "cannot be read" : error) << "\n";
    return 1;
  }
  const std::vector<uint8_t> model = modelFromWeights(weights, error);
  if (model.empty()) {
    std::cerr << a.text("weights") << ": " << error << "\n";
    return 1;
  }
  PackageSettings settings;
  // Without the option the package keeps the default threshold of PackageSettings, 0.5.
  if (a.has("threshold"))
    settings.rebuild_thred = std::strtof(a.text("threshold").c_str(), nullptr);
  if (!writeFile(a.text("out"), shapePackage(model, settings))) {
    std::cerr << "cannot write " << a.text("out") << "\n";
    return 1;
  }
  return 0;
}

// Per figure of a features file: its frame scores, the first step's label probabilities from
// the start label, and the second step's for two hypotheses that continue with the figure's
// own label and with the end label.
int probe(const Args& a) {
  std::string package_bytes, feature_bytes;
  if (!readFile(a.text("package"), package_bytes) || !readFile(a.text("features"), feature_bytes) ||
      !a.has("out"))
    return usage();
  ocr_engine::PkgResourceParser parser;
  ocr_engine::OcrInfer infer;
  std::string tag = "graph_model";
  // The engine is set up for two hypotheses and three steps, enough for the two decoder steps
  // taken below.
  if (parser.init(reinterpret_cast<const unsigned char*>(package_bytes.data()),
                  package_bytes.size()) != 0 ||
      infer.init(&parser, tag, 2, 3) != 0 || infer.set_tag(0) != 0) {
    std::cerr << "the package's model does not load\n";
    return 1;
  }
  if (feature_bytes.size() < 8 || feature_bytes.compare(0, 4, "SHPF") != 0) {
    std::cerr << "not a features file\n";
    return 1;
  }
  // Skips the four-byte mark and the figure count. The count is not used: the loop runs for as
  // long as a whole record head remains.
  size_t at = 8;
  std::string out;
  while (at + 12 <= feature_bytes.size()) {
    uint32_t head[3];
    std::memcpy(head, feature_bytes.data() + at, 12);
    at += 12;
    const size_t floats = size_t(head[2]) * kFeatureWidth;
    // Compared with the bytes left before anything is allocated or copied; a record that is cut
    // short ends the loop.
    if (floats * 4 > feature_bytes.size() - at) break;
    std::vector<float> feats(floats);
    std::memcpy(feats.data(), feature_bytes.data() + at, floats * 4);
    at += floats * 4;
    std::vector<float> frames(size_t(head[2]) * kFrameClasses), step0(2 * kVocabulary),
        step1(2 * kVocabulary);
    // Decoder states of the two hypotheses. The null ones stand for a fresh start; the first step
    // fills next, and the second reads next and writes into in, so the two arrays swap roles.
    void* in[2] = {nullptr, nullptr};
    void* next[2] = {nullptr, nullptr};
    int labels[2] = {kStartLabel, kStartLabel};
    // Clears what the previous figure left in the engine before the next one is encoded.
    infer.reset();
    if (infer.ocr_encoder(feats.data(), int(head[2]), kFeatureWidth, frames.data(),
                          long(frames.size())) != 0 ||
        infer.ocr_decode(in, labels, next, step0.data(), 2, long(step0.size())) != 0) {
      std::cerr << "figure " << head[0] << ": the engine failed\n";
      return 1;
    }
    // The first hypothesis continues with the figure's true label, so class 2 becomes label 7.
    // Feeding the known label instead of the decoded one keeps the comparison with the trained
    // network independent of a wrong guess.
    labels[0] = int(head[1]) + kLabelOffset;
    labels[1] = kEndLabel;
    if (infer.ocr_decode(next, labels, in, step1.data(), 2, long(step1.size())) != 0) {
      std::cerr << "figure " << head[0] << ": the engine failed\n";
      return 1;
    }
    putU32(out, head[0]);
    putU32(out, head[2]);
    out.append(reinterpret_cast<const char*>(frames.data()), frames.size() * 4);
    // Only the first row of step0 is kept, as both hypotheses began with the same label and an
    // empty state. step1 is written with both rows. A figure of 5 frames takes 8 + 200 + 56 + 112
    // = 376 bytes.
    out.append(reinterpret_cast<const char*>(step0.data()), kVocabulary * 4);
    out.append(reinterpret_cast<const char*>(step1.data()), step1.size() * 4);
  }
  return writeFile(a.text("out"), out) ? 0 : 1;
}

// Loads the package, runs the evaluation and prints the table with both rates.
int evaluateCommand(const Args& a) {
  Habits habits;
  std::string bytes, error;
  if (!readFile(a.text("package"), bytes) || !habitsOf(a.text("habits"), habits)) return usage();
  Classifier classifier;
  if (!classifier.load(bytes, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  Evaluation e;
  const bool ok = evaluate(classifier, a.number("seed"), a.number("first"), a.number("count", 1000),
                           habits, e, error);
  // The results are printed even when some figures failed; the failures then go to the error
  // stream and make the exit status 1.
  std::cout << e.table() << "accuracy " << e.accuracy() << "\nrefused " << e.refused() << "\n";
  if (!ok) std::cerr << error << "\n";
  return ok ? 0 : 1;
}

// The tests' figures: drawn with the held-out habits from seeds of their own.
int fixtures(const Args& a) {
  if (!a.has("out")) return usage();
  // sort names the kind of no-shape drawing and is null for real shapes, for which an empty string
  // is passed on.
  struct Fixture {
    const char* name;
    int kind;
    const char* sort;
    uint64_t seed;
  };
  const Fixture list[] = {
      {"rectangle", kRectangle, nullptr, 90001}, {"ellipse", kEllipse, nullptr, 90002},
      {"triangle", kTriangle, nullptr, 90003},   {"arrow", kArrow, nullptr, 90004},
      {"line", kNoShape, "line", 90005},         {"scribble", kNoShape, "scribble", 90006}};
  // Must come first, since writeFile does not create directories. A directory that already exists
  // is fine.
  std::filesystem::create_directories(a.text("out"));
  for (const Fixture& f : list) {
    const Figure figure =
        drawOneStroke(f.kind, f.sort ? f.sort : "", f.seed, Habits::kHeldOut, 240);
    if (!writeFile(a.text("out") + "/" + f.name + ".txt", figureText(figure))) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Checked before parse, so that argv[1] is known to be there when the command is read.
  if (argc < 2) return usage();
  Args a;
  if (!a.parse(argc, argv)) return usage();
  ocr_engine::ocr_log_set_level(2);
  const std::string command = argv[1];
  if (command == "features") return features(a);
  if (command == "package") return package(a);
  if (command == "probe") return probe(a);
  if (command == "evaluate") return evaluateCommand(a);
  if (command == "fixtures") return fixtures(a);
  // An unknown command ends like wrong options do, with the usage text and status 2.
  return usage();
}
