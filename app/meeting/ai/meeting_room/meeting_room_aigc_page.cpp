#include "app/meeting/ai/meeting_room/meeting_room_aigc_page.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/ai/meeting_room/mr_aigc_channel.h"
#include "app/meeting/ai/meeting_room/mr_aigc_view_model.h"
#include "app/meeting/extras/gradient_button.h"
#include "app/services/api2_front_impl.h"
#include "app/services/log_util.h"
#include "app/shell/controls/adapt.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/native_lottie.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kRoom[] = "images/meeting_room/";
constexpr QRgb kBlue = 0xFF5A6CFF;
constexpr QRgb kViolet = 0xFF9A5CFF;
constexpr size_t kRoomTipFrom = 15;

QString asset(const char* name) { return QString::fromLatin1(kRoom) + QString::fromLatin1(name); }
QString qs(const std::string& text) { return QString::fromStdString(text); }
bool english() { return MessageService::instance().currentLocale().rfind("en", 0) == 0; }

QLinearGradient horizontal(double width) {
  QLinearGradient g(0, 0, width, 0);
  g.setColorAt(0, QColor::fromRgba(kBlue));
  g.setColorAt(1, QColor::fromRgba(kViolet));
  return g;
}

QFont pixelFont(int size, int weight = 400) {
  QFont f = baseTextStyle(size, weight).font;
  f.setPixelSize(size);
  return f;
}

// A line of text in the blue-violet gradient.
class GradientLabel : public QWidget {
 public:
  GradientLabel(QString text, int size, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    font_ = pixelFont(size, 600);
    setFixedSize(static_cast<int>(std::ceil(QFontMetricsF(font_).horizontalAdvance(text_))) + 2,
                 size + 8);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font_);
    p.setPen(QPen(QBrush(horizontal(width())), 1));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
  }

 private:
  QString text_;
  QFont font_;
};

// An outlined pill ("Later", the end page's "Close Ns").
class OutlinedPill : public PointerRegion {
 public:
  OutlinedPill(QString text, std::function<void()> onTap, QWidget* parent)
      : PointerRegion(parent), onTap_(std::move(onTap)) {
    setText(std::move(text));
    setCursor(Qt::PointingHandCursor);
  }
  void setText(QString text) {
    text_ = std::move(text);
    const int w =
        std::max(76, static_cast<int>(QFontMetricsF(pixelFont(14)).horizontalAdvance(text_)) + 28);
    setFixedSize(w, 28);
    update();
  }
  const QString& text() const { return text_; }

 protected:
  void tap() override {
    if (onTap_) onTap_();
  }
  void pointerEnter() override { hovered_ = true, update(); }
  void pointerExit() override { hovered_ = false, update(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xD0, 0xD3, 0xD6), 1));
    p.setBrush(hovered_ ? QColor(0xF2, 0xF3, 0xF5) : Qt::white);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.setFont(pixelFont(14));
    p.setPen(QColor(0x1F, 0x23, 0x29));
    p.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
  std::function<void()> onTap_;
  bool hovered_ = false;
};

// "Check": the meeting pages' shared gradient button.
QWidget* checkButton(std::function<void()> onTap, QWidget* parent) {
  const QString text = qs(S().meeting_room_aigc_view());
  GradientButton button;
  button.onPressed = std::move(onTap);
  button.child = [text](QWidget* holder) -> QWidget* {
    auto* label = new QLabel(text, holder);
    label->setFont(pixelFont(14));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
  };
  QWidget* view = button.build(parent);
  view->setObjectName(QStringLiteral("MrAigcCheck"));
  return view;
}

int naturalWidth(const QString& text, const QFont& font) {
  return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 2;
}

// `text` within `width`: characters go from its end and "..." takes their
// place (`dotted` says the text already ends in them).
QString cutToWidth(const QString& text, bool dotted, const QFont& font, int width) {
  if (naturalWidth(text, font) <= width) return text;
  const QString dots = QStringLiteral("...");
  QString kept = dotted ? text.chopped(dots.size()) : text;
  while (!kept.isEmpty() && naturalWidth(kept + dots, font) > width) {
    kept.chop(1);
    if (!kept.isEmpty() && kept.back().isHighSurrogate()) kept.chop(1);
  }
  return kept + dots;
}

// One line of text with the host's hover tip; no tip when `tip` is empty.
QWidget* tipText(const QString& text, const QString& tip, int size, QColor colour,
                 QWidget* parent, int weight = 400) {
  TextStyle style = baseTextStyle(size, weight, colour);
  style.font.setPixelSize(size);
  const int natural = naturalWidth(text, style.font);
  if (tip.isEmpty()) {
    auto* label = new QLabel(text, parent);
    label->setProperty("naturalWidth", natural);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    return label;
  }
  QWidget* line = HoverTipText{text, tip, style, 1, Qt::AlignLeft | Qt::AlignVCenter}.build(parent);
  line->setProperty("naturalWidth", natural);
  return line;
}

void paintCard(QWidget* w) {
  QPainter p(w);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(w->rect()), 8, 8);
}

class Card : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { paintCard(this); }
};

QWidget* topBar(const QString& title, QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setGeometry(16, 14, MrAigcAskPage::kWidth - 32, 24);
  HoverImageButton icon{asset("mr_aigc_ask_icon.svg"), asset("mr_aigc_ask_icon.svg"),
                                asset("mr_aigc_ask_icon.svg")};
  icon.size = QSizeF(20, 20);
  auto* iconView = icon.createState(bar);
  iconView->setFixedSize(20, 20);
  iconView->move(0, 2);
  auto* text = new GradientLabel(title, 14, bar);
  text->move(26, (24 - text->height()) / 2);
  return bar;
}

// The strip of the pages with a conference and a room: two lines of texts.
void placeLine(QWidget* line, int x, int y, int height) {
  line->adjustSize();
  // The whole text where there is room for it, cut at the strip's end.
  const int room = line->parentWidget() ? line->parentWidget()->width() - x : line->width();
  const int wanted = line->property("naturalWidth").toInt();
  line->resize(std::max(0, std::min(std::max(line->width(), wanted), room)), height);
  line->move(x, y);
  line->show();
}

}  // namespace

// ---- ask page ---------------------------------------------------------------------------

MrAigcAskPage::MrAigcAskPage(std::shared_ptr<MRAIGCViewModel> viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel)) {
  setObjectName(QStringLiteral("MrAigcAskPage"));
  auto* card = new Card(this);
  card->setGeometry(0, 0, kWidth, kHeight);
  topBar(qs(S().meeting_room_aigc_ai_insight_generated()), card);
  std::weak_ptr<MRAIGCViewModel> model = viewModel_;
  auto* check = checkButton(
      [model] {
        if (auto m = model.lock()) m->viewContentPage();
      },
      card);
  check->move(kWidth - 16 - check->width(), kHeight - 16 - 28);
  auto* later = new OutlinedPill(
      qs(S().meeting_room_aigc_later()),
      [model] {
        if (auto m = model.lock()) m->closeAskPage();
      },
      card);
  later->setObjectName(QStringLiteral("MrAigcLater"));
  later->move(check->x() - 12 - later->width(), kHeight - 16 - 28);
  lines_ = new QWidget(card);
  lines_->setGeometry(16, 44, kWidth - 32, 56);
  std::weak_ptr<bool> alive = alive_;
  viewModel_->addListener([this, alive] {
    if (alive.lock()) refresh();
  });
  buildLines();
}

void MrAigcAskPage::refresh() {
  if (builtName_ != viewModel_->confName || builtRoom_ != viewModel_->confRoomName) buildLines();
}

void MrAigcAskPage::buildLines() {
  builtName_ = viewModel_->confName;
  builtRoom_ = viewModel_->confRoomName;
  for (QWidget* child : lines_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    child->hide();
    child->deleteLater();
  }
  const std::string& name = viewModel_->confName;
  titleText_ = qs(S().meeting_room_view_content_by_name(MRAIGCViewModel::getDisplayText(name)));
  titleTip_ = MRAIGCViewModel::longerThan(name, MRAIGCViewModel::kDisplayChars)
                  ? qs(S().meeting_room_view_content_by_name(name))
                  : QString();
  auto* title = tipText(titleText_, titleTip_, 16, QColor(0x1F, 0x23, 0x29), lines_, 600);
  placeLine(title, 0, 0, 26);
  const std::string& room = viewModel_->confRoomName;
  roomText_ = qs(S().meeting_room_current_room()) + QStringLiteral(" ") +
              qs(MRAIGCViewModel::getDisplayText(room));
  roomTip_ = MRAIGCViewModel::longerThan(room, kRoomTipFrom) ? qs(room) : QString();
  placeLine(tipText(roomText_, roomTip_, 12, QColor(0x64, 0x6A, 0x73), lines_), 0, 30, 20);
}

// ---- content page -----------------------------------------------------------------------

MrAigcContentPage::MrAigcContentPage(std::shared_ptr<MRAIGCViewModel> viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel)) {
  setObjectName(QStringLiteral("MrAigcContentPage"));
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  std::weak_ptr<bool> alive = alive_;
  viewModel_->addListener([this, alive] {
    if (alive.lock()) refresh();
  });
  refresh();
}

QString MrAigcContentPage::statusAnimation() const {
  return asset(viewModel_->isGenerating ? "meeting_room_genarete.json"
                                        : "meeting_room_listen.json");
}

void MrAigcContentPage::refresh() {
  const auto& m = *viewModel_;
  const std::string key = std::to_string(m.isFolded) + std::to_string(static_cast<int>(m.winType)) +
                          std::to_string(m.isLoading) + std::to_string(m.isGenerating) +
                          std::to_string(m.hasNewInsight);
  if (key == builtKey_) return;
  builtKey_ = key;
  build();
}

void MrAigcContentPage::build() {
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    child->hide();
    child->deleteLater();
  }
  join_ = exit_ = fold_ = strip_ = dot_ = icon_ = nullptr;
  const auto& m = *viewModel_;
  // The expanded page and the folded bar lie on white; the ball is its icon alone.
  setAutoFillBackground(!m.isFolded || m.winType == MRAIGCWinType::MRAIGCWinType_Hover);
  if (!m.isFolded) {
    buildTopBar(false);
    if (m.isLoading) {
      strip_ = new QWidget(this);
      strip_->setObjectName(QStringLiteral("MrAigcLoadingStrip"));
      strip_->setGeometry(12, 56, std::max(0, width() - 24), 38);
      HoverImageButton picture{asset("mr_aigc_ask_summarying_ch.svg"),
                                       asset("mr_aigc_ask_summarying_ch.svg"),
                                       asset("mr_aigc_ask_summarying_ch.svg")};
      picture.size = QSizeF(120, 32);
      auto* pictureView = picture.createState(strip_);
      pictureView->setFixedSize(120, 32);
      pictureView->setAttribute(Qt::WA_TransparentForMouseEvents);
      pictureView->move(0, 3);
      auto* spinner = NativeLottie{asset("meeting_room_loading.json"), 16, 16}.createState(strip_);
      spinner->move(128, 11);
      strip_->show();
    }
    return;
  }
  if (m.winType == MRAIGCWinType::MRAIGCWinType_Hover) {
    buildTopBar(true);
  } else if (m.winType == MRAIGCWinType::MRAIGCWinType_Min) {
    icon_ = NativeLottie{statusAnimation(), 48, 48}.createState(this);
    icon_->setObjectName(QStringLiteral("MrAigcBall"));
    icon_->move(0, 0);
    icon_->show();
    if (m.hasNewInsight) {
      HoverImageButton dot{asset("meeting_room_red_dot.svg"), asset("meeting_room_red_dot.svg"),
                           asset("meeting_room_red_dot.svg")};
      dot.size = QSizeF(6, 6);
      auto* dotView = dot.createState(this);
      dotView->setFixedSize(6, 6);
      dotView->move(36, 10);
      dotView->setAttribute(Qt::WA_TransparentForMouseEvents);
      dotView->setObjectName(QStringLiteral("MrAigcNewInsightDot"));
      dotView->show();
      dot_ = dotView;
    }
  }
}

void MrAigcContentPage::buildTopBar(bool folded) {
  std::weak_ptr<MRAIGCViewModel> model = viewModel_;
  icon_ = NativeLottie{statusAnimation(), 48, 48}.createState(this);
  icon_->move(0, 0);
  icon_->show();
  auto* title = new GradientLabel(qs(S().meeting_room_aigc_ai_insight_icon()), 16, this);
  title->setObjectName(QStringLiteral("MrAigcTitle"));
  title->move(40, (48 - title->height()) / 2);
  title->show();
  const int right = (folded ? kFoldedWidth : std::max(width(), kWidth)) - 10;
  HoverImageButton foldButton;
  if (!folded) {
    foldButton = {asset("mr_aigc_collapse.svg"), asset("mr_aigc_collapse_h1.svg"),
                  asset("mr_aigc_collapse_d.svg")};
    foldButton.size = QSizeF(28, 26);
    foldButton.onTap = [model] {
      if (auto m = model.lock()) m->foldPage();
    };
  } else {
    foldButton = {asset("mr_aigc_expand.svg"), asset("mr_aigc_expand_h1.svg"),
                  asset("mr_aigc_expand_d.svg")};
    foldButton.size = QSizeF(28, 28);
    foldButton.onTap = [model] {
      if (auto m = model.lock()) m->epandPage();
    };
  }
  const std::string foldTip =
      folded ? S().meeting_room_aigc_max_tooltips() : S().meeting_room_aigc_min_tooltips();
  foldButton.onHoverRect = [foldTip](QRectF rect) {
    DesktopChannelManager::instance().showToolTip(foldTip, rect);
  };
  foldButton.onExit = [] { DesktopChannelManager::instance().hideToolTip(); };
  fold_ = foldButton.createState(this);
  fold_->setObjectName(QStringLiteral("MrAigcFold"));
  fold_->setFixedSize(foldButton.size.toSize());
  fold_->move(right - fold_->width(), (48 - fold_->height()) / 2);
  fold_->show();
  if (folded) return;
  HoverImageButton exit{asset("mr_aigc_close.svg"), asset("mr_aigc_close_h1.svg"),
                        asset("mr_aigc_close_d.svg")};
  exit.size = QSizeF(28, 28);
  exit.onTap = [model] {
    if (auto m = model.lock()) m->closeContentPage();
  };
  exit.onHoverRect = [model](QRectF rect) {
    if (auto m = model.lock()) m->showCloseTips(rect, S().meeting_room_aigc_close_tooltips());
  };
  exit.onExit = [model] {
    if (auto m = model.lock()) m->hideCloseTips();
  };
  exit_ = exit.createState(this);
  exit_->setObjectName(QStringLiteral("MrAigcExit"));
  exit_->setFixedSize(28, 28);
  exit_->move(fold_->x() - 6 - 28, (48 - 28) / 2);
  exit_->show();
  const bool en = english();
  HoverImageButton join{asset(en ? "mr_aigc_join_btn_en.svg" : "mr_aigc_join_btn.svg"),
                        asset(en ? "mr_aigc_join_btn_en_h.svg" : "mr_aigc_join_btn_h.svg"),
                        asset(en ? "mr_aigc_join_btn_en_d.svg" : "mr_aigc_join_btn_d.svg")};
  join.size = QSizeF(64, 22);
  join.onTap = [model] {
    if (auto m = model.lock()) m->joinConf();
  };
  join_ = join.createState(this);
  join_->setObjectName(QStringLiteral("MrAigcJoin"));
  join_->setFixedSize(64, 22);
  join_->move(exit_->x() - 8 - 64, (48 - 22) / 2);
  join_->show();
}

void MrAigcContentPage::foldedPointerEnter() {
  if (!viewModel_->isFolded) return;
  if (!viewModel_->mouseBlocked && viewModel_->winType == MRAIGCWinType::MRAIGCWinType_Min)
    viewModel_->aiInSightToNA("mouse_enter");
}

void MrAigcContentPage::foldedPointerExit(QPointF pos) {
  if (!viewModel_->isFolded) return;
  if (pos.x() >= 0 && pos.x() <= kFoldedWidth && pos.y() >= 0 && pos.y() <= kFoldedHeight) {
    LogUtil::info("_MrAigcContentPageState", "_isPointInView ignore");
    return;
  }
  if (viewModel_->winType == MRAIGCWinType::MRAIGCWinType_Hover) {
    LogUtil::info("_MrAigcContentPageState",
                  "mouse leave at " + std::to_string(pos.x()) + ", " + std::to_string(pos.y()));
    viewModel_->aiInSightToNA("mouse_leave");
  }
}

bool MrAigcContentPage::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
      foldedPointerEnter();
      break;
    case QEvent::HoverLeave:
      foldedPointerExit(mapFromGlobal(QCursor::pos()));
      break;
    case QEvent::Resize:
      // The bar's buttons stand at the right edge.
      builtKey_.clear();
      refresh();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

// ---- end page ---------------------------------------------------------------------------

MrAigcEndPage::MrAigcEndPage(std::shared_ptr<MRAIGCViewModel> viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel)) {
  setObjectName(QStringLiteral("MrAigcEndPage"));
  auto* card = new Card(this);
  card->setGeometry(0, 0, kWidth, kHeight);
  topBar(qs(S().meeting_room_conf_ended()), card);
  std::weak_ptr<MRAIGCViewModel> model = viewModel_;
  auto* check = checkButton(
      [model] {
        if (auto m = model.lock()) m->viewRecord();
      },
      card);
  check->move(kWidth - 16 - check->width(), kHeight - 16 - 28);
  auto* close = new OutlinedPill(
      qs(S().meeting_room_aigc_close(viewModel_->closeCountdown)),
      [model] {
        if (auto m = model.lock()) m->closeEndPage();
      },
      card);
  close->setObjectName(QStringLiteral("MrAigcEndClose"));
  close->move(check->x() - 12 - close->width(), kHeight - 16 - 28);
  close_ = close;
  builtCountdown_ = viewModel_->closeCountdown;
  lines_ = new QWidget(card);
  lines_->setGeometry(16, 44, kWidth - 32, 56);
  std::weak_ptr<bool> alive = alive_;
  viewModel_->addListener([this, alive] {
    if (alive.lock()) refresh();
  });
  refresh();
}

QString MrAigcEndPage::closeLabel() const { return static_cast<OutlinedPill*>(close_)->text(); }

void MrAigcEndPage::refresh() {
  if (builtCountdown_ != viewModel_->closeCountdown) {
    builtCountdown_ = viewModel_->closeCountdown;
    auto* close = static_cast<OutlinedPill*>(close_);
    const int right = close->x() + close->width();
    close->setText(qs(S().meeting_room_aigc_close(builtCountdown_)));
    close->move(right - close->width(), close->y());
  }
  if (!lines_->children().isEmpty() && builtName_ == viewModel_->confName) return;
  builtName_ = viewModel_->confName;
  for (QWidget* child : lines_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    child->hide();
    child->deleteLater();
  }
  const QString title = qs(S().meeting_room_view_contennt());
  auto* titleView = tipText(title, title, 16, QColor(0x1F, 0x23, 0x29), lines_, 600);
  placeLine(titleView, 0, 0, 26);
  const QColor grey(0x64, 0x6A, 0x73);
  int x = 0;
  auto add = [&](QWidget* w) {
    placeLine(w, x, 30, 20);
    x += w->width() + 4;
  };
  auto arrow = [&] {
    HoverImageButton a{asset("mr_aigc_arrow_to_right.svg"), asset("mr_aigc_arrow_to_right.svg"),
                       asset("mr_aigc_arrow_to_right.svg")};
    a.size = QSizeF(12, 12);
    auto* view = a.createState(lines_);
    view->setFixedSize(12, 12);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    return static_cast<QWidget*>(view);
  };
  const QString first = qs(S().meeting_room_first_screen());
  const QString record = qs(S().meeting_room_smart_record());
  const std::string& name = viewModel_->confName;
  add(tipText(first, QString(), 12, grey, lines_));
  add(arrow());
  // The fixed steps of the path stay whole; the name gives way, cut like a
  // long name, with the whole name in its tip.
  const QFont font = pixelFont(12);
  const int room = lines_->width() - x - (4 + 12 + 4) - naturalWidth(record, font);
  const bool longName = MRAIGCViewModel::longerThan(name, MRAIGCViewModel::kDisplayChars);
  nameText_ = cutToWidth(qs(MRAIGCViewModel::getDisplayText(name)), longName, font, room);
  nameTip_ = longName || nameText_ != qs(name) ? qs(name) : QString();
  QWidget* nameView = tipText(nameText_, nameTip_, 12, grey, lines_);
  placeLine(nameView, x, 30, 20);
  if (nameView->width() > room) nameView->resize(std::max(0, room), nameView->height());
  x += nameView->width() + 4;
  add(arrow());
  QWidget* last = tipText(record, QString(), 12, grey, lines_);
  last->setObjectName(QStringLiteral("MrAigcEndRecord"));
  add(last);
}

void MrAigcEndPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  started_ = true;
  viewModel_->startTimer();
}

void MrAigcEndPage::enterEvent(QEnterEvent*) { viewModel_->pauseTimer(); }
void MrAigcEndPage::leaveEvent(QEvent*) { viewModel_->resumeTimer(); }

// ---- the window's page ------------------------------------------------------------------

MeetingRoomAigcPage::MeetingRoomAigcPage(EventBus* eventBus, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MeetingRoomAigcPage"));
  // The pages are rounded cards, and the folded ball the status icon alone:
  // around them the window shows what lies behind it.
  setAttribute(Qt::WA_TranslucentBackground);
  viewModel_ = std::make_shared<MRAIGCViewModel>();
  EventBus& bus = eventBus ? *eventBus : Api2FrontImpl::getEventBus();
  channel_ = std::make_unique<MRAIGCChannel>(bus);
  channel_->registerNativeEvent();
  std::weak_ptr<bool> alive = alive_;
  subscription_ = bus.on<MRAIGCChangeEvent>([this, alive](const MRAIGCChangeEvent& e) {
    if (!alive.lock()) return;
    try {
      viewModel_->onReceivdChangeEventFromNA(e.data);
    } catch (const std::exception&) {
      // Nothing of the message was applied.
      engine::reportUncaught(std::current_exception());
    }
  });
  viewModel_->addListener([this, alive] {
    if (alive.lock()) refresh();
  });
  qApp->installEventFilter(this);
  refresh();
}

MeetingRoomAigcPage::~MeetingRoomAigcPage() {
  *alive_ = false;
  qApp->removeEventFilter(this);
  viewModel_->dispose();
}

void MeetingRoomAigcPage::registerPage() {
  DesktopSovikRouter::setPageBuilder("MeetingRoomAigcPage", [](const nlohmann::ordered_json&) {
    return std::unique_ptr<QWidget>(new MeetingRoomAigcPage());
  });
}

void MeetingRoomAigcPage::refresh() {
  // Every build: the engine's layout scale, from the window it is drawn in
  // (none while the page is not shown).
  if (isVisible()) Adapt::initialize(this);
  if (builtPage_ == viewModel_->pageName) return;
  if (page_) {
    page_->hide();
    page_->deleteLater();
    page_ = nullptr;
  }
  builtPage_ = viewModel_->pageName;
  if (*builtPage_ == "ask")
    page_ = new MrAigcAskPage(viewModel_, this);
  else if (*builtPage_ == "content")
    page_ = new MrAigcContentPage(viewModel_, this);
  else if (*builtPage_ == "end")
    page_ = new MrAigcEndPage(viewModel_, this);
  if (!page_) return;
  page_->setGeometry(rect());
  page_->show();
}

void MeetingRoomAigcPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (page_) page_->setGeometry(rect());
}

void MeetingRoomAigcPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Adapt::initialize(this);
  if (firstFrame_) return;
  firstFrame_ = true;
  // After the first frame, once.
  engine::post([] { engine::detach(DesktopChannelManager::instance().sendPageReady()); });
}

bool MeetingRoomAigcPage::eventFilter(QObject* watched, QEvent* event) {
  // A press anywhere on the page lets the user drag the window.
  if (event->type() == QEvent::MouseButtonPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // A press that a view leaves goes on to the views behind it, each
    // passing through here: it is still one press.
    const auto stamp = static_cast<QMouseEvent*>(event)->timestamp();
    if (widget && (widget == this || isAncestorOf(widget)) && stamp != lastPressStamp_) {
      lastPressStamp_ = stamp;
      DesktopChannelManager::instance().startDragWindow();
    }
  }
  return QWidget::eventFilter(watched, event);
}
