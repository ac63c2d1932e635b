/*
 * Keeps a linear command list and a cursor into it: commands before fPosition can be undone, those
 * from it on can be redone. A pointer gesture enters through beginUndoableChange, which stores
 * attribute texts per element, and ends either in a discard or in finishUndoableChange, which
 * reads the same attributes again and adds one batch to the list. Both reads go through readValue,
 * so old and new values have the same text form. undo and redo move the cursor and leave it to the
 * handler, when there is one, whether the command runs.
 */
#include "rezizodivi/model/undo_manager.h"

#include "rezizodivi/model/number_text.h"
#include "rezizodivi/svg/sk_svg_image.h"
#include "rezizodivi/svg/sk_svg_paragraph.h"
#include "rezizodivi/svg/sk_svg_shape.h"

bool UndoManager::readValue(const sk_sp<SkSVGNode>& element, const std::string& key, std::string* value) {
  if (!element) return false;
  if (key == "x1" || key == "y1" || key == "x2" || key == "y2") {
    auto* line = element->tag() == SkSVGTag::kLine ? static_cast<SkSVGLine*>(element.get()) : nullptr;
    if (!line) return false;
    const SkSVGLength& l = key == "x1" ? line->x1() : key == "y1" ? line->y1() : key == "x2" ? line->x2() : line->y2();
    *value = model::floatText(l.value());
    return true;
  }
  if (key == "x" || key == "y" || key == "width") {
    // Text boxes are moved by their position, so every kind placed by a box is read.
    const SkSVGLength* l = nullptr;
    const auto pick = [&](const SkSVGLength& x, const SkSVGLength& y, const SkSVGLength& width) {
      l = key == "x" ? &x : key == "y" ? &y : &width;
    };
    if (element->tag() == SkSVGTag::kRect) {
      auto* rect = static_cast<SkSVGRect*>(element.get());
      pick(rect->x(), rect->y(), rect->width());
    } else if (element->tag() == SkSVGTag::kParagraph) {
      auto* box = static_cast<SkSVGParagraph*>(element.get());
      pick(box->getX(), box->getY(), box->getWidth());
    } else if (element->tag() == SkSVGTag::kImage) {
      auto* image = static_cast<SkSVGImage*>(element.get());
      pick(image->getX(), image->getY(), image->getWidth());
    }
    if (!l) return false;
    *value = model::floatText(l->value());
    return true;
  }
  if (key == "transform") {
    // Transforms belong to a base class shared by several node kinds, so a cast checked at run
    // time takes the place of a tag test.
    auto* t = dynamic_cast<SkSVGTransformableNode*>(element.get());
    if (!t) return false;
    *value = model::matrixText(t->getTransform());
    return true;
  }
  return false;
}

// Only the names in keys matter; their values are ignored. With two key objects and three
// elements, two captures are stored and the third element is dropped by the resize, so index i
// means the same element in both lists.
void UndoManager::beginUndoableChange(const std::vector<Json>& keys, const std::vector<sk_sp<SkSVGNode>>& elements) {
  fOldValues.clear();
  fChangeElements = elements;
  for (size_t i = 0; i < keys.size() && i < elements.size(); ++i) {
    Json captured = Json::object();
    if (keys[i].is_object()) {
      for (const auto& [name, ignored] : keys[i].items()) {
        std::string v;
        if (readValue(elements[i], name, &v)) captured[name] = v;
      }
    }
    fOldValues.push_back(std::move(captured));
  }
  // The lists are parallel; elements without keys capture nothing.
  fChangeElements.resize(fOldValues.size());
}

void UndoManager::finishUndoableChange() {
  if (fChangeElements.empty()) return;
  auto batch = std::make_shared<BatchCommand>("undoable change");
  for (size_t i = 0; i < fChangeElements.size(); ++i) {
    // Starting from a copy of the old values means that a key which can no longer be read keeps
    // its old text, leaving both sides of the command with the same names.
    Json now = fOldValues[i];
    for (auto& [name, value] : now.items()) {
      std::string v;
      if (readValue(fChangeElements[i], name, &v)) value = v;
    }
    batch->addSubCommand(std::make_shared<ChangeElementCommand>(fChangeElements[i], std::move(now), fOldValues[i]));
  }
  addCommandToHistory(std::move(batch));
  fOldValues.clear();
  fChangeElements.clear();
}

void UndoManager::discardUndoableChange() {
  fOldValues.clear();
  fChangeElements.clear();
}

// Compares texts and stops at the first difference. It gives false when no change is open, and a
// value that can no longer be read does not count as different.
bool UndoManager::changeDiffers() const {
  for (size_t i = 0; i < fChangeElements.size(); ++i) {
    for (const auto& [name, value] : fOldValues[i].items()) {
      std::string now;
      if (readValue(fChangeElements[i], name, &now) && (!value.is_string() || value.get<std::string>() != now))
        return true;
    }
  }
  return false;
}

void UndoManager::addCommandToHistory(std::shared_ptr<Command> command) {
  // Adding after an undo cuts off the redo branch: with 12 commands and the cursor at 10, the last
  // two go and the new one becomes the eleventh.
  if (fPosition < fHistory.size()) fHistory.resize(fPosition);
  fHistory.push_back(std::move(command));
  if (fHistory.size() > kMaxHistory) fHistory.erase(fHistory.begin(), fHistory.end() - kMaxHistory);
  // A full list stays at 30 after the oldest command is erased, so the cursor is already right and
  // the handler hears nothing, as the size has not changed.
  if (fHistory.size() != fPosition) {
    fPosition = fHistory.size();
    if (fHandler) fHandler->handleStackSizeChanged(fHistory.size(), 0);
  }
}

void UndoManager::enumerateElements(const std::function<void(sk_sp<SkSVGNode>&)>& fn) {
  for (const auto& c : fHistory)
    for (auto& e : c->getElements()) fn(e);
}

void UndoManager::undo() {
  if (fPosition == 0) return;
  // The local shared_ptr keeps the command alive even if a handler callback changes the history
  // while it runs.
  std::shared_ptr<Command> command = fHistory[--fPosition];
  if (!fHandler) {
    command->doUnapply(nullptr);
  } else if (fHandler->handleHistoryEvent(HistoryEventTypes::BeforeUnapply, command.get())) {
    command->doUnapply(fHandler);
    fHandler->handleHistoryEvent(HistoryEventTypes::AfterUnapply, command.get());
  }
}

void UndoManager::redo() {
  if (fPosition == fHistory.size()) return;
  std::shared_ptr<Command> command = fHistory[fPosition++];
  if (!fHandler) {
    command->doApply(nullptr);
  } else if (fHandler->handleHistoryEvent(HistoryEventTypes::BeforeApply, command.get())) {
    command->doApply(fHandler);
    fHandler->handleHistoryEvent(HistoryEventTypes::AfterApply, command.get());
  }
}

void UndoManager::clear() {
  fHistory.clear();
  // The cursor must fall with the list, because undo indexes the list with it after testing only
  // for 0.
  fPosition = 0;
  fOldValues.clear();
  fChangeElements.clear();
}
