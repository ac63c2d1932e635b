/*
 * Builds the JSON texts that the rezizodivi's operations take: start configuration, drawing
 * attributes, permissions and commands. config() merges fixed attributes, the engine's information
 * and the caller's values in one pass, and throws when a required value is missing. The graph and
 * permission builders hold state: their setters change it and return the builder for chaining, and
 * toJsonString() writes all of it without resetting, so earlier settings carry over into later
 * texts. The command builder derives each text from its arguments alone. Keys keep their insertion
 * order because Json is an ordered_json.
 */
#include "app/meeting/channels/rezizodivi_wrapper/zk_rtc_rezizodivi_builders.h"

#include <nlohmann/json.hpp>

#include "platform/bounded_json/bounded_json.h"

using Json = nlohmann::ordered_json;

// Built once on first use from the defaults of ConfigAttrs, then shared read-only.
const ConfigAttrs& graphAttrs() {
  static const ConfigAttrs attrs;
  return attrs;
}

std::string ZKRtcRezizOdiviConfigBuilder::config(const std::string& rtcInfo,
                                                 const std::string& nickname,
                                                 bool annotate) const {
  const ConfigAttrs& a = configAttrs();
  // These go in first so that rtcInfo can override them further down: a "DisableMSAA" in rtcInfo
  // replaces the value set here.
  Json map = {
      {"PickShapeMargin", a.PickShapeMargin},
      {"TouchMistake", a.TouchMistake},
      {"IndicateNameMaxLength", a.IndicateNameMaxLength},
      {"BSplineSmoothing", a.BSplineSmoothing},
      {"BSplineStreamline", a.BSplineStreamline},
      {"StylusSimulatePressure", a.StylusSimulatePressure},
      {"StylusThinning", a.StylusThinning},
      {"StylusSmoothing", a.StylusSmoothing},
      {"StylusStreamline", a.StylusStreamline},
      {"StylusTaperStart", a.StylusTaperStart},
      {"StylusTaperEnd", a.StylusTaperEnd},
      {"EditorWidth", a.EditorWidth},
      {"EditorCursorColor", a.EditorCursorColor},
      {"DebugStrokeWidth", a.DebugStrokeWidth},
      {"DebugPickShape", a.DebugPickShape},
      {"TranslucentPainting", a.TranslucentPainting},
      {"DisableOpenGLOnWindows", a.DisableOpenGLOnWindows},
      {"DisableMSAA", a.DisableMSAA},
  };
  const Json info = bounded_json::parseOrThrow<Json>(rtcInfo);
  if (!info.is_object()) throw RezizOdiviConfigError("not an object");
  for (const char* key : {"rezizodiviId", "localUserName", "sponsorUserName", "roomId", "confId",
                          "confUserId", "devType"}) {
    // Only presence is checked: a missing "roomId" and a null one both throw "not roomId", while
    // an empty text or a value of another type passes.
    auto it = info.find(key);
    if (it == info.end() || it->is_null()) throw RezizOdiviConfigError(std::string("not ") + key);
  }
  if (nickname.empty()) throw RezizOdiviConfigError("not localUserNickname");
  // Copies everything in rtcInfo, not just the required keys, so extra fields end up in the
  // configuration too. The four assignments below must stay after this loop to win: with
  // "renderFps" 60 in rtcInfo, the result still holds 30.
  for (const auto& [key, value] : info.items()) map[key] = value;
  map["localUserNickname"] = nickname;
  map["annotate"] = annotate;
  map["bIsFrontRender"] = true;
  map["renderFps"] = 30;
  return bounded_json::dump(map);
}

// The attributes each new builder starts with. "graph" and "polygon-side-count" have no entry
// here, so they are absent from the text until their setters run.
struct ZKRtcRezizOdiviGraphBuilder::Attrs {
  Json map = {
      {"stroke", "#000000"},       {"stroke-width", 2.5},         {"stroke-opacity", 1.0},
      {"stroke-linecap", "round"}, {"stroke-linejoin", "round"},  {"stroke-dasharray", "none"},
      {"fill", "none"},            {"fill-opacity", 1.0},         {"font-size", 18.0},
      {"font-style", "normal"},    {"font-weight", "normal"},     {"font-color", "normal"},
      {"text-anchor", "start"},
  };
};

ZKRtcRezizOdiviGraphBuilder::ZKRtcRezizOdiviGraphBuilder() : attrs_(std::make_unique<Attrs>()) {}
// Defaulted here, where Attrs is complete, because unique_ptr cannot delete an incomplete type.
ZKRtcRezizOdiviGraphBuilder::~ZKRtcRezizOdiviGraphBuilder() = default;
// Copies the map itself, so a change to one builder does not show in the other; the unique_ptr
// member would otherwise rule out copying.
ZKRtcRezizOdiviGraphBuilder::ZKRtcRezizOdiviGraphBuilder(const ZKRtcRezizOdiviGraphBuilder& o)
    : attrs_(std::make_unique<Attrs>(*o.attrs_)) {}
ZKRtcRezizOdiviGraphBuilder& ZKRtcRezizOdiviGraphBuilder::operator=(
    const ZKRtcRezizOdiviGraphBuilder& o) {
  // The new map is copied before the old one is released, so assigning a builder to itself works.
  attrs_ = std::make_unique<Attrs>(*o.attrs_);
  return *this;
}

ZKRtcRezizOdiviGraphBuilder& ZKRtcRezizOdiviGraphBuilder::setGraph(const std::string& v) {
  attrs_->map["graph"] = v;
  return *this;
}
ZKRtcRezizOdiviGraphBuilder& ZKRtcRezizOdiviGraphBuilder::setStroke(const std::string& v) {
  attrs_->map["stroke"] = v;
  return *this;
}
ZKRtcRezizOdiviGraphBuilder& ZKRtcRezizOdiviGraphBuilder::setStrokeWidth(double v) {
  attrs_->map["stroke-width"] = v;
  return *this;
}
// Stored as given, with no range check here; the same holds for the other numeric setters.
ZKRtcRezizOdiviGraphBuilder& ZKRtcRezizOdiviGraphBuilder::setStrokeOpacity(double v) {
  attrs_->map["stroke-opacity"] = v;
  return *this;
}
ZKRtcRezizOdiviGraphBuilder& ZKRtcRezizOdiviGraphBuilder::setStrokeLineCap(const std::string& v) {
  attrs_->map["stroke-linecap"] = v;
  return *this;
}
ZKRtcRezizOdiviGraphBuilder& ZKRtcRezizOdiviGraphBuilder::setFill(const std::string& v) {
  attrs_->map["fill"] = v;
  return *this;
}
ZKRtcRezizOdiviGraphBuilder& ZKRtcRezizOdiviGraphBuilder::setFillOpacity(double v) {
  attrs_->map["fill-opacity"] = v;
  return *this;
}
// The count stays in the text after a later setGraph(), since the setters only write keys and do
// not remove them.
ZKRtcRezizOdiviGraphBuilder& ZKRtcRezizOdiviGraphBuilder::setPolygonSideCount(int64_t v) {
  attrs_->map["polygon-side-count"] = v;
  return *this;
}
ZKRtcRezizOdiviGraphBuilder& ZKRtcRezizOdiviGraphBuilder::setFontSize(double v) {
  attrs_->map["font-size"] = v;
  return *this;
}
ZKRtcRezizOdiviGraphBuilder& ZKRtcRezizOdiviGraphBuilder::setFontColor(const std::string& v) {
  attrs_->map["font-color"] = v;
  return *this;
}
ZKRtcRezizOdiviGraphBuilder& ZKRtcRezizOdiviGraphBuilder::setFontStyle() {
  attrs_->map["font-style"] = "normal";
  return *this;
}
std::string ZKRtcRezizOdiviGraphBuilder::toJsonString() const {
  return bounded_json::dump(attrs_->map);
}

ZKRtcRezizOdiviPermissionBuilder& ZKRtcRezizOdiviPermissionBuilder::setCanManipulateOthersElement(
    bool v) {
  canManipulateOthersElement_ = v;
  return *this;
}
ZKRtcRezizOdiviPermissionBuilder& ZKRtcRezizOdiviPermissionBuilder::setShowNickNameWhenIDrawing(
    bool v) {
  showNickNameWhenIDrawing_ = v;
  return *this;
}
ZKRtcRezizOdiviPermissionBuilder&
ZKRtcRezizOdiviPermissionBuilder::setShowNickNameWhenOthersDrawing(bool v) {
  showNickNameWhenOthersDrawing_ = v;
  return *this;
}
// Writes all three flags each time, changed or not, so the text is a full set of permissions and
// not a difference.
std::string ZKRtcRezizOdiviPermissionBuilder::toJsonString() const {
  return bounded_json::dump(
      Json{{"CanManipulateOthersElement", canManipulateOthersElement_},
           {"ShowNickNameWhenIDrawing", showNickNameWhenIDrawing_},
           {"ShowNickNameWhenOthersDrawing", showNickNameWhenOthersDrawing_}});
}

// One shared instance is enough, as the commands are const and keep nothing between calls.
ZKRtcRezizOdiviCommandBuilder& ZKRtcRezizOdiviCommandBuilder::wbCommandBuilder() {
  static ZKRtcRezizOdiviCommandBuilder builder;
  return builder;
}

// The inner braces form a key and value pair, which nlohmann turns into an object:
// {"command":"undo"}.
std::string ZKRtcRezizOdiviCommandBuilder::undo() const {
  return bounded_json::dump(Json{{"command", "undo"}});
}
std::string ZKRtcRezizOdiviCommandBuilder::redo() const {
  return bounded_json::dump(Json{{"command", "redo"}});
}
std::string ZKRtcRezizOdiviCommandBuilder::clearAll() const {
  return bounded_json::dump(Json{{"command", "clear all"}});
}
std::string ZKRtcRezizOdiviCommandBuilder::clearOthers() const {
  return bounded_json::dump(Json{{"command", "clear others"}});
}
// The users "a" and "b" give "userIDs":["a","b"]; an empty list gives an empty array, not a
// missing key.
std::string ZKRtcRezizOdiviCommandBuilder::clearSomeone(
    const std::vector<std::string>& userIds) const {
  return bounded_json::dump(Json{{"command", "clear someone"}, {"userIDs", userIds}});
}
// Going through Json escapes quotes and backslashes in the name, which plain string joining would
// not.
std::string ZKRtcRezizOdiviCommandBuilder::changeNickname(const std::string& name) const {
  return bounded_json::dump(Json{{"command", "change nickname"}, {"nickname", name}});
}
