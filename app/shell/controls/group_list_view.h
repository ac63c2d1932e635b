#pragma once
// A list in sections, each a header row followed by its rows. The header of
// the section being read floats at the top while the list scrolls and is
// pushed up by the next section's header.
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/shell/controls/control_clock.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/lazy_list_view.h"
#include "app/shell/controls/safe_scroll_controller.h"

class _GroupListViewState;

struct GroupListView {
  std::function<int()> numberOfSection;
  std::function<int(int section)> numberOfRowsInSection;
  std::function<ChildBuilder(int section)> sectionHeaderBuild;
  // May be empty or build nothing: the row is then an empty view.
  std::function<QWidget*(int section, int row, QWidget* parent)> cellBuild;

  _GroupListViewState* createState(QWidget* parent = nullptr) const;
};

struct _SectionModel {
  int index = 0;
  // List positions of the header row and of the section's last row.
  int start = 0;
  int end = 0;
  double headerHeight = 0;
  ChildBuilder header;
  // Moves whenever the header is built anew; a kept header keeps it.
  int headerVersion = 0;
};

class _GroupListViewState : public QWidget {
 public:
  explicit _GroupListViewState(GroupListView widget, QWidget* parent = nullptr);
  ~_GroupListViewState() override;

  // The owner gives a new configuration: sections and rows are built again.
  void didUpdateWidget(GroupListView widget);
  // Where a new section's row stood before, when it is still the same row;
  // row -1 asks for the section's header, answered with an old header's
  // section and -1.
  using PreviousRow = std::function<std::optional<std::pair<int, int>>(int section, int row)>;
  // As didUpdateWidget, but rows and headers that `previous` maps to old ones
  // keep their view: only the changed ones are built again.
  void updateWidget(GroupListView widget, const PreviousRow& previous);

  void initSectionData();
  QWidget* _itemBuilder(int position, QWidget* parent);
  void _listViewNotificationCallback();
  void _scrollingUp();
  void _scrollingDown();
  void _calculateOffsetY();
  double _findRenderObjectOffsetY(_SectionModel* section);
  bool _isSectionHeaderRender(_SectionModel* section);

  int itemCount() const { return itemCount_; }
  const std::vector<_SectionModel>& sections() const { return sections_; }
  std::optional<int> currentSection() const { return current_; }
  std::optional<int> nextSection() const { return next_; }
  double floatingOffset() const { return floatingOffset_; }
  LazyListView* list() const { return list_; }
  SafeScrollController& scrollController() { return scrollController_; }
  // The floating copy of the current section's header, when one floats.
  QWidget* floatingHeader() const { return floating_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  _SectionModel* sectionAt(std::optional<int> index);
  void onOffset(double offset);
  void showFloating(double offset);
  void afterNextFrame(std::function<void()> callback);

  GroupListView widget_;
  int itemCount_ = 0;
  std::vector<_SectionModel> sections_;
  std::optional<int> current_;
  std::optional<int> next_;
  // One listener: the floating header. Closed with the view.
  NotifierListeners<double> offsetStream_;
  double floatingOffset_ = 0;
  double lastScrollOffset_ = 0;
  double shownOffset_ = 0;
  LazyListView* list_;
  SafeScrollController scrollController_;
  QWidget* floating_ = nullptr;
  // The version of the header the floating copy was built from.
  std::optional<int> floatingFor_;
  int headerVersions_ = 0;
  ControlClock& clock_;
  std::vector<ControlClock::TimerId> frameCallbacks_;
};
