#pragma once
// The board's page indicator over the main window's content: "current/count"
// in a small white box, shown only while the board is the forced master
// content and has told its pages.
#include <QWidget>
#include <memory>

class ConfMainContentStateChangeNotifier;
class ConfRezizOdiviStateChangeNotifier;

class RezizOdiviPagesBar : public QWidget {
 public:
  static constexpr int kBoxWidth = 50;
  static constexpr int kBoxHeight = 32;
  // From the left and the bottom of the content.
  static constexpr int kInset = 20;
  // Room around the box for its shadow.
  static constexpr int kShadow = 5;

  RezizOdiviPagesBar(std::shared_ptr<ConfMainContentStateChangeNotifier> content,
                     std::shared_ptr<ConfRezizOdiviStateChangeNotifier> board,
                     QWidget* parent = nullptr);

  // The page text while it shows, else empty.
  QString text() const { return text_; }
  // Where the bar goes in a content area of `area`.
  QRect placement(const QSize& area) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  std::shared_ptr<ConfMainContentStateChangeNotifier> content_;
  std::shared_ptr<ConfRezizOdiviStateChangeNotifier> board_;
  QString text_;
};
