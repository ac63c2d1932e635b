#pragma once
// The incoming call's people: the inviter alone for a two-party call, or
// the inviter beside a grid of the others whose shape follows their number.
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/meeting/model/data/conference.h"

class CalledViewModel;

// A member's round avatar: the host shows the name while the pointer is
// over it, a right press opens the member menu.
class CalledPersonAvatar : public QWidget {
 public:
  CalledPersonAvatar(MemberPtr member, double width, double height,
                     std::function<void(const MemberPtr&)> onMenu, QWidget* parent = nullptr);
  const MemberPtr& member() const { return member_; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  MemberPtr member_;
  std::function<void(const MemberPtr&)> onMenu_;
};

// One arrangement of the group view.
struct CallGridShape {
  int columns = 0;      // 0: one row spread evenly
  double avatar = 30;
  QSizeF area;          // empty for a row
  double rowGap = 0;
  double columnGap = 0;
  size_t shown = 0;     // members placed
};
// By the number of other members (two or more).
CallGridShape callGridShape(size_t members);

class ConfVideoCallPage : public QWidget {
 public:
  ConfVideoCallPage(std::shared_ptr<Conference> conference, std::weak_ptr<CalledViewModel> model,
                    QWidget* parent = nullptr);
  // The avatars in placing order, the inviter's first.
  const std::vector<CalledPersonAvatar*>& avatars() const { return avatars_; }
  bool singleView() const { return single_; }

 private:
  QWidget* personColumn(const MemberPtr& member, double width, QWidget* parent);
  QWidget* arrangement(const std::vector<MemberPtr>& members, QWidget* parent);
  CalledPersonAvatar* avatar(const MemberPtr& member, double size, QWidget* parent);

  std::shared_ptr<Conference> conference_;
  std::weak_ptr<CalledViewModel> model_;
  std::vector<CalledPersonAvatar*> avatars_;
  bool single_ = false;
};
