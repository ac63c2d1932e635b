#include "app/im/card_views/dc_card_view.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QImageReader>
#include <QLabel>
#include <QLineF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSvgRenderer>
#include <QWheelEvent>
#include <algorithm>
#include <limits>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

#include "app/im/card_views/dc_embedded_view.h"
#include "app/im/card_views/dc_image_view.h"
#include "app/im/card_views/dc_network_image.h"
#include "app/im/card_views/dc_scroll_position.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/scroll_bar_painter.h"
#include "app/im/cards/text_link_util.h"
#include "app/im/richtext/rich_text.h"
#include "app/shell/controls/desktop_hover_container.h"
#include "app/shell/controls/desktop_hover_widget.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/window_input.h"

namespace {

// The progress bar: a 4 high track, then a 44 wide box with the percentage.
constexpr double kTrackHeight = 4;
constexpr double kTrackRadius = 2;
constexpr double kPercentBoxWidth = 44;
constexpr uint32_t kTrackColor = 0xFFE1E6F0;
constexpr uint32_t kPercentTextColor = 0xFF11131A;
constexpr int kPercentTextSize = 12;
constexpr int kTextSize = 14;
constexpr uint32_t kTextColor = 0xFF11131A;
// Deeper trees are cut off: a peer's card must not exhaust the stack.
constexpr int kMaxDepth = 64;
constexpr char kImageLoading[] = "images/dynamic_card/dc_imageview_loading.png";
constexpr char kImageError[] = "images/dynamic_card/dc_imageview_error.png";
constexpr uint32_t kImageErrorGround = 0xFFF2F3F5;
// The room a scrolled axis offers its content.
constexpr double kUnbounded = 1e7;
// Views that rebuild themselves from what they measured settle in a few
// layouts; a view that keeps asking is stopped here.
constexpr int kMaxSettlingLayouts = 16;
// The thumbs of a scrolled area: thin, grey, over the content's edge.
constexpr double kThumbThickness = 6;
constexpr double kThumbMinLength = 24;
constexpr uint32_t kThumbColor = 0x66000000;
// One notch of a mouse wheel moves this far.
constexpr double kWheelNotch = 48;
constexpr uint32_t kFocusRingColor = 0xFF3377FF;
// A press that moves farther than this from where it went down is no tap,
// as with the toolkit's tap recogniser.
constexpr double kTapSlop = 18;
// The toolkit's light highlight under a pressed tap area with feedback.
constexpr uint32_t kPressHighlight = 0x66BCBCBC;

QFont textFont(int pixelSize) {
  QFont font;
  font.setPixelSize(pixelSize);
  return font;
}

double horizontalMargins(const DCViewNode& n) { return n.margins.left + n.margins.right; }
double verticalMargins(const DCViewNode& n) { return n.margins.top + n.margins.bottom; }

bool isFlexible(const DCViewNode& n) { return n.flexFit != DCFlexFit::none && n.flexShare > 0; }

// A line stretches across whatever it is given.
bool stretches(const DCViewNode& n) {
  return n.kind == "line" || n.kind == "progress_bar" || n.fillsAvailableWidth;
}

bool isSvg(const std::string& path) {
  return path.size() > 4 && path.compare(path.size() - 4, 4, ".svg") == 0;
}

// Decoded card images by file, for the engine's life; a card's images are
// few, and a bounded cache keeps a card full of them from growing it.
constexpr size_t kMaxCachedImages = 64;

const QImage& cachedImage(const std::string& path) {
  static std::map<std::string, QImage> cache;
  static const QImage none;
  auto found = cache.find(path);
  if (found != cache.end()) return found->second;
  if (cache.size() >= kMaxCachedImages) cache.erase(cache.begin());
  QImage image;
  if (isSvg(path)) {
    QSvgRenderer svg(QString::fromStdString(path));
    // A picture too large to allocate stays null, and shows nothing.
    if (svg.isValid() && !svg.defaultSize().isEmpty()) {
      image = QImage(svg.defaultSize(), QImage::Format_ARGB32_Premultiplied);
      if (!image.isNull()) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        svg.render(&p);
      }
    }
  } else {
    // The reader's own allocation limit refuses what memory cannot hold.
    image = QImageReader(QString::fromStdString(path)).read();
  }
  if (image.isNull()) return none;
  return cache.emplace(path, std::move(image)).first->second;
}

// A picture of `natural` size in a box whose given sides are fixed: its own
// size fills in the others, shrunk to the room there is, its proportions
// kept. Nothing to show takes the least the box allows.
QSizeF sizedPicture(const QSizeF& natural, std::optional<double> givenWidth,
                    std::optional<double> givenHeight, double available) {
  if (givenWidth && givenHeight) return {*givenWidth, *givenHeight};
  if (natural.isEmpty()) return {givenWidth.value_or(0), givenHeight.value_or(0)};
  const double minWidth = givenWidth.value_or(0), maxWidth = givenWidth.value_or(available);
  const double minHeight = givenHeight.value_or(0);
  const double maxHeight = givenHeight.value_or(std::numeric_limits<double>::infinity());
  const double aspect = natural.width() / natural.height();
  double width = natural.width(), height = natural.height();
  if (width > maxWidth) {
    width = maxWidth;
    height = width / aspect;
  }
  if (height > maxHeight) {
    height = maxHeight;
    width = height * aspect;
  }
  if (width < minWidth) {
    width = minWidth;
    height = width / aspect;
  }
  if (height < minHeight) {
    height = minHeight;
    width = height * aspect;
  }
  return {std::clamp(width, minWidth, std::max(minWidth, maxWidth)),
          std::clamp(height, minHeight, std::max(minHeight, maxHeight))};
}

QSizeF measureImage(const DCViewNode& n, double available) {
  if (!n.imageUrl.empty() && n.imageOwnSize) {
    const QImage* picture = DCNetworkImages::image(n.imageUrl);
    if (!picture || picture->isNull()) return {0, 0};
    const double width = picture->width(), height = picture->height();
    double scale = std::min(1.0, available / width);
    if (n.maxHeight) scale = std::min(scale, *n.maxHeight / height);
    return {width * std::max(0.0, scale), height * std::max(0.0, scale)};
  }
  if (!n.imageUrl.empty()) {
    const auto box = DCImageView::imageLayoutParams(
        n.width, n.height, n.imageRatio, n.imageWidthPercent, n.imagePlaceholder, available);
    // A side nothing fixes is the picture's own once it is there (the error
    // picture's when it cannot be).
    QSizeF natural;
    if (!box.width || !box.height) {
      if (const QImage* picture = DCNetworkImages::image(n.imageUrl)) {
        natural = picture->size();
      } else if (DCNetworkImages::failed(n.imageUrl)) {
        natural = cachedImage(n.imageErrorPath.empty() ? cardAssetPath(kImageError)
                                                       : n.imageErrorPath)
                      .size();
      }
    }
    return sizedPicture(natural, box.width, box.height, available);
  }
  const QSizeF natural =
      n.imagePath.empty() || (n.width && n.height) ? QSizeF()
                                                   : QSizeF(cachedImage(n.imagePath).size());
  return sizedPicture(natural, n.width, n.height, available);
}

QSizeF measureBox(const DCViewNode& n, double maxWidth, int depth);

QSizeF measureOuter(const DCViewNode& n, double maxWidth, int depth) {
  if (n.hidden) return {0, 0};
  const QSizeF box = measureBox(n, std::max(0.0, maxWidth - horizontalMargins(n)), depth);
  return {box.width() + horizontalMargins(n), box.height() + verticalMargins(n)};
}

std::vector<const DCViewNode*> shown(const DCViewNode& n) {
  std::vector<const DCViewNode*> out;
  for (const auto& c : n.children) {
    if (c && !c->hidden) out.push_back(c.get());
  }
  return out;
}

// The outer widths of a row's children inside `width`: fixed children first,
// then the rest shared by flex share (tight ones take all of theirs, loose
// ones at most that).
std::vector<double> rowWidths(const std::vector<const DCViewNode*>& children, double width,
                              int depth) {
  std::vector<double> widths(children.size(), 0);
  double used = 0;
  int64_t shares = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    if (isFlexible(*children[i])) {
      shares += children[i]->flexShare;
      continue;
    }
    widths[i] = measureOuter(*children[i], std::max(0.0, width - used), depth).width();
    used += widths[i];
  }
  const double rest = std::max(0.0, width - used);
  for (size_t i = 0; i < children.size(); ++i) {
    const DCViewNode& c = *children[i];
    if (!isFlexible(c)) continue;
    const double share = shares > 0 ? rest * static_cast<double>(c.flexShare) / shares : 0;
    if (c.flexFit == DCFlexFit::tight || stretches(c)) {
      widths[i] = share;
    } else {
      widths[i] = std::min(share, measureOuter(c, share, depth).width());
    }
  }
  return widths;
}

struct WrapLine {
  std::vector<size_t> items;
  double width = 0, height = 0;
};

// Children of a wrapping row in lines; `gap` lies between neighbours.
std::vector<WrapLine> wrapLines(const std::vector<const DCViewNode*>& children, double width,
                                double gap, int depth, std::vector<QSizeF>& sizes) {
  std::vector<WrapLine> lines;
  sizes.clear();
  for (size_t i = 0; i < children.size(); ++i) {
    const QSizeF size = measureOuter(*children[i], width, depth);
    sizes.push_back(size);
    if (lines.empty() ||
        (!lines.back().items.empty() && lines.back().width + gap + size.width() > width + 1e-6)) {
      lines.emplace_back();
    }
    WrapLine& line = lines.back();
    line.width += (line.items.empty() ? 0 : gap) + size.width();
    line.height = std::max(line.height, size.height());
    line.items.push_back(i);
  }
  return lines;
}

QRectF textRect(const std::string& text, double maxWidth, int pixelSize) {
  const QFontMetricsF metrics(textFont(pixelSize));
  return metrics.boundingRect(QRectF(0, 0, std::max(1.0, maxWidth), 1e6),
                              Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                              QString::fromStdString(text));
}

// The box of a scrolled area inside its border.
QRectF viewportOf(const DCViewNode& n, const QRectF& box) {
  const double b = n.decoration && n.decoration->borderColor ? n.decoration->borderWidth : 0;
  const double strip = n.fixedThumb ? n.fixedThumb->reserve : 0;
  return box.adjusted(b, b, -b, -b - strip);
}

QSizeF computeBox(const DCViewNode& n, double maxWidth, int depth);

// The sizes of the layout under way: a subtree is asked for its size by each
// level above it, which would otherwise measure its texts again each time.
thread_local DCMeasureCache* activeSizes = nullptr;

QSizeF measureBox(const DCViewNode& n, double maxWidth, int depth) {
  if (!activeSizes) return computeBox(n, maxWidth, depth);
  const DCMeasureCache::Key key{&n, maxWidth, depth};
  if (auto found = activeSizes->sizes.find(key); found != activeSizes->sizes.end())
    return found->second;
  const QSizeF size = computeBox(n, maxWidth, depth);
  activeSizes->sizes.emplace(key, size);
  return size;
}

// From the top of a view laid out `width` wide (margins included) to its
// first alphabetic baseline: a text's first line, or the first child's of a
// container; none for a view without text.
std::optional<double> baselineOf(const DCViewNode& n, double width, int depth) {
  if (depth >= kMaxDepth) return std::nullopt;
  const double inner = std::max(0.0, n.width.value_or(width) - horizontalMargins(n));
  if (n.kind == "richtext") {
    return n.margins.top + DCRichTextLayout::measure(n.textAt(inner), inner).firstBaseline;
  }
  if (n.kind != "column" && n.kind != "row" && n.kind != "stack" && n.kind != "wrap")
    return std::nullopt;
  const auto children = shown(n);
  if (children.empty()) return std::nullopt;
  double offset = 0;
  if (n.kind == "wrap") {
    // The first item sits in its line as the wrap places it.
    std::vector<QSizeF> sizes;
    const auto lines = wrapLines(children, inner, n.rowGap, depth + 1, sizes);
    if (lines.empty() || lines.front().items.empty()) return std::nullopt;
    const size_t first = lines.front().items.front();
    if (n.crossAxis != "start") offset = (lines.front().height - sizes[first].height()) / 2;
    const auto below = baselineOf(*children[first], sizes[first].width(), depth + 1);
    if (!below) return std::nullopt;
    return n.margins.top + offset + *below;
  }
  const auto below = baselineOf(*children.front(), inner, depth + 1);
  if (!below) return std::nullopt;
  return n.margins.top + *below;
}

// Where each child of a row that aligns on baselines sits below the row's
// top: those with a baseline share the lowest one, the others stay at the
// top.
std::vector<double> baselineOffsets(const std::vector<const DCViewNode*>& children,
                                    const std::vector<double>& widths, int depth) {
  std::vector<std::optional<double>> baselines;
  double lowest = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    baselines.push_back(baselineOf(*children[i], widths[i], depth));
    if (baselines.back()) lowest = std::max(lowest, *baselines.back());
  }
  std::vector<double> out;
  for (const auto& b : baselines) out.push_back(b ? lowest - *b : 0);
  return out;
}

QSizeF computeBox(const DCViewNode& n, double maxWidth, int depth) {
  double available = n.width.value_or(maxWidth);
  // A scrolled area never takes more than its parent offers: it scrolls instead.
  if (n.kind == "scroll") available = std::min(available, maxWidth);
  if (n.maxWidth) available = std::min(available, *n.maxWidth);
  QSizeF content(0, 0);
  const auto children = depth < kMaxDepth ? shown(n) : std::vector<const DCViewNode*>{};
  if (n.kind == "column") {
    for (const auto* c : children) {
      const QSizeF s = measureOuter(*c, available, depth + 1);
      content.setWidth(std::max(content.width(), s.width()));
      content.setHeight(content.height() + s.height());
    }
  } else if (n.kind == "row") {
    const auto widths = rowWidths(children, available, depth + 1);
    const auto shifts = n.crossAxis == "baseline" ? baselineOffsets(children, widths, depth + 1)
                                                  : std::vector<double>(children.size(), 0.0);
    double total = 0;
    for (size_t i = 0; i < children.size(); ++i) {
      total += widths[i];
      const QSizeF s = measureOuter(*children[i], widths[i], depth + 1);
      content.setHeight(std::max(content.height(), shifts[i] + s.height()));
    }
    content.setWidth(n.fillsWidth ? available : total);
  } else if (n.kind == "wrap") {
    std::vector<QSizeF> sizes;
    const auto lines = wrapLines(children, available, n.rowGap, depth + 1, sizes);
    for (size_t i = 0; i < lines.size(); ++i) {
      content.setWidth(std::max(content.width(), lines[i].width));
      content.setHeight(content.height() + lines[i].height + (i ? n.columnGap : 0));
    }
  } else if (n.kind == "scroll") {
    if (!children.empty()) {
      const QSizeF s = measureOuter(*children.front(),
                                    n.scrollX || n.freeWidth ? kUnbounded : available, depth + 1);
      content = {std::min(s.width(), available), s.height()};
    }
    if (n.fixedThumb) content.setHeight(content.height() + n.fixedThumb->reserve);
  } else if (n.kind == "stack") {
    if (!children.empty()) content = measureOuter(*children.front(), available, depth + 1);
  } else if (n.kind == "line") {
    content = {available, 1};
  } else if (n.kind == "progress_bar") {
    // One line of the percentage; its font never changes, so it is measured once.
    static const double percentLine = QFontMetricsF(textFont(kPercentTextSize)).height();
    content = {available, std::max(kTrackHeight, percentLine)};
  } else if (n.kind == "button") {
    // A button that does not fill its place is as wide as its title and its
    // 8 of padding on each side.
    double width = available;
    if (!n.fillsAvailableWidth) {
      double title = 0;
      if (n.fontSize > 0) {
        const QFontMetricsF metrics(textFont(static_cast<int>(std::max(1L, std::lround(n.fontSize)))));
        title = std::ceil(metrics.horizontalAdvance(QString::fromStdString(n.text)));
      }
      width = std::min(available, title + 16);
    }
    content = {width, n.height.value_or(36)};
  } else if (n.kind == "image") {
    return measureImage(n, available);
  } else if (n.kind == "embedded") {
    if (n.embedded) content = n.embedded->sizeFor(available);
  } else if (n.kind == "richtext") {
    const DCTextLayoutResult r = DCRichTextLayout::measure(n.textAt(available), available);
    content = {r.width, r.height};
  } else if (!n.text.empty()) {
    content = textRect(n.text, available, kTextSize).size();
  }
  double w = n.width.value_or(content.width());
  if (n.maxWidth) w = std::min(w, *n.maxWidth);
  if (n.kind == "scroll") w = std::min(w, available);
  if (n.minWidth) w = std::max(w, *n.minWidth);
  double h = n.height.value_or(content.height());
  if (n.minHeight) h = std::max(h, *n.minHeight);
  if (n.maxHeight) h = std::min(h, *n.maxHeight);
  return {w, h};
}

void place(const DCViewNode& n, const QRectF& box, int depth, std::vector<DCPlacedView>& out,
           const std::optional<QRectF>& clip = std::nullopt,
           const std::shared_ptr<const QPainterPath>& roundClip = nullptr) {
  const size_t self = out.size();
  out.push_back({&n, box, depth, false});
  out.back().clip = clip;
  out.back().roundClip = roundClip;
  if (n.kind == "richtext")
    out.back().text = std::make_shared<const DCRichText>(n.textAt(box.width()));
  if (n.background) {
    out.push_back({n.background.get(), box, depth + 1, true});
    out.back().clip = clip;
    out.back().roundClip = roundClip;
  }
  if (depth >= kMaxDepth) return;
  if (n.overlayChild) {
    const DCViewNode& o = *n.overlayChild;
    const double w = o.width.value_or(0), h = o.height.value_or(0);
    out.push_back(
        {&o, QRectF(box.right() - o.margins.right - w, box.top(), w, h), depth + 1, false});
    out.back().clip = clip;
    out.back().roundClip = roundClip;
  }
  const auto children = shown(n);
  std::optional<QRectF> childClip = clip;
  std::shared_ptr<const QPainterPath> childRound = roundClip;
  if (n.clipRadius) {
    QPainterPath rounded;
    rounded.addRoundedRect(box.adjusted(0, 0, 0, -n.clipBottomInset), *n.clipRadius, *n.clipRadius);
    childRound =
        std::make_shared<const QPainterPath>(roundClip ? roundClip->intersected(rounded) : rounded);
  }
  auto placeOuter = [&](const DCViewNode& c, const QRectF& outer) {
    place(c,
          QRectF(outer.x() + c.margins.left, outer.y() + c.margins.top,
                 std::max(0.0, outer.width() - horizontalMargins(c)),
                 std::max(0.0, outer.height() - verticalMargins(c))),
          depth + 1, out, childClip, childRound);
  };
  // Offsets of the free space along a main axis, as justify_content asks.
  auto mainOffsets = [&](double free, size_t count) {
    free = std::max(0.0, free);
    if (n.mainAxis == "center") return std::pair<double, double>{free / 2, 0};
    if (n.mainAxis == "end") return std::pair<double, double>{free, 0};
    if (n.mainAxis == "between" && count > 1)
      return std::pair<double, double>{0, free / (count - 1)};
    return std::pair<double, double>{0, 0};
  };
  if (n.kind == "scroll") {
    const QRectF viewport = viewportOf(n, box);
    out[self].viewport = viewport;
    childClip = clip ? clip->intersected(viewport) : viewport;
    if (!children.empty()) {
      const DCViewNode& c = *children.front();
      const bool free = n.scrollX || n.freeWidth;
      const QSizeF s = measureOuter(c, free ? kUnbounded : viewport.width(), depth + 1);
      const QSizeF content(free ? s.width() : viewport.width(), s.height());
      // Offsets past the end show the end: the extent may have shrunk since.
      auto offset = [](const std::shared_ptr<DCScrollPosition>& position, double room) {
        return position ? std::clamp(position->offset(), 0.0, std::max(0.0, room)) : 0.0;
      };
      const double dx = offset(n.scrollX, content.width() - viewport.width());
      const double dy = offset(n.scrollY, content.height() - viewport.height());
      out[self].content = content;
      placeOuter(c,
                 QRectF(viewport.x() - dx, viewport.y() - dy, content.width(), content.height()));
    }
  } else if (n.kind == "stack") {
    for (size_t i = 0; i < children.size(); ++i) {
      const DCViewNode& c = *children[i];
      if (i == 0) {
        placeOuter(c, box);
        continue;
      }
      if (c.stackAlign == "fill") {
        placeOuter(c, box);
        continue;
      }
      const QSizeF own = measureOuter(c, box.width(), depth + 1);
      const double w = std::min(box.width(), own.width());
      const double x = c.stackAlign == "right" ? box.right() - w : box.x();
      // One of a height of its own keeps it, from the top past its margin.
      const double h = c.height ? std::min(box.height(), own.height()) : box.height();
      placeOuter(c, QRectF(x, box.y(), w, h));
    }
  } else if (n.kind == "column") {
    double y = box.y();
    if (n.mainAxis == "center" || n.mainAxis == "end") {
      double used = 0;
      for (const auto* c : children) used += measureOuter(*c, box.width(), depth + 1).height();
      const double free = std::max(0.0, box.height() - used);
      y += n.mainAxis == "center" ? free / 2 : free;
    }
    for (const auto* c : children) {
      QSizeF s = measureOuter(*c, box.width(), depth + 1);
      if (stretches(*c)) s.setWidth(box.width());
      const double free = box.width() - s.width();
      const double x = n.crossAxis == "center" ? box.x() + free / 2
                       : n.crossAxis == "end"  ? box.x() + std::max(0.0, free)
                                               : box.x();
      placeOuter(*c, QRectF(x, y, std::min(s.width(), box.width()), s.height()));
      y += s.height();
    }
  } else if (n.kind == "row") {
    const auto widths = rowWidths(children, box.width(), depth + 1);
    double total = 0;
    for (double w : widths) total += w;
    const auto [start, between] = mainOffsets(box.width() - total, children.size());
    const auto shifts = n.crossAxis == "baseline" ? baselineOffsets(children, widths, depth + 1)
                                                  : std::vector<double>(children.size(), 0.0);
    double x = box.x() + start;
    for (size_t i = 0; i < children.size(); ++i) {
      const QSizeF s = measureOuter(*children[i], widths[i], depth + 1);
      const double y =
          n.crossAxis == "center" ? box.y() + (box.height() - s.height()) / 2 : box.y() + shifts[i];
      const double h = children[i]->stretchCross ? box.height() : s.height();
      placeOuter(*children[i], QRectF(x, children[i]->stretchCross ? box.y() : y, widths[i], h));
      x += widths[i] + between;
    }
  } else if (n.kind == "wrap") {
    std::vector<QSizeF> sizes;
    const auto lines = wrapLines(children, box.width(), n.rowGap, depth + 1, sizes);
    double y = box.y();
    for (const auto& line : lines) {
      const auto [start, between] = mainOffsets(box.width() - line.width, line.items.size());
      double x = box.x() + start;
      for (size_t i : line.items) {
        const QSizeF s = sizes[i];
        const double itemY = n.crossAxis == "start" ? y : y + (line.height - s.height()) / 2;
        placeOuter(*children[i], QRectF(x, itemY, s.width(), s.height()));
        x += s.width() + n.rowGap + between;
      }
      y += line.height + n.columnGap;
    }
  }
}

QColor argb(uint32_t value) { return QColor::fromRgba(value); }

QPainterPath roundedPath(const QRectF& r,
                         const std::optional<IDCAbilityImageLoader::Radii>& radii) {
  QPainterPath path;
  if (!radii || std::all_of(radii->begin(), radii->end(), [](double v) { return v <= 0; })) {
    path.addRect(r);
    return path;
  }
  // Radii clamped so neighbouring corners never overlap.
  const double limit = std::min(r.width(), r.height()) / 2;
  auto c = [&](size_t i) { return std::clamp((*radii)[i], 0.0, limit); };
  const double tl = c(0), tr = c(1), br = c(2), bl = c(3);
  path.moveTo(r.left() + tl, r.top());
  path.lineTo(r.right() - tr, r.top());
  path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
  path.lineTo(r.right(), r.bottom() - br);
  path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  path.lineTo(r.left() + bl, r.bottom());
  path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  path.lineTo(r.left(), r.top() + tl);
  path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
  path.closeSubpath();
  return path;
}

void paintDecoration(QPainter& p, const DCDecoration& d, const QRectF& r) {
  const QPainterPath path = roundedPath(r, d.radius);
  if (d.shadowColor && d.shadowOffset != 0) {
    p.fillPath(path.translated(0, d.shadowOffset), argb(*d.shadowColor));
  }
  if (d.gradient) {
    QLinearGradient g = d.gradient->horizontal
                            ? QLinearGradient(r.left(), r.center().y(), r.right(), r.center().y())
                            : QLinearGradient(r.center().x(), r.top(), r.center().x(), r.bottom());
    g.setColorAt(0, argb(d.gradient->from));
    g.setColorAt(1, argb(d.gradient->to));
    p.fillPath(path, g);
  } else if (d.fill) {
    p.fillPath(path, argb(*d.fill));
  }
  if (d.borderColor && d.borderWidth > 0) {
    const double inset = d.borderWidth / 2;
    // Mitred joins: a wide border keeps the box's square corners.
    QPen pen(argb(*d.borderColor), d.borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(roundedPath(r.adjusted(inset, inset, -inset, -inset), d.radius));
  }
}

void paintProgressBar(QPainter& p, const DCViewNode& n, const QRectF& r) {
  const double trackWidth = std::max(0.0, r.width() - kPercentBoxWidth);
  const QRectF track(r.x(), r.center().y() - kTrackHeight / 2, trackWidth, kTrackHeight);
  const IDCAbilityImageLoader::Radii radii{kTrackRadius, kTrackRadius, kTrackRadius, kTrackRadius};
  p.fillPath(roundedPath(track, radii), argb(kTrackColor));
  const double fraction = std::clamp(n.fraction, 0.0, 1.0);
  if (fraction > 0) {
    const QRectF done(track.x(), track.y(), track.width() * fraction, track.height());
    p.fillPath(roundedPath(done, radii), argb(n.color.value_or(0xFFA6C6FF)));
  }
  p.setFont(textFont(kPercentTextSize));
  p.setPen(argb(kPercentTextColor));
  p.drawText(QRectF(track.right(), r.y(), kPercentBoxWidth, r.height()),
             Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(n.text));
}

// Fades the card's right end into white: transparent at first, opaque
// from 60 % of the area's width.
void paintRightFade(QPainter& p, const QRectF& card) {
  constexpr double kFadeWidth = 24, kFadeHeight = 30, kFadeFromRight = 38;
  const QRectF area(card.right() - kFadeFromRight - kFadeWidth, card.center().y() - kFadeHeight / 2,
                    kFadeWidth, kFadeHeight);
  QLinearGradient g(area.left(), 0, area.right(), 0);
  g.setColorAt(0, QColor(255, 255, 255, 0));
  g.setColorAt(0.6, QColor(255, 255, 255, 255));
  g.setColorAt(1, QColor(255, 255, 255, 255));
  p.fillRect(area, g);
}

void paintButton(QPainter& p, const DCViewNode& n, const QRectF& r, bool hovered) {
  const bool highlighted = hovered && n.highlightLook;
  if (highlighted) {
    // The fill is also the overlay of a hovered, pressed or focused button:
    // laid once more over the ground, under the border.
    const DCDecoration& lit = n.highlightLook->decoration;
    DCDecoration ground = lit;
    ground.borderColor.reset();
    paintDecoration(p, ground, r);
    if (lit.fill) p.fillPath(roundedPath(r, lit.radius), argb(*lit.fill));
    DCDecoration border = lit;
    border.fill.reset();
    border.gradient.reset();
    border.shadowColor.reset();
    paintDecoration(p, border, r);
  } else if (n.decoration) {
    paintDecoration(p, *n.decoration, r);
  }
  // A title of no size is not drawn.
  if (n.fontSize <= 0) return;
  QFont font = textFont(static_cast<int>(std::max(1L, std::lround(n.fontSize))));
  p.setFont(font);
  p.setPen(argb(highlighted ? n.highlightLook->color : n.color.value_or(kTextColor)));
  const QRectF inner = r.adjusted(8, 0, -8, 0);
  const QString title =
      QFontMetricsF(font).elidedText(QString::fromStdString(n.text), Qt::ElideRight, inner.width());
  p.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, title);
}

// The image scaled into `box` as its fit asks, clipped to the box.
// Where a picture of `size` lies when drawn into `box` as its fit asks.
QRectF fittedRect(const QSizeF& size, const QRectF& box, const std::string& fit) {
  if (size.isEmpty()) return box;
  if (fit == "cover" || fit == "contain") {
    const double sx = box.width() / size.width(), sy = box.height() / size.height();
    const double scale = fit == "cover" ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF scaled = size * scale;
    return QRectF(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                  scaled.width(), scaled.height());
  }
  if (fit == "fill_width_top") {
    const double scale = box.width() / size.width();
    return QRectF(box.x(), box.y(), box.width(), size.height() * scale);
  }
  if (fit == "scale_down") {
    // Its own size, centred, unless it must shrink to fit.
    const double scale =
        std::min({1.0, box.width() / size.width(), box.height() / size.height()});
    const QSizeF scaled = size * scale;
    return QRectF(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                  scaled.width(), scaled.height());
  }
  return box;
}

void drawFitted(QPainter& p, const QImage& image, const QRectF& box, const std::string& fit) {
  if (image.isNull() || box.isEmpty()) return;
  p.save();
  p.setClipRect(box, Qt::IntersectClip);
  p.drawImage(fittedRect(image.size(), box, fit), image);
  p.restore();
}

// A vector picture's renderer, kept per file; none when the file is no SVG.
QSvgRenderer* cachedSvg(const std::string& path) {
  static std::map<std::string, std::unique_ptr<QSvgRenderer>> cache;
  auto found = cache.find(path);
  if (found == cache.end()) {
    if (cache.size() >= kMaxCachedImages) cache.erase(cache.begin());
    auto renderer = std::make_unique<QSvgRenderer>(QString::fromStdString(path));
    found = cache.emplace(path, renderer->isValid() ? std::move(renderer) : nullptr).first;
  }
  return found->second.get();
}

// An animated picture's player, kept per file and running for the engine's
// life; none for a still picture. Kept apart from the application's end:
// a player outliving the application would be torn down without it.
QMovie* cachedMovie(const std::string& path) {
  static auto* cache = new std::map<std::string, QMovie*>;
  auto found = cache->find(path);
  if (found != cache->end()) return found->second;
  if (cache->size() >= kMaxCachedImages) {
    if (cache->begin()->second) cache->begin()->second->deleteLater();
    cache->erase(cache->begin());
  }
  QMovie* movie = nullptr;
  if (!isSvg(path)) {
    QImageReader reader(QString::fromStdString(path));
    if (reader.supportsAnimation() && reader.imageCount() != 1) {
      movie = new QMovie(QString::fromStdString(path));
      if (movie->isValid() && movie->frameCount() != 1) {
        movie->start();
      } else {
        delete movie;
        movie = nullptr;
      }
    }
  }
  return cache->emplace(path, movie).first->second;
}

// A file's picture in `box`: a vector picture drawn as a vector at the
// box's scale, an animated one at its current frame, any other from its
// decoded pixels.
void drawPicture(QPainter& p, const std::string& path, const QRectF& box, const std::string& fit) {
  if (box.isEmpty()) return;
  if (QMovie* movie = cachedMovie(path)) {
    drawFitted(p, movie->currentImage(), box, fit);
    return;
  }
  QSvgRenderer* svg = isSvg(path) ? cachedSvg(path) : nullptr;
  if (!svg) {
    drawFitted(p, cachedImage(path), box, fit);
    return;
  }
  p.save();
  p.setClipRect(box, Qt::IntersectClip);
  svg->render(&p, fittedRect(svg->defaultSize(), box, fit));
  p.restore();
}

// A picture drawn by `draw` into a box of `r`'s size, tinted over its
// opaque pixels only: what lies beneath the box is not the picture's.
void paintTinted(QPainter& p, const QRectF& r, uint32_t tint,
                 const std::function<void(QPainter&, const QRectF&)>& draw) {
  QImage tinted(r.size().toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  tinted.fill(Qt::transparent);
  QPainter t(&tinted);
  t.setRenderHint(QPainter::Antialiasing);
  draw(t, QRectF(QPointF(0, 0), r.size()));
  t.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  t.fillRect(tinted.rect(), argb(tint));
  t.end();
  p.drawImage(r.topLeft(), tinted);
}

void paintImage(QPainter& p, const DCViewNode& n, const QRectF& r, bool hovered) {
  p.save();
  p.setClipPath(roundedPath(r, n.decoration ? n.decoration->radius : std::nullopt));
  if (hovered && n.hoverWidget) n.hoverWidget->paintHoverFrame(p, r);
  p.setOpacity(p.opacity() * n.opacity);
  const QImage* network = n.imageUrl.empty() ? nullptr : DCNetworkImages::image(n.imageUrl);
  if (network) {
    if (n.tint) {
      paintTinted(p, r, *n.tint,
                  [&](QPainter& t, const QRectF& box) { drawFitted(t, *network, box, n.imageFit); });
    } else {
      drawFitted(p, *network, r, n.imageFit);
    }
  } else if (!n.imageUrl.empty() && n.imagePlaceholder) {
    drawFitted(p, cachedImage(cardAssetPath(kImageLoading)), r, "cover");
  } else if (!n.imageUrl.empty() && DCNetworkImages::failed(n.imageUrl) &&
             !n.imageErrorPath.empty()) {
    drawFitted(p, cachedImage(n.imageErrorPath), r, "contain");
  } else if (!n.imageUrl.empty() && DCNetworkImages::failed(n.imageUrl)) {
    // A broken address shows that it is broken, in the box it would have had,
    // on the error picture's own ground.
    p.fillRect(r, argb(kImageErrorGround));
    drawFitted(p, cachedImage(cardAssetPath(kImageError)), r, "contain");
  } else if (!n.imagePath.empty()) {
    const bool shown = !cachedImage(n.imagePath).isNull();
    if (n.tint && shown) {
      paintTinted(p, r, *n.tint, [&](QPainter& t, const QRectF& box) {
        drawPicture(t, n.imagePath, box, n.imageFit);
      });
    } else if (shown) {
      drawPicture(p, n.imagePath, r, n.imageFit);
    }
  }
  p.restore();
}

// `pressedInline`: the inline view of the text that a held press shades.
void paintView(QPainter& p, const DCPlacedView& v, bool hovered,
               const DCViewNode* pressedInline = nullptr);

// The keyboard focus on a control without a highlight look of its own.
void paintFocusRing(QPainter& p, const QRectF& r) {
  p.save();
  p.setPen(QPen(argb(kFocusRingColor), 2));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 4, 4);
  p.restore();
}

// An inline view of a text, laid out in its own box.
void paintInline(QPainter& p, const DCViewNode& node, double x, double y, double w, double h) {
  DCViewNode copy = node;
  copy.width = w;
  copy.height = h;
  for (auto& placed : layoutCardView(copy, w)) {
    placed.rect.translate(x, y);
    paintView(p, placed, false);
  }
}

void paintView(QPainter& p, const DCPlacedView& v, bool hovered, const DCViewNode* pressedInline) {
  const DCViewNode& n = *v.node;
  if (n.kind == "richtext" && v.text) {
    if (n.decoration) paintDecoration(p, *n.decoration, v.rect);
    DCRichTextLayout::paint(
        p, *v.text, v.rect.x(), v.rect.y(), v.rect.width(),
        [&p, pressedInline](const DCViewNode& node, double x, double y, double w, double h) {
          // The highlight lies under what the tap area shows.
          if (&node == pressedInline) p.fillRect(QRectF(x, y, w, h), argb(kPressHighlight));
          paintInline(p, node, x, y, w, h);
        });
    return;
  }
  if (n.kind == "button") {
    paintButton(p, n, v.rect, hovered);
    return;
  }
  if (n.kind == "image") {
    paintImage(p, n, v.rect, hovered);
    return;
  }
  const bool hoverFill = hovered && !n.hoverBackground.empty();
  if (n.decoration) {
    // The hover colour takes the place of the background, not a layer on it.
    DCDecoration resting = *n.decoration;
    if (hoverFill) resting.fill.reset();
    paintDecoration(p, resting, v.rect);
  }
  if (hoverFill) {
    const uint32_t color = IDCAbilityNumColorParser::parseColorStatic(n.hoverBackground);
    p.fillPath(roundedPath(v.rect, n.decoration ? n.decoration->radius : std::nullopt),
               argb(color));
  }
  if (hovered && n.hoverWidget) n.hoverWidget->paintHoverFrame(p, v.rect);
  if (hovered && n.hoverContainer) DesktopHoverContainer::paintHoverBox(p, v.rect);
  if (n.kind == "line") {
    p.fillRect(QRectF(v.rect.x(), v.rect.y(), v.rect.width(), 1), argb(n.color.value_or(0)));
  } else if (n.kind == "progress_bar") {
    paintProgressBar(p, n, v.rect);
  } else if (!n.text.empty() && n.kind != "column" && n.kind != "row" && n.kind != "wrap") {
    p.setFont(textFont(kTextSize));
    p.setPen(argb(n.color.value_or(kTextColor)));
    p.drawText(v.rect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
               QString::fromStdString(n.text));
  }
}

// Whether a point lies on the part of the view that shows.
bool hits(const DCPlacedView& v, const QPointF& point) {
  return v.rect.contains(point) && (!v.clip || v.clip->contains(point));
}

// A thumb along `length` of a viewport whose content is `content` long.
std::optional<std::pair<double, double>> thumb(double length, double content, double offset) {
  if (content <= length + 0.5 || length <= 0) return std::nullopt;
  const double size =
      std::clamp(length * length / content, std::min(kThumbMinLength, length), length);
  const double at = (length - size) * std::clamp(offset / (content - length), 0.0, 1.0);
  return std::pair<double, double>{at, size};
}

// The thumb of a scrolled area along one axis, when it has one.
std::optional<QRectF> thumbRect(const DCPlacedView& v, bool horizontal) {
  const DCViewNode& n = *v.node;
  const QRectF& port = v.viewport;
  if (n.kind != "scroll") return std::nullopt;
  if (n.fixedThumb) {
    const auto& f = *n.fixedThumb;
    const double extent = v.content.width() - port.width();
    if (!f.visible || !horizontal || !n.scrollX || port.width() <= f.length || extent <= 0)
      return std::nullopt;
    const double track = port.width() - f.length;
    const double offset = std::clamp(n.scrollX->offset(), 0.0, extent);
    return QRectF(port.x() + offset / extent * track,
                  port.bottom() + f.reserve - f.bottomGap - f.thickness, f.length, f.thickness);
  }
  if (!n.scrollBars) return std::nullopt;
  if (horizontal) {
    if (!n.scrollX) return std::nullopt;
    const auto t = thumb(port.width(), v.content.width(), n.scrollX->offset());
    if (!t) return std::nullopt;
    return QRectF(port.x() + t->first, port.bottom() - kThumbThickness, t->second, kThumbThickness);
  }
  if (!n.scrollY) return std::nullopt;
  const auto t = thumb(port.height(), v.content.height(), n.scrollY->offset());
  if (!t) return std::nullopt;
  return QRectF(port.right() - kThumbThickness, port.y() + t->first, kThumbThickness, t->second);
}

// Where a press grabs the thumb: a fixed thumb's drag area reaches 10 above
// it and 4 below it.
std::optional<QRectF> thumbGrabRect(const DCPlacedView& v, bool horizontal) {
  auto r = thumbRect(v, horizontal);
  if (r && v.node->fixedThumb) r->adjust(0, -10, 0, 4);
  return r;
}

void paintScrollBars(QPainter& p, const DCPlacedView& v) {
  const auto& fixed = v.node->fixedThumb;
  const ScrollBarPainter painter(fixed ? fixed->color : kThumbColor,
                                 fixed ? fixed->radius : kThumbThickness / 2);
  p.save();
  if (v.clip) p.setClipRect(*v.clip, Qt::IntersectClip);
  for (const bool horizontal : {true, false}) {
    if (const auto r = thumbRect(v, horizontal)) painter.paint(p, *r);
  }
  p.restore();
}

// Every inline view a text shows (its pieces, its overlay, the text below
// it) and what those views hold, for the pictures they load.
void forEachInlineView(const DCRichText& text, const std::function<void(DCViewNode&)>& visit) {
  std::function<void(DCViewNode&)> tree = [&](DCViewNode& node) {
    visit(node);
    for (const auto& child : node.children)
      if (child) tree(*child);
    if (node.background) tree(*node.background);
    if (node.richText) forEachInlineView(*node.richText, visit);
  };
  for (const auto* pieces : {&text.pieces, &text.overlay})
    for (const auto& piece : *pieces)
      if (piece.view) tree(*piece.view);
  if (text.below) forEachInlineView(*text.below, visit);
}

}  // namespace

std::vector<DCPlacedView> layoutCardView(const DCViewNode& root, double width,
                                         DCMeasureCache* sizes) {
  std::vector<DCPlacedView> out;
  if (root.hidden) return out;
  // A layout inside another (an inline view painted in its own box, a copy
  // on the stack) keeps sizes of its own: addresses of copies come back.
  DCMeasureCache local;
  DCMeasureCache* const enclosing = activeSizes;
  activeSizes = sizes ? sizes : &local;
  struct Restore {
    DCMeasureCache* previous;
    ~Restore() { activeSizes = previous; }
  } restore{enclosing};
  const QSizeF outer = measureOuter(root, width, 0);
  place(root,
        QRectF(root.margins.left, root.margins.top,
               std::max(0.0, (root.width ? outer.width() : width) - horizontalMargins(root)),
               std::max(0.0, outer.height() - verticalMargins(root))),
        0, out);
  return out;
}

double cardViewNaturalWidth(const DCViewNode& root, double maxWidth) {
  if (root.hidden) return 0;
  DCMeasureCache local;
  DCMeasureCache* const enclosing = activeSizes;
  activeSizes = &local;
  const double width = measureOuter(root, maxWidth, 0).width();
  activeSizes = enclosing;
  return std::min(width, maxWidth);
}

double cardViewHeight(const std::vector<DCPlacedView>& placed) {
  if (placed.empty()) return 0;
  const DCViewNode& root = *placed.front().node;
  return placed.front().rect.bottom() + root.margins.bottom;
}

DCCardView::DCCardView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DCCardView"));
  setMouseTracking(true);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

DCCardView::~DCCardView() {
  // The hover box's tooltip lives in the window, not in this view.
  delete boxTip_.data();
  for (const auto& v : placed_) {
    if (!v.node->key.empty()) DCUtils::removeRect(v.node->key);
  }
}

void DCCardView::pointerEntered(const DCPlacedView& v) {
  const DCViewNode& n = *v.node;
  if (n.onHoverEnter) n.onHoverEnter();
  if (n.hoverWidget) n.hoverWidget->pointerEntered(inWindow(v.rect));
  if (n.hoverContainer && !n.hoverContainer->message.isEmpty()) {
    delete boxTip_.data();
    boxTip_ = new WindowTooltip(n.hoverContainer->message, window());
    boxTip_->placeFor(inWindow(v.rect).toAlignedRect(), DesktopHoverContainer::kTooltipOffset);
    boxTip_->raise();
    boxTip_->show();
  }
}

void DCCardView::pointerExited(const DCPlacedView& v, bool goingAway) {
  const DCViewNode& n = *v.node;
  if (n.onHoverExit && !goingAway) n.onHoverExit();
  if (n.hoverWidget) n.hoverWidget->pointerExited();
  if (n.hoverContainer) delete boxTip_.data();
}

QRectF DCCardView::inWindow(const QRectF& rect) const {
  return QRectF(QPointF(mapTo(window(), QPoint(0, 0))) + rect.topLeft(), rect.size());
}

void DCCardView::setRoot(DCViewPtr root) {
  for (auto it = hovered_.rbegin(); it != hovered_.rend(); ++it)
    pointerExited(placed_[*it], true);
  hovered_.clear();
  showTip(nullptr);
  if (hoveredPiece_ && hoveredPiece_->onHoverExit) hoveredPiece_->onHoverExit();
  hoveredPiece_ = nullptr;
  for (const auto& v : placed_) {
    if (!v.node->key.empty()) DCUtils::removeRect(v.node->key);
  }
  root_ = std::move(root);
  // The focus stays on the control of the same key in the new build.
  focusedNode_ = nullptr;
  relayout();
  updateGeometry();
  // The new views under the pointer are entered once they are laid out,
  // out of whatever handler brought the new build.
  if (pointer_) {
    QPointer<DCCardView> self(this);
    engine::post([self] {
      if (self && self->pointer_) self->updateHover(*self->pointer_);
    });
  }
}

void DCCardView::followFocus() {
  if (!focusedKey_.empty() && !focused()) {
    focusedNode_ = nullptr;
    for (const DCViewNode* n : focusables())
      if (n->key == focusedKey_) focusedNode_ = n;
    if (!focusedNode_) focusedKey_.clear();
  }
  updateFocusPolicy();
}

std::vector<const DCViewNode*> DCCardView::focusables() const {
  std::vector<const DCViewNode*> out;
  for (const auto& v : placed_)
    if (v.node->focusable && v.node->onTap && !v.node->hidden) out.push_back(v.node);
  return out;
}

const DCViewNode* DCCardView::focused() const {
  for (const auto& v : placed_)
    if (v.node == focusedNode_) return focusedNode_;
  return nullptr;
}

void DCCardView::updateFocusPolicy() {
  // Only Tab brings the focus here, and only when a control can take it.
  setFocusPolicy(focusables().empty() ? Qt::NoFocus : Qt::TabFocus);
}

bool DCCardView::moveFocus(bool next) {
  ensureLayout();
  const auto all = focusables();
  if (all.empty()) return false;
  auto at = std::find(all.begin(), all.end(), focused());
  const DCViewNode* to = nullptr;
  if (at == all.end()) {
    to = next ? all.front() : all.back();
  } else if (next && at + 1 != all.end()) {
    to = *(at + 1);
  } else if (!next && at != all.begin()) {
    to = *(at - 1);
  }
  focusedNode_ = to;
  focusedKey_ = to ? to->key : std::string();
  update();
  return to != nullptr;
}

void DCCardView::focusInEvent(QFocusEvent* event) {
  if (event->reason() == Qt::BacktabFocusReason) {
    focusedNode_ = nullptr;
    moveFocus(false);
  } else if (!focused()) {
    moveFocus(true);
  }
  update();
  QWidget::focusInEvent(event);
}

void DCCardView::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

bool DCCardView::focusNextPrevChild(bool next) {
  // Tab walks the card's controls before it leaves the card.
  if (hasFocus() && moveFocus(next)) return true;
  focusedNode_ = nullptr;
  focusedKey_.clear();
  return QWidget::focusNextPrevChild(next);
}

QSize DCCardView::sizeHint() const {
  const int w = width() > 0 ? width() : 360;
  return {w, heightForWidth(w)};
}

int DCCardView::heightForWidth(int width) const {
  if (!root_) return 0;
  return static_cast<int>(std::ceil(cardViewHeight(layoutCardView(*root_, width))));
}

const std::vector<DCPlacedView>& DCCardView::placedViews() {
  ensureLayout();
  return placed_;
}

void DCCardView::ensureLayout() {
  if (laidWidth_ != width()) relayout();
}

void DCCardView::relayout(bool keepSizes) {
  laidWidth_ = width();
  if (!keepSizes) sizes_.sizes.clear();
  bool rebuilt = false;
  for (int pass = 0;; ++pass) {
    // A view that changed its subtree may have new views at old addresses.
    if (pass > 0) sizes_.sizes.clear();
    placed_ = root_ ? layoutCardView(*root_, width(), &sizes_) : std::vector<DCPlacedView>{};
    hoveredPiece_ = nullptr;
    // Hover indices belong to the layout they were taken in.
    hovered_.erase(std::remove_if(hovered_.begin(), hovered_.end(),
                                  [this](size_t i) { return i >= placed_.size(); }),
                   hovered_.end());
    hookScrollPositions();
    if (pass + 1 >= kMaxSettlingLayouts || !reportLayout()) break;
    rebuilt = true;
  }
  followFocus();
  hookLiveTexts();
  showEmbedded();
  hookSelectionAreas();
  publishRects();
  fetchNetworkImages();
  update();
  if (rebuilt) updateGeometry();
}

bool DCCardView::reportLayout() {
  bool changed = false;
  // Children first: a view may rebuild its subtree from what they measured,
  // after which only its own entry and those before it are read.
  for (auto it = placed_.rbegin(); it != placed_.rend(); ++it) {
    const DCViewNode& n = *it->node;
    // A hover frame tells the card engine where it is after every layout.
    if (n.hoverWidget && !n.hoverWidget->viewId.empty())
      n.hoverWidget->reportPosition(inWindow(it->rect));
    if (!n.onLaidOut) continue;
    const QPoint origin = mapTo(window(), it->rect.topLeft().toPoint());
    if (n.onLaidOut(QRectF(origin, it->rect.size()))) changed = true;
  }
  return changed;
}

void DCCardView::hookScrollPositions() {
  QPointer<DCCardView> self(this);
  auto moved = [self] {
    if (self) self->relayout(true);
  };
  for (const auto& v : placed_) {
    const DCViewNode& n = *v.node;
    if (n.kind != "scroll") continue;
    if (n.scrollX) {
      n.scrollX->setMaxExtent(v.content.width() - v.viewport.width());
      n.scrollX->viewChanged = moved;
    }
    if (n.scrollY) {
      n.scrollY->setMaxExtent(v.content.height() - v.viewport.height());
      n.scrollY->viewChanged = moved;
    }
  }
}

void DCCardView::fetchNetworkImages() {
  QPointer<DCCardView> self(this);
  auto fetch = [self](const DCViewNode& n) {
    if (n.imageUrl.empty() || DCNetworkImages::image(n.imageUrl) ||
        DCNetworkImages::failed(n.imageUrl)) {
      return;
    }
    const std::string url = n.imageUrl;
    DCNetworkImages::fetch(url, n.imageAuth, [self, url] {
      if (self) self->networkImageArrived(url);
    });
  };
  for (const auto& v : placed_) {
    fetch(*v.node);
    // Pictures inside a text too: a link's icon, an image item.
    if (v.text) forEachInlineView(*v.text, fetch);
    // A local animated picture moves: each new frame is drawn.
    if (v.node->kind == "image" && v.node->imageUrl.empty() && !v.node->imagePath.empty()) {
      if (QMovie* movie = cachedMovie(v.node->imagePath)) {
        connect(movie, &QMovie::frameChanged, this, qOverload<>(&QWidget::update),
                Qt::UniqueConnection);
      }
    }
  }
}

void DCCardView::networkImageArrived(const std::string& url) {
  const QImage* image = DCNetworkImages::image(url);
  if (image && !image->isNull() && root_) {
    // The first picture fixes the ratio and ends the placeholder, for this
    // card and (through the cache) the next card of the address.
    const double ratio = static_cast<double>(image->width()) / image->height();
    bool measured = false, loaded = false;
    auto arrived = [&](DCViewNode& n) {
      if (n.imageUrl != url) return;
      if (n.imageMeasure) {
        n.imageRatio = ratio;
        n.imageMeasure = false;
        measured = true;
      }
      if (n.imagePlaceholder) {
        n.imagePlaceholder = false;
        loaded = true;
      }
    };
    std::vector<DCViewNode*> stack{root_.get()};
    while (!stack.empty()) {
      DCViewNode* n = stack.back();
      stack.pop_back();
      arrived(*n);
      for (const auto& c : n->children) {
        if (c) stack.push_back(c.get());
      }
      if (n->background) stack.push_back(n->background.get());
    }
    // The pictures of the texts as they were laid out (live texts too).
    for (const auto& v : placed_)
      if (v.text) forEachInlineView(*v.text, arrived);
    auto& logic = DynamicEngineLogic::getInstance();
    if (measured) logic.saveOrUpdateCache("ratio_" + url, nlohmann::ordered_json{{"ratio", ratio}});
    if (loaded)
      logic.saveOrUpdateCache("loading_" + url, nlohmann::ordered_json{{"loading", true}});
  }
  relayout();
  updateGeometry();
}

void DCCardView::showEmbedded() {
  std::vector<QPointer<QWidget>> now;
  for (const auto& v : placed_) {
    if (!v.node->embedded) continue;
    QWidget* w = v.node->embedded->widget();
    if (!w) continue;
    if (w->parentWidget() != this) w->setParent(this);
    const QRect box = v.rect.toAlignedRect();
    w->setGeometry(box);
    // Inside a scrolled area only the part in view shows.
    const QRectF shown = v.clip ? v.clip->intersected(v.rect) : v.rect;
    if (shown.isEmpty()) {
      w->hide();
      continue;
    }
    if (shown != v.rect) {
      w->setMask(QRegion(shown.toAlignedRect().translated(-box.topLeft())));
    } else {
      w->clearMask();
    }
    w->show();
    now.emplace_back(w);
  }
  // Widgets of views the new tree no longer holds stay with their owners.
  for (const auto& w : embedded_) {
    if (w && std::find(now.begin(), now.end(), w) == now.end()) w->hide();
  }
  embedded_ = std::move(now);
}

void DCCardView::hookLiveTexts() {
  QPointer<DCCardView> self(this);
  // A live text tells of a change from inside its own tick or tap, and the
  // layout that follows replaces the texts (clocks and taps included) and
  // this very closure; so it runs on a later turn, once for all changes.
  auto changed = [self] {
    if (!self || self->liveChangePending_) return;
    self->liveChangePending_ = true;
    engine::post([self] {
      if (!self) return;
      self->liveChangePending_ = false;
      self->relayout();
      self->updateGeometry();
    });
  };
  std::function<void(const DCRichText&)> hookPieces = [&](const DCRichText& t) {
    for (const auto* list : {&t.pieces, &t.overlay}) {
      for (const auto& piece : *list) {
        if (piece.live) piece.live->changed = changed;
        if (piece.view && piece.view->live) piece.view->live->changed = changed;
        if (piece.view && piece.view->richText) hookPieces(*piece.view->richText);
      }
    }
    if (t.below) hookPieces(*t.below);
  };
  for (const auto& v : placed_) {
    if (v.node->live) v.node->live->changed = changed;
    if (v.node->embedded) v.node->embedded->changed = changed;
    if (v.text) hookPieces(*v.text);
  }
}

void DCCardView::publishRects() {
  // The controls are drawn here, not widgets: the window's input names them by key.
  QVariantMap tapTargets;
  for (const auto& v : placed_) {
    if (v.node->key.empty()) continue;
    DCUtils::setRect(v.node->key, this, v.rect);
    if (v.node->onTap) tapTargets.insert(QString::fromStdString(v.node->key), v.rect);
  }
  setProperty(engine::kTapTargetsProperty, tapTargets);
}

void DCCardView::paintEvent(QPaintEvent*) {
  ensureLayout();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const DCViewNode* focus = hasFocus() ? focused() : nullptr;
  const TapTarget pressed = pressedAt_ ? tapTargetAt(*pressedAt_) : TapTarget{};
  for (size_t i = 0; i < placed_.size(); ++i) {
    const bool hovered = std::find(hovered_.begin(), hovered_.end(), i) != hovered_.end();
    const DCPlacedView& v = placed_[i];
    const bool focusedHere = v.node == focus;
    // A focused button takes its highlight look; other controls a ring.
    const bool lit = hovered || (focusedHere && v.node->kind == "button");
    const DCViewNode* pressedInline =
        pressed.textView == v.node && v.text ? v.text->pieces[pressed.piece].view.get() : nullptr;
    if (v.clip || v.roundClip) {
      if (v.clip && !v.clip->intersects(v.rect)) continue;
      p.save();
      if (v.clip) p.setClipRect(*v.clip, Qt::IntersectClip);
      if (v.roundClip) p.setClipPath(*v.roundClip, Qt::IntersectClip);
      paintView(p, v, lit, pressedInline);
      if (v.node == pressed.view) p.fillRect(v.rect, argb(kPressHighlight));
      if (focusedHere && v.node->kind != "button") paintFocusRing(p, v.rect);
      p.restore();
    } else {
      paintView(p, v, lit, pressedInline);
      // Its children come later, over the highlight.
      if (v.node == pressed.view) p.fillRect(v.rect, argb(kPressHighlight));
      if (focusedHere && v.node->kind != "button") paintFocusRing(p, v.rect);
    }
  }
  for (const auto& v : placed_) {
    if (v.node->kind == "scroll" && (v.node->scrollBars || v.node->fixedThumb))
      paintScrollBars(p, v);
  }
  paintSelection(p);
  // The fade lies over everything the card holds.
  for (const auto& v : placed_) {
    if (v.node->rightFade) paintRightFade(p, v.rect);
  }
  // Pieces that follow where they are drawn hear it after the frame.
  for (const auto& v : placed_) {
    if (!v.text) continue;
    for (const auto& box : DCRichTextLayout::paintedPieces(*v.text, v.rect.width())) {
      const auto& piece = v.text->pieces[static_cast<size_t>(box.piece)];
      const QPointF origin = mapToGlobal(v.rect.topLeft() + QPointF(box.x, box.y));
      piece.onPainted(this, QRectF(origin, QSizeF(box.w, box.h)));
    }
  }
}

void DCCardView::resizeEvent(QResizeEvent*) { relayout(); }

void DCCardView::moveEvent(QMoveEvent*) {
  publishRects();
  // Views that tell the host where they are on screen tell it again.
  if (reportLayout()) relayout();
}

void DCCardView::updateHover(const QPointF& point) {
  ensureLayout();
  pointer_ = rect().contains(point.toPoint()) ? std::optional<QPointF>(point) : std::nullopt;
  std::vector<size_t> now;
  bool pointer = false;
  for (size_t i = 0; i < placed_.size(); ++i) {
    const DCViewNode& n = *placed_[i].node;
    if (!hits(placed_[i], point)) continue;
    if (n.hoverEvents || !n.hoverBackground.empty() || n.hoverWidget || n.hoverContainer ||
        n.highlightLook)
      now.push_back(i);
    // A view that takes no tap may still show the click cursor (a disabled
    // field), or the arrow over a clickable box (a disabled button).
    if (n.onTap || n.pointerCursor || n.ownCursor) pointer = n.pointerCursor;
  }
  for (auto it = hovered_.rbegin(); it != hovered_.rend(); ++it) {
    if (std::find(now.begin(), now.end(), *it) != now.end()) continue;
    pointerExited(placed_[*it]);
  }
  for (size_t i : now) {
    if (std::find(hovered_.begin(), hovered_.end(), i) != hovered_.end()) continue;
    pointerEntered(placed_[i]);
  }
  if (now != hovered_) update();
  hovered_ = std::move(now);
  const DCPlacedView* tipped = nullptr;
  for (const auto& v : placed_) {
    if (!v.node->tooltip.empty() && hits(v, point)) tipped = &v;
  }
  showTip(tipped);
  const DCInlinePiece* piece = nullptr;
  for (const auto& v : placed_) {
    if (v.text && !v.node->ignoresPointer && hits(v, point)) {
      if (auto* hit = DCRichTextLayout::pieceAt(*v.text, v.rect.width(), point.x() - v.rect.x(),
                                                point.y() - v.rect.y()))
        piece = hit;
    }
  }
  if (piece != hoveredPiece_) {
    if (hoveredPiece_ && hoveredPiece_->onHoverExit) hoveredPiece_->onHoverExit();
    hoveredPiece_ = piece;
    if (piece && piece->onHoverEnter) piece->onHoverEnter();
  }
  if (piece && piece->onHoverMove) piece->onHoverMove();
  if (piece && piece->onTap) pointer = piece->clickCursor;
  // A piece that asks for the text cursor has it over whatever lies beneath.
  bool beam = piece && piece->textCursor && !piece->clickCursor;
  // A fixed thumb's drag area shows the hand.
  for (const auto& v : placed_) {
    const auto grab = v.node->fixedThumb ? thumbGrabRect(v, true) : std::nullopt;
    if (grab && hits(v, point) && grab->contains(point)) {
      pointer = true;
      beam = false;
    }
  }
  setCursor(beam ? Qt::IBeamCursor : pointer ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void DCCardView::mousePressEvent(QMouseEvent* event) {
  drag_.reset();
  // A press puts a hover box's tooltip away.
  delete boxTip_.data();
  if (event->button() == Qt::RightButton) {
    selectionPress(event);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  ensureLayout();
  // A thumb under the pointer is dragged; the innermost one wins.
  for (const auto& v : placed_) {
    for (const bool horizontal : {true, false}) {
      const auto r = thumbRect(v, horizontal);
      const auto grab = thumbGrabRect(v, horizontal);
      if (!r || !hits(v, event->position()) || !grab->contains(event->position())) continue;
      const double port = horizontal ? v.viewport.width() : v.viewport.height();
      const double content = horizontal ? v.content.width() : v.content.height();
      const double travel = port - (horizontal ? r->width() : r->height());
      ThumbDrag d;
      d.position = horizontal ? v.node->scrollX : v.node->scrollY;
      d.horizontal = horizontal;
      d.startPointer = horizontal ? event->position().x() : event->position().y();
      d.startOffset = d.position->offset();
      // The thumb follows the pointer: its travel spans the content's.
      d.scale = travel > 0 ? (content - port) / travel : 0;
      d.fixed = static_cast<bool>(v.node->fixedThumb);
      d.lastPointer = d.startPointer;
      d.track = travel;
      drag_ = d;
    }
  }
  if (drag_) return;
  pressedAt_ = event->position();
  if (tapTargetAt(*pressedAt_).showsPress()) update();
  selectionPress(event);
}

DCCardView::TapTarget DCCardView::tapTargetAt(const QPointF& point) const {
  TapTarget target;
  for (const auto& v : placed_) {
    if (!hits(v, point) || v.node->ignoresPointer) continue;
    if (v.node->onTap) {
      target.tap = v.node->onTap;
      target.textView = nullptr;
      target.view = v.node->pressFeedback ? v.node : nullptr;
    }
    if (!v.text) continue;
    const QPointF at = point - v.rect.topLeft();
    const auto* piece = DCRichTextLayout::pieceAt(*v.text, v.rect.width(), at.x(), at.y());
    if (!piece || !piece->onTap) continue;
    target.tap = piece->onTap;
    target.textView = nullptr;
    target.view = nullptr;
    const auto& pieces = v.text->pieces;
    if (piece->pressFeedback && !pieces.empty() && piece >= pieces.data() &&
        piece < pieces.data() + pieces.size()) {
      target.textView = v.node;
      target.piece = static_cast<int>(piece - pieces.data());
    }
  }
  return target;
}

void DCCardView::mouseMoveEvent(QMouseEvent* event) {
  // A press that wanders off is no tap any more.
  if (pressedAt_ && QLineF(*pressedAt_, event->position()).length() > kTapSlop) {
    if (tapTargetAt(*pressedAt_).showsPress()) update();
    pressedAt_.reset();
  }
  if (drag_ && (event->buttons() & Qt::LeftButton)) {
    const double pointer = drag_->horizontal ? event->position().x() : event->position().y();
    // Held here: the move lays the card out again.
    const auto position = drag_->position;
    double to = drag_->startOffset + (pointer - drag_->startPointer) * drag_->scale;
    if (drag_->fixed) to = fixedThumbDragged(*drag_, pointer);
    // A drag is one scroll: it starts with its first move.
    if (!drag_->moved && position->clamped(to) != position->offset()) {
      drag_->moved = true;
      position->scrollStarted();
    }
    position->jumpTo(to);
    return;
  }
  if (selectionMove(event)) return;
  updateHover(event->position());
}

double DCCardView::fixedThumbDragged(ThumbDrag& drag, double pointer) {
  const double dx = pointer - drag.lastPointer;
  drag.lastPointer = pointer;
  const DCScrollPosition& position = *drag.position;
  const double extent = position.maxExtent().value_or(0);
  if (extent <= 0 || drag.track <= 0) return position.offset();
  // The thumb lies where the offset puts it; a move past an end is lost, so
  // the first move back brings the thumb back.
  const double thumb = std::clamp(position.offset(), 0.0, extent) / extent * drag.track;
  const double moved = std::clamp(thumb + dx, 0.0, drag.track);
  return moved / drag.track * extent;
}

void DCCardView::leaveEvent(QEvent*) { updateHover(QPointF(-1, -1)); }

void DCCardView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    selectionRelease(event);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  const std::optional<QPointF> pressedAt = std::exchange(pressedAt_, std::nullopt);
  ensureLayout();
  const TapTarget target = pressedAt ? tapTargetAt(*pressedAt) : TapTarget{};
  if (target.showsPress()) update();
  // The end of a thumb drag is no tap.
  if (drag_) {
    drag_.reset();
    return;
  }
  // Neither is the end of a text selection.
  if (selectionRelease(event)) return;
  // Only a press that stayed within reach taps, and what it went down on:
  // a press elsewhere that ends on a view is none of the view's.
  if (!pressedAt || QLineF(*pressedAt, event->position()).length() > kTapSlop) return;
  // The handler may rebuild the card and replace this tree.
  if (target.tap) target.tap();
}

void DCCardView::wheelEvent(QWheelEvent* event) {
  ensureLayout();
  QPointF delta = event->pixelDelta();
  if (delta.isNull()) delta = QPointF(event->angleDelta()) / 120.0 * kWheelNotch;
  // A vertical wheel with Shift scrolls sideways, as elsewhere on the desktop.
  if (event->modifiers() & Qt::ShiftModifier && delta.x() == 0) delta = {delta.y(), 0};
  const QPointF at = event->position();
  // The innermost area under the pointer that can still move takes each axis;
  // at its end the wheel goes on to the areas round it and then the chat.
  // Held here: the positions outlive a relayout that the first move causes,
  // the tree that holds them may not.
  std::shared_ptr<DCScrollPosition> horizontal, vertical;
  double byX = 0;
  // Whether `horizontal` takes the vertical step (a horizontal list).
  bool verticalSideways = false;
  auto canMove = [](const DCScrollPosition& p, double by) {
    const double max = p.maxExtent().value_or(0);
    return (by < 0 && p.offset() < max) || (by > 0 && p.offset() > 0);
  };
  // Outer areas come first: the innermost one that can move takes each step.
  for (const auto& v : placed_) {
    const DCViewNode& n = *v.node;
    if (n.kind != "scroll" || !hits(v, at) || !v.viewport.contains(at)) continue;
    const bool sideways = n.wheelSideways && delta.y() != 0;
    const double x = sideways ? delta.y() : delta.x();
    if (n.scrollX && x != 0 && canMove(*n.scrollX, x)) {
      horizontal = n.scrollX;
      byX = x;
      verticalSideways = sideways;
      if (sideways) vertical.reset();
    }
    if (n.scrollY && delta.y() != 0 && canMove(*n.scrollY, delta.y())) {
      vertical = n.scrollY;
      if (verticalSideways) horizontal.reset();
      verticalSideways = false;
    }
  }
  if (!horizontal && !vertical) {
    event->ignore();
    return;
  }
  // Each step that moves an area is a scroll of its own.
  auto step = [](const std::shared_ptr<DCScrollPosition>& p, double by) {
    if (p->clamped(p->offset() - by) == p->offset()) return;
    p->scrollStarted();
    p->jumpTo(p->offset() - by);
  };
  if (horizontal) step(horizontal, byX);
  if (vertical) step(vertical, delta.y());
  event->accept();
}

const WindowTooltip* DCCardView::shownBoxTip() const { return boxTip_.data(); }

const QLabel* DCCardView::shownTip() const { return tip_ && tip_->isVisible() ? tip_ : nullptr; }

void DCCardView::showTip(const DCPlacedView* view) {
  const DCViewNode* node = view ? view->node : nullptr;
  if (node == tipNode_ && (!node || shownTip())) return;
  tipNode_ = node;
  if (!node) {
    if (tip_) tip_->hide();
    return;
  }
  if (!tip_) {
    tip_ = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
    tip_->setAttribute(Qt::WA_TranslucentBackground);
    // A card's text is shown as it stands, never read as markup.
    tip_->setTextFormat(Qt::PlainText);
    tip_->setWordWrap(true);
    tip_->setMaximumWidth(320);
    tip_->setStyleSheet(QStringLiteral(
        "QLabel { background: #2F343D; color: white; border-radius: 4px; padding: 6px 8px;"
        " font-size: 12px; }"));
  }
  tip_->setText(QString::fromStdString(node->tooltip));
  tip_->adjustSize();
  // Centred above the view, 10 px away.
  const QPoint top = mapToGlobal(QPointF(view->rect.center().x(), view->rect.top()).toPoint());
  tip_->move(top.x() - tip_->width() / 2, top.y() - 10 - tip_->height());
  tip_->show();
}
