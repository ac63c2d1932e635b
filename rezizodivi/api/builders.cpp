#include "rezizodivi/api/builders.h"

#include <nlohmann/json.hpp>

#include "platform/bounded_json/bounded_json.h"

namespace rodezi {

using Json = nlohmann::ordered_json;

GraphAttrs gGraphAttrs;
const GraphAttrs gGraphAttrsDefaults;
PermissionFlags gPermissionAttr;
// The pending tool text.
Json onetime;

namespace {

// Compact, UTF-8 as it is, reals in their shortest form (18.0, 2.5); invalid UTF-8 is replaced
// rather than thrown out to the host.
std::string text(const Json& j) { return bounded_json::dump(j); }

// A float counts as changed unless it compares equal, so a NaN is always written.
bool differs(float a, float b) { return !(a == b); }

void merge(const Json& patch) {
  if (!onetime.is_object()) onetime = Json::object();
  onetime.merge_patch(patch);
}

Json textKeys() {
  const GraphAttrs& a = gGraphAttrs;
  const GraphAttrs& d = gGraphAttrsDefaults;
  Json j = {{"font-size", double(a.fontSize)}};
  if (a.fontStyle != d.fontStyle) j["font-style"] = a.fontStyle;
  if (a.fontWeight != d.fontWeight) j["font-weight"] = a.fontWeight;
  if (a.fontColor != d.fontColor) j["font-color"] = a.fontColor;
  if (a.textAlign != d.textAlign) j["text-anchor"] = a.textAlign;
  return j;
}

std::string command(const char* name) { return text(Json{{"command", name}}); }
std::string zorder(const char* action) { return text(Json{{"command", "z-order"}, {"action", action}}); }

}  // namespace

GraphBuilder& GraphBuilder::Graph(std::string name) {
  onetime = Json{{"graph", std::move(name)}};
  return *this;
}

GraphBuilder& GraphBuilder::Stroke() {
  const GraphAttrs& a = gGraphAttrs;
  const GraphAttrs& d = gGraphAttrsDefaults;
  Json j = {{"stroke", a.stroke}, {"stroke-width", double(a.lineWidth)}};
  if (differs(a.strokeOpacity, d.strokeOpacity)) j["stroke-opacity"] = double(a.strokeOpacity);
  if (a.lineCap != d.lineCap) j["stroke-linecap"] = a.lineCap;
  if (a.lineJoin != d.lineJoin) j["stroke-linejoin"] = a.lineJoin;
  if (a.lineDash != d.lineDash) j["stroke-dasharray"] = a.lineDash;
  merge(j);
  return *this;
}

GraphBuilder& GraphBuilder::Fill() {
  Json j = {{"fill", gGraphAttrs.fill}};
  if (differs(gGraphAttrs.fillOpacity, gGraphAttrsDefaults.fillOpacity)) j["fill-opacity"] = double(gGraphAttrs.fillOpacity);
  merge(j);
  return *this;
}

GraphBuilder& GraphBuilder::Text() {
  merge(textKeys());
  return *this;
}

GraphBuilder& GraphBuilder::SetPolygonSideCount(int count) {
  merge(Json{{"polygon-side-count", count}});
  return *this;
}

std::string GraphBuilder::Build() { return text(onetime); }

std::string GraphBuilder::UpdateSelectedTextAttributes() {
  return text(Json{{"command", "update selected text"}, {"attributes", textKeys()}});
}

std::string CommandBuilder::ClearAll() { return command("clear all"); }
std::string CommandBuilder::ClearOthers() { return command("clear others"); }
std::string CommandBuilder::ClearSomeone(std::vector<std::string> ids) {
  return text(Json{{"command", "clear someone"}, {"userIDs", Json(std::move(ids))}});
}
std::string CommandBuilder::DeleteSelected() { return command("delete selected elements"); }
std::string CommandBuilder::DuplicateSelected(int x, int y) {
  return text(Json{{"command", "duplicate selected elements"}, {"x-offset", x}, {"y-offset", y}});
}
std::string CommandBuilder::BringToFront() { return zorder("bring to front"); }
std::string CommandBuilder::BringForward() { return zorder("bring forward"); }
std::string CommandBuilder::SendBackward() { return zorder("send backward"); }
std::string CommandBuilder::SendToBack() { return zorder("send to back"); }
std::string CommandBuilder::Undo() { return command("undo"); }
std::string CommandBuilder::Redo() { return command("redo"); }
std::string CommandBuilder::ClearUndoRedoStack() { return command("clear undo redo stack"); }
std::string CommandBuilder::ShowGrid() { return command("show grid"); }
std::string CommandBuilder::HideGrid() { return command("hide grid"); }
std::string CommandBuilder::ShowStats() { return command("show stats"); }
std::string CommandBuilder::HideStats() { return command("hide stats"); }
std::string CommandBuilder::AddImage(const char* file, int x, int y) {
  return text(Json{{"command", "add image"}, {"file", file ? file : ""}, {"x", x}, {"y", y}});
}
std::string CommandBuilder::SetBackground(const char* name) {
  return text(Json{{"command", "set background"}, {"name", name ? name : ""}});
}
std::string CommandBuilder::preset_canvas_dimension(int width, int height) {
  return text(Json{{"command", "preset canvas dimension"}, {"width", width}, {"height", height}});
}
std::string CommandBuilder::follow_master_viewport() { return command("follow master viewport"); }
std::string CommandBuilder::reset_viewport() { return command("reset viewport"); }
std::string CommandBuilder::change_viewport(float left, float top, float right, float bottom) {
  return text(Json{{"command", "change viewport"},
                   {"left", double(left)},
                   {"top", double(top)},
                   {"right", double(right)},
                   {"bottom", double(bottom)}});
}
std::string CommandBuilder::change_viewport(float left, float top, float right, float bottom, float mappedX,
                                            float mappedY, float mappedW, float mappedH) {
  return text(Json{{"command", "change viewport"}, {"left", double(left)},     {"top", double(top)},
                   {"right", double(right)},       {"bottom", double(bottom)}, {"mappedX", double(mappedX)},
                   {"mappedY", double(mappedY)},   {"mappedW", double(mappedW)}, {"mappedH", double(mappedH)}});
}
std::string CommandBuilder::reset_pan_zoom() { return command("reset pan zoom"); }
std::string CommandBuilder::zoom_in() { return command("zoom in"); }
std::string CommandBuilder::zoom_out() { return command("zoom out"); }
std::string CommandBuilder::zoom_to_fit() { return command("zoom to fit"); }
std::string CommandBuilder::zoom_to_selection() { return command("zoom to selection"); }
std::string CommandBuilder::change_nickname(const char* nickname) {
  return text(Json{{"command", "change nickname"}, {"nickname", nickname ? nickname : ""}});
}

std::string PermissionBuilder::build() {
  return text(Json{{"CanManipulateOthersElement", gPermissionAttr.CanManipulateOthersElement},
                   {"ShowNickNameWhenIDrawing", gPermissionAttr.ShowNickNameWhenIDrawing},
                   {"ShowNickNameWhenOthersDrawing", gPermissionAttr.ShowNickNameWhenOthersDrawing}});
}

}  // namespace rodezi
