#pragma once

struct lua_State;

// Where a 3D scene engine would attach to the application layer. None is
// part of this library, so each hook is present and does nothing.
namespace ae {

class ARApplicationController;

void ar_render_reset_resolution(ARApplicationController* controller, int width, int height);
void ar_data_handler_excute_data();
// Register nothing; -1.
int ar_engine3d_lua_open(lua_State* state);
int ar_engine_physics_lua_open(lua_State* state);

}  // namespace ae
