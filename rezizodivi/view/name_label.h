#pragma once
// The nickname labels of the overlays (the selection's grips label, the prompts): a text box
// in the user's colour, laid out through its editor so that its lower edge can be placed.
#include <functional>

#include "platform/gfx/core/sk_color.h"
#include "platform/gfx/core/sk_string.h"
#include "platform/gfx/geom/sk_point.h"

class SkSVGDOM;
class SkSVGNode;
class SkSVGParagraph;

namespace overlays {

// Hidden by the element's own "visibility" or "display", not an ancestor's.
bool ownHidden(const SkSVGNode& node);

// One of six colours, chosen by the nickname's hash, so one user has one colour everywhere.
SkColor randomColor(const SkString& nickname);

// Sets the label's text and places it where `position` says, given the text's height; the
// label draws on the user's colour. False when the label has no editor.
bool layoutNameLabel(SkSVGDOM& dom, SkSVGParagraph& label, const SkString& nickname,
                     const std::function<SkPoint(float textHeight)>& position);

}  // namespace overlays
