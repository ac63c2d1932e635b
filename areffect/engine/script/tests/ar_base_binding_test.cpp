/*
 * Runs short Lua scripts against the engine's bindings and takes an empty error text as a pass.
 * error_of links the two languages: it runs a chunk in the fixture's Lua state and hands a failed
 * Lua assert back as a string for gtest to print. The math scripts share one parameterised test,
 * while the engine tests cover payload maps, JSON handles, delayed calls and events. Where a test
 * runs several chunks, they pass data through Lua globals.
 */
#include <gtest/gtest.h>

#include "areffect/engine/base/event/gesture_event.h"
#include "areffect/engine/base/utils/simple_timer.h"
#include "engine_test_clock.h"
#include "script_test_support.h"

namespace {

// Each case is a script that checks itself with assert; a failing assert
// fails the run and its message names the line.
struct ScriptCase {
  const char* name;
  const char* script;
};

// A chunk that does not compile stops at the load, since || then skips the call; a runtime error
// comes from lua_pcall. Either way one message is on the stack to pop, and asking for 0 results
// keeps the stack level on success.
std::string error_of(ScriptFixture& f, const std::string& script) {
  lua_State* state = f.state();
  if (luaL_loadbuffer(state, script.data(), script.size(), "case") != 0 ||
      lua_pcall(state, 0, 0, 0) != 0) {
    // Copied before the pop, because Lua may collect the string once it is off the stack.
    std::string message = lua_tostring(state, -1);
    lua_pop(state, 1);
    return message;
  }
  return "";
}

// An index past the end picks the last component, so v3[7] is 3 and m[5] is the fourth column.
// Matrix / works element by element, while * is the true product: with columns a = (1,2),(0,4) and
// b = (0,1),(1,0), p.x = 0*(1,2) + 1*(0,4) = (0,4). Equality accepts a difference of 0.0000005 and
// refuses 0.000002. SharedIdentity has to set w.x back to 0, since the next identity() call sees
// the changed matrix.
const ScriptCase kMathCases[] = {
    {"VectorArithmetic", R"(
      local s = ae.ARVec3(1, 2, 3) + ae.ARVec3(1, 1, 1)
      assert(s.x == 2 and s.y == 3 and s.z == 4)
      local m = ae.ARVec3(1, 2, 3) * 2
      assert(m.x == 2 and m.y == 4 and m.z == 6)
      local d = ae.ARVec2(4, 6) / 2
      assert(d.x == 2 and d.y == 3)
      local ok, r = pcall(function() return ae.ARVec3(1, 2, 3) / 2 end)
      assert(ok and r == nil)  -- only the two-vector divides by a number
      local c = ae.ARVec4(1, 2, 3, 4) - ae.ARVec4(1, 1, 1, 1)
      assert(c.w == 3)
      assert(ae.ARVec3(1, 0, 0):cross(ae.ARVec3(0, 1, 0)).z == 1)
      assert(ae.ARVec2(3, 4):length() == 5 and ae.ARVec2(1, 2):dot(ae.ARVec2(3, 4)) == 11)
      assert(ae.ARVec3(0, 0, 0):all_zero() and not ae.ARVec3(0, 1, 0):all_zero())
      assert(ae.ARVec2(1, 2):to_string() == "1.000000,2.000000")
    )"},
    {"Indexing", R"(
      local v2, v3, v4 = ae.ARVec2(1, 2), ae.ARVec3(1, 2, 3), ae.ARVec4(1, 2, 3, 4)
      assert(v3[0] == 1 and v3[7] == 3 and v4[7] == 4 and v2[7] == 2 and v4[2] == 3)
      v3[1] = 9
      assert(v3.y == 9)
      local m = ae.ARMat44(ae.ARVec4(1, 0, 0, 0), ae.ARVec4(0, 1, 0, 0),
                           ae.ARVec4(0, 0, 1, 0), ae.ARVec4(5, 6, 7, 1))
      assert(m[5].x == 5 and m[3].y == 6)
      m.x.y = 8          -- the column field aliases the matrix
      assert(m.x.y == 8)
      local copy = m[0]  -- numeric keys give copies
      copy.y = 1
      assert(m.x.y == 8)
      m[1] = ae.ARVec4(2, 2, 2, 2)
      assert(m.y.z == 2)
    )"},
    {"Construction", R"(
      local z = ae.ARMat44()
      for i = 0, 3 do assert(z[i]:all_zero()) end
      local q = ae.ARQuat(1, 0, 0, 0)
      assert(q.w == 1 and q.x == 0)
      local e = ae.ARQuat()
      assert(e.w == 0 and e.x == 0 and e.y == 0 and e.z == 0)
      local aa = ae.ARQuat(ae.ARVec3(0, 0, 1), math.pi)
      assert(math.abs(aa.z - 1) < 1e-6 and math.abs(aa.w) < 1e-6)
      local wrong = ae.ARVec3(1, 2)  -- not the three numbers: all zero
      assert(wrong:all_zero())
      local n = ae.ARVec3:new(1, 2, 3)
      assert(n.z == 3)
      n:delete()
    )"},
    {"SharedIdentity", R"(
      local i = ae.ARMat44:identity()
      assert(i:is_identity() and i == ae.ARMat44:identity())
      i.w.x = 3
      assert(ae.ARMat44:identity().w.x == 3)
      i.w.x = 0
      assert(ae.ARMat44:zero().x:all_zero())
    )"},
    {"Tolerance", R"(
      assert(ae.ARVec3(1, 2, 3) == ae.ARVec3(1, 2, 3.0000005))
      assert(not (ae.ARVec3(1, 2, 3) == ae.ARVec3(1, 2, 3.000002)))
      assert(not (ae.ARVec2(0/0, 0) == ae.ARVec2(0/0, 0)))
      local a = ae.ARMat22(ae.ARVec2(1, 2), ae.ARVec2(3, 4))
      assert(a == ae.ARMat22(ae.ARVec2(1, 2), ae.ARVec2(3, 4.0000005)))
    )"},
    {"MatrixOperators", R"(
      local a = ae.ARMat22(ae.ARVec2(1, 2), ae.ARVec2(0, 4))
      local q = a / a
      assert(q.x.x == 1 and q.x.y == 1 and q.y.y == 1 and q.y.x ~= q.y.x)  -- 0/0 is NaN
      local b = ae.ARMat22(ae.ARVec2(0, 1), ae.ARVec2(1, 0))
      local p = a * b  -- column-major product, left operand first
      assert(p.x.x == 0 and p.x.y == 4 and p.y.x == 1 and p.y.y == 2)
      local v = a * ae.ARVec2(1, 1)
      assert(v.x == 1 and v.y == 6)
      local s = a + b - b
      assert(s == a)
      local inv = ae.ARMat33(ae.ARVec3(2, 0, 0), ae.ARVec3(0, 4, 0), ae.ARVec3(0, 0, 8)):inverse()
      assert(inv.z.z == 0.125)
      local t = ae.ARMat44:create_translation(ae.ARVec3(1, 2, 3))
      local moved = t * ae.ARVec4(0, 0, 0, 1)
      assert(moved.x == 1 and moved.z == 3)
    )"},
    {"Quaternions", R"(
      local q = ae.ARQuat(ae.ARVec3(0, 0, 1), math.pi / 2)
      local r = q * ae.ARVec3(1, 0, 0)
      assert(math.abs(r.x) < 1e-6 and math.abs(r.y - 1) < 1e-6)
      local qq = q * q
      assert(math.abs(qq.z - 1) < 1e-6)
      local set = ae.ARQuat()
      set:rotation(ae.ARVec3(1, 0, 0), ae.ARVec3(0, 1, 0))
      assert(math.abs(set.z - q.z) < 1e-6 and math.abs(set:angle() - math.pi / 2) < 1e-5)
      local t, rot, s = ae.ARVec3(), ae.ARQuat(), ae.ARVec3()
      ae.ARMat44:create_from_trs(ae.ARVec3(1, 2, 3), q, ae.ARVec3(2, 2, 2)):decompose_matrix(t, rot, s)
      assert(t.y == 2 and math.abs(s.x - 2) < 1e-5)
    )"},
    {"WrongBoxesDoNothing", R"(
      assert(ae.ARVec3.length(ae.ARVec2(1, 1)) == nil)
      assert(ae.ARVec3.dot(ae.ARVec3(1, 1, 1), nil) == nil)
      assert(ae.MapData.put_int(nil, "k", 1) == nil)
      assert(ae.ARMat44.create_look_at(nil, ae.ARVec3(), ae.ARVec3()) == nil)
      local ok = pcall(function() return ae.ARVec3(1, 2, 3) + ae.ARVec2(1, 1) end)
      assert(ok)
    )"},
};

class ArBaseBindingTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ArBaseBindingTest, MathTypes) {
  ScriptFixture f;
  EXPECT_EQ(error_of(f, GetParam().script), "") << GetParam().name;
  // A full collection runs any finalizers of values the script dropped while the fixture still
  // exists, so a fault in freeing them shows up in the case that caused it.
  lua_gc(f.state(), LUA_GCCOLLECT, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArBaseBindingTest, ::testing::ValuesIn(kMathCases),
                         [](const auto& info) { return std::string(info.param.name); });

// get_int answers with a userdata and the key, not a plain number, so only its type is checked. A
// key holding another type reads as nil, like a missing one. The size of 6 counts i, s, f, v,
// inner and self.
TEST(ArBaseBindingEngineTest, PayloadsFromScripts) {
  ScriptFixture f;
  EXPECT_EQ(error_of(f, R"(
    local m = ae.MapData()
    assert(m:put_int("i", 3) == "i")
    local k1, k2 = m:put_string("s", "text")
    assert(k1 == "s" and k2 == "text")
    m:put_float("f", 2.5)
    m:put_vec3("v", ae.ARVec3(1, 2, 3))
    local inner = ae.MapData()
    inner:put_int("deep", 1)
    m:put_map_data("inner", inner)
    m:put_map_data("self", m)
    local h, key = m:get_int("i")
    assert(h ~= nil and type(h) == "userdata" and key == "i")
    assert(m:get_int("missing") == nil and m:get_int("s") == nil)
    assert(m:get_string("s") == "text" and m:get_vec3("v").y == 2)
    assert(m:get_map_data("inner"):get_int("deep") ~= nil)
    assert(m:get_map_data("nothing") == nil)
    assert(m:get_size() == 6)
    m:delete()  -- collected copies are not freed twice
    ae.ARMat44:identity():delete()  -- engine objects are not the script's to free
    assert(ae.ARMat44:identity():is_identity())
    local manual = ae.MapData:new()
    manual:delete()
    assert(manual:get_size() == nil)  -- a deleted box answers nothing
  )"),
            "");
  // m and manual were deleted by hand, yet their userdata still have to be collected; a finalizer
  // that freed the objects again would show up here.
  lua_gc(f.state(), LUA_GCCOLLECT, 0);
}

// The last argument of add_item_to_object decides ownership: 1 inserts a copy and leaves item a
// document of its own, 0 moves item into o. So item can go in as copy and then as moved, but not
// again. Deleting a root also ends the handles to its members: the int read then yields -1, not
// the 0 passed in, and print yields an empty string.
TEST(ArBaseBindingEngineTest, JsonHandlesOfDeletedDocumentsAreIgnored) {
  ScriptFixture f;
  EXPECT_EQ(error_of(f, R"(
    local P = ae.LuaJsonParser
    local root, text = P:parse('{"a":{"b":7},"list":[1,2]}')
    assert(text == '{"a":{"b":7},"list":[1,2]}')
    local a = P:get_object_item(root, "a")
    assert(P:get_object_item_int_value(a, "b", 0) == 7)
    assert(P:get_array_size(P:get_object_item(root, "list")) == 2)
    P:delete_root(a)  -- a member is not a document
    assert(P:get_object_item_int_value(a, "b", 0) == 7)
    P:delete_root(root)
    assert(P:get_object_item_int_value(a, "b", 0) == -1)
    assert(P:print(root, 0) == "")
    assert(P:parse("{oops") == nil)

    local o, item = P:create_object(), P:create_object()
    P:add_number_to_object(item, "n", 1)
    P:add_item_to_object(o, "copy", item, 1)
    P:add_item_to_object(o, "me", o, 0)        -- not into itself
    P:add_item_to_object(o, "moved", item, 0)
    P:add_item_to_object(o, "again", item, 0)  -- already inside o
    assert(P:print(o, 0) == '{"copy":{"n":1},"moved":{"n":1}}')
    P:delete_root(item)  -- now a member of o: ignored
    P:add_string_to_object(item, "still", "alive")
    P:delete_root(o)
    assert(P:print(item, 0) == "")
    local leaked = P:create_array()  -- freed when the state closes
  )"),
            "");
}

TEST(ArBaseBindingEngineTest, DelayedCallsFromScripts) {
  // Declared before the fixture, so it is in place when the delays are registered and is destroyed
  // after the fixture.
  EngineTestClock clock(0);
  ScriptFixture f;
  // fired and by_name have to be global: the function is called later by its name, and the closing
  // check is a separate chunk.
  EXPECT_EQ(error_of(f, R"(
    fired = {}
    function by_name() fired[#fired + 1] = "name" end
    local id, name = ae.LuaUtils:call_function_after_delay(100, "by_name")
    assert(id > 0 and name == "by_name")
    ae.LuaUtils:call_function_after_delay_by_func(200, function(m) fired[#fired + 1] = m.tag end,
                                                  { tag = "func" })
    local cancelled = ae.LuaUtils:call_function_after_delay(150, "by_name")
    ae.LuaUtils:cancel_delay_function_call(cancelled)
    assert(ae.LuaUtils:download("x", 1, 2) == "x")
  )"),
            "");
  // Registered at 0, the calls fall due at 100, 150 and 200. 99 is just short of the first, 100
  // meets it exactly and 250 passes the rest; the one at 150 was cancelled, which leaves name,
  // then func.
  for (int64_t t : {99, 100, 250}) {
    clock.set_ms(t);
    ae::TimerManager::get_instance()->check_timers();
  }
  EXPECT_EQ(error_of(f, "assert(#fired == 2 and fired[1] == 'name' and fired[2] == 'func')"), "");
  // The manager is a singleton and could carry leftover timers into the next test. It goes while f
  // is still alive, so calls that refer to the Lua state are dropped before the fixture ends.
  ae::Singleton<ae::TimerManager>::destroy_instance();
}

// The events live on the C++ stack and the handlers work on them directly, so what a script
// assigns to a field can be read back here.
TEST(ArBaseBindingEngineTest, EventsAndPreferences) {
  ScriptFixture f;
  ae::TouchEvent touch;
  touch.touch_id = 4;
  touch.x = 0.5f;
  touch.phase_code = 1;
  touch.phase = "move";
  ae::GestureEvent gesture;
  gesture.type = "gesture_click";
  gesture.pos = ae::ARVec2(3, 4);
  ASSERT_TRUE(f.run(R"(
    function on_touch(t) seen = t.touch_id .. ":" .. t.x .. ":" .. t.phase; t.y = 2 end
    function on_gesture(g) pos_x = g.pos.x; g.pos.y = 9; kind = g.type end
  )"));
  // The string names the type of the object behind the pointer. The compiler does not check that
  // the two match, so change them together.
  EXPECT_TRUE(f.handler()->execute_function("on_touch", "<ae::TouchEvent>", &touch));
  EXPECT_TRUE(f.handler()->execute_function("on_gesture", "<ae::GestureEvent>", &gesture));
  EXPECT_EQ(f.global_string("seen"), "4:0.5:move");
  EXPECT_EQ(touch.y, 2.0f);
  EXPECT_EQ(f.global_number("pos_x"), 3);
  // Written through the nested g.pos, which therefore refers to the event's own vector and not to
  // a copy.
  EXPECT_EQ(gesture.pos.y, 9.0f);
  EXPECT_EQ(f.global_string("kind"), "gesture_click");
  // Without a preference store writes go nowhere and reads are empty.
  EXPECT_EQ(error_of(f, R"(
    local k, v = ae.SharedPreference:set_value(1, "key", "value")
    assert(k == "key" and v == "value")
    local stored, key = ae.SharedPreference:get_value(1, "key")
    assert(stored == "" and key == "key")
    assert(ae.ARScene.enable_only_rotate_vertical(nil, 1, 2) == nil)
  )"),
            "");
}

}  // namespace
