#pragma once
// The member panel of the main meeting window: the search field with the
// add-member and share buttons, the sectioned member list, the floating
// search results and, for hosts and co-hosts, the manage bar. Every row
// action becomes a call on the panel's view model and a usage report.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/meeting/content/members/conf_member_rows.h"
#include "app/meeting/model/data/meeting_detail_entity.h"
#include "app/services/event_bus.h"

class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ZelkConferenceMemberList;

class ConfMemberEntryPage : public QWidget {
 public:
  static constexpr char kTag[] = "ConfMemberEntryPage";
  static constexpr int64_t kSearchDelayMs = 300;
  static constexpr int kSearchHeight = 32;
  static constexpr int kMaxSearchLength = 30;
  static constexpr int kResultRow = 50;

  // What the page asks of the main window's state.
  struct Window {
    std::function<void()> dismissMeetingDetail;
    // (detail, the user takes part anonymously)
    std::function<void(const MeetingDetailEntity&, bool)> showMeetingDetailWhenShare;
  };

  ConfMemberEntryPage(ConfMemberRowPanel panel, Window window, QWidget* parent = nullptr);
  ~ConfMemberEntryPage() override;

  void _onMemberAction(const MemberPtr& member, MemberItemAction action,
                       std::optional<MemberMenuSource> source = std::nullopt);
  void _clearTextField();
  void onConferenceEnded();

  QLineEdit* searchField() const { return field_; }
  ZelkConferenceMemberList* memberList() const { return memberList_; }
  // The floating results; hidden while the search is idle.
  QWidget* searchPanel() const { return searchPanel_; }
  const std::string& rememberedText() const { return remembered_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Listener;
  void _hookNativeEvent();
  void _textFieldContentChanged();
  void _startSearch();
  void onFocusChanged(bool focused);
  bool onPanel(QObject* receiver) const;
  // A press on `receiver` lands in the page's window, away from the field
  // and from the results.
  bool outsideField(QObject* receiver) const;
  // Takes the focus from the field after a result's action, which closes the search.
  void unfocusField();
  void closeSearch();
  void onModelChanged();
  void buildSearchArea();
  void buildSearchPanel();
  void buildManageBar();
  void placeSearchPanel();
  void cancelDebounce();
  void _onAddMemberTap();
  void _onShareTap();
  void _onlockConfTap();
  bool conferenceLocked() const;
  bool enabled() const;

  ConfMemberRowPanel panel_;
  Window window_;
  std::shared_ptr<Listener> listener_;
  QVBoxLayout* column_ = nullptr;
  QWidget* searchArea_ = nullptr;
  QLineEdit* field_ = nullptr;
  QWidget* clearIcon_ = nullptr;
  QWidget* buttons_ = nullptr;
  ZelkConferenceMemberList* memberList_ = nullptr;
  QWidget* manageSlot_ = nullptr;
  QPointer<QWidget> manageBar_;
  QWidget* searchPanel_ = nullptr;
  QPointer<QWidget> panelContent_;
  engine::TimerId debounce_ = 0;
  std::string remembered_;
  bool panelPressed_ = false;
  // A press on the panel took the focus; it goes back to the field next turn.
  bool refocusPending_ = false;
  bool focused_ = false;
  // What the view shows now, to rebuild only on a change.
  std::optional<bool> shownActive_;
  std::optional<int> shownSearchState_;
  const void* shownResults_ = nullptr;
  size_t shownResultCount_ = 0;
  std::optional<bool> shownManage_;
  std::optional<bool> shownLocked_;
  EventBus::Subscription sizeChanges_;
  EventBus::Subscription focusRequests_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
