#pragma once
// A meeting member's circular avatar: the member's picture from a local file
// or an address, else a drawn avatar chosen by the kind of member (person,
// meeting room, phone or web participant).
#include <QWidget>

#include "app/meeting/model/data/conference_member.h"

class ZelkCommonMemberHeadWidget : public QWidget {
 public:
  // `plainFile`: a local file is an ordinary image whatever its type.
  ZelkCommonMemberHeadWidget(MemberPtr member, double width, double height, bool plainFile = false,
                             QWidget* parent = nullptr);

  // The avatar, rebuilt from the member.
  QWidget* build();
  QWidget* buildHeaderWidget();
  QWidget* _defaultHeader();
  // The avatar's own view: the picture inside the circular clip, or the
  // drawn avatar.
  QWidget* content() const { return content_; }

 private:
  MemberPtr member_;
  double width_;
  double height_;
  bool plainFile_;
  QWidget* content_ = nullptr;
  // The child shown: the clip holding the picture, or the drawn avatar.
  QWidget* shown_ = nullptr;
};
