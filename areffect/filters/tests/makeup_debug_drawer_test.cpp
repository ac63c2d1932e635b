#include "areffect/filters/makeup_debug_drawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "areffect/engine/face/land_mark.h"
#include "areffect/filters/tests/reference/face_fixture.h"
#include "areffect/filters/tests/reference/mesh_reference.h"
#include "areffect/render/tests/gl_capture.h"
#include "areffect/render/tests/gl_test_context.h"

namespace {

using ae::MakeUpDebugDrawer;
using ae::TextureObject;
using ae_reference::Picture;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

class MakeUpDebugDrawerTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    picture_ = ae_reference::face_picture(kWidth, kHeight, box_);
    ae_reference::feed_store({ae_reference::face_landmarks(box_)}, kWidth, kHeight);
    mesh_ = ae_reference::store_mesh(0);
    ASSERT_EQ(mesh_.size(), 992u);
  }
  void TearDown() override {
    ae_reference::clear_store();
    GLTest::TearDown();
  }
  // The picture with the drawer's wireframes of `mode` over it.
  Picture draw(int mode, bool empty_list_first = false) {
    auto attrs = TextureObject::_s_default_texture_attributes;
    TextureObject* t =
        ae::Context::get_instance()->texture_cache()->fetch_object(kWidth, kHeight, &attrs);
    t->upload_pixels(picture_.rgba.data());
    t->get_texture();
    auto fa = ae::FramebufferObject::_s_default_framebuffer_attributes;
    ae::FramebufferObject* fb =
        ae::Context::get_instance()->framebuffer_cache()->fetch_object(0, 0, &fa);
    fb->bind_texture(t);
    fb->active();
    glDisable(GL_BLEND);
    MakeUpDebugDrawer drawer;
    drawer.set_debug_mode(mode);
    if (empty_list_first) drawer.update_and_draw({});
    drawer.update_and_draw(mesh_);
    // The drawer leaves blending as it found it.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    fb->inactive();
    fb->release(true);
    Picture out;
    out.width = kWidth, out.height = kHeight;
    out.rgba = ae_test::read_texture(t);
    t->release(true);
    return out;
  }
  // Pixels that turned pure green, each checked to lie on a segment of the kinds.
  int green_pixels(const Picture& p, const std::vector<int>& kinds) {
    std::vector<int> lines;
    for (int kind : kinds) {
      std::vector<int> k;
      ae::LandMark::get_instance()->get_indices_for_lines(kind, k);
      lines.insert(lines.end(), k.begin(), k.end());
    }
    const auto w = ae_reference::wire_pixels(p, lines, {mesh_.begin(), mesh_.end()});
    EXPECT_EQ(w.stray, 0);
    return w.green;
  }

  ae_reference::FaceBox box_;
  Picture picture_;
  std::vector<float> mesh_;
};

TEST_F(MakeUpDebugDrawerTest, TheModeBitsChooseTheWireframes) {
  const Picture none = draw(0);
  EXPECT_EQ(ae_reference::compare(none, picture_, 0).max_level, 0);
  const Picture face = draw(MakeUpDebugDrawer::FACE);
  const int face_green = green_pixels(face, {0});
  EXPECT_GT(face_green, 2000);
  const Picture face_and_eyes = draw(MakeUpDebugDrawer::FACE | MakeUpDebugDrawer::EYE);
  ae_reference::save_pictures("debug_wireframe_face_eye", picture_, face_and_eyes, face);
  EXPECT_GT(green_pixels(face_and_eyes, {0, 1}), face_green);
  // Every part, bit by bit, draws only its own mesh.
  for (int kind = 0; kind < 6; ++kind) {
    const Picture part = draw(1 << kind);
    ae_reference::save_pictures("debug_wireframe_" + std::to_string(kind), picture_, part,
                                picture_);
    EXPECT_GT(green_pixels(part, {kind}), 50) << kind;
  }
}

// An empty vertex list draws nothing and leaves the vertex storage to the
// first list that has vertices (storage of no size would leave every line
// indexing vertices outside it).
TEST_F(MakeUpDebugDrawerTest, AnEmptyVertexListDrawsNothing) {
  const Picture face = draw(MakeUpDebugDrawer::FACE);
  const Picture after_empty = draw(MakeUpDebugDrawer::FACE, true);
  EXPECT_EQ(ae_reference::compare(after_empty, face, 0).max_level, 0);
}

}  // namespace
