#include "platform/npapi/jsapi_auto.h"

#include <gtest/gtest.h>

namespace {

struct Api : FB::JSAPIAuto {
  Api() {
    registerMethod("wide", FB::make_method(this, &Api::wide));
    registerMethod("small", FB::make_method(this, &Api::small));
    registerMethod("note", FB::make_method(this, &Api::note));
    registerEvent("onThing");
  }
  uint64_t wide(uint64_t v) { return got = v, 0; }
  int32_t small(int8_t v) { return v; }
  void note(const std::string& text) { noted = text; }
  uint64_t got = 0;
  std::string noted;
};

TEST(JSAPIAutoTest, ArgumentsConvertToTheDeclaredTypesOrFailWithAScriptError) {
  Api api;
  EXPECT_EQ(api.ToString(), "<JSAPI-Auto Javascript Object>");
  // 64-bit values past 2^53 arrive as text, exactly.
  api.Invoke("wide", {std::string("72057596054519808")});
  EXPECT_EQ(api.got, 72057596054519808ull);
  api.Invoke("wide", {4096.0});
  EXPECT_EQ(api.got, 4096u);
  EXPECT_EQ(api.Invoke("small", {-128}), FB::variant(int32_t(-128)));
  EXPECT_EQ(api.Invoke("note", {12}), FB::variant());
  EXPECT_EQ(api.noted, "12");
  struct Bad {
    const char* method;
    FB::VariantList args;
    const char* message;
  };
  const Bad bad[] = {
      {"small", {128}, "invalid argument 1: expected integer"},
      {"small", {1.25}, "invalid argument 1: expected integer"},
      {"wide", {-1}, "invalid argument 1: expected unsigned integer"},
      {"wide", {std::string("12abc")}, "invalid argument 1: expected unsigned integer"},
      {"wide", {std::string("")}, "invalid argument 1: expected unsigned integer"},
      {"wide",
       {std::string("18446744073709551616")},
       "invalid argument 1: expected unsigned integer"},
      {"wide", {1e300}, "invalid argument 1: expected unsigned integer"},
      {"wide", {FB::variant()}, "invalid argument 1: expected unsigned integer"},
      {"note", {}, "wrong number of arguments: expected 1, got 0"},
      {"none", {}, "no such method: none"},
  };
  for (const Bad& b : bad) {
    try {
      api.Invoke(b.method, b.args);
      ADD_FAILURE() << b.method << " did not fail";
    } catch (const FB::script_error& e) {
      EXPECT_STREQ(e.what(), b.message) << b.method;
    }
  }
}

TEST(JSAPIAutoTest, EventHandlersAreFunctionsSetAsTheEventsProperty) {
  Api api;
  EXPECT_TRUE(api.HasProperty("onThing"));
  EXPECT_FALSE(api.HasProperty("onOther"));
  EXPECT_EQ(api.GetProperty("onThing"), FB::variant());
  EXPECT_THROW(api.SetProperty("onThing", FB::variant(3)), FB::script_error);
  EXPECT_THROW(api.SetProperty("onOther", FB::variant()), FB::script_error);
  api.SetProperty("onThing", FB::variant());  // clearing is allowed
  EXPECT_EQ(api.methodNames(), (std::vector<std::string>{"wide", "small", "note"}));
}

}  // namespace
