#pragma once
// A page's bounded, linear undo history, and the capture of attribute values before and after
// a pointer gesture that turns into change commands.
#include <functional>
#include <memory>
#include <vector>

#include "rezizodivi/model/command.h"

class UndoManager {
 public:
  using Json = nlohmann::ordered_json;
  static constexpr size_t kMaxHistory = 30;

  explicit UndoManager(HistoryEventHandler* handler) : fHandler(handler) {}

  // Captures, for each element, the current values of the keys named in its object ("x1",
  // "y1", "x2", "y2", "x", "y", "width", "transform"; others are ignored). Replaces an open
  // change without recording it.
  void beginUndoableChange(const std::vector<Json>& keys, const std::vector<sk_sp<SkSVGNode>>& elements);
  // Records one batch of change commands from the captured and the current values.
  void finishUndoableChange();
  // Forgets the open change without recording it.
  void discardUndoableChange();
  // Whether any captured value differs from the element's value now.
  bool changeDiffers() const;
  // Drops the undone commands, appends, keeps the newest 30.
  void addCommandToHistory(std::shared_ptr<Command> command);
  // Every element of every command, undone ones included, oldest command first.
  void enumerateElements(const std::function<void(sk_sp<SkSVGNode>&)>& fn);
  void undo();
  void redo();
  void clear();

  size_t position() const { return fPosition; }
  size_t historySize() const { return fHistory.size(); }
  const std::vector<std::shared_ptr<Command>>& history() const { return fHistory; }
  bool changeOpen() const { return !fChangeElements.empty(); }

  // The value the change capture reads for key; false when the element has no such field.
  static bool readValue(const sk_sp<SkSVGNode>& element, const std::string& key, std::string* value);

 private:
  HistoryEventHandler* fHandler;
  size_t fPosition = 0;
  std::vector<std::shared_ptr<Command>> fHistory;
  std::vector<Json> fOldValues;
  std::vector<sk_sp<SkSVGNode>> fChangeElements;
};
