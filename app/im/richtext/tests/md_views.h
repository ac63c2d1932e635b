#pragma once
// Reading built markdown views in tests: the text views in order, their
// texts, and the views of a kind.
#include <functional>
#include <string>
#include <vector>

#include "app/im/card_views/dc_view_node.h"

inline void mdEachView(const DCViewPtr& v, const std::function<void(const DCViewNode&)>& fn) {
  if (!v) return;
  fn(*v);
  for (const auto& c : v->children) mdEachView(c, fn);
  if (v->richText) {
    for (const auto& p : v->richText->pieces) {
      if (p.view) mdEachView(p.view, fn);
    }
  }
}

inline std::vector<const DCViewNode*> mdViewsOf(const std::vector<DCViewPtr>& roots,
                                                const std::string& kind) {
  std::vector<const DCViewNode*> out;
  for (const auto& r : roots) {
    mdEachView(r, [&](const DCViewNode& n) {
      if (n.kind == kind) out.push_back(&n);
    });
  }
  return out;
}

// The shown text of every text view, in order.
inline std::vector<std::string> mdTexts(const std::vector<DCViewPtr>& roots) {
  std::vector<std::string> out;
  for (const auto* n : mdViewsOf(roots, "richtext")) out.push_back(n->textAt(1000).plainText());
  return out;
}
