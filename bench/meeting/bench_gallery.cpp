// The gallery of 500 members paged and laid out, against a plain loop that
// sorts and splits the same list; and a video strip of 1000 members
// scrolled, handing only the visible range on, against handing the whole
// list on every scroll.
#include <benchmark/benchmark.h>

#include <QObject>
#include <algorithm>

#include "app/meeting/extras/gallery/scroll_view_index_widget.h"
#include "app/meeting/extras/gallery/zelk_gallery_page_view_model.h"

namespace {

// Gives distinct ids in scattered order, because 7919 shares no factor with the counts used here:
// with 500 members the ids run 30000, 30419, 30338. The party sequence is scattered the same way
// with 31, and every tenth member is waiting.
std::vector<MemberPtr> members(int count) {
  std::vector<MemberPtr> out;
  for (int i = 0; i < count; ++i) {
    auto m = ConferenceMember::create(30000 + (i * 7919) % count, std::nullopt, "M");
    m->setStatus(i % 10 ? ConfMemberStatus::inCall : ConfMemberStatus::waiting);
    m->partySequence = (i * 31) % count;
    out.push_back(m);
  }
  return out;
}

void BM_GalleryPagedAndLaidOut(benchmark::State& state) {
  const auto list = members(static_cast<int>(state.range(0)));
  ZelkGalleryPageViewModel model;
  for (auto _ : state) {
    // The steps build on each other: the state is made from the list, `members` is taken from the
    // state, the pages of nine are cut from `members`, and the layout comes last. The model itself
    // is reused between passes.
    model.memberListState = std::make_shared<const MemberListState>(list);
    model.members = model.memberListState->members;
    model.pages = ZelkGalleryPageViewModel::splitList(9, model.members);
    model.initItemWidthInfo(GallerySize{1280, 720});
    benchmark::DoNotOptimize(model.containerSize);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GalleryPagedAndLaidOut)->Arg(500);

void BM_GalleryNaiveSortAndSplit(benchmark::State& state) {
  const auto list = members(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<MemberPtr> sorted = list;
    std::sort(sorted.begin(), sorted.end(),
              [](const MemberPtr& a, const MemberPtr& b) { return a->videoIndex() < b->videoIndex(); });
    std::vector<std::vector<MemberPtr>> pages;
    for (size_t i = 0; i < sorted.size(); ++i) {
      // A page is opened before its first member is added, so back() is valid from i = 0 on. 500
      // members make 55 full pages and one of 5, and an empty list makes none.
      if (i % 9 == 0) pages.emplace_back();
      pages.back().push_back(sorted[i]);
    }
    benchmark::DoNotOptimize(pages);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GalleryNaiveSortAndSplit)->Arg(500);

// Stands in for a laid-out list with rows 168 apart after a lead of 6, so row 10 starts at 1686.
// It reports every row as built, and builtRows returns a copy of them all, which the visible-range
// benchmark pays for if the lookup asks for the rows.
class Rows : public QObject, public ScrollRowContainer {
 public:
  explicit Rows(int count) {
    for (int i = 0; i < count; ++i) rows_.push_back(ScrollRow{6.0 + 168.0 * i, i});
  }
  int64_t estimatedRowCount() const override { return static_cast<int64_t>(rows_.size()); }
  std::vector<ScrollRow> builtRows() const override { return rows_; }

 private:
  std::vector<ScrollRow> rows_;
};

// One scroll step: the members handed to the layout.
void BM_VideoListScrolledVisibleRange(benchmark::State& state) {
  const auto list = members(static_cast<int>(state.range(0)));
  Rows rows(static_cast<int>(list.size()));
  double offset = 0;
  const double end = 168.0 * static_cast<double>(list.size());
  for (auto _ : state) {
    // Moves 37 per step and jumps back to 0 before passing the end. With 1000 members the end is
    // 168000, so the offset climbs to 167980 in 4540 steps and the next one starts over.
    offset = offset + 37 > end ? 0 : offset + 37;
    const auto [first, last] = getScrollIndex(&rows, offset, offset + 900);
    std::vector<MemberPtr> visible;
    // `last` is inclusive. A negative `first` is raised to 0 and the list size bounds the top, so
    // no index falls outside the list; a `last` below the start hands on nothing.
    for (int64_t i = std::max<int64_t>(0, first); i <= last && i < static_cast<int64_t>(list.size()); ++i)
      visible.push_back(list[static_cast<size_t>(i)]);
    benchmark::DoNotOptimize(visible);
  }
}
BENCHMARK(BM_VideoListScrolledVisibleRange)->Arg(1000);

// The cost to compare with: the whole vector of member pointers is copied on every step, whatever
// is visible.
void BM_VideoListScrolledWholeList(benchmark::State& state) {
  const auto list = members(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<MemberPtr> visible = list;
    benchmark::DoNotOptimize(visible);
  }
}
BENCHMARK(BM_VideoListScrolledWholeList)->Arg(1000);

}  // namespace
