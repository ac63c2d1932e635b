#pragma once
// What a page asks of the view's overlays: the selection boxes with their grips and the rubber
// band, the nickname prompts, the cursor shape and the grid.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "platform/gfx/core/sk_ref_cnt.h"
#include "platform/gfx/geom/sk_rect.h"
#include "rezizodivi/view/cursor_layer.h"
#include "rezizodivi/view/grid_manager.h"
#include "rezizodivi/view/prompt_manager.h"
#include "rezizodivi/view/selector_manager.h"
