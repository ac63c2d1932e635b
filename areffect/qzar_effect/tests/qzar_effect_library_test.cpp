// libqzar-effect as the host loads it: exactly the interface's names, the
// face library bound at run time rather than linked, and a frame through it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "areffect/qzar_effect/qzar_effect.h"

namespace {

// A command's standard output.
std::string run(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer{};
  for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;) {
    out.append(buffer.data(), n);
  }
  return out;
}

std::set<std::string> lines_of(const std::string& text) {
  std::set<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    if (end > start) lines.insert(text.substr(start, end - start));
  }
  return lines;
}

const std::string kString =
    "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&";

std::set<std::string> interface_names() {
  std::set<std::string> names = {
      "qzar_version",
      "qzar_create",
      "qzar_destroy",
      "qzar_create_opengl_context",
      "qzar_clear_opengl_context",
      "qzar_destory_opengl_context",
      "qzar_set_model",
      "qzar_set_algo_on",
      "qzar_process",
      "qzar_set_case",
      "qzar_set_seg_blur_value",
      "qzar_set_seg_image_path",
      "qzar_set_filter_kv_s",
      "qzar_set_filter_kv_i",
      "qzar_set_filter_kv_f",
      "qzar_set_filter_case_path",
      "qzar_set_debug_k_v",
      "qzar_get_time_cost",
      "create_image_t",
      "destroy_image_t",
      "luaopen_ar_base",
      "qzar_varsok_status(void*)",
      "create_image_t_format(unsigned char*, unsigned char, int, int, int, double, int)",
      "qzar::get_timestamp()",
      "qzar::get_timestamp_milliseconds()",
      "qzar::get_separator()",
      "qzar::architecture_for_CPU()",
      "qzar::printfLog(char const*, char const*)",
      "qzar::ansi2uni(char const*, wchar_t*, int)",
      "qzar::uni2ansi(wchar_t const*, char*, int)",
      "qzar::utf82uni(char const*, wchar_t*, int)",
      "qzar::uni2utf8(wchar_t const*, char*, int)",
      "qzar::ansi2utf8(char const*, char*, int)",
      "qzar::utf82ansi(char const*, char*, int)",
      "ae::ar_application_controller_get_current()",
      "ae::ar_application_controller_get_current_ar_application()",
      "ae::ar_application_controller_is_null()",
      "ae::ar_application_controller_is_current_application_null()",
      "ae::ar_application_controller_create_engine(ae::ARPreferenceInterface*, "
      "ae::ARApplicationContext const&)",
      "ae::ar_application_controller_set_preference_platform(ae::ARPreferenceInterface*)",
      "ae::ar_application_controller_interrupt()",
      "ae::ar_application_controller_is_interrupt()",
      "ae::ar_application_controller_update()",
      "ae::ar_application_controller_option(" + kString + ")",
      "ae::ar_application_controller_application_life_cycle(" + kString + ", bool)",
      "ae::ar_application_controller_set_preview_size(int, int)",
      "ae::ar_application_controller_set_window_size(int, int)",
      "ae::ar_application_controller_load_asset(" + kString + ")",
      "ae::ar_application_controller_unload_asset()",
      "ae::ar_application_controller_unload_case_on_render_context()",
      "ae::ar_application_controller_application_load_templete(" + kString +
          ", ae::ARPreferenceInterface*, int, int, bool&)",
      "ae::ar_application_controller_unload_templete()",
      "ae::ar_application_controller_load_lua_file(" + kString + ", ae::LuaScriptEnv)",
      "ae::ar_application_controller_run_lua_script(" + kString + ", ae::LuaScriptEnv)",
      "ae::ar_application_controller_get_environment_data()",
      "ae::ar_application_controller_get_data_pipe()",
      "ae::ar_application_controller_get_lua_handler()",
      "ae::ar_application_controller_get_handle_type(long long)",
      "ae::ar_application_controller_get_face_handle(long long)",
      "ae::ar_application_controller_set_algo_data_by_handle(long long)",
      "ae::ar_application_controller_set_face_frame(long long)",
      "ae::ar_application_send_capture_data(ae::MapData const&)",
      "ae::ar_application_data_handler_excute_data()",
      "ae::ar_application_controller_touch_update(ae::TouchEvent)",
      "ae::ar_application_controller_gesture_update(ae::GestureEvent)",
      "ae::ar_bridge_send_msg(int, ae::MapData const&)",
      "ae::ar_filter_manager_set_engine_blend_state(int)",
      "ae::ar_filter_manager_set_engine_filter_enable(int)",
      "ae::resource_manager_get_path(" + kString + ")",
      "ae::resource_manager_fix_path(" + kString + ")",
      "ae::resource_manager_set_shaderdb_path(" + kString + ")",
      "ae::utils::is_file_exist(" + kString + ")",
  };
  return names;
}

TEST(QzarEffectLibraryTest, ExportsExactlyTheInterface) {
  const std::string out = run("nm -D --defined-only --format=posix " +
                              std::string(QZAR_EFFECT_LIBRARY) + " | cut -d' ' -f1 | c++filt");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(lines_of(out), interface_names());
}

TEST(QzarEffectLibraryTest, TheFaceLibraryIsNotLinked) {
  const std::string needed = run("readelf -d " + std::string(QZAR_EFFECT_LIBRARY));
  ASSERT_NE(needed.find("(NEEDED)"), std::string::npos);
  EXPECT_EQ(needed.find("sovik"), std::string::npos);
  EXPECT_EQ(needed.find("protobuf"), std::string::npos);
}

template <class F>
F* entry(void* library, const char* name) {
  return reinterpret_cast<F*>(dlsym(library, name));
}

TEST(QzarEffectLibraryTest, ControllersThroughTheLoadedLibrary) {
  setenv("EGL_PLATFORM", "surfaceless", 1);
  void* library = dlopen(QZAR_EFFECT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto* version = entry<const char*()>(library, "qzar_version");
  auto* create = entry<int32_t(qzar_handle_t*, void*, int32_t, int32_t)>(library, "qzar_create");
  auto* process =
      entry<int32_t(qzar_handle_t, const qzar_image_t*, qzar_image_t**)>(library, "qzar_process");
  auto* algo_on = entry<int32_t(qzar_handle_t, qzar_algo_type_t)>(library, "qzar_set_algo_on");
  auto* destroy_image = entry<void(qzar_image_t*)>(library, "destroy_image_t");
  auto* destroy = entry<int32_t(qzar_handle_t)>(library, "qzar_destroy");
  auto* varsok = entry<int32_t(qzar_handle_t)>(library, "_Z18qzar_varsok_statusPv");
  ASSERT_TRUE(version && create && process && algo_on && destroy_image && destroy && varsok);
  EXPECT_STREQ(version(), "0.1.0.2023.0619.195500");

  std::vector<uint8_t> rgb(16 * 8 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 5);
  const qzar_image_t frame{QZAR_IMAGE_FORMAT_RGB, rgb.data(), 0, 16, 8, 48, 7};
  // The face library found by the setting: usable. The library's own GL
  // context, since the host passes none.
  setenv("QZAR_FACE_LIBRARY", QZAR_TEST_SOVIK_SDK, 1);
  qzar_handle_t handle = nullptr;
  ASSERT_EQ(create(&handle, nullptr, 16, 8), 0);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(varsok(handle), 0);
  qzar_image_t* out = nullptr;
  ASSERT_EQ(process(handle, &frame, &out), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->format, QZAR_IMAGE_FORMAT_RGB);
  EXPECT_EQ(out->width, 16);
  EXPECT_EQ(out->height, 8);
  EXPECT_EQ(out->timestamp, 7);
  int worst = 0;
  for (size_t i = 0; i < rgb.size(); ++i) worst = std::max(worst, std::abs(out->data[i] - rgb[i]));
  EXPECT_LE(worst, 1);
  destroy_image(out);
  EXPECT_EQ(algo_on(handle, QZAR_ALGO_SEGMENTATION), 0);
  qzar_image_t unsupported = frame;
  unsupported.format = QZAR_IMAGE_FORMAT_UNSUPPORTED;
  out = &unsupported;  // left as it is
  EXPECT_EQ(process(handle, &unsupported, &out), 0);
  EXPECT_EQ(out, &unsupported);
  EXPECT_EQ(destroy(handle), 0);

  // Without it the next controller copies frames byte for byte.
  setenv("QZAR_FACE_LIBRARY", "libqzar_no_such_library.so", 1);
  handle = nullptr;
  testing::internal::CaptureStdout();  // the loader's complaint
  EXPECT_EQ(create(&handle, nullptr, 16, 8), 0);
  testing::internal::GetCapturedStdout();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(varsok(handle), -18);
  EXPECT_EQ(algo_on(handle, QZAR_ALGO_SEGMENTATION), -18);
  ASSERT_EQ(process(handle, &frame, &out), -18);
  ASSERT_NE(out, nullptr);
  EXPECT_NE(out->own_data, 0);
  EXPECT_EQ(out->format, QZAR_IMAGE_FORMAT_RGB);
  EXPECT_EQ(out->timestamp, 7);
  EXPECT_EQ(std::memcmp(out->data, rgb.data(), rgb.size()), 0);
  destroy_image(out);
  EXPECT_EQ(destroy(handle), 0);
  unsetenv("QZAR_FACE_LIBRARY");
  // A no-op: the library stays loaded, its singletons live with the process.
  dlclose(library);
  EXPECT_EQ(dlopen(QZAR_EFFECT_LIBRARY, RTLD_NOW | RTLD_NOLOAD), library);
}

}  // namespace
