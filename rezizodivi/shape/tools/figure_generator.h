#pragma once
// Hand-drawn figures for the shape model: every shape class the rebuilders know, drawn as a
// person would (one stroke or several, any start and direction, rounded or overshot corners,
// gaps and overlaps where the figure closes, wobble, jitter, uneven pen speed, any size and,
// where the class allows it, any turn), plus figures that are no shape at all. The points are
// the device's 16-bit values the recogniser takes. One seed always gives the same figure.
#include <cstdint>
#include <string>
#include <vector>

namespace shapegen {

// The shape ids of the rebuilders: the model's label is the id plus the label offset.
enum FigureClass : int {
  kTriangle = 0,
  kEllipse = 1,
  kQuad = 2,
  kPentagram = 3,
  kSquare = 4,
  kRectangle = 5,
  kArrow = 6,
  kCircle = 7,
  kNoShape = 8,
};
constexpr int kClassCount = 9;
const char* className(int kind);
// -1 for a name that is no class.
int classByName(const std::string& name);

// Two families of drawing habits. The model learns from the first; the second, with its own
// jitter, pen speed and stroke order, measures it on drawing it never saw.
enum class Habits { kTraining, kHeldOut };

struct Point {
  double x = 0;
  double y = 0;
};

struct Figure {
  int kind = kNoShape;
  // Each stroke as x, y pairs, without the end mark.
  std::vector<std::vector<uint16_t>> strokes;
  // The figure as it was meant, in the strokes' coordinates: the corners of a polygon in
  // drawing order; an ellipse's or circle's centre followed by the ends of its two axes; an
  // arrow's tail, tip and barb ends; a line's two ends. Empty for a scribble.
  std::vector<Point> corners;
};

// Figure number `index` of the set made from `seed`; the class comes from the index, so a set
// holds every class in turn (no-shape figures twice as often, they are the most varied).
Figure drawFigure(uint64_t seed, uint64_t index, Habits habits);
int classOfIndex(uint64_t index);

// For fixtures: one figure of a class, or of no class of one named sort ("line", "scribble",
// ...), drawn in one stroke as the board takes it, and `size` units across.
Figure drawOneStroke(int kind, const std::string& sort, uint64_t seed, Habits habits, double size);

// The figure as text: a "kind" line, a "corners" line and one "stroke" line per stroke, all
// numbers separated by blanks. parseFigure refuses anything else, with the reason in error.
std::string figureText(const Figure& figure);
bool parseFigure(const std::string& text, Figure& figure, std::string& error);

}  // namespace shapegen
