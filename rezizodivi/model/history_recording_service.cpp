/*
 * Wraps edits into commands and passes them to the innermost open batch, or to the undo manager
 * when no batch is open. The current batch mirrors the top of the batch stack.
 */
#include "rezizodivi/model/history_recording_service.h"

void HistoryRecordingService::insertElement(sk_sp<SkSVGNode> element, sk_sp<SkSVGNode> parent) {
  if (fManager) addCommand_(std::make_shared<InsertElementCommand>(std::move(element), std::move(parent)));
}

void HistoryRecordingService::removeElement(sk_sp<SkSVGNode> element, sk_sp<SkSVGNode> parent) {
  if (fManager) addCommand_(std::make_shared<RemoveElementCommand>(std::move(element), std::move(parent)));
}

void HistoryRecordingService::startBatchCommand(const std::string& name) {
  if (!fManager) return;
  fCurrentBatch = std::make_shared<BatchCommand>(name);
  fBatches.push_back(fCurrentBatch);
}

void HistoryRecordingService::endBatchCommand() {
  if (!fManager || !fCurrentBatch) return;
  std::shared_ptr<BatchCommand> closed = fCurrentBatch;
  // The batch must leave the stack before addCommand_ runs, or it would be added to itself;
  // afterwards the current batch is its encloser, or null for the outermost.
  fBatches.pop_back();
  fCurrentBatch = fBatches.empty() ? nullptr : fBatches.back();
  if (!closed->isEmpty()) addCommand_(closed);
}

void HistoryRecordingService::addCommand_(std::shared_ptr<Command> command) {
  if (!fManager) return;
  if (fCurrentBatch)
    fCurrentBatch->addSubCommand(std::move(command));
  else
    fManager->addCommandToHistory(std::move(command));
}
