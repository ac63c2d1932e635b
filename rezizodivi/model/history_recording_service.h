#pragma once
// What a page's editing code records into its history: insertions, removals and batches,
// which may nest. Recording never applies a command; the caller has already done it.
#include <memory>
#include <string>
#include <vector>

#include "rezizodivi/model/undo_manager.h"

class HistoryRecordingService {
 public:
  // Without a manager every operation does nothing.
  explicit HistoryRecordingService(std::shared_ptr<UndoManager> manager) : fManager(std::move(manager)) {}

  void insertElement(sk_sp<SkSVGNode> element, sk_sp<SkSVGNode> parent);
  void removeElement(sk_sp<SkSVGNode> element, sk_sp<SkSVGNode> parent);
  void startBatchCommand(const std::string& name);
  // Closes the innermost batch; an empty one is dropped, a nested one joins its enclosing batch.
  void endBatchCommand();
  void addCommand_(std::shared_ptr<Command> command);

  bool batchOpen() const { return fCurrentBatch != nullptr; }

 private:
  std::shared_ptr<UndoManager> fManager;
  std::shared_ptr<BatchCommand> fCurrentBatch;
  std::vector<std::shared_ptr<BatchCommand>> fBatches;
};
