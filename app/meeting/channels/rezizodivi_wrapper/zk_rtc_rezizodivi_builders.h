#pragma once
// The JSON texts that rezizodivi calls carry: the creation configuration,
// drawing attributes, permissions and commands. Keys keep insertion order;
// floats are written with a fraction ("8.0"), integers without.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The configuration refused the RTC engine's information ("not roomId", ...).
class RezizOdiviConfigError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The tuning values of the creation configuration.
struct ConfigAttrs {
  double PickShapeMargin = 8.0;
  double TouchMistake = 3.0;
  int64_t IndicateNameMaxLength = 5;
  double BSplineSmoothing = 0.5;
  double BSplineStreamline = 0.5;
  bool StylusSimulatePressure = false;
  double StylusThinning = 0.72;
  double StylusSmoothing = 0.5;
  double StylusStreamline = 0.5;
  double StylusTaperStart = 0.0;
  double StylusTaperEnd = 0.0;
  int64_t EditorWidth = 400;
  std::string EditorCursorColor = "#3377FF";
  double DebugStrokeWidth = 6.0;
  bool DebugPickShape = false;
  bool TranslucentPainting = false;
  bool DisableOpenGLOnWindows = false;
  bool DisableMSAA = false;
};

// The shared default record.
const ConfigAttrs& graphAttrs();

class ZKRtcRezizOdiviConfigBuilder {
 public:
  static const ConfigAttrs& configAttrs() { return graphAttrs(); }
  // Throws RezizOdiviConfigError for a missing key or an empty nickname, and
  // nlohmann's parse error for information that is no JSON object.
  std::string config(const std::string& rtcInfo, const std::string& nickname,
                     bool annotate) const;
};

class ZKRtcRezizOdiviGraphBuilder {
 public:
  ZKRtcRezizOdiviGraphBuilder();
  ~ZKRtcRezizOdiviGraphBuilder();
  ZKRtcRezizOdiviGraphBuilder(const ZKRtcRezizOdiviGraphBuilder&);
  ZKRtcRezizOdiviGraphBuilder& operator=(const ZKRtcRezizOdiviGraphBuilder&);

  ZKRtcRezizOdiviGraphBuilder& setGraph(const std::string& graph);
  ZKRtcRezizOdiviGraphBuilder& setStroke(const std::string& color);
  ZKRtcRezizOdiviGraphBuilder& setStrokeWidth(double width);
  ZKRtcRezizOdiviGraphBuilder& setStrokeOpacity(double opacity);
  ZKRtcRezizOdiviGraphBuilder& setStrokeLineCap(const std::string& cap);
  ZKRtcRezizOdiviGraphBuilder& setFill(const std::string& color);
  ZKRtcRezizOdiviGraphBuilder& setFillOpacity(double opacity);
  ZKRtcRezizOdiviGraphBuilder& setPolygonSideCount(int64_t count);
  ZKRtcRezizOdiviGraphBuilder& setFontSize(double size);
  ZKRtcRezizOdiviGraphBuilder& setFontColor(const std::string& color);
  ZKRtcRezizOdiviGraphBuilder& setFontStyle();
  std::string toJsonString() const;

 private:
  struct Attrs;
  std::unique_ptr<Attrs> attrs_;
};

class ZKRtcRezizOdiviPermissionBuilder {
 public:
  ZKRtcRezizOdiviPermissionBuilder& setCanManipulateOthersElement(bool value);
  ZKRtcRezizOdiviPermissionBuilder& setShowNickNameWhenIDrawing(bool value);
  ZKRtcRezizOdiviPermissionBuilder& setShowNickNameWhenOthersDrawing(bool value);
  std::string toJsonString() const;

 private:
  bool canManipulateOthersElement_ = false;
  bool showNickNameWhenIDrawing_ = true;
  bool showNickNameWhenOthersDrawing_ = true;
};

class ZKRtcRezizOdiviCommandBuilder {
 public:
  static ZKRtcRezizOdiviCommandBuilder& wbCommandBuilder();
  std::string undo() const;
  std::string redo() const;
  std::string clearAll() const;
  std::string clearOthers() const;
  std::string clearSomeone(const std::vector<std::string>& userIds) const;
  std::string changeNickname(const std::string& name) const;
};
