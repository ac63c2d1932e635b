#pragma once
// The member panel's sectioned list: in the call, not in the call (with
// "Call all"), suggestions of a group meeting and who declined the
// schedule, each foldable under its header. The view model decides who is
// in which section; when its version moves the list builds again only the
// built rows whose look changed and the headers whose text or fold changed.
// Rows not built keep their measured height while their member stays and
// its height does not change: an update costs what is on screen.
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/meeting/content/members/conf_member_rows.h"

struct GroupListView;
class _GroupListViewState;

class ZelkConferenceMemberList : public QWidget {
 public:
  static constexpr char kTag[] = "ZelkConferenceMemberList";
  static constexpr int kHeaderHeight = 32;
  static constexpr int kInset = 24;
  static constexpr int64_t kHintHoverMs = 1000;
  enum Section { inCall = 0, notInCall = 1, suggestions = 2, declined = 3 };

  ZelkConferenceMemberList(ConfMemberRowPanel panel, MemberActionCallback onAction,
                           QWidget* parent = nullptr);
  ~ZelkConferenceMemberList() override;

  int _numberOfSection() const { return 4; }
  int _numberOfRowsInSection(int section) const;
  QWidget* _sectionHeaderBuild(int section);
  QWidget* _cellBuild(int section, int row);

  _GroupListViewState& list() const { return *list_; }
  // The rows built by the last update (cells made since the list was made).
  int cellsBuilt() const { return cellsBuilt_; }
  // The header's title of a section, as shown.
  QString sectionTitle(int section) const;
  // Flips a section's fold flag, as a tap on its header does.
  void tapHeader(int section);

 private:
  bool _isGroupMember() const;
  const std::vector<MemberPtr>& members(int section) const;
  bool& expanded(int section) const;
  GroupListView config();
  // The rows and headers as the sections hold them now.
  void takeRows();
  void rebuild();
  void onModelChanged();
  void hintEnter();
  void hintExit();

  ConfMemberRowPanel panel_;
  MemberActionCallback onAction_;
  _GroupListViewState* list_;
  // Per section, the members shown at the last build and whether their row
  // is the tall one; a built row holds its own look.
  struct Shown {
    const ConferenceMember* member;
    bool tall;
  };
  // What a section's header shows.
  struct HeaderLook {
    QString title;
    bool open = false;
    bool callAll = false;
    bool hidden = false;
    bool operator==(const HeaderLook&) const = default;
  };
  HeaderLook headerLookOf(int section) const;
  std::array<std::vector<Shown>, 4> shown_;
  std::array<HeaderLook, 4> headers_;
  int cellsBuilt_ = 0;
  int64_t version_ = -1;
  bool canCallAll_ = false;
  engine::TimerId hoverTimer_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
