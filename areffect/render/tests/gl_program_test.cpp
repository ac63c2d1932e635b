/*
 * Compiles small shader programs in a real GL context and checks what the program wrapper prints
 * on failure, when it binds a program, and how long a GL name lives. Two states run side by side
 * here: the program GL has current, and the active program the context has on record. Several
 * tests drive them apart on purpose to see which one the wrapper follows. The framebuffer-fetch
 * probe happens once per process, so its test runs in a child process.
 */
#include "areffect/render/gl/gl_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "areffect/render/base/context.h"
#include "areffect/render/gl/gl_api.h"
#include "gl_test_context.h"

namespace {

using ae::GLProgram;

const char* kVertex =
    "attribute vec4 position; attribute vec4 tex_coord; varying highp vec2 v_tex_coord;\n"
    "uniform mat4 mvp_matrix;\n"
    "void main() { gl_Position = mvp_matrix * position; v_tex_coord = tex_coord.xy; }\n";
// Every uniform feeds the colour, because a linker may drop one without effect and its location
// would then be -1.
const char* kFragment =
    "precision mediump float; varying highp vec2 v_tex_coord;\n"
    "uniform lowp vec4 tint; uniform float gain; uniform int flags[2];\n"
    "void main() { gl_FragColor = tint * gain + vec4(float(flags[0] + flags[1]) / 255.0); }\n";

// Standard output of a call, through a temporary file.
template <class F>
std::string captured_stdout(F f) {
  // Text still waiting in the stdio buffer would otherwise be flushed into the capture file and
  // counted as output of f.
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

class GLProgramTest : public GLTest {
 protected:
  GLint current_program() {
    // GL never reports -1 as a program, so a query that fails is not mistaken for 0, which means
    // no program.
    GLint p = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &p);
    return p;
  }
};

TEST_F(GLProgramTest, MobileSourcesCompileBehindThePreamble) {
  std::unique_ptr<GLProgram> p;
  const std::string out =
      captured_stdout([&] { p.reset(GLProgram::create_by_shader_string(kVertex, kFragment)); });
  EXPECT_EQ(out, "");
  GLint linked = 0;
  glGetProgramiv(p->program_id(), GL_LINK_STATUS, &linked);
  EXPECT_EQ(linked, GL_TRUE);
  EXPECT_GE(p->get_attrib_location("position"), 0);
  EXPECT_EQ(p->get_attrib_location("nothing"), -1);
  EXPECT_GE(p->get_uniform_location("tint"), 0);
}

TEST_F(GLProgramTest, CompileAndLinkFailuresArePrintedAndTheObjectStays) {
  std::unique_ptr<GLProgram> p;
  const std::string out = captured_stdout(
      [&] { p.reset(GLProgram::create_by_shader_string(kVertex, "void main() { oops }")); });
  ASSERT_NE(p, nullptr);
  // The fragment stage reports as VERTEX2 and the vertex stage as VERTEX1, so the missing VERTEX1
  // below shows that the good vertex source was accepted.
  const size_t frag = out.find("ERROR::SHADER::VERTEX2::COMPILATION_FAILED\n");
  const size_t link = out.find("ERROR::SHADER::PROGRAM::LINKING_FAILED\n");
  EXPECT_NE(frag, std::string::npos) << out;
  EXPECT_NE(link, std::string::npos) << out;
  EXPECT_LT(frag, link);
  // The distance between the two messages is the first one's length plus whatever was printed
  // between them, so at least two characters of log are required.
  EXPECT_GT(link - frag, std::string("ERROR::SHADER::VERTEX2::COMPILATION_FAILED\n").size() + 1)
      << "the GL log follows the message";
  EXPECT_EQ(out.find("VERTEX1"), std::string::npos);
  const std::string vout = captured_stdout(
      [&] { std::unique_ptr<GLProgram> v(GLProgram::create_by_shader_string("x", kFragment)); });
  EXPECT_NE(vout.find("ERROR::SHADER::VERTEX1::COMPILATION_FAILED\n"), std::string::npos);
}

TEST_F(GLProgramTest, UniformsSwitchTheProgramOnlyWhenNeeded) {
  std::unique_ptr<GLProgram> a(GLProgram::create_by_shader_string(kVertex, kFragment));
  std::unique_ptr<GLProgram> b(GLProgram::create_by_shader_string(kVertex, kFragment));
  ae::Context* ctx = ae::Context::get_instance();
  a->set_uniform_value("gain", 0.5f);
  EXPECT_EQ(current_program(), static_cast<GLint>(a->program_id()));
  EXPECT_EQ(ctx->active_program(), a.get());
  // Behind the context's back: the same program again is not re-bound.
  glUseProgram(0);
  // The context still has a on record, so the wrapper issues no glUseProgram and the uniform call
  // meets program 0. Reading the resulting error below also clears it, which the final GL_NO_ERROR
  // check relies on.
  a->set_uniform_value("gain", 0.25f);
  EXPECT_EQ(current_program(), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));  // set with no program
  b->set_uniform_value("tint", ae::Vector4(1, 0, 0, 1));
  EXPECT_EQ(current_program(), static_cast<GLint>(b->program_id()));

  const int values[] = {3, 4};
  // Two elements of one component each, so flags[1] receives 4.
  b->set_uniform_value("flags", 2, values, 1);
  GLint read[2] = {};
  glGetUniformiv(b->program_id(), b->get_uniform_location("flags[1]"), read);
  EXPECT_EQ(read[0], 4);
  const int other[] = {9, 9};
  // Five components match no GL uniform call, so the 9s must not arrive and no GL error may be
  // raised.
  b->set_uniform_value(b->get_uniform_location("flags"), 2, other, 5);  // no call
  glGetUniformiv(b->program_id(), b->get_uniform_location("flags[1]"), read);
  EXPECT_EQ(read[0], 4);
  // The constructor takes the values row by row, while memory holds columns: the second float in
  // memory is row 1, column 0, which is 5.
  ae::Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  b->set_uniform_value("mvp_matrix", m);
  GLfloat got[16] = {};
  glGetUniformfv(b->program_id(), b->get_uniform_location("mvp_matrix"), got);
  EXPECT_EQ(got[1], 5);  // stored as it lies, column-major
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// What the first probe of a process does, as the failures it finds ("" when none).
std::string first_probe_faults(GLint (*current)()) {
  std::string faults;
  // Faults are gathered as text because a failed EXPECT inside a death test's child process does
  // not reach the parent; the exit code and stderr do.
  auto expect = [&](bool ok, const char* what) {
    if (!ok) faults += std::string(what) + "\n";
  };
  std::unique_ptr<GLProgram> a(GLProgram::create_by_shader_string(kVertex, kFragment));
  a->set_uniform_value("gain", 1.0f);
  expect(std::string(GLProgram::get_fb_fetch_header()).empty(), "a header before the probe");
  expect(std::string(GLProgram::get_fb_fetch_color()).empty(), "a colour before the probe");
  GLProgram::check_fb_fetch();
  const int type = GLProgram::fb_fetch_type();
  // Leaving program 0 current is harmless only if the active record is cleared too; otherwise the
  // next uniform call would skip the bind and fail.
  expect(current() == 0, "the probe leaves a program current");
  // The next use of the program that was active switches to it again.
  a->set_uniform_value("gain", 1.0f);
  expect(current() == static_cast<GLint>(a->program_id()), "the active record was not cleared");
  // A second real run would leave program 0 current again, which the next check would notice.
  GLProgram::check_fb_fetch();  // not repeated
  expect(current() == static_cast<GLint>(a->program_id()), "the probe ran twice");
  // Type 0 goes with an empty header and any other type with a filled one, so the check holds on
  // drivers with and without framebuffer fetch.
  expect(std::string(GLProgram::get_fb_fetch_header()).empty() == (type == 0),
         "the header does not follow the probe's type");
  return faults;
}

// A free function, since the fixture's member of the same purpose cannot be passed as a plain
// function pointer.
GLint current_gl_program() {
  GLint p = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &p);
  return p;
}

TEST_F(GLProgramTest, TheFetchProbeRunsOnceAndClearsTheActiveRecord) {
  // The probe runs once per process, so it is watched in a process of its own,
  // where no other test has run it yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style starts the test binary again for the child, so SetUp has made a fresh GL
  // context there. _Exit skips static destructors, which leaves the exit code to depend on the
  // faults alone.
  EXPECT_EXIT(
      {
        const std::string faults = first_probe_faults(current_gl_program);
        std::fputs(faults.c_str(), stderr);
        std::_Exit(faults.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(GLProgramTest, AGlNameHeldTwiceGoesWithTheLastHolder) {
  auto* a = GLProgram::create_by_shader_string(kVertex, kFragment);
  const uint32_t id = a->program_id();
  auto* b = new GLProgram();
  // From here two objects hold one GL name, and deleting the first must not delete the program
  // under the second.
  b->adopt_program_id(id);
  delete a;
  EXPECT_EQ(glIsProgram(id), GL_TRUE);
  delete b;
  EXPECT_EQ(glIsProgram(id), GL_FALSE);
}

}  // namespace
