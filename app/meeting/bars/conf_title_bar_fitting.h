#pragma once
// Which elements of the meeting title bar fit its width in their full form:
// when the row is too long the title is cut, the marks turn to icons in a
// fixed order and the two buttons move from the right edge into the row.
#include <QString>
#include <functional>
#include <set>
#include <vector>

#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"

struct ConfTitleItem {
  ConfTitleItemType type;
  bool visible;
};

// What the widths are computed from.
struct ConfTitleBarContent {
  QString title;  // the view model's, "" when absent
  QString duration;
  bool locked = false;
  bool recording = false;
  bool sharing = false;
  bool timerUnknown = true;  // the timer's flag is `unknown`
  QString timerTitle;
  QString recordingText, sharingText, feedbackText, modeText;
};

class ConfTitleBarFitting {
 public:
  // Room kept for the window's own buttons on the left and at the right edge.
  static constexpr double kLeftInset = 74;
  static constexpr double kRightInset = 12;

  // `textWidth` lays a text out in one line in the bar's 12 px style.
  ConfTitleBarFitting(ConfTitleBarContent content, std::function<double(const QString&)> textWidth);

  // The title cut to 20 characters and "..." when longer than 21.
  static QString firstCut(const QString& title);
  // The two-character form of an already cut title, when it has more than 3.
  static QString shortTitle(const QString& cut);

  std::vector<ConfTitleItem> _getElementList() const;
  double _getItemWidth(const ConfTitleItem& item, bool isShort = false) const;
  // The short widths before `index` and the full widths after it.
  double _getLeftElememtWidth(size_t index) const;
  double _getElememtMaxWidth() const;

  // Runs the fitting for a bar `barWidth` wide.
  void fit(double barWidth);
  const QString& titleShown() const { return titleShown_; }
  bool isShort(ConfTitleItemType type) const { return shortMarks_.count(type) > 0; }

 private:
  ConfTitleBarContent content_;
  std::function<double(const QString&)> width_;
  QString cut_;
  QString titleShown_;
  std::set<ConfTitleItemType> shortMarks_;
};
