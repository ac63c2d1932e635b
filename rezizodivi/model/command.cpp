/*
 * Implements reversible edits to an SVG tree: inserting, removing and changing an element, and a
 * batch that runs several edits as one. Insertion and removal are mirror images built on the same
 * two helpers, and a change writes one of two stored sets of attribute values. The batch asks an
 * optional handler before each of its commands and tells it afterwards.
 */
#include "rezizodivi/model/command.h"

#include "platform/bounded_json/bounded_json.h"
#include "rezizodivi/api/logger.h"

namespace {
// An element that already has a parent stays where it is, so applying twice does not insert twice.
// No position is stored; insertInOrder decides where a restored element lands.
void attach(const sk_sp<SkSVGNode>& element, const sk_sp<SkSVGNode>& parent) {
  if (element && parent && !element->parentElement()) parent->insertInOrder(element);
}
void detach(const sk_sp<SkSVGNode>& element, const sk_sp<SkSVGNode>& parent) {
  if (element && parent && element->parentElement()) parent->removeChild(element);
}
// Values must be JSON strings, since get throws on other types. Attributes not named are left
// untouched, so the old set has to name whatever the new set changes.
void setAll(const sk_sp<SkSVGNode>& element, const nlohmann::ordered_json& values) {
  if (!element) return;
  for (const auto& [name, value] : values.items())
    element->setAttribute(name.c_str(), value.get<std::string>().c_str());
}
std::string idOf(const sk_sp<SkSVGNode>& element) { return element ? element->getId().c_str() : ""; }
}  // namespace

// The base is initialised before the members, so the id is read before element is moved from.
InsertElementCommand::InsertElementCommand(sk_sp<SkSVGNode> element, sk_sp<SkSVGNode> parent)
    : Command("Create" + idOf(element)), fElement(std::move(element)), fParent(std::move(parent)) {}
void InsertElementCommand::doApply(HistoryEventHandler*) { attach(fElement, fParent); }
void InsertElementCommand::doUnapply(HistoryEventHandler*) { detach(fElement, fParent); }

RemoveElementCommand::RemoveElementCommand(sk_sp<SkSVGNode> element, sk_sp<SkSVGNode> parent)
    : Command("Delete" + idOf(element)), fElement(std::move(element)), fParent(std::move(parent)) {}
// The command's own reference keeps the detached node alive for a later unapply.
void RemoveElementCommand::doApply(HistoryEventHandler*) { detach(fElement, fParent); }
void RemoveElementCommand::doUnapply(HistoryEventHandler*) { attach(fElement, fParent); }

ChangeElementCommand::ChangeElementCommand(sk_sp<SkSVGNode> element, Json newValues, Json oldValues)
    : Command("Change" + idOf(element)),
      fElement(std::move(element)),
      fNewValues(std::move(newValues)),
      fOldValues(std::move(oldValues)) {
  // Reads the members because the parameters have been moved from by now.
  logger::logI("ChangeElementCommand : elem:%s old:%s -> new:%s", idOf(fElement),
               bounded_json::dump(fOldValues), bounded_json::dump(fNewValues));
}
void ChangeElementCommand::doApply(HistoryEventHandler*) { setAll(fElement, fNewValues); }
void ChangeElementCommand::doUnapply(HistoryEventHandler*) { setAll(fElement, fOldValues); }

std::vector<sk_sp<SkSVGNode>> BatchCommand::getElements() const {
  std::vector<sk_sp<SkSVGNode>> out;
  // Newest command first. Only neighbouring repeats are merged: commands on a, a, b give b, a, but
  // a, b, a stays a, b, a.
  for (auto it = fCommands.rbegin(); it != fCommands.rend(); ++it)
    for (auto& e : (*it)->getElements())
      if (out.empty() || out.back() != e) out.push_back(e);
  return out;
}

void BatchCommand::doApply(HistoryEventHandler* handler) {
  for (const auto& c : fCommands) {
    if (!handler) {
      c->doApply(nullptr);
    } else if (handler->handleHistoryEvent(HistoryEventTypes::BeforeApply, c.get())) {
      c->doApply(handler);
      handler->handleHistoryEvent(HistoryEventTypes::AfterApply, c.get());
    }
  }
}

void BatchCommand::doUnapply(HistoryEventHandler* handler) {
  for (const auto& c : fCommands) {
    if (!handler) {
      c->doUnapply(nullptr);
    } else if (handler->handleHistoryEvent(HistoryEventTypes::BeforeUnapply, c.get())) {
      c->doUnapply(handler);
      handler->handleHistoryEvent(HistoryEventTypes::AfterUnapply, c.get());
    }
  }
}
