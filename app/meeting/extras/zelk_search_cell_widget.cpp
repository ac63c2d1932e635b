/*
 * Builds the widgets of one search result row from a stored entity and a member. buildRowData
 * joins the avatar, the text column and, at the right edge, either the hover buttons or the joined
 * label, then wraps them in a tooltip. Marked texts come from _buildFormatSpan as coloured runs,
 * which SpanLine paints and cuts itself. TitleLine limits the name's width whenever it is resized,
 * so that the role tag keeps its room. The member may be null, so the title tests it before
 * reading the role flags.
 */
#include "app/meeting/extras/zelk_search_cell_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/l10n/s.h"
#include "app/meeting/content/members/conf_member_head_widget.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/services/convert_utils.h"
#include "app/shell/controls/custom_tag_widget.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/zelk_headers.h"

namespace {

constexpr int kTextPx = 12;
constexpr int kGap = 4;

QString q(const std::string& text) { return QString::fromStdString(text); }

QFont rowFont() {
  QFont f;
  f.setPixelSize(kTextPx);
  return f;
}

// Spans on one line, cut with an ellipsis where the width ends.
class SpanLine : public QWidget {
 public:
  SpanLine(std::vector<FormatSpan> spans, QWidget* parent)
      : QWidget(parent), spans_(std::move(spans)) {
    setFont(rowFont());
    // Mouse events pass through to the widget beneath, so the text does not take hover or clicks
    // away from the row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The layout may squeeze the line down to one pixel; paintEvent then shortens the text.
    setMinimumWidth(1);
  }
  // The extra pixel feeds the cut test in paintEvent: text 99 wide asks for 100 and is drawn whole
  // at width 100, while text 100 wide asks for 101 and is cut there.
  QSize sizeHint() const override {
    int w = 0;
    for (const auto& s : spans_) w += fontMetrics().horizontalAdvance(s.text);
    return {w + 1, fontMetrics().height()};
  }
  const std::vector<FormatSpan>& spans() const { return spans_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QFontMetrics m = fontMetrics();
    const int ellipsis = m.horizontalAdvance(QStringLiteral("…"));
    // Decided once for the whole line, because a run that fits by itself must still leave room for
    // the ellipsis when later runs will not fit.
    const bool cut = sizeHint().width() > width();
    int x = 0;
    const int baseline = (height() - m.height()) / 2 + m.ascent();
    for (const auto& s : spans_) {
      p.setPen(s.color);
      const int w = m.horizontalAdvance(s.text);
      if (!cut || x + w <= width() - ellipsis) {
        p.drawText(x, baseline, s.text);
        x += w;
        continue;
      }
      // The run gets an ellipsis appended before eliding. With width 100, an ellipsis of 10 and a
      // run ending at 95, the run alone would fit, but run plus ellipsis does not, so elidedText
      // has to cut and the reader sees that text is missing. The runs after it are dropped.
      const QString part = m.elidedText(s.text + QStringLiteral("…"), Qt::ElideRight,
                                        std::max(0, width() - x));
      p.drawText(x, baseline, part);
      return;
    }
  }

 private:
  std::vector<FormatSpan> spans_;
};

// The name takes at most the line's width less the room kept for the tag.
class TitleLine : public QWidget {
 public:
  QWidget* name = nullptr;
  int reserve = 0;

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (name) name->setMaximumWidth(std::max(1, width() - reserve));
  }
};

}  // namespace

ZelkSearchCellWidget::ZelkSearchCellWidget(SearchMemberEntity entity, MemberPtr member,
                                           QColor hoverColor, int sideInset,
                                           MemberActionCallback onAction, ConfMemberRowPanel panel,
                                           QWidget* parent)
    : ConfMemberBaseRowWidget(std::move(member), std::move(onAction), hoverColor, sideInset,
                              std::move(panel), parent),
      entity_(std::move(entity)) {
  // Called here and not left to the base's constructor: at that point entity_ is not yet
  // constructed, and virtual calls would not reach the overrides of this class.
  rebuild();
}

bool ZelkSearchCellWidget::showMoreButton() const {
  // A dialled number has no more button whatever the base would answer; the other kinds follow the
  // base's rule.
  if (entity_.type == VoipSearchMemberType::dial) return false;
  return ConfMemberBaseRowWidget::showMoreButton();
}

QWidget* ZelkSearchCellWidget::buildHeader() {
  if (entity_.type == VoipSearchMemberType::dial) return ConfMemberHeadWidget::dial();
  // The order of the tests matters: an entity with room info gets the room avatar even if its type
  // is a user or a phone contact. Only what is left after the three tests is drawn from the
  // member.
  if (entity_.type == VoipSearchMemberType::room || entity_.roomInfo)
    return ConfMemberHeadWidget::smartRoom();
  if (entity_.type == VoipSearchMemberType::phoneContact)
    return zelkPhoneContactHeader(q(entity_.getCleanName()), q(entity_.getCleanPhone().value_or("")),
                                  8, kHead, kHead);
  return new ConfMemberHeadWidget(member_, kHead, kHead);
}

QWidget* ZelkSearchCellWidget::_buildTitleInfo() {
  auto* line = new TitleLine;
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  const bool host = member_ && member_->isHost;
  const bool cohost = member_ && member_->isCohost;
  // The cohost test comes first here, while the tag's text tests host first, so a member with both
  // flags gets the wider reserve and the host text.
  const int reserve = cohost ? 70 : host ? 50 : 10;
  auto* name = new SpanLine(_buildFormatSpan(entity_.displayName, kNameLit, kName), line);
  name->setObjectName(QStringLiteral("searchName"));
  line->name = name;
  line->reserve = reserve;
  row->addWidget(name);
  if (host || cohost) {
    row->addSpacing(kGap);
    const QString role = q(host ? S().smart_device_manager_host() : S().conference_cohost());
    auto* tag = new CustomTagWidget(role, QColor(0x5B, 0x8D, 0xF0, 0x33), QColor(0x6D, 0x9A, 0xF4),
                                    10, 2, 2, line);
    tag->setObjectName(QStringLiteral("roleTag"));
    tag->setProperty("text", role);
    row->addWidget(tag, 0, Qt::AlignVCenter);
  }
  // Takes the spare width, so that the tag follows a short name directly instead of moving to the
  // right edge.
  row->addStretch(1);
  return line;
}

QWidget* ZelkSearchCellWidget::_buildInfos() {
  auto* infos = new QWidget;
  auto* column = new QVBoxLayout(infos);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addStretch(1);
  column->addWidget(_buildTitleInfo());
  const auto& room = entity_.roomInfo;
  // The location goes before the department, and only one of them is shown. A room whose location
  // is absent or empty falls through to the department; with neither, the name stands alone,
  // centred by the two stretches.
  if (room && room->location && !room->location->empty()) {
    auto* location =
        new SpanLine(_buildFormatSpan(*room->location, kLocationLit, kLocation), infos);
    location->setObjectName(QStringLiteral("searchSecondLine"));
    column->addWidget(location);
  } else if (entity_.department && !entity_.department->empty()) {
    auto* department = new SpanLine({_getSpan(*entity_.department, kDepartment)}, infos);
    department->setObjectName(QStringLiteral("searchSecondLine"));
    column->addWidget(department);
  }
  column->addStretch(1);
  return infos;
}

QWidget* ZelkSearchCellWidget::buildRowData(bool hovered) {
  auto* data = new QWidget;
  auto* row = new QHBoxLayout(data);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  QWidget* head = buildHeader();
  head->setParent(data);
  row->addWidget(head, 0, Qt::AlignVCenter);
  row->addSpacing(8);
  row->addWidget(_buildInfos(), 1);
  // A hovered row leaves out the joined label even when getHoverButtons returns null.
  if (hovered) {
    if (QWidget* buttons = getHoverButtons()) row->addWidget(buttons, 0, Qt::AlignVCenter);
  } else if (entity_.isInCall) {
    auto* joined = new QLabel(q(S().voip_member_joined()), data);
    joined->setObjectName(QStringLiteral("joined"));
    joined->setFont(rowFont());
    QPalette p = joined->palette();
    p.setColor(QPalette::WindowText, kDepartment);
    joined->setPalette(p);
    row->addWidget(joined, 0, Qt::AlignVCenter);
  }
  HoverTipWidget tip;
  // The marks are stripped from the finished text, so _getToolTips can join the raw fields freely.
  tip.tips = QString::fromStdString(getClearStr(_getToolTips()));
  // The content is created without a parent and gets one when the tip calls this, so data must not
  // be deleted or given away before.
  tip.child = [data](QWidget* parent) {
    data->setParent(parent);
    return data;
  };
  return tip.build();
}

std::string ZelkSearchCellWidget::_getToolTips() const {
  const std::string& name = entity_.displayName;
  switch (entity_.type) {
    case VoipSearchMemberType::user: {
      const User me = MeetingUserDirectory::current().currentUser();
      // Department and email appear only if the current user, not the person found, belongs to an
      // authorised organisation. An absent corpId counts as 0 and fails the test.
      const bool organisation = me.corpId.value_or(0) > 0 && me.corpAuthed.value_or(false);
      if (!organisation) return name;
      const std::string department = entity_.department.value_or("");
      // The email hangs on the department: without a department it is left out too, and the tip is
      // the name alone.
      if (department.empty()) return name;
      const std::string email = entity_.email.value_or("");
      if (email.empty()) return name + " " + department;
      return name + " " + department + "\n" + S().global_search_email() + email;
    }
    case VoipSearchMemberType::dial:
    case VoipSearchMemberType::phoneContact:
      return name + "\n" + S().global_search_telephone() + entity_.phoneNum.value_or("");
    case VoipSearchMemberType::room:
      return name + "\n" + S().meeting_room_address() +
             (entity_.roomInfo ? entity_.roomInfo->location.value_or("") : std::string());
  }
  // Reached by a type value that has no case above.
  return name;
}
