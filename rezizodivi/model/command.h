#pragma once
// Undoable element commands. Each holds its element (and parent) by reference, so the element
// stays alive for redo after it left the page. The commands change the tree only; the page's
// history handler keeps the id index and the peers in step.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "rezizodivi/svg/sk_svg_node.h"

class Command;

// The moments at which the page's handler is asked or told about a command.
enum class HistoryEventTypes : int32_t { BeforeApply = 0, AfterApply = 1, BeforeUnapply = 2, AfterUnapply = 3 };

class HistoryEventHandler {
 public:
  virtual ~HistoryEventHandler() = default;
  // Before moments: false skips the command. The result of the After moments is unused.
  virtual bool handleHistoryEvent(HistoryEventTypes type, Command* command) = 0;
  virtual void handleStackSizeChanged(size_t undoSize, size_t redoSize) = 0;
};

class Command {
 public:
  virtual ~Command() = default;
  virtual std::string getType() const = 0;
  virtual std::string getText() const { return fText; }
  virtual sk_sp<SkSVGNode> getElement() const { return nullptr; }
  virtual std::vector<sk_sp<SkSVGNode>> getElements() const = 0;
  virtual void setElement(const sk_sp<SkSVGNode>&) {}
  virtual void doApply(HistoryEventHandler* handler) = 0;
  virtual void doUnapply(HistoryEventHandler* handler) = 0;

 protected:
  explicit Command(std::string text) : fText(std::move(text)) {}
  std::string fText;
};

class InsertElementCommand : public Command {
 public:
  InsertElementCommand(sk_sp<SkSVGNode> element, sk_sp<SkSVGNode> parent);
  std::string getType() const override { return "InsertElementCommand"; }
  sk_sp<SkSVGNode> getElement() const override { return fElement; }
  std::vector<sk_sp<SkSVGNode>> getElements() const override { return {fElement}; }
  void setElement(const sk_sp<SkSVGNode>& element) override { fElement = element; }
  sk_sp<SkSVGNode> getParent() const { return fParent; }
  void doApply(HistoryEventHandler* handler) override;
  void doUnapply(HistoryEventHandler* handler) override;

 private:
  sk_sp<SkSVGNode> fElement;
  sk_sp<SkSVGNode> fParent;
};

class RemoveElementCommand : public Command {
 public:
  RemoveElementCommand(sk_sp<SkSVGNode> element, sk_sp<SkSVGNode> parent);
  std::string getType() const override { return "RemoveElementCommand"; }
  sk_sp<SkSVGNode> getElement() const override { return fElement; }
  std::vector<sk_sp<SkSVGNode>> getElements() const override { return {fElement}; }
  void setElement(const sk_sp<SkSVGNode>& element) override { fElement = element; }
  sk_sp<SkSVGNode> getParent() const { return fParent; }
  void doApply(HistoryEventHandler* handler) override;
  void doUnapply(HistoryEventHandler* handler) override;

 private:
  sk_sp<SkSVGNode> fElement;
  sk_sp<SkSVGNode> fParent;
};

// Attribute values (texts) after and before a change of one element.
class ChangeElementCommand : public Command {
 public:
  using Json = nlohmann::ordered_json;
  ChangeElementCommand(sk_sp<SkSVGNode> element, Json newValues, Json oldValues);
  std::string getType() const override { return "ChangeElementCommand"; }
  sk_sp<SkSVGNode> getElement() const override { return fElement; }
  std::vector<sk_sp<SkSVGNode>> getElements() const override { return {fElement}; }
  const Json& newValues() const { return fNewValues; }
  const Json& oldValues() const { return fOldValues; }
  void doApply(HistoryEventHandler* handler) override;
  void doUnapply(HistoryEventHandler* handler) override;

 private:
  sk_sp<SkSVGNode> fElement;
  Json fNewValues;
  Json fOldValues;
};

class BatchCommand : public Command {
 public:
  explicit BatchCommand(const std::string& name) : Command(name.empty() ? "Batch Command" : name) {}
  std::string getType() const override { return "BatchCommand"; }
  // Last recorded command first; the same element twice in a row is listed once.
  std::vector<sk_sp<SkSVGNode>> getElements() const override;
  void addSubCommand(std::shared_ptr<Command> command) { fCommands.push_back(std::move(command)); }
  const std::vector<std::shared_ptr<Command>>& commands() const { return fCommands; }
  bool isEmpty() const { return fCommands.empty(); }
  // Both go through the commands in recorded order, each one only when the handler agrees.
  void doApply(HistoryEventHandler* handler) override;
  void doUnapply(HistoryEventHandler* handler) override;

 private:
  std::vector<std::shared_ptr<Command>> fCommands;
};
