#pragma once
// Writes the rezizodivi's configuration text from the builder's settings and the host's
// identity values, reads such a text into a session's settings and room record, and holds the
// fixed SVG texts of the pages the session starts from.
#include <cstdint>
#include <string>

#include "rezizodivi/api/config_attrs.h"

struct RezizodiviRoom;

namespace rodezi {

class ConfigBuilder {
 public:
#define REZIZODIVI_SETTING(Type, Name)                 \
  const Type& get##Name() const { return gConfigAttrs.Name; } \
  ConfigBuilder& set##Name(const Type& value) {        \
    gConfigAttrs.Name = value;                         \
    return *this;                                      \
  }
  REZIZODIVI_SETTING(float, PickShapeMargin)
  REZIZODIVI_SETTING(float, TouchMistake)
  REZIZODIVI_SETTING(int, IndicateNameMaxLength)
  REZIZODIVI_SETTING(float, BSplineSmoothing)
  REZIZODIVI_SETTING(float, BSplineStreamline)
  REZIZODIVI_SETTING(float, StylusThinning)
  REZIZODIVI_SETTING(float, StylusSmoothing)
  REZIZODIVI_SETTING(float, StylusStreamline)
  REZIZODIVI_SETTING(int, EditorWidth)
  REZIZODIVI_SETTING(std::string, EditorCursorColor)
  REZIZODIVI_SETTING(bool, DebugPickShape)
  REZIZODIVI_SETTING(bool, TranslucentPainting)
  REZIZODIVI_SETTING(bool, DisableOpenGLOnWindows)
#undef REZIZODIVI_SETTING

  // The configuration text: the settings, the session text's identity values, the nickname
  // and the flags. Throws std::invalid_argument ("empty <key>") for a missing value.
  std::string config(const char* session, const char* nickname, bool annotate);

  std::string content_template() const;
  std::string cursor_template() const;
  std::string rezizodivi_background_template() const;
  // Fully transparent: an annotation is laid over other content.
  std::string annotation_background_template() const;

  bool isFrontRender = false;
  int32_t renderFps = 60;
};

// What a configuration text gives a session besides its settings.
struct SessionConfig {
  bool startService = false;
};

// Reads a configuration text. Each setting is stored as soon as it is read, so a text that fails
// part way leaves the settings read before the failing key changed; the room record and the
// session values change only when every required value reads with its type. On failure false is
// returned and missingKey names the first value that did not read.
bool readConfiguration(const char* text, ConfigAttrs& settings, RezizodiviRoom& room, SessionConfig& session,
                       std::string* missingKey);

}  // namespace rodezi
