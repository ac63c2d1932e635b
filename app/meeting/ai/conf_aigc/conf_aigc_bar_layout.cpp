/*
 * Chooses which meeting items fit into the bar and how wide each one is. layout sums the items at
 * their compact and at their full widths; if even the compact ones do not fit, overflow groups
 * them by segId and keeps the last groups behind a More cell, otherwise ample shows them all. The
 * helpers hand widths on through showWidth and fullWidth of the shared items, so the order of the
 * passes matters. In a row each item cell is followed by a gap.
 */
#include "app/meeting/ai/conf_aigc/conf_aigc_bar_layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

using L = ConfAigcBarLayout;
using Cell = AigcBarCell;

// isLatest may be unset, and such an item is neither latest nor exactlyNotLatest: the two are not
// opposites.
bool latest(const QeBMConfAIGCContentBase& item) { return item.isLatest == true; }
bool exactlyNotLatest(const QeBMConfAIGCContentBase& item) { return item.isLatest == false; }

// A width a division may have made unusable: never below 0, never beyond
// the most a text may take.
double bounded(double width) {
  // A share divided by a count of 0 is infinite or NaN; both become 0 here, as clamp is no help
  // with NaN.
  if (!std::isfinite(width)) return 0;
  return std::clamp(width, 0.0, L::kMaximum);
}

double measured(const QeBMConfAIGCContentBase& item, const L::Measure& measure) {
  return std::min(measure(item.content.value_or("")), L::kMeasureMax) + L::kTextPadding;
}

// The compact width; sets showWidth (and fullWidth of a long older text).
double compact(QeBMConfAIGCContentBase& item, const L::Measure& measure) {
  if (!L::isTextItem(item)) return L::kIcon;
  const double e = measured(item, measure);
  if (latest(item)) {
    item.showWidth = std::min(e, L::kMaximum);
  } else if (e >= L::kCompact) {
    // A text of exactly kCompact counts as long too; lastGroups relies on this when it tests
    // showWidth.
    item.showWidth = L::kCompact;
    item.fullWidth = std::min(e, L::kMaximum);
  } else {
    item.showWidth = e;
  }
  return item.showWidth;
}

Cell space(double width) { return Cell{Cell::Kind::space, width, nullptr, false, {}}; }
Cell gap() { return Cell{Cell::Kind::gap, L::kGap, nullptr, false, {}}; }
Cell icon(const AigcContentPtr& item) { return Cell{Cell::Kind::icon, L::kIcon, item, false, {}}; }
Cell text(const AigcContentPtr& item, double width) {
  return Cell{Cell::Kind::text, bounded(width), item, latest(*item), {}};
}
Cell more(AigcGroups groups) {
  return Cell{Cell::Kind::more, L::kMore, nullptr, false, std::move(groups)};
}

std::vector<Cell> ample(const AigcContentList& list, double available, double full,
                        double gaps) {
  std::vector<Cell> row{space(L::kLeading)};
  if (available - full - gaps >= 0) {
    for (const auto& item : list) {
      if (item->deleted) continue;
      row.push_back(L::isTextItem(*item) ? text(item, item->showWidth) : icon(item));
      row.push_back(gap());
    }
    return row;
  }
  // Deleted items still count among the icons and the latest widths.
  double icons = 0, latestSum = 0, shortSum = 0, longCount = 0;
  for (const auto& item : list) {
    if (!L::isTextItem(*item)) ++icons;
    if (latest(*item)) latestSum += item->showWidth;
    if (item->deleted || !L::isTextItem(*item) || !exactlyNotLatest(*item)) continue;
    if (item->showWidth < L::kCompact) shortSum += item->showWidth;
    if (item->showWidth > L::kCompact) ++longCount;
  }
  // What the fixed parts leave is split evenly. If 300 remains for two long texts and kMaximum
  // allows it, each may take 150; one whose fullWidth is 120 takes 120, and the spare 30 is not
  // passed on.
  const double share = (available - L::kIcon * icons - gaps - latestSum - shortSum) / longCount;
  for (const auto& item : list) {
    if (item->deleted) continue;
    if (!L::isTextItem(*item)) {
      row.push_back(icon(item));
    } else if (!latest(*item) && item->showWidth > L::kCompact) {
      // Without long older texts to share among (only null-latest ones),
      // a text keeps its full width.
      row.push_back(text(item, longCount > 0 ? std::min(item->fullWidth, bounded(share))
                                             : item->fullWidth));
    } else {
      row.push_back(text(item, item->showWidth));
    }
    row.push_back(gap());
  }
  return row;
}

AigcGroups earlier(const std::vector<std::vector<AigcContentPtr>>& groups, size_t kept) {
  return AigcGroups(groups.begin(), groups.end() - static_cast<std::ptrdiff_t>(kept));
}

std::vector<Cell> lastGroups(const std::vector<std::vector<AigcContentPtr>>& groups, size_t j,
                             double room) {
  std::vector<AigcContentPtr> items;
  for (size_t g = groups.size() - j; g < groups.size(); ++g)
    items.insert(items.end(), groups[g].begin(), groups[g].end());
  const double gaps = L::kGap * static_cast<double>(items.size());
  double icons = 0, shortSum = 0, longCount = 0, latestSum = 0;
  for (const auto& item : items) {
    if (latest(*item)) {
      latestSum += item->showWidth;
      continue;
    }
    if (!L::isTextItem(*item)) {
      ++icons;
    } else if (item->showWidth < L::kCompact) {
      shortSum += item->showWidth;
    } else {
      ++longCount;
    }
  }
  // With a longCount of 0 the share is not finite, but it is not used either: only the older texts
  // counted there take it below.
  const double share = (room - L::kIcon * icons - gaps - shortSum - latestSum) / longCount;
  std::vector<Cell> row{space(L::kLeading), more(earlier(groups, j)), gap()};
  for (const auto& item : items) {
    if (!L::isTextItem(*item)) {
      row.push_back(icon(item));
    } else if (latest(*item) || item->showWidth < L::kCompact) {
      row.push_back(text(item, item->showWidth));
    } else {
      row.push_back(text(item, std::min(item->fullWidth, bounded(share))));
    }
    row.push_back(gap());
  }
  return row;
}

std::vector<Cell> lastOne(const std::vector<std::vector<AigcContentPtr>>& groups,
                          const std::vector<double>& widths, double room) {
  const std::vector<AigcContentPtr>& items = groups.back();
  const double n = static_cast<double>(items.size());
  const double used = widths.back() + L::kGap * n;
  size_t kept = items.size();
  if (used + L::kGap > room) {
    // Drops one item from the end for each full kTrim of excess: with 5 items and an excess of 2.5
    // times kTrim, drop is 2 and the first 3 stay. A negative excess, possible because the test
    // adds a gap, drops none.
    const double drop = std::floor((used - room) / L::kTrim);
    kept = static_cast<size_t>(std::max(0.0, n - std::max(0.0, drop)));
  }
  std::vector<Cell> row{space(L::kLeading), more(earlier(groups, 1)), gap()};
  for (size_t i = 0; i < kept; ++i) {
    row.push_back(L::isTextItem(*items[i]) ? text(items[i], items[i]->showWidth) : icon(items[i]));
    row.push_back(gap());
  }
  return row;
}

std::vector<Cell> overflow(const AigcContentList& list, double available,
                           const L::Measure& measure) {
  std::vector<std::vector<AigcContentPtr>> groups;
  // Groups keep the order in which their segId first appears, so items apart in the list can join
  // one group. The map stores indexes because groups may reallocate as it grows.
  std::map<std::string, size_t> bySeg;
  for (const auto& item : list) {
    if (item->deleted) continue;
    const std::string seg = item->segId.value_or("");
    auto [it, added] = bySeg.emplace(seg, groups.size());
    if (added) groups.emplace_back();
    groups[it->second].push_back(item);
  }
  // An empty or wholly deleted list gets here when available is negative, as 0 > -10; lastOne
  // needs at least one group for groups.back().
  if (groups.empty()) return {};
  std::vector<double> widths;
  for (const auto& group : groups) {
    double width = 0;
    // layout left full widths in showWidth; compact puts the short ones back before the groups are
    // compared with the room.
    for (const auto& item : group) width += compact(*item, measure);
    widths.push_back(width);
  }
  const double room = available - L::kMore;
  // Tries the most groups first and gives up the earliest one at a time; if no two or more fit,
  // lastOne takes the last group alone.
  for (size_t j = groups.size(); j > 1; --j) {
    double width = 0, count = 0;
    for (size_t g = groups.size() - j; g < groups.size(); ++g) {
      width += widths[g];
      count += static_cast<double>(groups[g].size());
    }
    if (width + L::kGap * count < room) return lastGroups(groups, j, room);
  }
  return lastOne(groups, widths, room);
}

}  // namespace

bool ConfAigcBarLayout::isTextItem(const QeBMConfAIGCContentBase& item) {
  const std::string type = item.type.value_or("");
  return type == "topic" || type == "qa" || type == "midwaySummary";
}

// The leading space is taken off here, so the sums compared with the result leave it out. A narrow
// window can make the result negative.
double ConfAigcBarLayout::available(double windowWidth, bool rightPanelOpen) {
  return windowWidth - kClose - kLeading - (rightPanelOpen ? kRightPanel : 0);
}

std::vector<AigcBarCell> ConfAigcBarLayout::layout(const AigcContentList& list, double available,
                                                   const Measure& measure) {
  double compactSum = 0, fullSum = 0, count = 0;
  for (const auto& item : list) {
    if (!item || item->deleted) continue;
    compactSum += compact(*item, measure);
    if (isTextItem(*item)) {
      // compact has to run first: it leaves kCompact in the showWidth of a long older text, and
      // this line replaces that with the full width ample expects.
      item->showWidth = std::min(measured(*item, measure), kMaximum);
      fullSum += item->showWidth;
    } else {
      fullSum += kIcon;
    }
    ++count;
  }
  AigcContentList items;
  for (const auto& item : list) {
    if (item) items.push_back(item);
  }
  const double gaps = kGap * count;
  if (compactSum + gaps > available) return overflow(items, available, measure);
  return ample(items, available, fullSum, gaps);
}

// Measures in the application's default font at 13 pixels, so it needs a running QGuiApplication.
double ConfAigcBarLayout::measureText(const std::string& text) {
  QFont font;
  font.setPixelSize(13);
  return QFontMetricsF(font).horizontalAdvance(QString::fromStdString(text));
}
