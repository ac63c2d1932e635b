#pragma once
// The typed cast code of the main page: one observable text.
#include <cstddef>
#include <functional>
#include <map>
#include <string>

class CodeTextFieldController {
 public:
  using Listener = std::function<void()>;

  const std::string& text() const { return text_; }
  size_t addListener(Listener listener);
  // Listeners run only when the text changes.
  void updateContent(const std::string& text);
  // No listener runs afterwards.
  void dispose();

 private:
  std::string text_;
  std::map<size_t, Listener> listeners_;
  size_t nextId_ = 1;
  bool disposed_ = false;
};
