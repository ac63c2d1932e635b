#pragma once
// A scrolling list in sections, each a header row followed by its rows; the
// header of the section at the top floats over the list until the next
// section's header pushes it away.
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

class GroupListView : public QWidget {
 public:
  struct Callbacks {
    std::function<int()> numberOfSection;
    std::function<int(int)> numberOfRowsInSection;
    std::function<QWidget*(int)> sectionHeaderBuild;
    // May give none: an empty row stands in.
    std::function<QWidget*(int, int)> cellBuild;
  };

  explicit GroupListView(Callbacks callbacks, QWidget* parent = nullptr);

  // Builds the sections again from the callbacks; the scroll position stays
  // where it can.
  void initSectionData();

  // Every section's header and rows: the sum of (rows + 1).
  int itemCount() const { return itemCount_; }
  std::optional<int> currentSection() const { return current_; }
  // Zero, or negative while the next header pushes the floating one up.
  int floatingOffset() const { return floatingOffset_; }
  QWidget* floatingHeader() const { return floating_; }
  QScrollArea* scrollArea() const { return scroll_; }
  // The header row of a section in the list; null for an unknown section.
  QWidget* sectionHeader(int section) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Section {
    int index;
    int start;
    int end;
    QWidget* header;
  };
  void onScroll();
  void placeFloating();
  void dropFloating();

  Callbacks callbacks_;
  QScrollArea* scroll_;
  QWidget* content_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  std::vector<Section> sections_;
  int itemCount_ = 0;
  std::optional<int> current_;
  int floatingOffset_ = 0;
  QWidget* floating_ = nullptr;
};
