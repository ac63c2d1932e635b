/*
 * Keeps one short-lived name label per user above the element that user touched last.
 * requestPrompt binds a label from the pool to the element but does not lay it out; checkStale
 * does that through update, moves labels whose element has moved and releases those whose time is
 * up. fPrompters maps user ids to the labels in use, while fPrompterPool holds every label made,
 * so that released ones serve again. checkStale has to run before draw for a new label to appear.
 */
#include "rezizodivi/view/prompt_manager.h"

#include <cstring>

#include "rezizodivi/api/logger.h"
#include "rezizodivi/model/id_generator.h"
#include "rezizodivi/svg/sk_svg_paragraph.h"
#include "rezizodivi/view/name_label.h"
#include "rezizodivi/view/text_util.h"

namespace {

constexpr char kTemplate[] = "<svg id=\"prompt layer\"/>";
constexpr int32_t kLifeMs = 3000;

// The user whose change the label names: the modifier's user, else the element's creator.
std::string userKey(const SkSVGNode& element) {
  const SkString& modifier = element.getModifier();
  if (!modifier.isEmpty()) {
    const char* at = std::strchr(modifier.c_str(), '@');
    // The user id is the part before "@": "u7@Ann" gives "u7". Modifiers without an "@" give the
    // empty key and so share one label.
    return at ? std::string(modifier.c_str(), size_t(at - modifier.c_str())) : std::string();
  }
  return IdGenerator::getUserId(element.getId().c_str()).c_str();
}

// The distance that keeps the label clear of the outline: a stroke 4 wide gives 1 + 4 / 2 = 3, a
// stroke paint without a width counts as 1 wide and gives 1.5, and no stroke gives 1.
float gapOf(const SkSVGNode& element) {
  if (element.tag() == SkSVGTag::kLine || element.tag() == SkSVGTag::kParagraph) return 0;
  const auto& p = element.presentationAttributes();
  if (!p.fStroke.isValue() || p.fStroke->type() == SkSVGPaint::Type::kNone) return 1;
  return 1 + (p.fStrokeWidth.isValue() ? p.fStrokeWidth->value() : 1.0f) / 2;
}

}  // namespace

PromptManager::PromptManager() {
  logger::logI("<PromptManager>: create prompt manager.");
  makeDOM(kTemplate, sizeof(kTemplate) - 1, nullptr, nullptr);
  fLayer = createElement("g", Json{{"id", "prompterLayer"}});
  fRoot->appendChild(fLayer);
}

PromptManager::~PromptManager() {
  logger::logI("<PromptManager>: dispose prompt manager.");
  fPrompters.clear();
  fPrompterPool.clear();
  fLayer.reset();
}

std::shared_ptr<PromptManager::Prompter> PromptManager::prompterOf(const std::string& userId) const {
  auto found = fPrompters.find(userId);
  return found == fPrompters.end() ? nullptr : found->second;
}

void PromptManager::requestPrompt(const sk_sp<SkSVGNode>& element) {
  if (!element) return;
  fPainted = false;
  const std::string key = userKey(*element);
  auto entry = fPrompters.find(key);
  // A repeated request for the same element leaves the label bound as it is, start time included,
  // so it does not extend the label's life.
  if (entry != fPrompters.end() && entry->second->target() == element) return;

  std::shared_ptr<Prompter> label;
  // The user's present label is still locked during this search, so a move to another element
  // takes a different label; the old one is released afterwards.
  for (const auto& candidate : fPrompterPool)
    if (candidate && !candidate->locked()) {
      label = candidate;
      label->bind(element);
      break;
    }
  if (!label) {
    label = std::make_shared<Prompter>(this, std::to_string(fPrompterPool.size()), element);
    fPrompterPool.push_back(label);
    // A label joins the layer once, when it is made. Releasing it only hides it, so a reused label
    // must not be appended again.
    fLayer->appendChild(label->label());
  }
  if (entry != fPrompters.end()) {
    entry->second->release();
    entry->second = label;
  } else {
    fPrompters.emplace(key, label);
  }
}

bool PromptManager::checkStale() {
  bool changed = false;
  const int64_t now = util::unix_time_ms();
  for (auto it = fPrompters.begin(); it != fPrompters.end();) {
    Prompter& label = *it->second;
    // The age is the difference of the low 32 bits, which stays right when they wrap between the
    // two times. A clock set back gives a negative age, and the label then stays. An age of 2999
    // is kept, 3000 expires.
    const int32_t age = int32_t(uint32_t(uint64_t(now)) - uint32_t(uint64_t(label.fStartTime)));
    if (age < kLifeMs) {
      changed |= label.update();
      ++it;
    } else {
      label.release();
      it = fPrompters.erase(it);
      changed = true;
    }
  }
  // A request clears fPainted, which makes one call report a change even when no label moved.
  if (!fPainted) {
    fPainted = true;
    changed = true;
  }
  return changed;
}

void PromptManager::draw(SkCanvas* canvas) {
  if (fDom && canvas) fDom->render(canvas);
}

// ---- one label

PromptManager::Prompter::Prompter(PromptManager* manager, const std::string& number, const sk_sp<SkSVGNode>& element)
    : fManager(manager) {
  fLabel = manager->createElement("paragraph", Json{{"id", "prompt" + number},
                                                    {"font-size", 12.0 * manager->fScale},
                                                    {"font-color", "white"},
                                                    {"font-weight", "500"},
                                                    {"margin-x", 8.0},
                                                    {"margin-y", 3.0},
                                                    {"width", 1000}});
  if (element)
    bind(element);
  else
    release();
}

void PromptManager::Prompter::bind(const sk_sp<SkSVGNode>& element) {
  fLocked = true;
  fTarget = element;
  // The zero position differs from a real prompt position, so the next update lays the label out
  // and makes it visible.
  fLastPosition = {0, 0};
  fStartTime = util::unix_time_ms();
}

void PromptManager::Prompter::release() {
  fLocked = false;
  fTarget.reset();
  fLabel->setAttribute("display", "none");
  fLastPosition = {0, 0};
  fStartTime = 0;
}

bool PromptManager::Prompter::update() {
  if (!fTarget) return false;
  SVGModel& doc = *fManager;
  const SkPoint p = fTarget->promptPosition(doc.dom()->getLengthContext());
  // Nothing is laid out while the element stays put, so the nickname is also read again only after
  // a move.
  if (p == fLastPosition) return false;
  // An element without a prompt position gets no visible label.
  if (p == SkPoint{0, 0}) return false;
  fLastPosition = p;
  const float gap = gapOf(*fTarget);
  SkString nickname = IdGenerator::getUserNicknameFromModifier(fTarget->getModifier().c_str());
  if (nickname.isEmpty()) nickname = IdGenerator::getUserNickname(fTarget->getId().c_str());
  fLabel->setAttribute("display", "inline");
  // The label's place follows from its height: for a prompt position (100, 80), gap 2 and height
  // 14 it is x = 98 and y = 80 - 12 - 14 = 54.
  overlays::layoutNameLabel(*doc.dom(), *static_cast<SkSVGParagraph*>(fLabel.get()), nickname,
                            [&](float h) { return SkPoint{p.fX - gap, p.fY - (gap + 10) - h}; });
  return true;
}
