#include "rezizodivi/api/config_builder.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/bounded_json/bounded_json.h"
#include "rezizodivi/api/rezizodivi_room.h"

namespace rodezi {

ConfigAttrs gConfigAttrs;

namespace {

using Json = nlohmann::ordered_json;

constexpr char kNamespaces[] = R"( xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")";

std::string emptyPage(const char* id, const char* zorder) {
  return std::string(R"(<svg id=")") + id + R"(" zorder=")" + zorder + '"' + kNamespaces + "/>";
}

std::string background(const char* color) {
  return std::string(R"(<svg id="/bg" zorder="0")") + kNamespaces + R"( style="background-color:)" + color +
         R"("></svg>)";
}

// Typed reads of one key: false when it is absent or of another type. Integers take reals
// truncated toward zero (held within int's range); floats take the nearest 32-bit value.
bool read(const Json& j, const char* key, float* out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return false;
  *out = float(it->get<double>());
  return true;
}
bool read(const Json& j, const char* key, int32_t* out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return false;
  const double v = it->get<double>();
  if (std::isnan(v)) return false;
  *out = it->is_number_integer() && !it->is_number_unsigned()
             ? int32_t(std::clamp<int64_t>(it->get<int64_t>(), INT32_MIN, INT32_MAX))
             : int32_t(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
  return true;
}
bool read(const Json& j, const char* key, bool* out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_boolean()) return false;
  *out = it->get<bool>();
  return true;
}
bool read(const Json& j, const char* key, std::string* out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return false;
  *out = it->get<std::string>();
  return true;
}

// A value the session text must carry: a missing one is "empty <key>"; one of another type is
// told in the JSON library's own words, as the argument error the hosts catch.
template <typename T>
T sessionValue(const Json& in, const char* key) {
  if (!in.is_object() || !in.contains(key)) throw std::invalid_argument(std::string("empty ") + key);
  try {
    return in.at(key).get<T>();
  } catch (const Json::type_error& e) {
    throw std::invalid_argument(e.what());
  }
}

}  // namespace

std::string ConfigBuilder::config(const char* session, const char* nickname, bool annotate) {
  const Json in = session ? bounded_json::parse<Json>(session) : Json();
  const auto& a = gConfigAttrs;
  Json out = Json::object();
  out["PickShapeMargin"] = double(a.PickShapeMargin);
  out["TouchMistake"] = double(a.TouchMistake);
  out["IndicateNameMaxLength"] = a.IndicateNameMaxLength;
  out["BSplineSmoothing"] = double(a.BSplineSmoothing);
  out["BSplineStreamline"] = double(a.BSplineStreamline);
  out["StylusThinning"] = double(a.StylusThinning);
  out["StylusSmoothing"] = double(a.StylusSmoothing);
  out["StylusStreamline"] = double(a.StylusStreamline);
  out["EditorWidth"] = a.EditorWidth;
  out["EditorCursorColor"] = a.EditorCursorColor;
  out["DebugPickShape"] = a.DebugPickShape;
  out["TranslucentPainting"] = a.TranslucentPainting;
  out["DisableOpenGLOnWindows"] = a.DisableOpenGLOnWindows;
  for (const char* key : {"rezizodiviId", "localUserName", "sponsorUserName", "roomId", "confId", "confUserId",
                          "devType"}) {
    out[key] = sessionValue<std::string>(in, key);
  }
  out["startService"] = sessionValue<bool>(in, "startService");
  if (!nickname) throw std::invalid_argument("empty localUserNickname");
  out["localUserNickname"] = nickname;
  out["annotate"] = annotate;
  out["bIsFrontRender"] = isFrontRender;
  out["renderFps"] = renderFps;
  return bounded_json::dump(out);
}

std::string ConfigBuilder::content_template() const { return emptyPage("/*", "0"); }
std::string ConfigBuilder::cursor_template() const { return emptyPage("/cursor", "1000"); }
std::string ConfigBuilder::rezizodivi_background_template() const { return background("#EDEFF2"); }
std::string ConfigBuilder::annotation_background_template() const { return background("#00000000"); }

bool readConfiguration(const char* text, ConfigAttrs& settings, RezizodiviRoom& room, SessionConfig& session,
                       std::string* missingKey) {
  const Json j = text ? bounded_json::parse<Json>(text) : Json();
  // The settings are the session's own, written key by key as the reading goes.
  ConfigAttrs& s = settings;
  RezizodiviRoom r = room;
  SessionConfig c = session;
  const auto fail = [&](const char* key) {
    if (missingKey) *missingKey = key;
    return false;
  };
  if (!read(j, "PickShapeMargin", &s.PickShapeMargin)) return fail("PickShapeMargin");
  if (!read(j, "IndicateNameMaxLength", &s.IndicateNameMaxLength)) return fail("IndicateNameMaxLength");
  if (!read(j, "BSplineSmoothing", &s.BSplineSmoothing)) return fail("BSplineSmoothing");
  if (!read(j, "BSplineStreamline", &s.BSplineStreamline)) return fail("BSplineStreamline");
  if (!read(j, "StylusThinning", &s.StylusThinning)) return fail("StylusThinning");
  if (!read(j, "StylusSmoothing", &s.StylusSmoothing)) return fail("StylusSmoothing");
  if (!read(j, "StylusStreamline", &s.StylusStreamline)) return fail("StylusStreamline");
  if (!read(j, "TouchMistake", &s.TouchMistake)) return fail("TouchMistake");
  if (!read(j, "EditorWidth", &s.EditorWidth)) return fail("EditorWidth");
  if (!read(j, "EditorCursorColor", &s.EditorCursorColor)) return fail("EditorCursorColor");
  if (!read(j, "DebugPickShape", &s.DebugPickShape)) return fail("DebugPickShape");
  if (!read(j, "TranslucentPainting", &s.TranslucentPainting)) return fail("TranslucentPainting");
  if (j.contains("DisableOpenGLOnWindows") && !read(j, "DisableOpenGLOnWindows", &s.DisableOpenGLOnWindows))
    return fail("DisableOpenGLOnWindows");
  if (!read(j, "annotate", &r.annotate)) return fail("annotate");
  if (!read(j, "localUserName", &r.userId)) return fail("localUserName");
  if (!read(j, "localUserNickname", &r.userNickname)) return fail("localUserNickname");
  if (!read(j, "sponsorUserName", &r.masterId)) return fail("sponsorUserName");
  const struct {
    const char* key;
    std::string* field;
  } optional[] = {{"rezizodiviId", &r.canvasId}, {"roomId", &r.roomId},     {"confId", &r.conferenceId},
                  {"confUserId", &r.conferenceUserId}, {"devType", &r.device}};
  for (const auto& o : optional)
    if (j.contains(o.key) && !read(j, o.key, o.field)) return fail(o.key);
  if (j.contains("renderFps") && !read(j, "renderFps", &r.renderFps)) return fail("renderFps");
  if (j.contains("bIsFrontRender") && !read(j, "bIsFrontRender", &r.isFrontRender)) return fail("bIsFrontRender");
  if (!read(j, "startService", &c.startService)) return fail("startService");
  room = r;
  session = c;
  return true;
}

}  // namespace rodezi
