/*
 * Decides by arithmetic alone which form each element gets. The constructor cuts the title once;
 * fit then goes through _getElementList in order, shortening one element after another until the
 * row fits, and leaves the result for titleShown and isShort. It starts afresh on each call, so it
 * can run again for a new width.
 */
#include "app/meeting/bars/conf_title_bar_fitting.h"

namespace {

const QString kEllipsis = QStringLiteral("...");

}  // namespace

ConfTitleBarFitting::ConfTitleBarFitting(ConfTitleBarContent content,
                                         std::function<double(const QString&)> textWidth)
    : content_(std::move(content)), width_(std::move(textWidth)) {
  cut_ = firstCut(content_.title);
  titleShown_ = cut_;
}

QString ConfTitleBarFitting::firstCut(const QString& title) {
  // A title of 21 characters stays whole; one of 22 becomes its first 20 and three dots.
  return title.size() > 21 ? title.left(20) + kEllipsis : title;
}

QString ConfTitleBarFitting::shortTitle(const QString& cut) {
  return cut.size() > 3 ? cut.left(2) + kEllipsis : cut;
}

std::vector<ConfTitleItem> ConfTitleBarFitting::_getElementList() const {
  // The order here is the order in which fit shortens, and the index given to _getLeftElememtWidth
  // follows it.
  return {{ConfTitleItemType::title, true},         {ConfTitleItemType::time, true},
          {ConfTitleItemType::lock, content_.locked}, {ConfTitleItemType::record, content_.recording},
          {ConfTitleItemType::share, content_.sharing}, {ConfTitleItemType::timer, true},
          {ConfTitleItemType::videoMode, true},     {ConfTitleItemType::feedback, true}};
}

double ConfTitleBarFitting::_getItemWidth(const ConfTitleItem& item, bool isShort) const {
  if (!item.visible) return 0;
  switch (item.type) {
    case ConfTitleItemType::title:
      return 8 + width_(isShort ? shortTitle(cut_) : cut_) + 26;
    case ConfTitleItemType::time:
      // A duration such as 12:34 takes 33 + 36 = 69, one such as 1:02:34 takes 87.
      return 33 + (content_.duration.size() <= 5 ? 36 : 54);
    case ConfTitleItemType::lock:
      return 33;
    case ConfTitleItemType::record:
      return isShort ? 33 : 37 + width_(content_.recordingText);
    case ConfTitleItemType::share:
      return isShort ? 33 : 37 + width_(content_.sharingText);
    case ConfTitleItemType::timer:
      if (isShort) return 33;
      return content_.timerUnknown ? 53 + width_(content_.timerTitle) : 95;
    case ConfTitleItemType::videoMode:
      return isShort ? 33 : 53 + width_(content_.modeText);
    case ConfTitleItemType::feedback:
      return isShort ? 33 : 70 + width_(content_.feedbackText);
  }
  return 0;
}

double ConfTitleBarFitting::_getLeftElememtWidth(size_t index) const {
  const auto items = _getElementList();
  double sum = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    // For index 2 the title and the time count short, the lock is left out for the caller to add,
    // and the rest count full.
    if (i < index) sum += _getItemWidth(items[i], true);
    if (i > index) sum += _getItemWidth(items[i]);
  }
  return sum;
}

double ConfTitleBarFitting::_getElememtMaxWidth() const {
  double sum = 0;
  for (const auto& item : _getElementList()) sum += _getItemWidth(item);
  return sum;
}

void ConfTitleBarFitting::fit(double barWidth) {
  const double available = barWidth - kLeftInset - kRightInset;
  titleShown_ = cut_;
  shortMarks_.clear();
  if (_getElememtMaxWidth() <= available) return;
  const auto items = _getElementList();
  for (size_t i = 0; i < items.size(); ++i) {
    const double rest = _getLeftElememtWidth(i);
    switch (items[i].type) {
      case ConfTitleItemType::title: {
        if (cut_.size() < 4) break;
        // The cut is tried against the text and its 26 of padding alone.
        for (qsizetype k = cut_.size() - 2; k >= 2; --k) {
          titleShown_ = cut_.left(k) + kEllipsis;
          if (rest + width_(titleShown_) + 22 + 4 < available) return;
        }
        break;
      }
      case ConfTitleItemType::time:
      case ConfTitleItemType::lock:
        break;
      default:
        // A hidden mark is entered too, but it is 0 wide in both forms. If even the last step does
        // not fit, everything stays short.
        shortMarks_.insert(items[i].type);
        if (rest + _getItemWidth(items[i], true) < available) return;
    }
  }
}
