-- A small effect package: halves the red of the camera frame and lets the
-- engine's picture blend over it at 640 x 360. It checks what it can see
-- itself; `checks` counts the checks that passed.
checks = 0
local function check(ok, what)
  assert(ok, what)
  checks = checks + 1
end

local controller = ae.ARApplicationController:shared_instance()
app = controller:add_application_with_name("lua_case")
check(controller:get_current_ar_application() == app, "current application")
app:reset()  -- runs the application

-- Filters: camera -> tint -> engine filter -> output.
local fm = ae.FilterManager:get_instance()
tint = fm:create_filter_by_fragment_shader("Tint", "caseTint", [[
varying vec2 v_tex_coord;
uniform sampler2D color_map;
uniform float strength;
void main() {
  vec4 c = texture2D(color_map, v_tex_coord);
  gl_FragColor = vec4(c.r * strength, c.g, c.b, c.a);
}
]])
check(tint ~= "", "tint filter made")
engine = fm:create_filter("EngineFilter", "globalEngineFilter", true)
check(engine ~= "", "engine filter made")
check(fm:create_filter("EngineFilter", "globalEngineFilter", true) == engine, "global reused")
check(fm:get_filter_id_by_name("globalEngineFilter") == engine, "lookup searches globals")
check(fm:get_filter_id_by_name("caseTint", false) == tint, "lookup of a case filter")
check(fm:register_property_float(tint, "strength", 1.0, "red factor"), "property registered")
check(fm:update_property_float(tint, "strength", 0.5), "property set")
check(not fm:update_property_int(tint, "strength", 2), "kinds are checked")
check(fm:update_property_vec2(engine, "framebuffer_size", ae.ARVec2(640, 360)), "engine size")
check(fm:update_property_int(engine, "is_enable", 1), "engine enabled")
check(fm:connect_filter_to_camera(tint), "camera wired")
check(fm:connect_filters_by_id(tint, engine), "filters wired")
check(fm:connect_filter_to_output(engine), "output wired")

-- Observed properties.
renamed = nil
app:add_observer_for_property("name", function(key, old, new) renamed = old .. ">" .. new end)
app:set_property_string("name", "lua_case_2")
check(renamed == "lua_case>lua_case_2", "observer saw the change")
check(app:get_property_string("version_string") == "5.1.0", "version property")
check(string.find(app:description(), "name = lua_case_2", 1, true) ~= nil, "description")

-- Payloads, math and indexing.
local m = ae.MapData()
m:put_int("n", 4)
m:put_vec3("v", ae.ARVec3(1, 2, 3) + ae.ARVec3(1, 1, 1))
check(m:get_vec3("v").z == 4 and m:get_int("n") ~= nil, "payload")
local v = ae.ARVec3(1, 2, 3) * 2
check(v[0] == 2 and v[7] == 6, "vector operators and indexing")
check(ae.ARVec2(4, 6) / 2 == ae.ARVec2(2, 3), "division by a number")
local mat = ae.ARMat44:create_translation(ae.ARVec3(1, 2, 3))
check(mat[3].y == 2 and (mat * ae.ARVec4(0, 0, 0, 1)).z == 3, "matrix indexing and product")

-- JSON.
local P = ae.LuaJsonParser
local doc = P:parse('{"effect":{"level":3}}')
check(P:get_object_item_int_value(P:get_object_item(doc, "effect"), "level", 0) == 3, "json read")
local built = P:create_object()
P:add_number_to_object(built, "level", 3)
check(P:print(built, 0) == '{"level":3}', "json print")
P:delete_root(doc)
P:delete_root(built)

-- The face store: freeze its data while the effect does not need faces.
check(ae.LandMark.PAUSE == 1 and ae.LandMark.RUNNING == 0, "store states")
ae.LandMark:get_instance():set_data_update_state(ae.LandMark.PAUSE)

-- Delayed calls, fired by the embedding side's timer check.
delayed = 0
function on_delay() delayed = delayed + 1 end
ae.LuaUtils:call_function_after_delay(50, "on_delay")
ae.LuaUtils:call_function_after_delay_by_func(80, function(t) delayed_tag = t.tag end,
                                              { tag = "by_func" })

controller:send_message_to_native({ action_id = "case_ready", checks = checks })
