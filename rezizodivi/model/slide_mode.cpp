/*
 * Ties each tool mode to its text name, for fromName's lookup and for searches by value.
 */
#include "rezizodivi/model/slide_mode.h"

// No value appears twice, so a search by value has a single answer. Note the space in "text edit".
const std::unordered_map<std::string, SlideMode::Value> SlideMode::names = {
    {"idle", Idle},         {"select", Select},
    {"multiselect", MultiSelect}, {"rotate", Rotate},
    {"resize", Resize},     {"erasing", Erasing},
    {"freehand", Freehand}, {"freehand-stylus", FreehandStylus},
    {"line", Line},         {"arrow", Arrow},
    {"square", Square},     {"rectangle", Rectangle},
    {"circle", Circle},     {"ellipse", Ellipse},
    {"star", Star},         {"polygon", Polygon},
    {"text", Text},         {"text edit", TextEdit},
};

SlideMode::Value SlideMode::fromName(const std::string& name) {
  auto it = names.find(name);
  return it == names.end() ? Idle : it->second;
}
