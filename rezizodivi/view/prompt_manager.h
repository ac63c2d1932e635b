#pragma once
// The prompt overlay: who is drawing. When an element is created or changed, a label with the
// nickname of the user who changed it appears just above the element, in that user's colour,
// and goes 3 seconds later; one label per user, which jumps when the user moves on to another
// element. A small document of its own, never sent, recorded or saved. Time is the wall clock
// of the real-time base (replaceable in tests).
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "rezizodivi/model/svg_model.h"

class SkCanvas;

class PromptManager : public SVGModel {
 public:
  // One label, bound to an element while locked.
  class Prompter {
   public:
    // Makes the label's paragraph "prompt" + number and binds it (stays free for null).
    Prompter(PromptManager* manager, const std::string& number, const sk_sp<SkSVGNode>& element);
    // Lays the label out at the element's prompt position when that moved; true when it did.
    bool update();

    void bind(const sk_sp<SkSVGNode>& element);
    void release();
    const sk_sp<SkSVGNode>& target() const { return fTarget; }
    bool locked() const { return fLocked; }
    const sk_sp<SkSVGNode>& label() const { return fLabel; }

   private:
    friend class PromptManager;
    PromptManager* fManager;
    sk_sp<SkSVGNode> fTarget;
    bool fLocked = false;
    sk_sp<SkSVGNode> fLabel;
    SkPoint fLastPosition{0, 0};
    int64_t fStartTime = 0;
  };

  PromptManager();
  ~PromptManager() override;

  // Shows the label of the element's last modifier beside it.
  virtual void requestPrompt(const sk_sp<SkSVGNode>& element);
  // Moves live labels and expires old ones; true when the overlay must be repainted.
  virtual bool checkStale();
  virtual void draw(SkCanvas* canvas);

  const std::vector<std::shared_ptr<Prompter>>& pool() const { return fPrompterPool; }
  // The label shown for a user id, or null.
  std::shared_ptr<Prompter> prompterOf(const std::string& userId) const;

 private:
  sk_sp<SkSVGNode> fLayer;
  std::vector<std::shared_ptr<Prompter>> fPrompterPool;
  std::unordered_map<std::string, std::shared_ptr<Prompter>> fPrompters;
  bool fPainted = false;
  float fScale = 1.0f;
};
