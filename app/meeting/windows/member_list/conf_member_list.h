#pragma once
// The meeting-room attendee window's page: the title with the count, the
// refresh and close buttons, the note on recognition, and the members as a
// grid of tiles, five a row.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/meeting/windows/member_list/conf_member_view_model.h"

class ConfMemberItem;
class QScrollArea;

class ConfMemberList : public QWidget {
 public:
  static constexpr int kMargin = 20;
  static constexpr int kBottomMargin = 18;
  static constexpr int kColumns = 5;
  static constexpr double kTileRatio = 0.83;
  static constexpr int kButton = 24;

  // `data`: the route's JSON text of {"name", "members"}.
  explicit ConfMemberList(const std::string& data, QWidget* parent = nullptr);
  ~ConfMemberList() override;
  // The page of the route "ConfMemberList".
  static void registerPage();

  ConfMemberViewModel& viewModel() const { return *viewModel_; }
  QString titleText() const;
  const std::vector<ConfMemberItem*>& items() const { return items_; }
  QWidget* refreshButton() const { return refresh_; }
  QWidget* closeButton() const { return close_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void rebuildTitle();
  void rebuildGrid();
  void place();

  std::shared_ptr<ConfMemberViewModel> viewModel_;
  int listenerId_ = 0;
  QWidget* title_ = nullptr;
  QWidget* refresh_ = nullptr;
  QWidget* close_ = nullptr;
  QWidget* tips_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* grid_ = nullptr;
  std::vector<ConfMemberItem*> items_;
};
