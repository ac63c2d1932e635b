#pragma once
// The header of a content package: the package id (the prefix of every page name), the
// master's window and camera, and the page the master shows.
#include <string>

#include "platform/gfx/core/sk_string.h"
#include "platform/gfx/geom/sk_matrix.h"
#include "platform/gfx/geom/sk_rect.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/singleton.h"

class SkDOM;
struct SkDOMNode;

struct SkPackage {
  // The header attributes of a "pkg" element; an absent or unreadable one leaves its member.
  // A new id also renames the session's package.
  void parseAndSetAttribute(const SkDOM& dom, const SkDOMNode* node);
  // One line for the log: "id:/ select-page:/1 window:x:0 y:0 w:800 h:600 camera:matrix(...) ".
  std::string toString() const;

  SkString fId{Singleton<RezizodiviRoom>::instance()->package.c_str()};
  SkRect fWindow = SkRect::MakeLTRB(0, 0, 0, 0);
  SkMatrix fCamera;  // identity
  SkString fSelectPage;
};
