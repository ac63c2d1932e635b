/*
 * Holds one text and calls its listeners, in the order they were added, when a different text
 * arrives; after disposal, new texts and new listeners are ignored.
 */
#include "app/casting/pages/code_text_field_controller.h"

size_t CodeTextFieldController::addListener(Listener listener) {
  if (disposed_) return 0;
  listeners_.emplace(nextId_, std::move(listener));
  return nextId_++;
}

void CodeTextFieldController::updateContent(const std::string& text) {
  if (disposed_ || text == text_) return;
  text_ = text;
  const auto copy = listeners_;  // a listener may add another
  for (const auto& [id, listener] : copy) listener();
}

void CodeTextFieldController::dispose() {
  disposed_ = true;
  listeners_.clear();
}
