/*
 * Runs Lua text through a script fixture or an executor and judges the outcome from C++, mostly by
 * reading back globals that the script assigned. Files a test needs go into a temporary folder
 * that is deleted with it. Some tests note the Lua stack height and compare it after failing
 * calls, because a leftover entry would shift what later code finds. The resource manager and the
 * memory limit outlive a single test, so tests that change them set them to empty or zero at the
 * end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "areffect/engine/base/application/resource_manager.h"
#include "script_test_support.h"

namespace {

namespace fs = std::filesystem;

// Owns one directory, from creation in the constructor to recursive deletion in the destructor.
// The process id keeps parallel test processes apart, the counter folders within one process:
// ar_script_4321_0, then ar_script_4321_1.
class TempFolder {
 public:
  TempFolder() {
    path_ = fs::temp_directory_path() /
            ("ar_script_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  std::string path() const { return path_.string(); }
  // The stream closes at the end of the statement, so the text can be read back at once. Embedded
  // zero bytes, as in bytecode, are written too.
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name) << text;
  }

 private:
  fs::path path_;
  static inline int counter_ = 0;
};

TEST(LuaExecutorTest, ScriptsGetNoProgramsFilesOrNativeCode) {
  ScriptFixture f;
  // The native flag is worded the other way round: it turns true if some route to C libraries is
  // left, hence the EXPECT_FALSE below. Stock Lua 5.1 has four package loaders, the last two for C
  // libraries, so two fit preload and Lua files alone.
  ASSERT_TRUE(f.run(R"(
    removed = os.execute == nil and os.remove == nil and os.exit == nil and os.rename == nil
              and os.getenv == nil and os.tmpname == nil and os.setlocale == nil
    clocks = type(os.time) == "function" and type(os.clock) == "function"
             and type(os.date) == "function" and type(os.difftime) == "function"
    native = package.loadlib ~= nil or #package.loaders ~= 2 or package.cpath ~= nil
    io_ok = type(io.write) == "function" and io.open == nil and io.read == nil
    no_debug = debug == nil
    package.preload.helper = function() return { answer = 42 } end
    answer = require("helper").answer
    libs = type(string.format) == "function" and type(table.insert) == "function"
           and type(math.floor) == "function" and type(ae.FilterManager) == "table"
           and ae.ROTATE_180 == 7
  )"));
  EXPECT_TRUE(f.global_true("removed"));
  EXPECT_TRUE(f.global_true("clocks"));
  EXPECT_FALSE(f.global_true("native"));
  EXPECT_TRUE(f.global_true("io_ok"));
  EXPECT_TRUE(f.global_true("no_debug"));
  EXPECT_EQ(f.global_number("answer"), 42);
  EXPECT_TRUE(f.global_true("libs"));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(f.run("io.write('not shown')"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Bytecode is refused wherever a chunk loads, the base library's loaders
// among them.
TEST(LuaExecutorTest, OnlyScriptTextLoads) {
  ScriptFixture f;
  // The dumped function would set loaded_binary if it ran, so that global later tells whether a
  // loader executed the bytecode.
  ASSERT_TRUE(f.run(R"(
    bytecode = string.dump(function() loaded_binary = true end)
  )"));
  lua_getglobal(f.state(), "bytecode");
  size_t length = 0;
  const char* dumped = lua_tolstring(f.state(), -1, &length);
  // The explicit length matters because bytecode holds zero bytes, and the copy comes before the
  // pop because Lua guarantees the pointer only while the value is on the stack.
  const std::string bytecode(dumped != nullptr ? dumped : "", length);
  lua_pop(f.state(), 1);
  ASSERT_EQ(bytecode.substr(0, 4), LUA_SIGNATURE);
  ae::LuaExecutor* executor = f.vm.get_executor();
  const int top = lua_gettop(f.state());

  TempFolder folder;
  folder.write("binary.lua", bytecode);
  // Lua's file loaders skip a first line that starts with #, so here the bytecode signature comes
  // only after that line; looking at the file's first byte alone would miss it.
  folder.write("shebang_binary.lua", "#!/usr/bin/lua\n" + bytecode);
  folder.write("shebang_text.lua", "#!/usr/bin/lua\ntext_module = 7");
  folder.write("binmod.lua", bytecode);
  folder.write("textmod.lua", "return { answer = 3 }");
  ASSERT_TRUE(f.run("package.path = '" + folder.path() + "/?.lua'"));
  struct Case {
    const char* what;
    bool loads;
    std::function<bool()> load;
  };
  const Case cases[] = {
      {"text", false, [&] { return executor->do_string(bytecode); }},
      {"file", false, [&] { return executor->do_file(folder.path() + "/binary.lua"); }},
      {"file after #", false,
       [&] { return executor->do_file(folder.path() + "/shebang_binary.lua"); }},
      {"script block", false, [&] { return f.handler()->run_script(bytecode); }},
      {"require", false, [&] { return f.run("require('binmod')"); }},
      {"text file after #", true,
       [&] { return executor->do_file(folder.path() + "/shebang_text.lua"); }},
      {"text module", true, [&] { return f.run("assert(require('textmod').answer == 3)"); }},
      {"loadstring", false, [&] { return f.run("assert(loadstring(bytecode))()"); }},
      {"load", false,
       [&] {
         // The reader hands over the bytecode once and then nil, which ends the input. The assert
         // turns load's nil result into an error, so run returns false.
         return f.run(
             "local b = bytecode; assert(load(function() local p = b; b = nil; "
             "return p end))()");
       }},
      {"loadfile", false,
       [&] { return f.run("assert(loadfile('" + folder.path() + "/binary.lua'))()"); }},
      {"dofile", false, [&] { return f.run("dofile('" + folder.path() + "/binary.lua')"); }},
      {"dofile after #", false,
       [&] { return f.run("dofile('" + folder.path() + "/shebang_binary.lua')"); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.load(), c.loads) << c.what;
    EXPECT_FALSE(f.global_true("loaded_binary")) << c.what;
    EXPECT_EQ(lua_gettop(f.state()), top) << c.what;
  }
  EXPECT_EQ(f.global_number("text_module"), 7);
  // The searcher still reports where it looked.
  ASSERT_TRUE(f.run("ok, message = pcall(require, 'absent')"));
  EXPECT_FALSE(f.global_true("ok"));
  EXPECT_NE(f.global_string("message").find(folder.path() + "/absent.lua"), std::string::npos)
      << f.global_string("message");
}

// The base library's loaders take script text as the language has them.
TEST(LuaExecutorTest, TheBaseLoadersRunScriptText) {
  ScriptFixture f;
  TempFolder folder;
  folder.write("values.lua", "#!/usr/bin/lua\nreturn 4, 5");
  folder.write("broken.lua", "return +");
  const std::string values = folder.path() + "/values.lua";
  const std::string broken = folder.path() + "/broken.lua";
  // The lua delimiter is needed because the script contains )", which would end a plain raw
  // string. The pieces join to return 10 * 3, giving 30: a number counts as a piece, and the nil
  // from the fifth call ends the input. An empty piece ends it too.
  ASSERT_TRUE(f.run(R"lua(
    sum = loadstring("return 1 + 1")()
    _, named = pcall(loadstring("error('x')", "=piece"))
    bad, bad_message = loadstring("return +")
    local pieces = { "return ", "10 ", "* ", 3 }
    local i = 0
    product = load(function() i = i + 1; return pieces[i] end)()
    reader_bad, reader_message = load(function() return {} end)
    reader_fails, reader_error = load(function() error("no more") end)
    empty = load(function() return "" end)()
  )lua"));
  EXPECT_EQ(f.global_number("sum"), 2);
  // A chunk name starting with = is shown without that sign, so the message begins with piece:1:,
  // and rfind at position 0 tests just the beginning.
  EXPECT_EQ(f.global_string("named").rfind("piece:1:", 0), 0u) << f.global_string("named");
  EXPECT_FALSE(f.global_true("bad"));
  EXPECT_NE(f.global_string("bad_message"), "");
  EXPECT_EQ(f.global_number("product"), 30);
  EXPECT_FALSE(f.global_true("reader_bad"));
  EXPECT_EQ(f.global_string("reader_message"), "reader function must return a string");
  EXPECT_FALSE(f.global_true("reader_fails"));
  EXPECT_NE(f.global_string("reader_error").find("no more"), std::string::npos);
  EXPECT_TRUE(f.run("local a, b = dofile('" + values + "'); from_dofile = a * b"));
  EXPECT_EQ(f.global_number("from_dofile"), 20);
  EXPECT_TRUE(f.run("local a, b = loadfile('" + values + "')(); from_loadfile = a + b"));
  EXPECT_EQ(f.global_number("from_loadfile"), 9);
  EXPECT_TRUE(f.run("missing, missing_message = loadfile('" + folder.path() + "/none.lua')"));
  EXPECT_FALSE(f.global_true("missing"));
  EXPECT_NE(f.global_string("missing_message"), "");
  // dofile raises what fails, in the caller.
  EXPECT_TRUE(f.run("ok, raised = pcall(dofile, '" + broken + "')"));
  EXPECT_FALSE(f.global_true("ok"));
  EXPECT_NE(f.global_string("raised").find("broken.lua:1:"), std::string::npos)
      << f.global_string("raised");
}

TEST(LuaExecutorTest, FailuresLeaveTheStateUsable) {
  ScriptFixture f;
  ae::LuaExecutor* executor = f.vm.get_executor();
  const int top = lua_gettop(f.state());
  // Four kinds of failure: no path, no such file, text that does not compile, and text that
  // compiles but raises an error. None may leave its message on the stack.
  EXPECT_FALSE(executor->do_file(""));
  EXPECT_FALSE(executor->do_file("/nonexistent/dir/default.lua"));
  EXPECT_FALSE(executor->do_string("this is not lua"));
  EXPECT_FALSE(executor->do_string("error('boom')"));
  EXPECT_EQ(lua_gettop(f.state()), top);
  EXPECT_TRUE(executor->do_string("after = 1"));
  EXPECT_EQ(f.global_number("after"), 1);

  TempFolder folder;
  folder.write("ok.lua", "from_file = 'yes'");
  folder.write("bad.lua", "local x = nil; x.y = 1");
  EXPECT_TRUE(executor->do_file(folder.path() + "/ok.lua"));
  EXPECT_EQ(f.global_string("from_file"), "yes");
  EXPECT_FALSE(executor->do_file(folder.path() + "/bad.lua"));
  EXPECT_EQ(lua_gettop(f.state()), top);
}

TEST(LuaExecutorTest, ModulesResolveAgainstTheCaseAndTemplateFolders) {
  ScriptFixture f;
  TempFolder folder;
  // The module counts its own runs, so a count of 1 shows that the empty name did not run it and
  // the real name ran it once.
  folder.write("mod.lua", "case_module = (case_module or 0) + 1");
  folder.write("tpl.lua", "in_template = 5\nsecond_line = 6");
  ae::ResourceManager* resources = ae::ResourceManager::get_instance();
  resources->init_data_path(folder.path());
  resources->set_templete_data_path(resources->get_data_path());

  f.vm.require_module("");
  f.vm.require_module("mod.lua");
  EXPECT_EQ(f.global_number("case_module"), 1);

  // Without the environment table the chunk fails, silently.
  f.vm.templete_require_module("tpl.lua");
  EXPECT_EQ(f.global_number("in_template"), 0);
  // With the table in place the template's assignments land in it and the globals stay untouched.
  ASSERT_TRUE(f.run("_TEMPLETE_ENV = {}"));
  f.vm.templete_require_module("tpl.lua");
  EXPECT_TRUE(
      f.run("assert(in_template == nil and _TEMPLETE_ENV.in_template == 5 "
            "and _TEMPLETE_ENV.second_line == 6)"));
  // A missing file runs the first line alone, which still switches the environment.
  f.vm.templete_require_module("missing.lua");
  EXPECT_TRUE(f.run("assert(in_template == nil)"));
  // The manager is a singleton and the folder is about to be deleted, so later tests must not be
  // left pointing at it.
  resources->init_data_path("");
  resources->set_templete_data_path("");
}

TEST(LuaExecutorTest, MemoryLimitFailsTheScriptNotTheProcess) {
  // 16 << 20 is 16777216, and the script asks for a string of 64 MiB, four times as much. The
  // small string afterwards shows that the state goes on working after the refusal.
  ae::LuaExecutor::set_memory_limit(16 << 20);
  {
    ScriptFixture f;
    EXPECT_FALSE(f.run("local s = string.rep('x', 64 * 1024 * 1024)"));
    EXPECT_TRUE(f.run("small = string.rep('y', 1000)"));
  }
  ae::LuaExecutor::set_memory_limit(0);
}

TEST(LuaExecutorTest, NewExecutorRestartsStoredFunctionIndexes) {
  ScriptFixture first;
  ASSERT_TRUE(first.run("f = function() end"));
  lua_getglobal(first.state(), "f");
  // Storing leaves the function on the stack, and storing the same one again gives a new index
  // instead of the old.
  EXPECT_EQ(ae::LuaHandler::push_function_to_stack(first.state(), -1), 1);
  EXPECT_EQ(ae::LuaHandler::push_function_to_stack(first.state(), -1), 2);
  lua_pop(first.state(), 1);
  ae::LuaExecutor second;
  // The counter is shared between executors: building the second resets it although the first
  // state is still alive.
  EXPECT_EQ(ae::LUA_FUNCTION_MAPPING_INDEX, 0);
}

}  // namespace
