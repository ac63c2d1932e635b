#include "webproxy/vqasv_foundation/vqasv_run_time.h"

#include <gtest/gtest.h>

namespace webproxy {
namespace {

namespace rt = foundation::runtime;
using foundation::List;
using foundation::Value;

std::string send(rt::Class& cls, const char* sel, bool classMethod, List args = {}) {
  auto v = rt::objc_msgSend(cls, sel, args, classMethod);
  if (!v) return "<none>";
  return v->text() ? *v->text() : (v->boolValue() ? "YES" : "NO");
}

// Classes live for the process: each run of a test makes its own.
std::string fresh(const char* name) {
  static int runs = 0;
  return name + std::to_string(++runs);
}

TEST(VQASVRunTimeTest, ExchangesInstanceMethods) {
  auto& base = rt::objc_registerClass(fresh("RTBase"), nullptr);
  auto& other = rt::objc_registerClass(fresh("RTOther"), nullptr);
  rt::class_addMethod(base, "greet", [](const rt::Class&, const List&) { return Value("base"); }, "@@:");
  rt::class_addMethod(other, "swizzled", [](const rt::Class&, const List&) { return Value("other"); },
                      "@@:");
  VQASVRunTime::replaceClassSelWithClassWithSEL(&base, "greet", &other, "swizzled");
  EXPECT_EQ(send(base, "greet", false), "other");
  EXPECT_EQ(send(base, "swizzled", false), "base");
  EXPECT_EQ(rt::class_getInstanceMethod(base, "swizzled")->types, "@@:");  // the target's encoding

  // With itself under the same selector nothing changes.
  VQASVRunTime::replaceClassSelWithClassWithSEL(&base, "greet", &base, "greet");
  EXPECT_EQ(send(base, "greet", false), "other");
  // Missing pieces do nothing.
  VQASVRunTime::replaceClassSelWithClassWithSEL(&base, "missing", &other, "swizzled");
  VQASVRunTime::replaceClassSelWithClassWithSEL(nullptr, "greet", &other, "swizzled");
  VQASVRunTime::replaceClassSelWithClassWithSEL(&base, "greet", &other, "");
  EXPECT_EQ(send(base, "greet", false), "other");
  EXPECT_FALSE(rt::respondsToSelector(base, "missing", false));
}

// The web view's scheme question, changed for the whole class tree.
TEST(VQASVRunTimeTest, ClassMethodExchangeReachesSubclasses) {
  auto& webView = rt::objc_registerClass(fresh("RTWebView"), nullptr);
  auto& proxied = rt::objc_registerClass(fresh("RTProxiedWebView"), &webView);
  rt::class_addMethod(
      webView, "handlesURLScheme:",
      [](const rt::Class&, const List& a) {
        const std::string& s = *a[0].text();
        return Value(s == "http" || s == "https" || s == "about" || s == "file");
      },
      "B@:@", true);
  rt::class_addMethod(
      proxied, "HS_handlesURLScheme:",
      [&webView](const rt::Class&, const List& a) {
        const std::string& s = *a[0].text();
        if (s == "http" || s == "https") return Value(false);
        // The platform's own answer now lives under the replacement's selector.
        return *rt::objc_msgSend(webView, "HS_handlesURLScheme:", a, true);
      },
      "B@:@", true);
  VQASVRunTime::replaceClassSelWithClassWithSELIsClassMethod(&webView, "handlesURLScheme:", &proxied,
                                                             "HS_handlesURLScheme:", true);
  struct Case {
    const char* scheme;
    const char* answer;
  };
  for (rt::Class* cls : {&webView, &proxied}) {
    for (const Case& c : {Case{"http", "NO"}, {"https", "NO"}, {"about", "YES"}, {"file", "YES"},
                          {"HTTP", "NO"}, {"velacord", "NO"}})
      EXPECT_EQ(send(*cls, "handlesURLScheme:", true, {Value(c.scheme)}), c.answer)
          << rt::class_getName(*cls) << " " << c.scheme;
  }
  EXPECT_EQ(send(webView, "HS_handlesURLScheme:", true, {Value("https")}), "YES");
}

}  // namespace
}  // namespace webproxy
