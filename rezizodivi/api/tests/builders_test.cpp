// The tool, command and permission texts the builders write.
#include "rezizodivi/api/builders.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace rodezi;

TEST(BuildersFreshTest, BeforeAnyGraphTheTextIsNullAndStrokeStartsAnObject) {
  // The first test of this file: no tool text has been started in the process yet.
  EXPECT_EQ(GraphBuilder().Build(), "null");
  EXPECT_EQ(GraphBuilder().Stroke().Build(), R"({"stroke":"#000000","stroke-width":2.5})");
}

class BuildersTest : public ::testing::Test {
 protected:
  void TearDown() override {
    gGraphAttrs = GraphAttrs();
    gPermissionAttr = PermissionFlags();
    GraphBuilder().Graph("idle");
  }
};

TEST_F(BuildersTest, ToolTextsFollowTheChains) {
  GraphBuilder g;
  CommandBuilder c;
  const struct {
    std::function<std::string()> build;
    const char* text;
  } cases[] = {
      {[&] { return g.Graph("line").Build(); }, R"({"graph":"line"})"},
      {[&] { return g.Graph("line").Stroke().Build(); }, R"({"graph":"line","stroke":"#000000","stroke-width":2.5})"},
      {[&] { return g.Graph("line").setLineCap("butt").Stroke().Build(); },
       R"({"graph":"line","stroke":"#000000","stroke-width":2.5,"stroke-linecap":"butt"})"},
      // Set back: a Stroke without a new Graph keeps the earlier key; a new Graph drops it.
      {[&] { return g.setLineCap("round").Stroke().Build(); },
       R"({"graph":"line","stroke":"#000000","stroke-width":2.5,"stroke-linecap":"butt"})"},
      {[&] { return g.Graph("line").Stroke().Build(); }, R"({"graph":"line","stroke":"#000000","stroke-width":2.5})"},
      {[&] { return g.Graph("line").Stroke().setStroke("#FF0000").setLineWidth(4).Stroke().Build(); },
       R"({"graph":"line","stroke":"#FF0000","stroke-width":4.0})"},
      {[&] { return g.Graph("rectangle").Fill().Build(); }, R"({"graph":"rectangle","fill":"none"})"},
      {[&] { return g.Graph("rectangle").setFillOpacity(0.5f).Fill().Build(); },
       R"({"graph":"rectangle","fill":"none","fill-opacity":0.5})"},
      {[&] { return g.setFillOpacity(1).Graph("polygon").SetPolygonSideCount(5).Build(); },
       R"({"graph":"polygon","polygon-side-count":5})"},
      {[&] { return g.Graph("text").setTextAlign("middle").setFontWeight("bold").Text().Build(); },
       R"({"graph":"text","font-size":18.0,"font-weight":"bold","text-anchor":"middle"})"},
      {[&] { return g.setTextAlign("start").setFontWeight("normal").UpdateSelectedTextAttributes(); },
       R"({"command":"update selected text","attributes":{"font-size":18.0}})"},
      {[&] { return g.Build(); }, R"({"graph":"text","font-size":18.0,"font-weight":"bold","text-anchor":"middle"})"},
      {[&] { return c.ClearSomeone({}); }, R"({"command":"clear someone","userIDs":[]})"},
      {[&] { return c.ClearSomeone({"u2", "张三"}); }, R"({"command":"clear someone","userIDs":["u2","张三"]})"},
      {[&] { return c.DuplicateSelected(20, -20); },
       R"({"command":"duplicate selected elements","x-offset":20,"y-offset":-20})"},
      {[&] { return c.SendBackward(); }, R"({"command":"z-order","action":"send backward"})"},
      {[&] { return c.AddImage("/tmp/a.png", -1, 3); }, R"({"command":"add image","file":"/tmp/a.png","x":-1,"y":3})"},
      {[&] { return c.change_viewport(0, 0, 100, 50); },
       R"({"command":"change viewport","left":0.0,"top":0.0,"right":100.0,"bottom":50.0})"},
      {[&] { return c.change_viewport(0, 0, 100, 50, 1, 2, 3, 4.5f); },
       R"({"command":"change viewport","left":0.0,"top":0.0,"right":100.0,"bottom":50.0,"mappedX":1.0,"mappedY":2.0,"mappedW":3.0,"mappedH":4.5})"},
      {[&] { return c.preset_canvas_dimension(200, 100); },
       R"({"command":"preset canvas dimension","width":200,"height":100})"},
      {[&] { return c.change_nickname("Ann"); }, R"({"command":"change nickname","nickname":"Ann"})"},
      {[&] { return PermissionBuilder().build(); },
       R"({"CanManipulateOthersElement":false,"ShowNickNameWhenIDrawing":true,"ShowNickNameWhenOthersDrawing":true})"},
      {[&] { return PermissionBuilder().setCanManipulateOthersElement(true).build(); },
       R"({"CanManipulateOthersElement":true,"ShowNickNameWhenIDrawing":true,"ShowNickNameWhenOthersDrawing":true})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.build(), c.text);
}

}  // namespace
