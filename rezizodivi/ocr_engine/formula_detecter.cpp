#include "rezizodivi/ocr_engine/formula_detecter.h"

#include <algorithm>
#include <cmath>

namespace ocr_engine {

namespace {

// Dictionary indexes of the tokens the repair knows.
constexpr int kGroupOpen = 73;
constexpr int kGroupClose = 74;
constexpr int kAfterRoot = 75;
constexpr int kDropAtEnds[] = {66, 67};
constexpr int kBracketPairs[][2] = {{77, 78}, {79, 80}, {81, 82}, {83, 84}};
constexpr int kTwoGroups = 85;
constexpr int kOneGroupUnlessRoot = 86;
constexpr int kOneGroup[] = {122, 66, 67};
constexpr int kMarkerOpen = 145;
constexpr int kMarkerClose = 146;
constexpr int kMarkerSeparator = 147;

bool contains(const std::vector<int>& v, int token) { return std::find(v.begin(), v.end(), token) != v.end(); }

void drop_first(std::vector<int>& v) {
  if (!v.empty()) v.erase(v.begin());
}

void drop_last(std::vector<int>& v) {
  if (!v.empty()) v.pop_back();
}

std::vector<int> balance_groups(const std::vector<int>& ids) {
  const long opens = std::count(ids.begin(), ids.end(), kGroupOpen);
  const long closes = std::count(ids.begin(), ids.end(), kGroupClose);
  const long s = opens - closes;
  if (s == 0) return ids;
  const size_t n = ids.size();
  std::vector<bool> marked(n, false);
  int h = 0;
  auto count = [&](int token) { h += token == kGroupOpen ? 1 : token == kGroupClose ? -1 : 0; };
  if (s < 0) {
    for (size_t i = n; i-- > 0;) {
      count(ids[i]);
      if (h == -2 || (i == 0 && h == -1)) {
        marked[i] = true;
        h = -1;
      }
    }
  } else {
    for (size_t i = 0; i < n; ++i) {
      count(ids[i]);
      if (h == 2 || (i + 1 == n && h == 1)) {
        marked[i] = true;
        h = 1;
      }
    }
  }
  std::vector<int> out;
  for (size_t i = 0; i < n; ++i) {
    if (!marked[i]) {
      out.push_back(ids[i]);
    } else if (s < 0) {
      if (i == 0) {
        out.push_back(kGroupOpen);
        out.push_back(ids[i]);
      } else {
        out.push_back(ids[i]);
        out.push_back(kGroupOpen);
      }
    } else if (i + 1 == n) {
      out.push_back(ids[i]);
      out.push_back(kGroupClose);
    } else {
      out.push_back(kGroupClose);
      out.push_back(ids[i]);
    }
  }
  return out;
}

std::vector<int> add_arguments(const std::vector<int>& ids) {
  std::vector<int> out;
  for (size_t i = 0; i < ids.size(); ++i) {
    const int token = ids[i];
    const int next = i + 1 < ids.size() ? ids[i + 1] : -1;
    out.push_back(token);
    if (token == kTwoGroups) {
      if (next != kGroupOpen) out.insert(out.end(), {kGroupOpen, kGroupClose, kGroupOpen, kGroupClose});
    } else if (token == kOneGroupUnlessRoot) {
      if (next != kGroupOpen && next != kAfterRoot) out.insert(out.end(), {kGroupOpen, kGroupClose});
    } else if (std::find(std::begin(kOneGroup), std::end(kOneGroup), token) != std::end(kOneGroup)) {
      if (next != kGroupOpen) out.insert(out.end(), {kGroupOpen, kGroupClose});
    }
  }
  return out;
}

// Mean and deviation of the pooled values; a deviation of about 0 counts as 1.
void standardise(float* values, int count, int step, bool segments, int width) {
  float sum = 0;
  int pooled = 0;
  auto is_segment = [&](int s) { return values[size_t(s) * size_t(step) + size_t(step - 1)] == 1.0f; };
  for (int s = 0; s < count; ++s) {
    if (is_segment(s) != segments) continue;
    for (int k = 0; k < width; ++k) sum += values[size_t(s) * size_t(step) + size_t(k)];
    pooled += width;
  }
  if (pooled == 0) return;
  const float mean = sum / float(pooled);
  float squares = 0;
  for (int s = 0; s < count; ++s) {
    if (is_segment(s) != segments) continue;
    for (int k = 0; k < width; ++k) {
      const float d = values[size_t(s) * size_t(step) + size_t(k)] - mean;
      squares += d * d;
    }
  }
  float deviation = std::sqrt(squares / float(pooled));
  if (std::fabs(deviation) < 1e-9f) deviation = 1.0f;
  for (int s = 0; s < count; ++s) {
    if (is_segment(s) != segments) continue;
    for (int k = 0; k < width; ++k) {
      float& v = values[size_t(s) * size_t(step) + size_t(k)];
      v = (v - mean) / deviation;
    }
  }
}

}  // namespace

int feature_normalization(float* values, int count, int step) {
  if (!values || count <= 0 || step < 1) return 0;
  // The pen flag itself is never pooled, however short the step.
  standardise(values, count, step, true, std::min(5, step - 1));
  standardise(values, count, step, false, std::min(3, step - 1));
  return 0;
}

std::vector<int> FormulaDetecter::pair_ch(const std::vector<int>& ids, int open, int close) {
  enum Mark { kKeep, kOpen, kRemove };
  std::vector<Mark> marks(ids.size(), kKeep);
  int depth = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] == open) {
      marks[i] = kOpen;
      ++depth;
    } else if (ids[i] == close) {
      if (depth > 0) --depth;
      else marks[i] = kRemove;
    }
  }
  for (size_t i = ids.size(); i-- > 0 && depth > 0;) {
    if (marks[i] == kOpen) {
      marks[i] = kRemove;
      --depth;
    }
  }
  std::vector<int> out;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (marks[i] != kRemove) out.push_back(ids[i]);
  }
  return out;
}

int FormulaDetecter::deal_res(std::vector<int> ids, std::vector<int>& result) {
  if (ids.empty()) return 0;
  for (const auto& pair : kBracketPairs) {
    if (contains(ids, pair[0]) || contains(ids, pair[1])) ids = pair_ch(ids, pair[0], pair[1]);
  }
  for (const int token : kDropAtEnds) {
    if (!contains(ids, token)) continue;
    if (!ids.empty() && ids.front() == token) drop_first(ids);
    if (!ids.empty() && ids.back() == token) drop_last(ids);
  }
  if (contains(ids, kMarkerOpen) && !contains(ids, kMarkerClose)) {
    if (contains(ids, kMarkerSeparator)) ids.push_back(kMarkerClose);
    else drop_first(ids);
  }
  if (contains(ids, kMarkerClose) && !contains(ids, kMarkerOpen)) {
    if (contains(ids, kMarkerSeparator)) ids.insert(ids.begin(), kMarkerOpen);
    else drop_last(ids);
  }
  ids = pair_ch(balance_groups(ids), kGroupOpen, kGroupClose);
  result = add_arguments(ids);
  return 0;
}

}  // namespace ocr_engine
