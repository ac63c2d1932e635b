#pragma once
// One result of the member panel's search: the avatar by kind of result, the
// name with its matched parts lit, the role tag, the room's location or the
// department, "Joined" for people in the call, the member row's hover
// buttons and the details as a tooltip.
#include <QColor>
#include <QString>
#include <string>
#include <vector>

#include "app/meeting/content/members/conf_member_rows.h"
#include "app/meeting/extras/zelk_search_marks.h"
#include "app/meeting/service/search_member_entity.h"

class ZelkSearchCellWidget : public ConfMemberBaseRowWidget {
 public:
  static constexpr int kRowHeight = 50;
  static constexpr int kHead = 24;
  static inline const QColor kNameLit{0xFF4D88FF};
  static inline const QColor kName{0xFFE8E9EB};
  static inline const QColor kLocationLit{0xFF458FFF};
  static inline const QColor kLocation{0xFF85878C};
  static inline const QColor kDepartment{0xFF85888C};

  ZelkSearchCellWidget(SearchMemberEntity entity, MemberPtr member, QColor hoverColor,
                       int sideInset, MemberActionCallback onAction, ConfMemberRowPanel panel,
                       QWidget* parent = nullptr);

  const SearchMemberEntity& entity() const { return entity_; }

  int getRowHeight() const override { return kRowHeight; }
  QWidget* buildRowData(bool hovered) override;
  QWidget* buildHeader() override;
  bool showMoreButton() const override;

  // The details, still with their highlight marks.
  std::string _getToolTips() const;

 private:
  QWidget* _buildInfos();
  QWidget* _buildTitleInfo();

  SearchMemberEntity entity_;
};
