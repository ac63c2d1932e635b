/*
 * Strips the highlight marks in two passes, first all "<em>", then all "</em>": "a<em>b</em>"
 * becomes "ab</em>", then "ab".
 */
#include "app/meeting/model/data/search_highlight.h"

std::string getClearStr(const std::string& text) {
  std::string out = text;
  for (const std::string tag : {"<em>", "</em>"}) {
    std::string kept;
    size_t from = 0;
    for (size_t at; (at = out.find(tag, from)) != std::string::npos; from = at + tag.size())
      kept.append(out, from, at - from);
    kept.append(out, from, std::string::npos);
    out = std::move(kept);
  }
  return out;
}
