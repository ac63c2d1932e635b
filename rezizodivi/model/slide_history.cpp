// Undo and redo of a page, reconciled with what the other participants did meanwhile.
#include "rezizodivi/api/logger.h"
#include "rezizodivi/model/slide.h"

namespace {

std::string stackState(size_t undoSize, size_t redoSize) {
  return logger::detail::format("{\"undo stack size\":%d,\"redo stack size\":%d}", int(undoSize), int(redoSize));
}

}  // namespace

// The undo size is the position and the redo size what lies beyond it. The state is reported and a
// redraw requested even when the manager had nothing to undo.
void Slide::undo() {
  fUndoManager->undo();
  logger::logI("<History>: undo. stack pointer %zu, stack size %zu", fUndoManager->position(),
               fUndoManager->historySize());
  fEvent->onSlideState(fName, stackState(fUndoManager->position(), fUndoManager->historySize() - fUndoManager->position()));
  fUpToDate = false;
}

void Slide::redo() {
  fUndoManager->redo();
  logger::logI("<History>: redo. stack pointer %zu, stack size %zu", fUndoManager->position(),
               fUndoManager->historySize());
  fEvent->onSlideState(fName, stackState(fUndoManager->position(), fUndoManager->historySize() - fUndoManager->position()));
  fUpToDate = false;
}

void Slide::clearHistory() {
  fUndoManager->clear();
  fEvent->onSlideState(fName, stackState(0, 0));
}

void Slide::handleStackSizeChanged(size_t undoSize, size_t redoSize) {
  fEvent->onSlideState(fName, stackState(undoSize, redoSize));
}

// Before events decide whether a command may run: false stops it. After events bring version and
// index up to date and tell the peers.
bool Slide::handleHistoryEvent(HistoryEventTypes type, Command* command) {
  const std::string kind = command->getType();
  if (kind == "BatchCommand") {
    // A batch opens one sending group before its sub-commands and closes it after them, whether
    // applied or unapplied.
    if (type == HistoryEventTypes::BeforeApply || type == HistoryEventTypes::BeforeUnapply)
      fSignal->startBatchSend();
    else
      fSignal->endBatchSend();
    return true;
  }
  const bool insert = kind == "InsertElementCommand";
  const bool remove = kind == "RemoveElementCommand";
  const bool change = kind == "ChangeElementCommand";
  if (!insert && !remove && !change) return true;

  sk_sp<SkSVGNode> e = command->getElement();
  const char* id = e ? e->getId().c_str() : "";

  // A removal recorded under this id may carry a higher version than the stored element. With 7
  // recorded and 5 stored, the element takes 7 here and 8 after the command, so its return
  // outranks the removal.
  auto adoptVersion = [&] {
    auto it = fRemovedVersions.find(id);
    if (it != fRemovedVersions.end() && it->second >= e->getVersion()) updateSVGNodeVersion(e, it->second);
  };

  if (type == HistoryEventTypes::BeforeUnapply || type == HistoryEventTypes::BeforeApply) {
    if (change) return true;
    const bool undo = type == HistoryEventTypes::BeforeUnapply;
    const char* verb = undo ? "undo" : "redo";
    const char* name = insert ? "InsertElementCommand" : "RemoveElementCommand";
    if (!e) {
      logger::logW("<Slide>: abort %s %s, as null stored element", verb, name);
      return false;
    }
    sk_sp<SkSVGNode> f = findElementById(id);
    // Undoing an insertion and redoing a removal take the element out: it must still be here.
    const bool takesOut = undo == insert;
    if (takesOut) {
      if (!f) {
        logger::logW("<Slide>: abort %s %s, as %s has already been removed", verb, name, id);
        return false;
      }
      // Same id, other object: the command is pointed at the element now in the page, or it would
      // try to take out one that is no longer there.
      if (f != e) {
        logger::logW("<Slide>: continue %s %s, and replace elem %s with remote inserted", verb, name, id);
        command->setElement(f);
      }
      return true;
    }
    // Bringing back a second element under one id would make the id ambiguous, so the step is
    // dropped and the command keeps the present element for later steps.
    if (f) {
      logger::logW("<Slide>: abort %s %s, and replace elem %s with remote inserted", verb, name, id);
      command->setElement(f);
      return false;
    }
    adoptVersion();
    return true;
  }

  if (type != HistoryEventTypes::AfterApply && type != HistoryEventTypes::AfterUnapply) return true;
  if (!e) return true;
  const bool undo = type == HistoryEventTypes::AfterUnapply;
  // draw() paints the selection separately, so an element left in it would stay visible after
  // being taken out of the page.
  removeFromSelection(e);
  updateSVGNodeVersion(e);
  if (change) {
    // The type name was matched above, which makes the cast valid. Undo sends the old values and
    // redo the new ones, not the full element.
    auto* c = static_cast<ChangeElementCommand*>(command);
    Json values = undo ? c->oldValues() : c->newValues();
    fSignal->sendSubstitute(e, values);
    return true;
  }
  const char* verb = undo ? "undo" : "redo";
  const char* name = insert ? "InsertElementCommand" : "RemoveElementCommand";
  // Looked up before the index changes below: an element brought back must be absent from it, one
  // taken out still present.
  const bool indexed = findElementById(id) != nullptr;
  const bool broughtBack = undo != insert;
  if (broughtBack) {
    if (indexed) {
      logger::logE("<Slide>: after %s %s, DOM has two copy of %s now", verb, name, id);
      return true;
    }
    logger::logI("<Slide>: after %s %s, update %s version and send full data", verb, name, id);
    // The subtree left the index with the element.
    e->walkTree([this](sk_sp<SkSVGNode>& child) {
      if (child) fDom->idMap().set(child->getId(), child);
      return false;
    });
    indexElement(e);
    fSignal->sendFullVolume(e);
  } else {
    if (!indexed) {
      logger::logE("<Slide>: after %s %s, DOM lost the index of %s", verb, name, id);
      return true;
    }
    logger::logI("<Slide>: after %s %s, update %s version and send delete", verb, name, id);
    unindexSubtree(e);
    fSignal->sendDelete(e);
  }
  return true;
}
