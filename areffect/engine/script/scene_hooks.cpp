/*
 * Gives the hooks bodies without effect, so callers link; both Lua openers just answer -1.
 */
#include "areffect/engine/script/scene_hooks.h"

namespace ae {

void ar_render_reset_resolution(ARApplicationController*, int, int) {}

void ar_data_handler_excute_data() {}

int ar_engine3d_lua_open(lua_State*) { return -1; }

int ar_engine_physics_lua_open(lua_State*) { return -1; }

}  // namespace ae
