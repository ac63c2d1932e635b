/*
 * Checks how values and calls cross between C++ and Lua: tables become MapData payloads and the
 * reverse, global functions run by handle or by name, stored functions run by index, and messages
 * from the bus reach script functions. Script functions leave what they received in globals, which
 * the tests read back. Calls that fail must leave the stack at its former height, so several tests
 * compare lua_gettop before and after.
 */
#include <gtest/gtest.h>

#include "script_test_support.h"

namespace {

using ae::LuaHandler;
using ae::MapData;

// Evaluates a Lua expression through the global t and converts the result. The index passed is
// absolute, so it still names the table if the conversion pushes values of its own.
std::unique_ptr<MapData> table_of(ScriptFixture& f, const std::string& expression) {
  EXPECT_TRUE(f.run("t = " + expression));
  lua_getglobal(f.state(), "t");
  auto payload = LuaHandler::lua_table_to_mapdata(f.state(), lua_gettop(f.state()));
  lua_pop(f.state(), 1);
  return payload;
}

TEST(LuaHandlerTest, TablesBecomePayloads) {
  ScriptFixture f;
  auto p = table_of(f, "{ a = 2, b = 2.5, c = 'text', n = '7', d = true, f = print }");
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->get_float("a"), nullptr);
  EXPECT_EQ(*p->get_float("a"), 2.0f);
  // A whole number can be read both as float and as int, while 2.5 below has no int form. Either
  // way it counts as one entry: a, b, c and n make the size of 4.
  ASSERT_NE(p->get_int("a"), nullptr);
  EXPECT_EQ(*p->get_int("a"), 2);
  EXPECT_EQ(*p->get_float("b"), 2.5f);
  EXPECT_EQ(p->get_int("b"), nullptr);
  EXPECT_EQ(p->get_string("c"), "text");
  EXPECT_EQ(*p->get_int("n"), 7);  // a text that reads as a number is a number
  EXPECT_EQ(p->get_size(), 4);     // d and f are skipped

  // List items get the decimal text of their Lua index as key, starting at 1.
  auto list = table_of(f, "{ 10, 20 }");
  EXPECT_EQ(*list->get_float("1"), 10.0f);
  EXPECT_EQ(*list->get_int("2"), 20);

  auto nested =
      table_of(f, "{ inner = { x = 3, v = ae.ARVec3(1, 2, 3) }, m = ae.ARMat44.identity() }");
  MapData* inner = nested->get_map_data("inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(*inner->get_float("x"), 3.0f);
  ASSERT_NE(inner->get_int("x"), nullptr);  // the nested copy keeps the whole number
  EXPECT_EQ(*inner->get_int("x"), 3);
  EXPECT_EQ(inner->get_vec3("v").y, 2.0f);
  EXPECT_EQ(nested->get_mat44("m").c3.w, 1.0f);

  // Keys of other kinds end the walk; a table that holds itself is no loop.
  EXPECT_EQ(table_of(f, "{ [true] = 1 }")->get_size(), 0);
  auto cyclic = table_of(f, "(function() local c = { k = 1 }; c.self = c; return c end)()");
  EXPECT_EQ(*cyclic->get_int("k"), 1);
  EXPECT_EQ(cyclic->get_map_data("self"), nullptr);
  EXPECT_EQ(*table_of(f, "{ huge = 1e30 }")->get_float("huge"), 1e30f);
  // Nesting has no depth of its own: 1000 tables deep come through whole.
  auto deep = table_of(f,
                       "(function() local t = { leaf = 5 }; for i = 1, 999 do t = { t = t } end;"
                       " return t end)()");
  const MapData* level = deep.get();
  int depth = 1;
  while (level->get_map_data("t") != nullptr) {
    level = level->get_map_data("t");
    ++depth;
  }
  EXPECT_EQ(depth, 1000);
  ASSERT_NE(level->get_int("leaf"), nullptr);
  EXPECT_EQ(*level->get_int("leaf"), 5);

  lua_pushnumber(f.state(), 1);
  EXPECT_EQ(LuaHandler::lua_table_to_mapdata(f.state(), -1), nullptr);
  lua_pop(f.state(), 1);
}

TEST(LuaHandlerTest, PayloadsBecomeTables) {
  ScriptFixture f;
  MapData payload;
  payload.put_int("i", 4);
  payload.put_float("f", 1.5f);
  payload.put_string("s", "hi");
  payload.put_vec3("v", ae::ARVec3(1, 2, 3));
  // A vec2 is left out of the table, so the script finds nil under this key.
  payload.put_vec2("skipped", ae::ARVec2(1, 1));
  MapData inner;
  inner.put_int("deep", 9);
  payload.put_map_data("m", inner);
  // Array items start at index 0 in the Lua table, unlike the lists that scripts write: 5 is a[0]
  // and 6 is a[1].
  ae::ArrayData array(ae::MAP_DATA_INT);
  array.push_back(5);
  array.push_back(6);
  payload.put_array_data("a", array);

  LuaHandler::mapdata_to_lua_table(f.state(), payload);
  lua_setglobal(f.state(), "t");
  EXPECT_TRUE(f.run(R"(
    assert(t.i == 4 and t.f == 1.5 and t.s == "hi" and t.skipped == nil)
    assert(t.m.deep == 9 and t.a[0] == 5 and t.a[1] == 6 and t.a[2] == nil)
    assert(t.v.z == 3)
    t.v.x = 10  -- the box aliases the payload
  )"));
  // The script's write shows in the payload, so the payload has to outlive any use of such a
  // vector by a script.
  EXPECT_EQ(payload.get_vec3("v").x, 10.0f);
}

TEST(LuaHandlerTest, NamedCallsReportTheirFailures) {
  ScriptFixture f;
  LuaHandler* h = f.handler();
  ASSERT_TRUE(
      f.run("function good(a, b, c) got = a .. ':' .. b .. ':' .. c end\n"
            "function bad() error('no') end"));
  EXPECT_EQ(h->register_handle(""), -1);
  const int good = h->register_handle("good");
  const int bad = h->register_handle("bad");
  EXPECT_EQ(bad, good + 1);
  const int top = lua_gettop(f.state());
  // One letter per argument: d takes 1.5, i takes 7 and s takes x, which the script joins to
  // 1.5:7:x.
  h->process_handle(good, "dis", 1.5, 7, "x");
  EXPECT_EQ(f.global_string("got"), "1.5:7:x");
  h->process_handle(bad);
  h->call_function_with_name("missing");
  h->process_handle(99);
  EXPECT_EQ(lua_gettop(f.state()), top);
  // Just the function that raised an error is reported: a missing global and an unknown handle
  // pass without a message 1903.
  const auto failures = f.sent_of(1903);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].payload.get_string("function_name"), "bad");
  EXPECT_EQ(failures[0].payload.get_size(), 1);

  EXPECT_EQ(h->destroy_handle_message(), 0);
  EXPECT_EQ(h->handle_count(), 0u);
  EXPECT_EQ(h->register_handle("good"), bad + 1);  // the counter goes on
}

TEST(LuaHandlerTest, StoredFunctionsTakeRichArguments) {
  ScriptFixture f;
  LuaHandler* h = f.handler();
  ASSERT_TRUE(f.run(R"(
    function keep(fn) stored = fn end
    keep(function(...) args = { ... }; count = select('#', ...) end)
  )"));
  lua_getglobal(f.state(), "stored");
  const int index = LuaHandler::push_function_to_stack(f.state(), -1);
  lua_pop(f.state(), 1);
  lua_pushnumber(f.state(), 3);
  // A value that is not a function is refused with -1 but stays on the stack, so the caller pops
  // it in both cases.
  EXPECT_EQ(LuaHandler::push_function_to_stack(f.state(), -1), -1);
  lua_pop(f.state(), 1);

  const int top = lua_gettop(f.state());
  EXPECT_FALSE(h->execute_function_by_mapping_index(-1, nullptr));
  EXPECT_FALSE(h->execute_function_by_mapping_index(index + 50, nullptr));
  ae::ARVec3 v(1, 2, 3);
  MapData payload;
  payload.put_string("k", "v");
  // The format is read left to right against the values: the bracketed type name takes &v, b turns
  // 1 into true, [x] takes 8 and i takes 9 as numbers, s the text, d 0.25 and m the payload as a
  // table. That makes seven arguments.
  EXPECT_TRUE(h->execute_function_by_mapping_index(index, "<ae::ARVec3>b[x]isdm", &v, 1, 8, 9, "t",
                                                   0.25, &payload));
  EXPECT_EQ(f.global_number("count"), 7);
  EXPECT_TRUE(f.run(R"(
    assert(args[1].y == 2 and args[2] == true and args[3] == 8 and args[4] == 9)
    assert(args[5] == "t" and args[6] == 0.25 and args[7].k == "v")
  )"));
  // An unknown script type abandons the call.
  EXPECT_FALSE(h->execute_function_by_mapping_index(index, "i<ae::Unknown>", 1, &v));
  EXPECT_EQ(lua_gettop(f.state()), top);
  EXPECT_TRUE(h->execute_function("keep", "i", 5));
  EXPECT_FALSE(h->execute_function("no_such_global", nullptr));
  EXPECT_EQ(lua_gettop(f.state()), top);
}

TEST(LuaHandlerTest, AStackWithoutRoomForTheCallFailsItInsteadOfEndingTheProcess) {
  ScriptFixture f;
  ASSERT_TRUE(f.run("function sink(...) count = select('#', ...) end"));
  lua_State* state = f.state();
  lua_getglobal(state, "sink");
  const int index = LuaHandler::push_function_to_stack(state, -1);
  lua_pop(state, 1);
  const int top = lua_gettop(state);
  // Fill the stack up to Lua's limit for C code.
  int filled = 0;
  // lua_checkstack returns 0 once the stack may not grow further, so the loop ends with no slot
  // left for C code.
  while (lua_checkstack(state, 1) != 0) {
    lua_pushnil(state);
    ++filled;
  }
  // Room for the function but not for the call: failed, the stack as it was.
  lua_pop(state, 2);
  // Two free slots are too few, yet below three are enough although four arguments are passed, as
  // these take no room on this stack.
  EXPECT_FALSE(f.handler()->execute_function_by_mapping_index(index, "iiii", 1, 2, 3, 4));
  EXPECT_EQ(lua_gettop(state), top + filled - 2);
  EXPECT_TRUE(f.run("assert(count == nil)"));
  // With room for the call, its arguments go on the call's own stack.
  lua_pop(state, 1);
  EXPECT_TRUE(f.handler()->execute_function_by_mapping_index(index, "iiii", 1, 2, 3, 4));
  EXPECT_EQ(lua_gettop(state), top + filled - 3);
  lua_settop(state, top);
  EXPECT_EQ(f.global_number("count"), 4);
}

// Maps nested `depth` deep, the innermost holding "leaf" = 1.
MapData nested_payload(int depth) {
  MapData root;
  MapData* level = &root;
  // Starts at 1 because the root is itself a level: depth 500 adds 499 maps.
  for (int i = 1; i < depth; ++i) {
    level->put_map_data("t", MapData());
    level = level->get_map_data("t");
  }
  level->put_int("leaf", 1);
  return root;
}

int push_payload(lua_State* state) {
  // Argument 1 is a bare pointer that Lua does not own, so the MapData must live as long as
  // scripts may call this with it.
  LuaHandler::mapdata_to_lua_table(state, *static_cast<MapData*>(lua_touserdata(state, 1)));
  return 1;
}

TEST(LuaHandlerTest, APayloadDeeperThanTheStackRaisesTooManyArguments) {
  ScriptFixture f;
  lua_State* state = f.state();
  // Each level takes a key and a table: far more than the 8000 slots a
  // call may hold.
  MapData deep = nested_payload(5000);
  // 5000 levels need about 10000 slots and exceed the limit; 500 need about 1000 and fit.
  MapData fits = nested_payload(500);

  // A script that asks for such a table gets the error.
  lua_pushcfunction(state, push_payload);
  lua_setglobal(state, "payload_of");
  lua_pushlightuserdata(state, &deep);
  lua_setglobal(state, "deep");
  ASSERT_TRUE(f.run("ok, err = pcall(payload_of, deep)"));
  EXPECT_TRUE(f.run("assert(ok == false and err == 'Too many arguments.')"));

  // An engine call with it fails before the script runs, the stack as it was.
  ASSERT_TRUE(f.run(R"(
    function sink(t) local n = 0; while t.t do t = t.t; n = n + 1 end; depth = n + 1 end
    function sdk(t) sdk_called = true end
    function native(t) native_called = true end
  )"));
  const int top = lua_gettop(state);
  EXPECT_FALSE(f.handler()->execute_function("sink", "m", &deep));
  EXPECT_EQ(lua_gettop(state), top);
  EXPECT_TRUE(f.run("assert(depth == nil)"));
  EXPECT_TRUE(f.handler()->execute_function("sink", "m", &fits));
  // sink counts the steps inward and adds one for the outermost table: 499 + 1.
  EXPECT_EQ(f.global_number("depth"), 500);

  // So do the bus's calls into the scripts.
  f.handler()->register_lua_sdk_bridge("sdk");
  lua_getglobal(state, "native");
  // The sdk receiver is set by its global name, the native one by the index of a stored function.
  // Message 1902 goes to both, so the deep payload must reach neither and the shallow one both.
  f.handler()->set_native_message_function_index(LuaHandler::push_function_to_stack(state, -1));
  lua_pop(state, 1);
  ae::ArBridge::get_instance()->receive_msg_from_top(1902, 1, deep, -1);
  EXPECT_EQ(lua_gettop(state), top);
  EXPECT_TRUE(f.run("assert(sdk_called == nil and native_called == nil)"));
  ae::ArBridge::get_instance()->receive_msg_from_top(1902, 2, fits, -1);
  EXPECT_TRUE(f.run("assert(sdk_called and native_called)"));
}

TEST(LuaHandlerTest, BusMessagesReachTheScripts) {
  ScriptFixture f;
  ASSERT_TRUE(f.run(R"(
    function sdk(t) sdk_got = t.action_id end
    function native(t) native_got = t.action_id end
  )"));
  f.handler()->register_lua_sdk_bridge("sdk");
  lua_getglobal(f.state(), "native");
  f.handler()->set_native_message_function_index(LuaHandler::push_function_to_stack(f.state(), -1));
  lua_pop(f.state(), 1);

  ae::ArBridge* bridge = ae::ArBridge::get_instance();
  MapData script;
  script.put_string("script", "from_bus = 1");
  // Message 2001 runs the text stored under script. The global is read straight after the call, so
  // the bus has to deliver before it returns.
  bridge->receive_msg_from_top(2001, 1, script, -1);
  EXPECT_EQ(f.global_number("from_bus"), 1);
  bridge->receive_msg_from_top(2001, 2, MapData(), -1);  // nothing to run

  MapData notice;
  notice.put_string("action_id", "makeup_filter_play_suc");
  bridge->receive_msg_from_top(1902, 3, notice, -1);
  EXPECT_EQ(f.global_string("sdk_got"), "makeup_filter_play_suc");
  EXPECT_EQ(f.global_string("native_got"), "makeup_filter_play_suc");

  // The other direction: the notice leaves as one message 1901.
  f.handler()->send_message_tosdk(notice);
  ASSERT_EQ(f.sent_of(1901).size(), 1u);
}

}  // namespace
