/*
 * Shows a conference's members in four foldable sections, read from the panel's view model
 * whenever they are needed. The list pulls counts, headers and cells through the callbacks of
 * config(); a header tap or a change in the model leads to rebuild(). That compares the rows and
 * headers noted at the last build (shown_, headers_) with fresh ones and tells the list which old
 * view may stand at which new place. For this to work, takeRows() has to run before the list gets
 * its config, and what a header draws has to be in its HeaderLook.
 */
#include "app/meeting/content/members/zelk_conference_member_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

#include "app/l10n/s.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_base_report.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/shell/controls/group_list_view.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/image_source.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/desktop_channel_manager.h"

namespace {

const QColor kTitle(0xE8, 0xE9, 0xEB);
const QColor kRowHover(0x2E, 0x30, 0x36);
const char* const kArrow = "images/meeting/memberlist/conf_memberlist_arrow_down.svg";
const char* const kPrompt = "images/meeting/memberlist/conf_memberlist_prompt.svg";

QString q(const std::string& text) { return QString::fromStdString(text); }

// members() returns a reference, so its empty answer needs an object that outlives the call.
const std::vector<MemberPtr>& none() {
  static const std::vector<MemberPtr> empty;
  return empty;
}

// The whole header row takes taps, its empty space too: a press that stays
// close to where it went down, wherever it is released.
class HeaderRow : public PointerRegion {
 public:
  HeaderRow(std::function<void()> onTap, QWidget* parent) : PointerRegion(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void tap() override { onTap_(); }

 private:
  std::function<void()> onTap_;
};

// The fold arrow: down while open, a quarter turn back while folded.
class FoldArrow : public QWidget {
 public:
  FoldArrow(bool open, QWidget* parent) : QWidget(parent), open_(open) {
    setFixedSize(12, 12);
    setObjectName(QStringLiteral("foldArrow"));
    setProperty("angle", open ? 0.0 : -90.0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Turns the picture about its centre: at 12 by 12 the origin moves to (6, 6), the turn is made
    // there, and the origin moves back. A picture pointing down then points right.
    p.translate(width() / 2.0, height() / 2.0);
    if (!open_) p.rotate(-90);
    p.translate(-width() / 2.0, -height() / 2.0);
    p.drawImage(rect(), arrow(size()));
  }

 private:
  // Every header draws the same picture: it is read once per size.
  static const QImage& arrow(QSize size) {
    static std::map<std::pair<int, int>, QImage> drawn;
    QImage& image = drawn[{size.width(), size.height()}];
    // A size asked for the first time finds a null image in the map. If drawing gives null again,
    // the next paint tries once more.
    if (image.isNull())
      image = renderImageFile(resolveImagePath(QString::fromLatin1(kArrow)), size);
    return image;
  }

  bool open_;
};

// Shows a tool tip while the pointer is over it and passes entering and leaving on to its owner.
// Either callback may be empty: the declined section has a tip but no hover report.
class HintIcon : public QWidget {
 public:
  HintIcon(QString tip, std::function<void()> enter, std::function<void()> exit, QWidget* parent)
      : QWidget(parent), tip_(std::move(tip)), enter_(std::move(enter)), exit_(std::move(exit)) {
    setFixedSize(16, 16);
    QWidget* image = ImageLoader::fromPath(QString::fromLatin1(kPrompt), 16, 16).build(this);
    image->setGeometry(rect());
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void enterEvent(QEnterEvent*) override {
    DesktopChannelManager::instance().showToolTip(tip_.toStdString(), getWidgetRect(this));
    if (enter_) enter_();
  }
  void leaveEvent(QEvent*) override {
    DesktopChannelManager::instance().hideToolTip();
    if (exit_) exit_();
  }

 private:
  QString tip_;
  std::function<void()> enter_;
  std::function<void()> exit_;
};

void log(const std::string& text) {
  MeetingLog::info(ZelkConferenceMemberList::kTag, MeetingContext::ui, text);
}

}  // namespace

// A panel without a model is allowed: no listener is added and the sections stay empty. takeRows()
// comes before createState() so that the notes match what the list builds from.
ZelkConferenceMemberList::ZelkConferenceMemberList(ConfMemberRowPanel panel,
                                                   MemberActionCallback onAction, QWidget* parent)
    : QWidget(parent), panel_(std::move(panel)), onAction_(std::move(onAction)) {
  if (panel_.model) {
    version_ = panel_.model->memberListFlag;
    canCallAll_ = panel_.model->canCallAllMembers();
    // The model may notify after this widget is gone; the weak pointer has then expired and `this`
    // is not touched.
    std::weak_ptr<bool> alive = alive_;
    panel_.model->addListener([this, alive] {
      if (alive.lock()) onModelChanged();
    });
  }
  takeRows();
  list_ = config().createState(this);
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(list_);
}

GroupListView ZelkConferenceMemberList::config() {
  GroupListView view;
  view.numberOfSection = [this] { return _numberOfSection(); };
  view.numberOfRowsInSection = [this](int s) { return _numberOfRowsInSection(s); };
  view.sectionHeaderBuild = [this](int s) -> ChildBuilder {
    return [this, s](QWidget* parent) {
      QWidget* header = _sectionHeaderBuild(s);
      header->setParent(parent);
      return header;
    };
  };
  view.cellBuild = [this](int s, int r, QWidget* parent) -> QWidget* {
    QWidget* cell = _cellBuild(s, r);
    if (cell) cell->setParent(parent);
    return cell;
  };
  return view;
}

namespace {

// A missing location and an empty one count alike: neither makes the row tall.
bool tallRow(const ConferenceMember& m) {
  return m.roomInfo && m.roomInfo->location && !m.roomInfo->location->empty();
}

}  // namespace

// Notes what the list is about to show. A folded section notes no rows: with 5 members it has 5
// entries while open and 0 while folded, though its title still says 5.
void ZelkConferenceMemberList::takeRows() {
  const bool group = _isGroupMember();
  for (int s = inCall; s <= declined; ++s) {
    auto& shown = shown_[s];
    shown.clear();
    const int rows = _numberOfRowsInSection(s);
    const auto& list = members(s);
    shown.reserve(rows);
    // The pointer only serves to recognise the row at the next rebuild and is not followed then,
    // as its member may be gone. That is why the height kind is stored beside it.
    for (int r = 0; r < rows; ++r) shown.push_back({list[r].get(), tallRow(*list[r])});
    headers_[s] = headerLookOf(s);
    headers_[s].hidden = s == suggestions && !group;
  }
}

// Has to hold whatever _sectionHeaderBuild() draws from changing state: rebuild() keeps an old
// header when the looks are equal, so a detail left out here would stay stale on screen.
ZelkConferenceMemberList::HeaderLook ZelkConferenceMemberList::headerLookOf(int section) const {
  HeaderLook look;
  look.title = sectionTitle(section);
  look.open = panel_.model && expanded(section);
  look.callAll = section == notInCall && canCallAll_;
  return look;
}

// Cancels the hover timer; alive_ expires right after, with the other fields, which silences the
// model's listener.
ZelkConferenceMemberList::~ZelkConferenceMemberList() { hintExit(); }

bool ZelkConferenceMemberList::_isGroupMember() const {
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  const Conference* c = service ? service->currentConf.get() : nullptr;
  return c && c->businessExtra && c->businessExtra->businessType == BusinessExtraType::group;
}

const std::vector<MemberPtr>& ZelkConferenceMemberList::members(int section) const {
  if (!panel_.model) return none();
  auto& model = *panel_.model;
  switch (section) {
    case inCall:
      return model.inCallMemberState().members;
    case notInCall:
      return model.notInCallMemberState().members;
    case suggestions:
      return model.groupMemberState().members;
    case declined:
      return model.rejectScheduleMemberState.members;
    default:
      return none();
  }
}

// Needs a model, so callers test panel_.model first. The result is the model's own flag: writing
// through it folds or opens the section, even from a const method.
bool& ZelkConferenceMemberList::expanded(int section) const {
  auto& model = *panel_.model;
  switch (section) {
    case inCall:
      return model.inCallExpanded;
    case notInCall:
      return model.notInCallExpanded;
    case suggestions:
      return model.groupMemberExpanded;
    default:
      return model.rejectScheduleExpanded;
  }
}

// The null test has to stay ahead of expanded(), which follows the model pointer.
int ZelkConferenceMemberList::_numberOfRowsInSection(int section) const {
  if (section < 0 || section > declined || !panel_.model) return 0;
  if (section == suggestions && !_isGroupMember()) return 0;
  if (!expanded(section)) return 0;
  return static_cast<int>(members(section).size());
}

QString ZelkConferenceMemberList::sectionTitle(int section) const {
  const std::string count = std::to_string(members(section).size());
  switch (section) {
    case inCall:
      return q(S().conf_joined_list(count));
    case notInCall:
      return q(S().conf_unjoined_list(count));
    case suggestions:
      return q(S().conf_group_list(count));
    default:
      return q(S().conf_reject_list(count));
  }
}

QWidget* ZelkConferenceMemberList::_sectionHeaderBuild(int section) {
  auto* header = new QWidget;
  if (section == suggestions && !_isGroupMember()) {
    // config() calls setParent() on the header without a test, so a hidden section gets an empty
    // widget of height 0, not null.
    header->setFixedHeight(0);
    return header;
  }
  header->setObjectName(QStringLiteral("sectionHeader%1").arg(section));
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* divider = new QWidget(header);
  divider->setFixedHeight(1);
  auto* dividerLine = new MemberPanelDivider(divider);
  dividerLine->setObjectName(QStringLiteral("sectionDivider"));
  auto* dividerRow = new QHBoxLayout(divider);
  dividerRow->setContentsMargins(kInset, 0, kInset, 0);
  dividerRow->addWidget(dividerLine);
  column->addWidget(divider);

  auto* row = new HeaderRow([this, section] { tapHeader(section); }, header);
  row->setFixedHeight(kHeaderHeight);
  column->addWidget(row);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(kInset, 0, 0, 0);
  line->setSpacing(0);
  line->addWidget(new FoldArrow(panel_.model && expanded(section), row), 0, Qt::AlignVCenter);
  line->addSpacing(10);
  auto* title = new QLabel(sectionTitle(section), row);
  title->setObjectName(QStringLiteral("sectionTitle"));
  QFont f = title->font();
  f.setPixelSize(13);
  title->setFont(f);
  QPalette tp = title->palette();
  tp.setColor(QPalette::WindowText, kTitle);
  title->setPalette(tp);
  // Inside the list's scroll area a label would take the Base ground's dark
  // Text role and vanish on the panel.
  title->setForegroundRole(QPalette::WindowText);
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  line->addWidget(title, 0, Qt::AlignVCenter);
  // Uses the stored flag, as headerLookOf() does, so that the button and the noted look agree.
  if (section == notInCall && canCallAll_) {
    line->addStretch(1);
    auto* callAll = new MemberPanelButton(q(S().call_all()), row);
    callAll->setTip(q(S().call_all_tip()));
    callAll->setObjectName(QStringLiteral("callAll"));
    callAll->setFixedHeight(ConfMemberBaseRowWidget::kButtonHeight);
    connect(callAll, &QPushButton::clicked, this, [this] {
      // Asked at the click, because this state is not in HeaderLook and its change alone does not
      // rebuild the header.
      if (!panel_.model || !panel_.model->buttonEnable()) return;
      log("[onTap] inviteAll");
      if (onAction_) onAction_(nullptr, MemberItemAction::inviteAll, std::nullopt);
    });
    line->addWidget(callAll, 0, Qt::AlignVCenter);
    line->addSpacing(kInset);
    return header;
  }
  if (section == suggestions || section == declined) {
    const bool hint = section == suggestions;
    auto* icon = new HintIcon(
        q(hint ? S().conf_group_member_tip() : S().conf_reject_schedule_tip()),
        hint ? std::function<void()>([this] { hintEnter(); }) : std::function<void()>(),
        hint ? std::function<void()>([this] { hintExit(); }) : std::function<void()>(), row);
    icon->setObjectName(QStringLiteral("hintIcon"));
    line->addWidget(icon, 0, Qt::AlignVCenter);
  }
  line->addStretch(1);
  return header;
}

// Gives null for a hidden section or a row past the members, and config() passes that null on. The
// fold is not looked at here: _numberOfRowsInSection() reports 0 rows for a folded section.
QWidget* ZelkConferenceMemberList::_cellBuild(int section, int row) {
  if (section == suggestions && !_isGroupMember()) return nullptr;
  const auto& list = members(section);
  if (row < 0 || row >= static_cast<int>(list.size())) return nullptr;
  auto* cell = new ZelkConferenceMemberCell(list[row], onAction_, kRowHover, panel_, kInset);
  cell->setObjectName(QStringLiteral("memberCell"));
  ++cellsBuilt_;
  return cell;
}

// The flag lives in the model and has to be flipped before rebuild(), which reads it again for the
// rows and the arrow.
void ZelkConferenceMemberList::tapHeader(int section) {
  if (!panel_.model || section < inCall || section > declined) return;
  log("header tap " + std::to_string(section));
  bool& open = expanded(section);
  if (section == suggestions) {
    ZelkBaseReport::send("20003.9.74", Json{{"type", "click"}});
    open = !open;
    rebuild();
    return;
  }
  open = !open;
  rebuild();
  // Suggestions have returned above, so 2 stands for declined. The second value is true after
  // folding: closing notInCall sends 1 and true.
  const int64_t type = section == inCall ? 0 : section == notInCall ? 1 : 2;
  ZelkMeetingCommonReport::reportMembersPanelOpInfo(type, !open);
}

// Lets the list keep what still fits. The function given to updateWidget() gets a new place and
// answers with the old place to take over, or with nullopt to build anew; row -1 is the header.
void ZelkConferenceMemberList::rebuild() {
  // A hover under way goes on: only the pointer leaving stops it.
  const std::array<std::vector<Shown>, 4> old = std::move(shown_);
  const std::array<HeaderLook, 4> oldHeaders = headers_;
  // Where each old row's view is in the list now, to ask it what it shows.
  std::array<int, 4> oldStart{};
  // A start is the header's place in the flat list, so row r lies at start + 1 + r: with a start
  // of 7, row 2 is at 10. Read before updateWidget(), while the list still has its old sections.
  for (const _SectionModel& section : list_->sections())
    if (section.index >= inCall && section.index <= declined)
      oldStart[section.index] = section.start;
  takeRows();
  // Members mostly stay where they were: only a moved one is looked up.
  std::unordered_map<const ConferenceMember*, std::pair<int, int>> moved;
  auto find = [&](int s, int r,
                  const ConferenceMember* member) -> std::optional<std::pair<int, int>> {
    // The same place is tried first and needs no map. If the first of 100 members leaves, row 0
    // misses, the map is filled once with the old places, and the later rows are looked up in it.
    if (r < static_cast<int>(old[s].size()) && old[s][r].member == member) return std::pair(s, r);
    if (moved.empty()) {
      for (int os = inCall; os <= declined; ++os)
        for (int orow = 0; orow < static_cast<int>(old[os].size()); ++orow)
          moved.emplace(old[os][orow].member, std::pair(os, orow));
    }
    auto it = moved.find(member);
    if (it == moved.end()) return std::nullopt;
    return it->second;
  };
  list_->updateWidget(config(), [&](int s, int r) -> std::optional<std::pair<int, int>> {
    if (s < inCall || s > declined) return std::nullopt;
    if (r == -1) {
      if (!(oldHeaders[s] == headers_[s])) return std::nullopt;
      return std::pair(s, -1);
    }
    if (r < 0 || r >= static_cast<int>(shown_[s].size())) return std::nullopt;
    const Shown& now = shown_[s][r];
    const auto was = find(s, r, now.member);
    if (!was) return std::nullopt;
    const auto [os, orow] = *was;
    // A height measured for the other kind of row would be wrong here.
    if (old[os][orow].tall != now.tall) return std::nullopt;
    // A built row stays only while it shows what the member looks like now.
    QWidget* view = list_->list()->liveRow(oldStart[os] + 1 + orow);
    // Without a view the row was not built, so there is no look to compare and its old place is
    // enough. A built cell is compared because the same member object can have changed since.
    if (auto* cell = dynamic_cast<ZelkConferenceMemberCell*>(view)) {
      if (!(cell->shownLook() == ZelkConferenceMemberCell::lookOf(members(s)[r], panel_)))
        return std::nullopt;
    } else if (view) {
      return std::nullopt;
    }
    return was;
  });
}

// canCallAll_ is compared too, since it can change while the version stands still. A notification
// that moves neither ends here.
void ZelkConferenceMemberList::onModelChanged() {
  const int64_t version = panel_.model->memberListFlag;
  const bool callAll = panel_.model->canCallAllMembers();
  if (version == version_ && callAll == canCallAll_) return;
  version_ = version;
  canCallAll_ = callAll;
  rebuild();
}

// Reports a hover that lasts kHintHoverMs, 1000 ms. The timer repeats, but its first run cancels
// it through hintExit(), so one stay gives one report. The opening hintExit() drops a timer left
// running.
void ZelkConferenceMemberList::hintEnter() {
  hintExit();
  std::weak_ptr<bool> alive = alive_;
  hoverTimer_ = engine::Scheduler::current().repeating(kHintHoverMs, [this, alive] {
    if (!alive.lock()) return;
    ZelkBaseReport::send("20003.9.73", Json{{"type", "hover"}});
    hintExit();
  });
}

// An id of 0 means no timer, so this may be called at any time, also twice.
void ZelkConferenceMemberList::hintExit() {
  if (hoverTimer_) engine::Scheduler::current().cancel(hoverTimer_);
  hoverTimer_ = 0;
}
