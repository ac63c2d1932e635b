#pragma once
// The meeting detail card ("conf_share_detail") under the meeting title: the
// subject with its encryption, time, location, meeting ID and the ways to
// join, with buttons that send the detail back to the opener to copy the
// joining information or share it to a chat.
#include <QWidget>
#include <nlohmann/json.hpp>

#include "app/meeting/model/data/meeting_detail_entity.h"

class ZelkMeetingDetailWidget : public QWidget {
 public:
  static constexpr int kWidth = 360;

  ZelkMeetingDetailWidget(MeetingDetailEntity detail, bool isAnonymous, QWidget* parent = nullptr);
  // From the page arguments {"detail": a map, "is_anonymous": a truth
  // value}; raises std::invalid_argument for either of another kind.
  static QWidget* fromArguments(const nlohmann::ordered_json& arguments);

  const MeetingDetailEntity& detail() const { return detail_; }
  bool isAnonymous() const { return isAnonymous_; }
  bool enhanced() const;
  // The phone row's value: the numbers one a line.
  std::string phoneText() const;

  // Send the detail to the opener: "copy_conf_info" or "share_conf_to_chat".
  void copy();
  void share();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void build();
  MeetingDetailEntity detail_;
  bool isAnonymous_;
};
