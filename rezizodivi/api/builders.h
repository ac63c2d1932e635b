#pragma once
// Writers of the JSON texts the host hands to the session: the drawing tool and its attributes,
// the editing and view commands, and the permissions.
#include <string>
#include <vector>

namespace rodezi {

struct GraphAttrs {
  std::string stroke = "#000000";
  float strokeOpacity = 1.0f;
  std::string fill = "none";
  float fillOpacity = 1.0f;
  float lineWidth = 2.5f;
  std::string lineCap = "round";
  std::string lineJoin = "round";
  std::string lineDash = "none";
  float fontSize = 18.0f;
  std::string fontStyle = "normal";
  std::string fontWeight = "normal";
  std::string fontColor = "#000000";
  std::string textAlign = "start";
};

// The current drawing attributes, and their initial values that optional keys compare with.
extern GraphAttrs gGraphAttrs;
extern const GraphAttrs gGraphAttrsDefaults;

class GraphBuilder {
 public:
#define REZIZODIVI_GRAPH_ATTR(Type, Name, field)                   \
  const Type& get##Name() const { return gGraphAttrs.field; }      \
  GraphBuilder& set##Name(const Type& value) {                     \
    gGraphAttrs.field = value;                                     \
    return *this;                                                  \
  }
  REZIZODIVI_GRAPH_ATTR(std::string, Stroke, stroke)
  REZIZODIVI_GRAPH_ATTR(float, StrokeOpacity, strokeOpacity)
  REZIZODIVI_GRAPH_ATTR(std::string, Fill, fill)
  REZIZODIVI_GRAPH_ATTR(float, FillOpacity, fillOpacity)
  REZIZODIVI_GRAPH_ATTR(float, LineWidth, lineWidth)
  REZIZODIVI_GRAPH_ATTR(std::string, LineCap, lineCap)
  REZIZODIVI_GRAPH_ATTR(std::string, LineJoin, lineJoin)
  REZIZODIVI_GRAPH_ATTR(std::string, LineDash, lineDash)
  REZIZODIVI_GRAPH_ATTR(float, FontSize, fontSize)
  REZIZODIVI_GRAPH_ATTR(std::string, FontStyle, fontStyle)
  REZIZODIVI_GRAPH_ATTR(std::string, FontWeight, fontWeight)
  REZIZODIVI_GRAPH_ATTR(std::string, FontColor, fontColor)
  REZIZODIVI_GRAPH_ATTR(std::string, TextAlign, textAlign)
#undef REZIZODIVI_GRAPH_ATTR

  // A new tool text; the others merge their keys into the pending one.
  GraphBuilder& Graph(std::string name);
  GraphBuilder& Stroke();
  GraphBuilder& Fill();
  GraphBuilder& Text();
  GraphBuilder& SetPolygonSideCount(int count);
  // The pending tool text ("null" before anything was started); it stays pending.
  std::string Build();
  // The command that gives the selected text boxes the current font attributes.
  std::string UpdateSelectedTextAttributes();
};

class CommandBuilder {
 public:
  std::string ClearAll();
  std::string ClearOthers();
  std::string ClearSomeone(std::vector<std::string> ids);
  std::string DeleteSelected();
  std::string DuplicateSelected(int x, int y);
  std::string BringToFront();
  std::string BringForward();
  std::string SendBackward();
  std::string SendToBack();
  std::string Undo();
  std::string Redo();
  std::string ClearUndoRedoStack();
  std::string ShowGrid();
  std::string HideGrid();
  std::string ShowStats();
  std::string HideStats();
  std::string AddImage(const char* file, int x, int y);
  std::string SetBackground(const char* name);
  std::string preset_canvas_dimension(int width, int height);
  std::string follow_master_viewport();
  std::string reset_viewport();
  std::string change_viewport(float left, float top, float right, float bottom);
  std::string change_viewport(float left, float top, float right, float bottom, float mappedX, float mappedY,
                              float mappedW, float mappedH);
  std::string reset_pan_zoom();
  std::string zoom_in();
  std::string zoom_out();
  std::string zoom_to_fit();
  std::string zoom_to_selection();
  std::string change_nickname(const char* nickname);
};

struct PermissionFlags {
  bool CanManipulateOthersElement = false;
  bool ShowNickNameWhenIDrawing = true;
  bool ShowNickNameWhenOthersDrawing = true;
};
extern PermissionFlags gPermissionAttr;

class PermissionBuilder {
 public:
#define REZIZODIVI_PERMISSION(Name)                                \
  const bool& get##Name() const { return gPermissionAttr.Name; }   \
  PermissionBuilder& set##Name(const bool& value) {                \
    gPermissionAttr.Name = value;                                  \
    return *this;                                                  \
  }
  REZIZODIVI_PERMISSION(CanManipulateOthersElement)
  REZIZODIVI_PERMISSION(ShowNickNameWhenIDrawing)
  REZIZODIVI_PERMISSION(ShowNickNameWhenOthersDrawing)
#undef REZIZODIVI_PERMISSION
  std::string build();
};

}  // namespace rodezi
