#pragma once
// The header of a content package: the package id (the prefix of every page name), the
// master's window and camera, and the page the master shows.
#include "platform/gfx/core/sk_string.h"
#include "platform/gfx/geom/sk_matrix.h"
#include "platform/gfx/geom/sk_rect.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/singleton.h"

struct SkPackage {
  SkString fId{Singleton<RezizodiviRoom>::instance()->package.c_str()};
  SkRect fWindow = SkRect::MakeLTRB(0, 0, 0, 0);
  SkMatrix fCamera;  // identity
  SkString fSelectPage;
};
