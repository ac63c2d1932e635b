#pragma once
// One tile of the attendee window: the member's round avatar over their
// name, darker under the pointer; a right press asks for the member's menu.
#include <QWidget>
#include <functional>

#include "app/meeting/model/data/conference_member.h"

class ConfMemberItem : public QWidget {
 public:
  static constexpr int kWidth = 60;
  static constexpr int kHeight = 70;
  static constexpr int kAvatar = 30;
  static constexpr const char* kDefaultHead = "images/head/default_headicon_online.svg";

  ConfMemberItem(MemberPtr member, std::function<void(const MemberPtr&)> onMenu,
                 QWidget* parent = nullptr);

  const MemberPtr& member() const { return member_; }
  QString shownName() const;
  bool hovered() const { return hovered_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  MemberPtr member_;
  std::function<void(const MemberPtr&)> onMenu_;
  bool hovered_ = false;
};
