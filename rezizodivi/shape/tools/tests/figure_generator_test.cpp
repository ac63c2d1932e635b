// The figure generator and the shape model's files: the same seed always draws the same
// figure, every class comes in turn, every point is a device value; figures and weights
// survive their text and binary forms, and what is not one is refused with its reason.
#include "rezizodivi/shape/tools/figure_generator.h"

#include <gtest/gtest.h>

#include <set>

#include "rezizodivi/shape/tools/shape_model.h"

namespace {

using shapegen::Figure;
using shapegen::Habits;

TEST(FigureGeneratorTest, OneSeedOneFigureAndEveryClassInTurn) {
  std::set<int> kinds;
  for (uint64_t i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    const Figure a = shapegen::drawFigure(11, i, Habits::kTraining);
    const Figure b = shapegen::drawFigure(11, i, Habits::kTraining);
    EXPECT_EQ(a.strokes, b.strokes);
    EXPECT_EQ(a.kind, shapegen::classOfIndex(i));
    EXPECT_NE(shapegen::drawFigure(12, i, Habits::kTraining).strokes, a.strokes);
    EXPECT_NE(shapegen::drawFigure(11, i, Habits::kHeldOut).strokes, a.strokes);
    kinds.insert(a.kind);
    ASSERT_FALSE(a.strokes.empty());
    for (const auto& s : a.strokes) {
      EXPECT_GE(s.size(), 4u);  // two points at least
      EXPECT_EQ(s.size() % 2, 0u);
      for (uint16_t v : s) EXPECT_LE(v, 65534) << "0xFFFF marks the ends of strokes";
    }
    // Shapes say where their corners were meant to be.
    if (a.kind != shapegen::kNoShape) EXPECT_GE(a.corners.size(), 3u);
  }
  EXPECT_EQ(kinds.size(), size_t(shapegen::kClassCount));
}

TEST(FigureGeneratorTest, FiguresSurviveTheirTextAndBadTextIsRefused) {
  const Figure f = shapegen::drawOneStroke(shapegen::kTriangle, "", 5, Habits::kHeldOut, 200);
  ASSERT_EQ(f.strokes.size(), 1u);
  Figure back;
  std::string error;
  ASSERT_TRUE(shapegen::parseFigure(shapegen::figureText(f), back, error)) << error;
  EXPECT_EQ(back.kind, f.kind);
  EXPECT_EQ(back.strokes, f.strokes);
  ASSERT_EQ(back.corners.size(), f.corners.size());
  for (size_t i = 0; i < f.corners.size(); ++i)
    EXPECT_NEAR(back.corners[i].x, f.corners[i].x, 1e-4);

  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"kind star\nstroke 1 2 3 4\n", "line 1: no class star"},
      {"kind circle\nstroke 1 2 3\n", "line 2: a stroke needs whole points"},
      {"kind circle\nstroke 1 2 65535 0\n", "line 2: value 65535 is no point coordinate"},
      {"kind circle\nstroke 1 2 x 4\n", "line 2: not a number"},
      {"kind circle\npoints 1 2\n", "line 2: unknown points"},
      {"kind circle\n", "a figure needs its kind and a stroke"},
      {"stroke 1 2 3 4\n", "a figure needs its kind and a stroke"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.text);
    EXPECT_FALSE(shapegen::parseFigure(b.text, back, error));
    EXPECT_EQ(error, b.error);
  }
}

TEST(FigureGeneratorTest, WeightsSurviveTheirFileAndBadFilesAreRefused) {
  shapegen::Weights w;
  w["a"] = {{2, 3}, {1, 2, 3, 4, 5, 6}};
  w["b.c"] = {{1}, {7}};
  const std::string file = shapegen::weightsFile(w);
  shapegen::Weights back;
  std::string error;
  ASSERT_TRUE(shapegen::parseWeights(file, back, error)) << error;
  EXPECT_EQ(back.at("a").dims, w.at("a").dims);
  EXPECT_EQ(back.at("a").values, w.at("a").values);
  EXPECT_EQ(back.at("b.c").values, w.at("b.c").values);
  for (size_t cut = 0; cut < file.size(); ++cut) {
    EXPECT_FALSE(shapegen::parseWeights(file.substr(0, cut), back, error)) << cut;
  }
  EXPECT_FALSE(shapegen::parseWeights(file + "x", back, error));
  EXPECT_EQ(error, "bytes after the last weight");
  std::string zero = file;
  zero[4 + 4 + 4 + 1 + 4] = 0;  // the first dimension of "a"
  EXPECT_FALSE(shapegen::parseWeights(zero, back, error));
  EXPECT_EQ(error, "a: bad dimension 0");

  // The network needs every weight, in its shape.
  EXPECT_TRUE(shapegen::modelFromWeights(w, error).empty());
  EXPECT_EQ(error, "no weight decoder.w_embedding");
}

}  // namespace
