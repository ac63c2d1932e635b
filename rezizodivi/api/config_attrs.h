#pragma once
// The process-wide configuration values the element model reads, each held by a Singleton.
#include <string>

#include "rezizodivi/api/singleton.h"

namespace rodezi {
struct ConfigAttrs {
  float PickShapeMargin = 8;  // picking tolerance in canvas units
  bool DebugPickShape = false;
  std::string EditorCursorColor = "#3377FF";
  int EditorWidth = 400;
  // Drawn shapes shorter or smaller than this are dropped; grips closer than this don't shrink.
  float TouchMistake = 3.0f;
  bool TranslucentPainting = false;
  int IndicateNameMaxLength = 5;
  // Plain pen: spline smoothing and streamlining.
  float BSplineSmoothing = 0.5f;
  float BSplineStreamline = 0.5f;
  // Stylus pen: variable-width outline.
  float StylusThinning = 0.72f;
  float StylusSmoothing = 0.5f;
  float StylusStreamline = 0.5f;
  // Kept for hosts that set it; nothing here reads it.
  bool DisableOpenGLOnWindows = false;
};

// The builder's settings (rodezi::ConfigBuilder), apart from the session's own Singleton.
extern ConfigAttrs gConfigAttrs;

// Who may do what; replaced as a whole by the host's permission call.
struct PermissionAttr {
  bool CanManipulateOthersElement = false;
  bool ShowNickNameWhenIDrawing = true;
  bool ShowNickNameWhenOthersDrawing = true;
};
}  // namespace rodezi
