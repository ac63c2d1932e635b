/*
 * Runs the member page: a search field with invite and share buttons, the member list, a result
 * panel laid over that list, and a bar for muting and locking. Typed text is debounced into a
 * model search, and the model's notices come back through onModelChanged, which rebuilds just the
 * parts whose shown values differ. Focus steers the search: gaining it opens the search and
 * restores the last text, losing it closes the search unless the press was on the result panel.
 * Deferred work checks alive_ before it touches the page.
 */
#include "app/meeting/content/members/conf_member_entry_page.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/l10n/s.h"
#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/content/members/zelk_conference_member_list.h"
#include "app/meeting/extras/custom_length_limiting_text_input_formatter.h"
#include "app/meeting/extras/zelk_search_cell_widget.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/window/conf_main_window_channel.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_detail_logic.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/api2_front_impl.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/image_source.h"
#include "platform/engine/uncaught_errors.h"

namespace {

const char* const kImages = "images/meeting/memberlist/";
const QColor kPanel(0x2A, 0x2B, 0x30);
const QColor kGrey(0x85, 0x88, 0x8C);
constexpr int kSideInset = 24;

QString q(const std::string& text) { return QString::fromStdString(text); }
QString image(const char* name) { return QString::fromLatin1(kImages) + QString::fromLatin1(name); }

// Rendered at twice the asked size: a 16-pixel icon gets a 32-pixel picture, enough for a screen
// with a scale of 2.
QIcon iconOf(const char* name, int size) {
  return QIcon(QPixmap::fromImage(renderImageFile(resolveImagePath(image(name)), QSize(size, size) * 2)));
}

// Borrowed from the service, and null when there is no service or no current conference. Callers
// read it on the spot and do not keep it.
Conference* currentConference() {
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  return service ? service->currentConf.get() : nullptr;
}

void log(const std::string& text) { MeetingLog::info(ConfMemberEntryPage::kTag, MeetingContext::ui, text); }

QWidget* divider(QWidget* parent) { return new MemberPanelDivider(parent); }

QPushButton* barButton(const QString& text, const char* name, int width, QWidget* parent) {
  auto* b = new MemberPanelButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFixedSize(width, ConfMemberEntryPage::kSearchHeight);
  return b;
}

// The search spinner turns while it shows.
class Spinner : public QWidget {
 public:
  explicit Spinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(20, 20);
    setObjectName(QStringLiteral("searchLoading"));
    image_ = renderImageFile(resolveImagePath(image("conf_memberlist_search_loading.svg")), QSize(40, 40));
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
      // Twelve steps of 30° at 80 ms each make one turn in 960 ms.
      angle_ = (angle_ + 30) % 360;
      update();
    });
    timer->start(80);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The painter turns about its origin, so the origin is moved to the middle of the 20 by 20
    // widget first; otherwise the picture would swing around the corner.
    p.translate(10, 10);
    p.rotate(angle_);
    p.drawImage(QRect(-10, -10, 20, 20), image_);
  }

 private:
  QImage image_;
  int angle_ = 0;
};

}  // namespace

// The view model holds its conference listener weakly; this one outlives
// nothing and forwards to a page that still exists.
class ConfMemberEntryPage::Listener : public ConferenceEventListener {
 public:
  explicit Listener(ConfMemberEntryPage* page) : page_(page) {}
  void onConferenceEnded(Conference&) override {
    if (page_) page_->onConferenceEnded();
  }

 private:
  QPointer<ConfMemberEntryPage> page_;
};

// Builds the fixed parts once and leaves what depends on the model to onModelChanged at the end.
// Without a model the page still stands, but the button handlers return at enabled() and no manage
// bar is built.
ConfMemberEntryPage::ConfMemberEntryPage(ConfMemberRowPanel panel, Window window, QWidget* parent)
    : QWidget(parent), panel_(std::move(panel)), window_(std::move(window)),
      listener_(std::make_shared<Listener>(this)) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);

  searchArea_ = new QWidget(this);
  searchArea_->setMaximumHeight(kSearchHeight);
  auto* searchRow = new QHBoxLayout(searchArea_);
  searchRow->setContentsMargins(kSideInset, 0, kSideInset, 0);
  searchRow->setSpacing(8);
  field_ = new QLineEdit(searchArea_);
  field_->setObjectName(QStringLiteral("memberSearchField"));
  // Thirty characters as a reader counts them; longer input is cut.
  CustomLengthLimitingTextInputFormatter(kMaxSearchLength, MaxLengthEnforcement::enforced)
      .attach(*field_);
  // Activating the window must not open the search; a click or the host's
  // focus request does.
  field_->setFocusPolicy(Qt::ClickFocus);
  field_->setFixedHeight(kSearchHeight);
  field_->setStyleSheet(QStringLiteral(
      "QLineEdit{background:#2E3036;color:#E8E9EB;border:1px solid #3A3C42;border-radius:4px;"
      "font-size:13px;padding:0 4px;}QLineEdit:focus{border-color:#4D88FF;}"));
  field_->addAction(iconOf("conf_memberlist_search.svg", 16), QLineEdit::LeadingPosition);
  auto* clear = field_->addAction(iconOf("conf_memberlist_search_clear.svg", 16),
                                  QLineEdit::TrailingPosition);
  clear->setObjectName(QStringLiteral("searchClear"));
  clear->setVisible(false);
  // Clearing an unfocused field runs cancelSearch through the change handling. Setting the initial
  // state afterwards leaves the search open and empty in either case.
  connect(clear, &QAction::triggered, this, [this] {
    if (!enabled()) return;
    _clearTextField();
    if (panel_.model) panel_.model->searchMemberState().setInitState();
  });
  // textChanged also fires for clear() and setText(), so changes made by code take the same path
  // as typing; closeSearch and onFocusChanged rely on this.
  connect(field_, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
    clear->setVisible(!text.isEmpty());
    _textFieldContentChanged();
  });
  // The search key ends the editing, as on any single-line search field.
  connect(field_, &QLineEdit::returnPressed, field_, [this] { field_->clearFocus(); });
  field_->installEventFilter(this);
  searchRow->addWidget(field_, 1);
  buttons_ = new QWidget(searchArea_);
  auto* buttonRow = new QHBoxLayout(buttons_);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->setSpacing(8);
  for (auto [stem, name] : {std::pair{"conf_memberlist_addmember", "addMember"},
                            std::pair{"conf_memberlist_share", "shareMeeting"}}) {
    auto* b = new QPushButton(buttons_);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(20, 20);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(iconOf((std::string(stem) + ".svg").c_str(), 20));
    b->setIconSize(QSize(20, 20));
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
    const bool add = std::string(name) == "addMember";
    connect(b, &QPushButton::clicked, this, [this, add] { add ? _onAddMemberTap() : _onShareTap(); });
    buttonRow->addWidget(b);
  }
  searchRow->addWidget(buttons_);
  column_->addWidget(searchArea_);

  memberList_ = new ZelkConferenceMemberList(
      panel_, [this](const MemberPtr& m, MemberItemAction a, std::optional<MemberMenuSource> s) {
        _onMemberAction(m, a, s);
      },
      this);
  column_->addWidget(memberList_, 1);
  manageSlot_ = new QWidget(this);
  auto* manageFill = new QVBoxLayout(manageSlot_);
  manageFill->setContentsMargins(0, 0, 0, 0);
  column_->addWidget(manageSlot_);

  // Kept out of column_, so it covers the top of the member list instead of pushing it down.
  // placeSearchPanel gives it its geometry.
  searchPanel_ = new QWidget(this);
  searchPanel_->setObjectName(QStringLiteral("memberSearchPanel"));
  searchPanel_->setAutoFillBackground(true);
  QPalette p = searchPanel_->palette();
  p.setColor(QPalette::Window, kPanel);
  searchPanel_->setPalette(p);
  searchPanel_->hide();
  // A press anywhere on the panel counts, also on the hover buttons a result
  // row builds after the panel was filled, so the application's presses are watched.
  qApp->installEventFilter(this);

  if (panel_.model) {
    panel_.model->setConferenceEventListener(listener_);
    std::weak_ptr<bool> alive = alive_;
    panel_.model->addListener([this, alive] {
      if (alive.lock()) onModelChanged();
    });
  }
  _hookNativeEvent();
  // Brings the page in line with the model's present state, since the listener just added hears of
  // later changes only.
  onModelChanged();
}

// alive_ goes first, so that callbacks still queued or subscribed find it expired. Both event
// filters come off before the base class deletes the child widgets, whose last events would
// otherwise reach a half-destroyed page.
ConfMemberEntryPage::~ConfMemberEntryPage() {
  alive_.reset();
  cancelDebounce();
  field_->removeEventFilter(this);
  qApp->removeEventFilter(this);
  if (panel_.model) panel_.model->cancelSearchMember();
}

bool ConfMemberEntryPage::enabled() const { return panel_.model && panel_.model->buttonEnable(); }

bool ConfMemberEntryPage::conferenceLocked() const {
  const Conference* c = currentConference();
  return c && c->locked;
}

// A change of the window's size empties the search field. A focus request acts just when the field
// is not yet in the wanted state, and the field's focus events then open or close the search as
// they do for a click.
void ConfMemberEntryPage::_hookNativeEvent() {
  std::weak_ptr<bool> alive = alive_;
  sizeChanges_ = Api2FrontImpl::getEventBus().on<ConfWindowSizeChangeEvent>(
      [this, alive](const ConfWindowSizeChangeEvent&) {
        if (alive.lock()) _clearTextField();
      });
  focusRequests_ = Api2FrontImpl::getEventBus().on<ConfSearchFocusEvent>(
      [this, alive](const ConfSearchFocusEvent& event) {
        if (!alive.lock()) return;
        if (event.focus && !field_->hasFocus()) field_->setFocus(Qt::OtherFocusReason);
        if (!event.focus && field_->hasFocus()) field_->clearFocus();
      });
}

void ConfMemberEntryPage::onConferenceEnded() {
  if (window_.dismissMeetingDetail) window_.dismissMeetingDetail();
}

void ConfMemberEntryPage::cancelDebounce() {
  // 0 stands for no pending search. The timer's callback sets it too, so a handle that has already
  // fired is not cancelled later.
  if (debounce_) engine::Scheduler::current().cancel(debounce_);
  debounce_ = 0;
}

void ConfMemberEntryPage::_clearTextField() {
  field_->clear();
  if (panel_.model) panel_.model->cancelSearchMember();
}

// Non-empty text restarts the delay, so typing "a", "an", "ann" quickly leads to one search, for
// "ann". Empty text ends the running search at once. remembered_ holds the text to search for and,
// once the search is closed, the text to bring back at the next focus.
void ConfMemberEntryPage::_textFieldContentChanged() {
  const std::string text = field_->text().toStdString();
  if (!text.empty()) {
    // The same text is already searched for or waiting for its delay; starting over would only
    // repeat it.
    if (text == remembered_) return;
    remembered_ = text;
    cancelDebounce();
    std::weak_ptr<bool> alive = alive_;
    debounce_ = engine::Scheduler::current().singleShot(kSearchDelayMs, [this, alive] {
      if (!alive.lock()) return;
      debounce_ = 0;
      _startSearch();
    });
    return;
  }
  if (panel_.model) {
    // With the focus still here, the user emptied the field: the old text is forgotten and the
    // search stays open. Without it, the search is closing, and remembered_ is left alone for the
    // next focus.
    if (focused_) {
      remembered_.clear();
      panel_.model->searchMemberState().setInitState();
    } else {
      panel_.model->searchMemberState().cancelSearch();
    }
    panel_.model->cancelSearchMember();
  }
  cancelDebounce();
}

void ConfMemberEntryPage::_startSearch() {
  if (panel_.model) panel_.model->searchMember(remembered_);
}

// Installed on both the field and the application. It watches without consuming: the base call at
// the end lets the events go on to their receivers.
bool ConfMemberEntryPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    onFocusChanged(event->type() == QEvent::FocusIn);
  if (event->type() == QEvent::MouseButtonPress && searchPanel_->isVisible() && onPanel(watched)) {
    panelPressed_ = true;
    // The flag stands for the focus loss of this press; a press that moved
    // no focus leaves none behind.
    QTimer::singleShot(0, this, [this] { panelPressed_ = false; });
  } else if (event->type() == QEvent::MouseButtonPress && field_->hasFocus() &&
             outsideField(watched)) {
    // A press anywhere else in the window leaves the field, also where
    // nothing takes the focus.
    field_->clearFocus();
  }
  return QWidget::eventFilter(watched, event);
}

// Presses in another window, such as a popup with a window of its own, do not count as outside,
// and neither do receivers that are not widgets.
bool ConfMemberEntryPage::outsideField(QObject* receiver) const {
  auto* w = qobject_cast<QWidget*>(receiver);
  if (!w || w->window() != field_->window()) return false;
  return w != field_ && !field_->isAncestorOf(w) && !onPanel(receiver);
}

// Walks up the parents, so a press on a button deep inside a result row counts as one on the
// panel.
bool ConfMemberEntryPage::onPanel(QObject* receiver) const {
  for (auto* w = qobject_cast<QWidget*>(receiver); w; w = w->parentWidget())
    if (w == searchPanel_) return true;
  return false;
}

void ConfMemberEntryPage::onFocusChanged(bool focused) {
  // The field's focus events arrive twice, through the application's filter and through its own.
  // The second is dropped here, so the host is told once.
  if (focused == focused_) return;
  // Set before closeSearch can run: emptying the field there reaches _textFieldContentChanged,
  // which would forget the text if focused_ were still true.
  focused_ = focused;
  engine::detach(ZelkMeetingChannel::toHostCommand(
      "edit_state_change_event", channels::EncodableMap{{"isEdit", focused}}));
  if (focused) {
    // Text is still there when the focus returns after a press on the panel; the search is then
    // left as it is, results included.
    if (!field_->text().isEmpty()) return;
    if (panel_.model) panel_.model->searchMemberState().setInitState();
    if (remembered_.empty()) return;
    const QString text = q(remembered_);
    // Cleared before setText, since the change handling returns early for text equal to
    // remembered_ and no search would start.
    remembered_.clear();
    // Setting the text runs the change handling, which searches for it again.
    field_->setText(text);
    field_->selectAll();
    // A press that brought the focus places the caret after this; the text
    // stays selected all the same.
    std::weak_ptr<bool> alive = alive_;
    engine::post([this, alive, text] {
      if (alive.lock() && field_->hasFocus() && field_->text() == text) field_->selectAll();
    });
    return;
  }
  if (panelPressed_) {
    panelPressed_ = false;
    // The press on the panel took the focus, but the search goes on: the field keeps its text and
    // gets the focus back on the next turn of the event loop. Until then unfocusField can call
    // this off through refocusPending_.
    refocusPending_ = true;
    QTimer::singleShot(0, this, [this] {
      if (!refocusPending_) return;
      refocusPending_ = false;
      field_->setFocus(Qt::OtherFocusReason);
    });
    return;
  }
  closeSearch();
}

// Used after a result's action. If the field still has the focus, dropping it leads to closeSearch
// through onFocusChanged. If the press has already taken it, the pending return is cancelled and
// the search is closed here; otherwise the field would grab the focus again.
void ConfMemberEntryPage::unfocusField() {
  // This focus loss is the action's own, not the press's: it closes the search.
  panelPressed_ = false;
  if (field_->hasFocus()) {
    field_->clearFocus();
  } else if (refocusPending_) {
    refocusPending_ = false;
    closeSearch();
  }
}

// The text is read before the field is emptied and stored after, so it survives for the next
// focus: type "ann", press Return, and the field is empty; click it again and "ann" is back,
// selected and searched anew.
void ConfMemberEntryPage::closeSearch() {
  const std::string text = field_->text().toStdString();
  field_->clear();
  remembered_ = text;
  if (panel_.model) {
    // Called here as well as in the change handling, because clear() on an already empty field
    // emits no textChanged.
    panel_.model->cancelSearchMember();
    panel_.model->searchMemberState().cancelSearch();
  }
}

// Called at each notice of the model, whatever changed. Comparing with the shown values keeps
// unrelated notices from rebuilding the panel, which would lose its scroll position, or the manage
// bar.
void ConfMemberEntryPage::onModelChanged() {
  if (!panel_.model) return;
  auto& state = panel_.model->searchMemberState();
  // shownActive_ starts without a value and so differs from both true and false: the first call
  // builds the search area in any case. shownManage_ and shownLocked_ work the same way.
  if (shownActive_ != state.isSearching) {
    shownActive_ = state.isSearching;
    buildSearchArea();
  }
  const auto* results = state.searchResult ? &state.searchResult->list : nullptr;
  const size_t count = results ? results->size() : 0;
  if (shownSearchState_ != static_cast<int>(state.searchState) || shownResults_ != results ||
      shownResultCount_ != count) {
    shownSearchState_ = static_cast<int>(state.searchState);
    shownResults_ = results;
    shownResultCount_ = count;
    buildSearchPanel();
  }
  const bool manage = panel_.model->showManageView();
  // The lock flag is read from the conference, not from the model, so a change of it appears with
  // the model's next notice.
  const bool locked = conferenceLocked();
  if (shownManage_ != manage || shownLocked_ != locked) {
    shownManage_ = manage;
    shownLocked_ = locked;
    buildManageBar();
  }
}

void ConfMemberEntryPage::buildSearchArea() {
  const bool active = shownActive_.value_or(false);
  buttons_->setVisible(!active);
  field_->setPlaceholderText(active ? q(S().conf_search_placeholder_focus())
                                    : q(S().conf_search_placeholder("command+F")));
}

// Replaces the whole content according to the search state: hidden when idle, a spinner while
// loading, a notice when there is no result or an empty one, and otherwise a scrolling list of
// rows.
void ConfMemberEntryPage::buildSearchPanel() {
  if (panelContent_) {
    panelContent_->hide();
    panelContent_->setParent(nullptr);
    // Deferred, so that a handler of the old content still on the stack can finish; hiding and
    // unparenting take it off the panel at once.
    panelContent_->deleteLater();
  }
  const auto& state = panel_.model->searchMemberState();
  if (state.searchState == SearchState::idle) {
    searchPanel_->hide();
    return;
  }
  auto* content = new QWidget(searchPanel_);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(0);
  column->addWidget(divider(content));
  column->addSpacing(4);
  const auto box = [&](const char* name) {
    auto* b = new QWidget(content);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedHeight(kResultRow);
    auto* row = new QHBoxLayout(b);
    row->setAlignment(Qt::AlignCenter);
    column->addWidget(b);
    return row;
  };
  if (state.searchState == SearchState::loading) {
    box("searchLoadingBox")->addWidget(new Spinner(content));
  } else if (!state.searchResult || state.searchResult->list.empty()) {
    auto* row = box("searchNoResult");
    QWidget* picture = ImageLoader::fromPath(image("conf_memberlist_search_no_result.png"), 36, 25)
                           .build(content);
    picture->setFixedSize(36, 25);
    row->addWidget(picture);
    auto* text = new QLabel(q(S().conf_search_no_result()), content);
    QPalette tp = text->palette();
    tp.setColor(QPalette::WindowText, kGrey);
    text->setPalette(tp);
    row->addWidget(text);
  } else {
    const auto& list = state.searchResult->list;
    auto* scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("searchResults"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // A press on the results leaves the keyboard with the search field.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Grows with the results up to the page's height less 100, then scrolls: a page 500 high shows
    // at most 400.
    scroll->setFixedHeight(std::min(kResultRow * static_cast<int>(list.size()), height() - 100));
    auto* rows = new QWidget;
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(0);
    for (const auto& entity : list) {
      // Someone outside the conference is acted on through the result's own member.
      MemberPtr matched = panel_.model->getConfMemberBySearchInfo(entity);
      if (!matched) matched = entity.member;
      auto* cell = new ZelkSearchCellWidget(
          entity, matched, QColor(0x33, 0x35, 0x3A), 8,
          [this](const MemberPtr& m, MemberItemAction a, std::optional<MemberMenuSource>) {
            _onMemberAction(m, a, MemberMenuSource::searchList);
            // Opening a row's menu keeps the search as it is; the other actions close it.
            if (a != MemberItemAction::showMenu) unfocusField();
          },
          panel_, rows);
      rowColumn->addWidget(cell);
    }
    rowColumn->addStretch(1);
    scroll->setWidget(rows);
    column->addWidget(scroll);
  }
  panelContent_ = content;
  content->show();
  searchPanel_->show();
  // Needs the new content in place, because the panel's height comes from its size hint.
  placeSearchPanel();
}

void ConfMemberEntryPage::placeSearchPanel() {
  if (!panelContent_) return;
  // An inset is taken off on both sides: a page 400 wide gives a panel of 352 at x = 24, directly
  // below the search field. A page narrower than the two insets gives a width of 0, not a negative
  // one.
  const int w = std::max(0, width() - 2 * kSideInset);
  const int h = panelContent_->sizeHint().height();
  panelContent_->setGeometry(0, 0, w, h);
  searchPanel_->setGeometry(kSideInset, kSearchHeight, w, h);
  searchPanel_->raise();
}

void ConfMemberEntryPage::resizeEvent(QResizeEvent*) { placeSearchPanel(); }

// Built anew whenever the manage view or the lock state changes, since the lock button's text, tip
// and presence depend on them.
void ConfMemberEntryPage::buildManageBar() {
  delete manageBar_;
  auto* bar = new QWidget(manageSlot_);
  manageSlot_->layout()->addWidget(bar);
  manageBar_ = bar;
  if (!shownManage_.value_or(false)) {
    // Without the manage view a plain strip of 9 pixels takes the bar's place below the list.
    bar->setFixedHeight(9);
    return;
  }
  bar->setObjectName(QStringLiteral("manageBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addStretch(1);
  auto* muteAll = barButton(q(S().live_menu_mute_all()), "muteAll", 82, bar);
  connect(muteAll, &QPushButton::clicked, this, [this] {
    // Asked at the click and not when the bar is built, as the model may disable the buttons while
    // the bar stays.
    if (!enabled()) return;
    panel_.model->muteAll();
    ZelkMeetingCommonReport::reportConfOperationInfo(4);
  });
  row->addWidget(muteAll);
  auto* unMuteAll = barButton(q(S().live_menu_unmute_all()), "unMuteAll", 112, bar);
  connect(unMuteAll, &QPushButton::clicked, this, [this] {
    if (!enabled()) return;
    panel_.model->unMuteAll();
    ZelkMeetingCommonReport::reportConfOperationInfo(5);
  });
  row->addWidget(unMuteAll);
  const bool locked = shownLocked_.value_or(false);
  auto* lock = barButton(q(locked ? S().unlock_conference() : S().lock_conference()), "lockConf", 82, bar);
  // barButton creates a MemberPanelButton and returns it as its base class, which makes this cast
  // valid.
  static_cast<MemberPanelButton*>(lock)->setTip(
      q(locked ? S().video_conf_lock_icon_tips() : S().video_conf_lock_button_tips()));
  connect(lock, &QPushButton::clicked, this, [this] { _onlockConfTap(); });
  row->addWidget(lock);
  row->addStretch(1);
}

void ConfMemberEntryPage::_onlockConfTap() {
  if (!enabled()) return;
  // Read before lockConf, so the report tells the state being left: 6 from a locked conference, 7
  // from an unlocked one.
  const bool locked = conferenceLocked();
  ZelkMeetingCommonReport::reportConfOperationInfo(locked ? 6 : 7);
  panel_.model->lockConf();
  // Told at once, by the flag as it stands before the service answers; a
  // refusal brings the service's own failure toast.
  ToastUtil::showToast(conferenceLocked() ? S().meeting_is_unlocked() : S().meeting_is_locked());
}

void ConfMemberEntryPage::_onAddMemberTap() {
  if (enabled()) panel_.model->inviterMemberAction();
}

void ConfMemberEntryPage::_onShareTap() {
  if (!enabled()) return;
  ZelkMeetingCommonReport::reportConfOperationInfo(2);
  std::weak_ptr<bool> alive = alive_;
  // The page and the flag are parameters, not captures: parameters are copied into the coroutine's
  // frame, while captures would die with the temporary lambda at the first suspension.
  engine::detach([](ConfMemberEntryPage* page, std::weak_ptr<bool> alive) -> QCoro::Task<void> {
    auto detail = co_await ZelkMeetingDetailLogic::getMeetingDetailEntity();
    // The page may have gone during the wait, so the flag is tested before page is touched.
    // Without a detail nothing is shown.
    if (!detail || !alive.lock()) co_return;
    if (page->window_.showMeetingDetailWhenShare)
      page->window_.showMeetingDetailWhenShare(*detail, page->panel_.model->isAnonymous);
  }(this, alive));
}

// The common end of the actions from the member list and the search results. Each case reports the
// click and then hands the work to the model.
void ConfMemberEntryPage::_onMemberAction(const MemberPtr& member, MemberItemAction action,
                                          std::optional<MemberMenuSource> source) {
  auto& model = *panel_.model;
  // An action that comes without a source is treated as one from the search list.
  const MemberMenuSource from = source.value_or(MemberMenuSource::searchList);
  switch (action) {
    case MemberItemAction::showMenu:
      // An anonymous user gets a menu just for members who are in the call; a missing member
      // counts as not in the call.
      if (model.isAnonymous && (!member || member->status() != ConfMemberStatus::inCall)) {
        log("showMenu ignored: anonymous user, member not in call");
        return;
      }
      ZelkMeetingCommonReport::reportHoverMember(5);
      model.showMemberMenu(member, from, false);
      return;
    case MemberItemAction::mute:
      ZelkMeetingCommonReport::reportHoverMember(0);
      model.muteAudio(member);
      return;
    case MemberItemAction::unMute:
      ZelkMeetingCommonReport::reportHoverMember(1);
      model.unMuteAudio(member);
      return;
    case MemberItemAction::invite:
      if (!member) return;
      if (member->roomInfo) ZelkMeetingCommonReport::reportClickMeetingRoom();
      // One action, two reports: 2 for a member still waiting to join, 4 for one in another state.
      ZelkMeetingCommonReport::reportHoverMember(
          member->status() == ConfMemberStatus::waitingJoin ? 2 : 4);
      engine::detach(model.inviteMember(member));
      return;
    case MemberItemAction::inviteAll:
      ZelkMeetingCommonReport::reportBatchCall();
      // Acts on the members as a whole, so unlike invite and cancel it does not need one to be
      // passed.
      engine::detach(model.callAllMember());
      return;
    case MemberItemAction::cancel:
      if (!member) return;
      ZelkMeetingCommonReport::reportHoverMember(3);
      model.cancelInviteMember(member);
      return;
  }
}
