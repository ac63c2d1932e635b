/*
 * Shows the settings page for camera effects: the preview and a tab bar, and below them either the
 * grid of backgrounds or the beauty types with their slider. Clicks go to the two view models, and
 * the listeners on those models bring the controls up to date, so the models hold the state and
 * the widgets mirror it. The two contents lie in the same place and cross-fade when the tab
 * changes. Work that may finish after the page is gone tests a weak pointer to an alive marker
 * before it touches the page. The listeners use the page directly and must be removed in its
 * destructor.
 */
#include "app/meeting/extras/conf_setting/zelk_ar_setting_page.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <map>
#include <utility>

#include "app/l10n/s.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/extras/conf_setting/ar_setting_page_frame.h"
#include "app/meeting/extras/conf_setting/conf_setting_controls.h"
#include "app/meeting/extras/conf_setting/setting_slider.h"
#include "app/shell/controls/bounce_scroll.h"
#include "app/shell/controls/full_width_track_shape.h"
#include "app/meeting/model/config/zelk_app_config_storage.h"
#include "app/meeting/windows/settings/conf_setting_view_model.h"
#include "app/meeting/windows/settings/video_setting_detail_page.h"
#include "app/services/key_value_preferences.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

const QColor kPage(0x30, 0x30, 0x33);
const QColor kTileFace(0x3F, 0x3F, 0x42);
const QColor kBlue(0x4D, 0x88, 0xFF);
const QColor kPictureBorder(0x32, 0x75, 0xFA);
const QColor kLabel(0xC8, 0xC9, 0xCC);
constexpr int kSide = 24;
// Top of the preview, its height and the height of the tab bar: 338, which leaves 182 of the
// page's 520 for the content.
constexpr int kContentTop = 52 + 242 + 44;
// A tile is larger than its painted face of 98 × 56: 7 stay free at the right and 4 above and
// below, which forms the gaps of the grid. Four tiles take 420 of its 430.
constexpr int kTileW = 105;
constexpr int kTileH = 64;
constexpr char kBlurTop[] = "images/meeting/conf_setting/arbg/arbg_blur_top.svg";
constexpr char kNewBadge[] = "images/meeting/conf_setting/arbg/arbg_new.svg";
constexpr char kRemove[] = "images/meeting/conf_setting/conf_setting_remve_pic.svg";

// Pictures of the grid, read once at the face's size.
QImage tilePicture(const std::string& path) {
  // The key is the path alone, and a failed read is kept as a null image. A path is therefore read
  // at most once while the program runs, and a file replaced under the same path would go on
  // showing its old picture.
  static std::map<std::string, QImage> cache;
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  QImage image;
  if (!path.empty() && path.front() == '/') {
    QImageReader reader(QString::fromStdString(path));
    const QSize size = reader.size();
    // Decodes at about twice the face's size, covering 196 × 112 without distortion: 1920 × 1080
    // becomes 199 × 112, as a width of 196 would give a height of only 110. When the format can't
    // tell its size beforehand, the picture is read unscaled.
    if (size.isValid()) reader.setScaledSize(size.scaled(196, 112, Qt::KeepAspectRatioByExpanding));
    image = reader.read();
  } else {
    image = assetPicture(QString::fromStdString(path), QSizeF(98, 56));
  }
  cache.emplace(path, image);
  return image;
}

// An option row: a 16 × 16 check box, 13 of space and the label.
CustomCheckbox* optionRow(QWidget* parent, int x, int y, const std::string& text,
                          std::function<void()> action) {
  // The box's own new value is dropped. The action changes the model, and refresh or the settings
  // listener then sets the box from there.
  auto* box = new CustomCheckbox(
      false, [action = std::move(action)](bool) { action(); }, parent);
  // Centres the 16 high box on the 20 high label.
  box->move(x, y + 2);
  auto* label = new SettingText(QString::fromStdString(text), 14, kLabel, parent);
  QFontMetrics metrics(label->font());
  label->setGeometry(x + 16 + 13, y, metrics.horizontalAdvance(label->text()) + 4, 20);
  return box;
}

// Must follow optionRow's layout: box, space, text at 14 pixels and the 4 spare. If one changes
// alone, the option placed after this one overlaps it or drifts away.
int optionWidth(const std::string& text, const QWidget* w) {
  QFont f = w->font();
  f.setPixelSize(14);
  return 16 + 13 + QFontMetrics(f).horizontalAdvance(QString::fromStdString(text)) + 4;
}

}  // namespace

// Both callbacks may be empty; painting and release test them before the call. The tile object is
// shared with the model, so later changes to its delete mark show at the next paint.
ZelkArBgTile::ZelkArBgTile(ArBgTile tile, std::shared_ptr<ZelkArSettingViewModel> model,
                           std::function<void(int)> onNewBadgeTapped,
                           std::function<bool(int)> showsNewBadge, QWidget* parent)
    : QWidget(parent),
      tile_(std::move(tile)),
      model_(std::move(model)),
      onNewBadgeTapped_(std::move(onNewBadgeTapped)),
      showsNewBadge_(std::move(showsNewBadge)) {
  setFixedSize(kTileW, kTileH);
  setCursor(Qt::PointingHandCursor);
}

// Compares pointers, not contents. While nothing has been chosen the current item is null and no
// tile is marked.
bool ZelkArBgTile::selected() const { return model_->currentBgItem == tile_; }

// Used for painting the icon and for testing a press, so the two can't drift apart. It lies at 76,
// 6: 6 in from the face's right edge and 2 below its top.
QRect ZelkArBgTile::deleteIconRect() const { return QRect(98 - 6 - 16, 4 + 2, 16, 16); }

void ZelkArBgTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face(0, 4, 98, 56);
  QPainterPath outline;
  outline.addRoundedRect(face, 6, 6);
  const S s = S::current();
  QFont f = font();
  f.setPixelSize(11);
  p.setFont(f);
  const auto iconAndText = [&](const QString& icon, const QString& text, int gap) {
    paintAsset(p, icon, QRectF(face.center().x() - 10, face.top() + 10, 20, 20));
    p.setPen(Qt::white);
    p.drawText(QRectF(face.left(), face.top() + 30 + gap, face.width(), 14), Qt::AlignHCenter,
               text);
  };
  // Stays transparent for every tile that isn't selected, and for the add tile in any case, so the
  // stroke at the end needs no condition.
  QColor border = Qt::transparent;
  switch (tile_->bgKind) {
    case ZelkArBgKind::none:
      p.fillPath(outline, kTileFace);
      iconAndText(QString::fromStdString(tile_->path), QString::fromStdString(s.ar_bg_none()), 7);
      if (selected()) border = kBlue;
      break;
    case ZelkArBgKind::blur: {
      QPainterPath clip;
      clip.addRoundedRect(face, 4, 4);
      p.save();
      p.setClipPath(clip);
      p.drawImage(face, tilePicture(tile_->path));
      p.restore();
      iconAndText(kBlurTop, QString::fromStdString(s.ar_bg_blur()), 6);
      if (selected()) border = kPictureBorder;
      break;
    }
    case ZelkArBgKind::add:
      p.fillPath(outline, kTileFace);
      iconAndText(QString::fromStdString(tile_->path),
                  QString::fromStdString(s.ar_bg_add()) + "(" +
                      QString::number(model_->selectCount()) + "/" +
                      QString::number(ZelkArSettingViewModel::kMaxOwnPictures) + ")",
                  7);
      break;
    case ZelkArBgKind::defaultPicture:
    case ZelkArBgKind::ownPicture: {
      QPainterPath clip;
      clip.addRoundedRect(face, 4, 4);
      p.save();
      p.setClipPath(clip);
      const QImage picture = tilePicture(tile_->path);
      if (picture.isNull()) {
        p.fillRect(face, kTileFace);
      } else {
        // Cropped to fill the face.
        const QSizeF shown =
            QSizeF(picture.size()).scaled(face.size(), Qt::KeepAspectRatioByExpanding);
        // The picture may be larger than the face, and the clip cuts it. One of 196 × 196 is drawn
        // at 98 × 98 around the face's centre and loses 21 at the top and at the bottom.
        p.drawImage(QRectF(face.center() - QPointF(shown.width() / 2, shown.height() / 2), shown),
                    picture);
      }
      p.restore();
      if (tile_->bgKind == ZelkArBgKind::defaultPicture &&
          (tile_->picId == 1 || tile_->picId == 2) && showsNewBadge_ &&
          showsNewBadge_(tile_->picId)) {
        const QSizeF badge(24, 14);
        paintAsset(p, kNewBadge,
                   QRectF(QPointF(face.right() - 12 - badge.width(), face.top() + 6), badge));
      }
      if (tile_->isShowDelete) paintAsset(p, kRemove, deleteIconRect());
      if (selected()) border = kPictureBorder;
      break;
    }
  }
  // Drawn last, so that the selection border lies over the picture's edge.
  p.strokePath(outline, QPen(border, 2));
}

// A tap is a left press that stays near, wherever its release lands; a
// press that went down on the shown delete icon deletes instead.
void ZelkArBgTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (tap_.release(event->globalPosition()) != TapSlop::Release::tap) return;
  if (pressedOnDelete_) {
    // The task runs on after this handler. When it changes the list, the page replaces the grid
    // with this tile in it.
    engine::detach(model_->deletePic(tile_));
    return;
  }
  engine::detach(model_->changeSelectBgItem(tile_, this));
  // The selection may already have made the page build a new grid. This tile is still usable here,
  // because the old grid is only deleted later, from the event loop.
  if (tile_->bgKind == ZelkArBgKind::defaultPicture && onNewBadgeTapped_)
    onNewBadgeTapped_(tile_->picId);
}

// The mark goes through the model. Painting and the press test then read it back from the tile
// object, so the icon can only be hit while it is shown.
void ZelkArBgTile::enterEvent(QEnterEvent*) {
  if (tile_->bgKind == ZelkArBgKind::ownPicture) model_->showDelete(tile_);
}

void ZelkArBgTile::leaveEvent(QEvent*) {
  if (tile_->bgKind == ZelkArBgKind::ownPicture) model_->cancelDelete();
}

ZelkArSettingPage::ZelkArSettingPage(std::shared_ptr<ZelkArSettingViewModel> arSettingViewModel,
                                     std::shared_ptr<ConfSettingViewModel> confSettinModel,
                                     QWidget* parent)
    : QWidget(parent),
      _arSettingViewModel(std::move(arSettingViewModel)),
      _confSettinModel(std::move(confSettinModel)) {
  setFixedSize(480, 520);
  const S s = S::current();
  auto* header =
      new SettingText(QString::fromStdString(s.conf_setting_local_effect()), 14, kLabel, this);
  header->setGeometry(kSide, 24, 432, 18);
  auto* preview = ArSettingPageFrame::_buildVideoRender(_arSettingViewModel, this);
  preview->move(kSide, 52);
  auto* bar = ArSettingPageFrame::_buildSettingTabBar(_arSettingViewModel, this);
  bar->move(kSide, 52 + 242);

  // The controls hold the models weakly: a click that comes after a model has gone does nothing,
  // and the callbacks don't keep it alive.
  std::weak_ptr<ConfSettingViewModel> conf = _confSettinModel;
  const auto clickMirror = [conf] {
    if (auto m = conf.lock()) m->clickMirror();
  };
  const int contentHeight = 520 - kContentTop;
  backgroundContent_ = new QWidget(this);
  backgroundContent_->setGeometry(kSide, kContentTop, 432, contentHeight);
  mirror_ = optionRow(backgroundContent_, 0, 12, s.conf_setting_video_mirror_switch(), clickMirror);
  scroll_ = new BouncingScrollArea(backgroundContent_);
  // 132 is two rows of 64 + 2, so two rows show at a time. The first 14 tiles make four rows, 264
  // high, and the rest is reached by scrolling.
  scroll_->setGeometry(0, 12 + 20 + 8, 430, 132);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setStyleSheet("background: transparent;");

  beautyContent_ = new QWidget(this);
  beautyContent_->setObjectName(QStringLiteral("ArBeautyContent"));
  // The same rectangle as the background content, which the cross-fade needs to lay one over the
  // other.
  beautyContent_->setGeometry(kSide, kContentTop, 432, contentHeight);
  mirrorOnBeauty_ =
      optionRow(beautyContent_, 0, 12, s.conf_setting_video_mirror_switch(), clickMirror);
  std::weak_ptr<ZelkArSettingViewModel> ar = _arSettingViewModel;
  beauty_ = optionRow(beautyContent_, optionWidth(s.conf_setting_video_mirror_switch(), this) + 30,
                      12, s.conf_setting_pannel_beauty(), [ar] {
                        // Toggles from the model's state and not from what the box shows, so a box
                        // that lags behind can't invert the choice.
                        if (auto m = ar.lock()) engine::detach(m->changeArSkinOpen(!m->arSkinOpen));
                      });
  typeRow_ = new QWidget(beautyContent_);
  typeRow_->setObjectName(QStringLiteral("ArBeautyTypes"));
  typeRow_->setGeometry(0, 12 + 20 + 1 + 15, 432, 60);
  auto* sliderRow = new QWidget(beautyContent_);
  // Starts at 111 and ends at 141, inside the content's 182.
  sliderRow->setGeometry(0, 12 + 20 + 1 + 15 + 60 + 1 + 2, 434, 30);
  // The caps lengthen the track to the row's ends, under the thumb.
  for (const auto& [box, colour] : {std::pair{QRect(0, 13, 8, 4), kBlue},
                                    std::pair{QRect(424, 13, 12, 4), QColor(0x53, 0x53, 0x57)}}) {
    // The slider covers 8 to 424 of the row. The left cap fills 0 to 8 in the active colour, the
    // right one goes on from 424 in the inactive colour, and the row cuts it at 434. Their top and
    // height must match the track's.
    auto* cap = new QWidget(sliderRow);
    cap->setObjectName(QStringLiteral("ArBeautyTrackCap"));
    cap->setGeometry(box);
    cap->setAttribute(Qt::WA_TransparentForMouseEvents);
    cap->setStyleSheet(QString("background: %1;").arg(colour.name()));
  }
  // The track runs to the slider's ends, so the thumb at 0 or 100 draws
  // half past them.
  slider_ = new SettingSlider(416, sliderRow, true);
  // Places the slider's box, not the widget: the view itself starts half a thumb further left, so
  // the thumb at 0 isn't cut off.
  slider_->moveBox(8, 0);
  slider_->onPointerInside = [conf](bool inside) {
    if (auto m = conf.lock()) m->pointerOnSlider = inside;
  };
  markDot_ = new QWidget(sliderRow);
  markDot_->setGeometry(131, 11, 8, 8);
  // The dot lies over the slider, and without this it would swallow presses meant for the track.
  markDot_->setAttribute(Qt::WA_TransparentForMouseEvents);

  fade_.addListener([this] { applyFade(); });
  fade_.addStatusListener([this](AnimationStatus status) {
    if (status == AnimationStatus::completed) finishFade();
  });
  arListener_ = _arSettingViewModel->addListener([this] { refresh(); });
  confListener_ = _confSettinModel->addListener([this] {
    mirror_->setValue(_confSettinModel->mirrorOn);
    mirrorOnBeauty_->setValue(_confSettinModel->mirrorOn);
  });
  // The "new" badges of pictures 1 and 2 stay until each is first tapped.
  std::weak_ptr<bool> alive = alive_;
  // The lambda captures nothing and takes its data as parameters. Parameters are copied into the
  // coroutine's frame, while captures would die with the temporary lambda at the first wait.
  engine::detach([](ZelkArSettingPage* page, std::weak_ptr<bool> alive) -> QCoro::Task<void> {
    KeyValuePreferences* prefs = co_await ZelkAppConfigStorage::getInstanceOnPlatform();
    for (int id : {1, 2}) {
      const auto seen = co_await prefs->getBool("EnabledBGNewGuide" + std::to_string(id));
      // Needed after each wait, as the page may have been destroyed meanwhile. Up to the next wait
      // nothing else runs on this thread, so the page can be used.
      if (!alive.lock()) co_return;
      // Only the presence of the key counts: a stored false means tapped as well.
      page->badgeSeen_[id] = seen.has_value();
    }
    page->refresh();
  }(this, alive));
  refresh();
}

// The listeners capture this page, and the models are shared and may live longer. Left registered,
// they would be called on a destroyed page.
ZelkArSettingPage::~ZelkArSettingPage() {
  _arSettingViewModel->removeListener(arListener_);
  _confSettinModel->removeListener(confListener_);
}

bool ZelkArSettingPage::showsNewBadge(int picId) const {
  // The range test comes first, so that no other id is used as an index into badgeSeen_.
  return (picId == 1 || picId == 2) && !badgeSeen_[picId];
}

// Runs at every change of the effects model, also during a drag on the slider. The slider is
// therefore updated in place and the grid kept when its tiles are the same, while the type items
// are built anew each time.
void ZelkArSettingPage::refresh() {
  showTab(_arSettingViewModel->currentTab.index == 0);
  mirror_->setValue(_confSettinModel->mirrorOn);
  mirrorOnBeauty_->setValue(_confSettinModel->mirrorOn);
  beauty_->setValue(_arSettingViewModel->arSkinOpen);
  rebuildGrid();
  rebuildTypes();
  refreshSlider();
}

void ZelkArSettingPage::showTab(bool background) {
  QWidget* wanted = background ? backgroundContent_ : beautyContent_;
  // refresh calls this at every change, and without this return each call would start the fade
  // again.
  if (wanted == shownContent_) return;
  if (!shownContent_) {
    // The first content shows at once.
    shownContent_ = wanted;
    (background ? beautyContent_ : backgroundContent_)->hide();
    wanted->show();
    return;
  }
  // The new content fades in over the old one as that fades out; a change
  // back during the fade goes on from the opacities reached.
  const double from = leaving_ == wanted ? 1 - fade_.value() : 0;
  leaving_ = shownContent_;
  shownContent_ = wanted;
  for (QWidget* content : {leaving_, shownContent_}) {
    if (!content->graphicsEffect()) content->setGraphicsEffect(new QGraphicsOpacityEffect(content));
    content->show();
  }
  // The cast holds because the loop above is what gives these two widgets their effects, and it
  // sets this type.
  shownEffect_ = static_cast<QGraphicsOpacityEffect*>(shownContent_->graphicsEffect());
  leavingEffect_ = static_cast<QGraphicsOpacityEffect*>(leaving_->graphicsEffect());
  // On top, the new content also gets the clicks while the old one is still visible.
  shownContent_->raise();
  fade_.setValue(from);
  // Sets both opacities before the animation's first step, so the new content isn't painted at
  // full strength for a moment.
  applyFade();
  fade_.forward();
}

// The two opacities add up to 1. Outside a fade both pointers are null and nothing happens.
void ZelkArSettingPage::applyFade() {
  if (shownEffect_) shownEffect_->setOpacity(fade_.value());
  if (leavingEffect_) leavingEffect_->setOpacity(1 - fade_.value());
}

void ZelkArSettingPage::finishFade() {
  if (!leaving_) return;
  leaving_->hide();
  // Setting a null effect makes Qt delete the old one. The raw pointers must be cleared in the
  // same go, or the next applyFade would write to freed effects.
  leaving_->setGraphicsEffect(nullptr);
  shownContent_->setGraphicsEffect(nullptr);
  leaving_ = nullptr;
  shownEffect_ = nullptr;
  leavingEffect_ = nullptr;
}

// Content without an effect counts as 1, which includes the hidden one. It tells nothing about
// visibility.
double ZelkArSettingPage::contentOpacity(const QWidget* content) const {
  if (content == shownContent_ && shownEffect_) return shownEffect_->opacity();
  if (content == leaving_ && leavingEffect_) return leavingEffect_->opacity();
  return 1;
}

void ZelkArSettingPage::rebuildGrid() {
  const auto& items = _arSettingViewModel->bgItems;
  // Compares the lists by their tile pointers. A rebuilt list counts as new even if it shows the
  // same pictures; a changed mark on the same tiles doesn't.
  if (items == shownTiles_) {
    // Same tiles: only their looks change (selection, delete marks, count).
    for (auto* tile : tiles_) tile->update();
    return;
  }
  shownTiles_ = items;
  // The old grid may be handling the tap that changed the list.
  if (grid_) grid_->deleteLater();
  // These pointers belong to the old grid and would dangle once it is deleted.
  tiles_.clear();
  // Has no parent at first; the scroll area takes ownership in setWidget below.
  grid_ = new QWidget;
  grid_->setStyleSheet("background: transparent;");
  auto* layout = new QGridLayout(grid_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  std::weak_ptr<bool> alive = alive_;
  for (size_t i = 0; i < items.size(); ++i) {
    auto* tile = new ZelkArBgTile(
        items[i], _arSettingViewModel,
        [this, alive](int picId) {
          // The ids are tested before they index badgeSeen_, and the marker before the page is
          // used, since a tile outlives the list that made it for a while.
          if (!alive.lock() || (picId != 1 && picId != 2)) return;
          badgeSeen_[picId] = true;
          engine::detach(ZelkAppConfigStorage::setBoolValueVirtualBGGuide(
              "EnabledBGNewGuide" + std::to_string(picId), true));
        },
        [this](int picId) { return showsNewBadge(picId); }, grid_);
    // Four to a row: tile 5 goes to row 1, column 1.
    layout->addWidget(tile, static_cast<int>(i / 4), static_cast<int>(i % 4));
    tiles_.push_back(tile);
  }
  // Rounded up, so a partly filled row counts in full: 14 tiles give 17 / 4 = 4 rows, 23 give 6.
  const int rows = static_cast<int>((items.size() + 3) / 4);
  grid_->setFixedSize(430, rows * kTileH + std::max(0, rows) * 2);
  const int keep = scroll_->verticalScrollBar()->value();
  // The old grid has to be taken out first. setWidget deletes the widget it replaces at once, and
  // that would destroy the tile whose tap is still being handled.
  scroll_->takeWidget();
  scroll_->setWidget(grid_);
  // Keeps the place after an add or delete. The scroll bar clamps a value that lies beyond the new
  // range.
  scroll_->verticalScrollBar()->setValue(keep);
}

void ZelkArSettingPage::rebuildTypes() {
  // Deleted later for the same reason as the grid: one of the items may be handling the tap that
  // led here.
  for (auto* item : typeItems_) item->deleteLater();
  typeItems_.clear();
  int x = 0;
  for (const auto& type : _arSettingViewModel->arTypeItems) {
    auto* item = new ZelkArBeautyTypeItemWidget(
        type, type == _arSettingViewModel->currentArTypeItem, _arSettingViewModel->arSkinOpen,
        _arSettingViewModel, typeRow_);
    item->move(x, 0);
    // Widgets added to a parent that is already visible stay hidden until they are shown.
    item->show();
    x += item->width();
    typeItems_.push_back(item);
  }
}

// The dot marks the default strength, 30, on the track. From 28 to 32 it is left out, as the thumb
// stands there. At 27 it lies on the unfilled part and is white, at 33 on the filled part and
// light blue. With beauty off it is grey whatever the value; with no type chosen the value counts
// as 30.
std::optional<QColor> ZelkArSettingPage::defaultMarkColour() const {
  const auto& ar = *_arSettingViewModel;
  const int value = ar.currentArTypeItem ? ar.currentArTypeItem->value : 30;
  if (!ar.arSkinOpen) return QColor(0x6A, 0x6A, 0x6B);
  if (value >= 28 && value <= 32) return std::nullopt;
  return value < 30 ? QColor(Qt::white) : QColor(0x59, 0x93, 0xFF);
}

void ZelkArSettingPage::refreshSlider() {
  const auto& ar = *_arSettingViewModel;
  const bool on = ar.arSkinOpen;
  // With beauty off the slider shows 0, but the model keeps its strengths and they return when it
  // is switched on.
  const int value = on && ar.currentArTypeItem ? ar.currentArTypeItem->value : 0;
  SettingSliderLook look;
  look.active = kBlue;
  // Edge to edge: the caps beside the slider continue it without a gap.
  look.track = std::make_shared<full_width_track::CustomTrackShape>();
  look.thumbOuter = on ? kBlue : QColor(0x47, 0x47, 0x4A);
  look.thumbInner = on ? QColor(Qt::white) : QColor(0x6A, 0x6A, 0x6B);
  // The default strength shows in the blue bubble.
  look.bubble = value == 30 ? kBlue : QColor(Qt::white);
  look.bubbleText = value == 30 ? QColor(Qt::white) : kBlue;
  std::weak_ptr<ZelkArSettingViewModel> weak = _arSettingViewModel;
  // Left empty while beauty is off, which is what disables the slider.
  std::function<void(double)> changed;
  std::function<void(double)> ended;
  if (on) {
    changed = [weak](double v) {
      if (auto m = weak.lock()) m->changeCurrentSelectValue(static_cast<int>(v));
    };
    ended = [weak](double v) {
      if (auto m = weak.lock()) m->onSeekChangeEnd(static_cast<int>(v));
    };
  }
  slider_->apply(value, QString::number(value), look, changed, ended);
  const auto mark = defaultMarkColour();
  markDot_->setVisible(mark.has_value());
  if (mark) {
    markDot_->setStyleSheet(QString("background: %1; border-radius: 4px;").arg(mark->name()));
  }
}

void ZelkArSettingPage::showEvent(QShowEvent*) {
  // A page can be hidden and shown again; the preview is started by the first show only.
  if (previewStarted_) return;
  previewStarted_ = true;
  std::weak_ptr<bool> alive = alive_;
  // Posted, so that the start runs after the show event has been handled. The page may be
  // destroyed before that, hence the marker.
  engine::post([this, alive] {
    if (alive.lock()) engine::detach(_arSettingViewModel->createRender());
  });
}

void ZelkArSettingPage::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), kPage); }

void ZelkArBgTile::mousePressEvent(QMouseEvent* event) {
  // Accepted for every button, so that a press on a tile doesn't travel on to the widgets behind
  // it.
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  // Settled at the press and kept for the release: sliding onto the icon afterwards doesn't
  // delete, and sliding off it a little doesn't turn the delete into a selection.
  pressedOnDelete_ = tile_->bgKind == ZelkArBgKind::ownPicture && tile_->isShowDelete &&
                     deleteIconRect().contains(event->position().toPoint());
  // Screen positions, so that a grid scrolling under a still pointer doesn't count as movement.
  // Move and release must use the same kind.
  tap_.press(event->globalPosition());
}

void ZelkArBgTile::mouseMoveEvent(QMouseEvent* event) {
  tap_.move(event->globalPosition());
  // The base method ignores the event, so the move also goes on to the parents.
  QWidget::mouseMoveEvent(event);
}
