/*
 * Turns an image element's attributes into a tree of view nodes and supplies the rules that go
 * with it: which local names may be opened, how large the box is, and which HTTP headers a picture
 * needs. The build first settles on one source text; when that is empty it falls back to a
 * resource image, then to a file path. Foreground pictures, hover and tap handling and flex
 * settings are then laid around that node in this order, each step working on the outermost node
 * so far. Ratios, loading flags and headers are read from the engine's cache under prefixed keys.
 */
#include "app/im/card_views/dc_image_view.h"

#include <QDir>
#include <QString>
#include <cmath>

#include "app/im/card_views/dc_embedded_view.h"
#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_num_color_parser.h"
#include "app/im/cards/text_link_util.h"
#include "app/services/cookie_utils.h"
#include "app/services/log_util.h"
#include "app/shell/controls/desktop_hover_widget.h"
#include "app/shell/controls/image_loader.h"
#include "platform/redaction/log_redaction.h"

namespace {

constexpr char kTag[] = "DCImageView";
// Width divided by height, so a box 300 wide with no better ratio becomes 150 high.
constexpr double kDefaultRatio = 2.0;
constexpr double kPlaceholderHeight = 120;

// A mode that is unknown falls to "cover", as does "aspect_fill", the default that generateView
// passes.
std::string fitOf(const std::string& mode) {
  if (mode == "aspect_fit") return "contain";
  if (mode == "aspect_fillw_top") return "fill_width_top";
  return "cover";
}

// Corner radii read top left, top right, bottom left, bottom right; the
// views keep them clockwise.
IDCAbilityImageLoader::Radii clockwise(const IDCAbilityImageLoader::Radii& r) {
  // Only the bottom pair swaps: {1, 2, 3, 4} becomes {1, 2, 4, 3}.
  return {r[0], r[1], r[3], r[2]};
}

// A local picture laid over the image at its size, moving when it is
// animated; taps go through it to the image.
class ForegroundPicture : public DCEmbeddedView {
 public:
  ForegroundPicture(std::string path, double width, double height)
      : path_(std::move(path)), width_(width), height_(height) {}
  // The offered width is ignored: generateView makes these pictures only when both sides of the
  // image are fixed.
  QSizeF sizeFor(double) override { return {width_, height_}; }

 protected:
  QWidget* createWidget() override {
    ImageLoader loader = ImageLoader::filePath(QString::fromStdString(path_));
    loader.width = width_;
    loader.height = height_;
    loader.showGif = true;
    QWidget* picture = loader.build();
    // A loader that builds nothing is replaced by an empty widget, so the attribute below has a
    // target and the caller never gets null.
    if (!picture) picture = new QWidget;
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    return picture;
  }

 private:
  std::string path_;
  double width_, height_;
};

}  // namespace

DCImageView::DCImageView(CardXmlElement xml) : DCWidget(std::move(xml)) {
  if (!xml_) return;
  for (const char* name :
       {"src", "auth", "local", "local_path", "mode", "tint_color", "corner_radius", "tips",
        "hover_background_color", "foreground_img_local_paths", "loading"}) {
    putAttr(*xml_, name);
  }
}

// The copy is rebuilt from the XML alone; isBackground, tintColor and cachedRatio start again at
// their defaults.
std::shared_ptr<DCWidget> DCImageView::copy() const { return std::make_shared<DCImageView>(xml_); }

std::optional<std::string> DCImageView::localImageFile(const std::optional<std::string>& resDir,
                                                       const std::string& local) {
  if (local.empty() || local.find('\0') != std::string::npos) return std::nullopt;
  // A name may sit in a folder of the images, but ".." must not lead out of them.
  const QString clean = QDir::cleanPath(QString::fromStdString(local));
  // The check runs on the cleaned path, so detours are resolved first: "a/../b.png" becomes
  // "b.png" and passes, while "a/../../b.png" becomes "../b.png" and is refused. "." is refused
  // because it names the folder itself, not a picture.
  if (QDir::isAbsolutePath(clean) || clean == "." || clean == ".." || clean.startsWith("../")) {
    return std::nullopt;
  }
  return resDir.value_or("") + "/images/" + local;
}

QCoro::Task<std::optional<std::map<std::string, std::string>>> DCImageView::getHeaders(
    std::string url, std::string auth) {
  auto& engineLogic = DynamicEngineLogic::getInstance();
  const std::string key = "headers_" + url;
  // A cached entry that is not an object counts as a miss, and the headers are asked for again.
  if (auto cached = engineLogic.queryCacheContent(key); cached && cached->is_object()) {
    std::map<std::string, std::string> heads;
    for (const auto& [name, value] : cached->items()) {
      if (value.is_string()) heads[name] = value.get<std::string>();
    }
    co_return heads;
  }
  auto heads = co_await CookieUtils::getHeader(url);
  // No answer gives none and caches nothing.
  if (!heads) co_return std::nullopt;
  nlohmann::ordered_json kept = nlohmann::ordered_json::object();
  for (auto& [name, value] : *heads) {
    // Header names are case-insensitive, so "Cookie" and "cookie" both match. The loop variable is
    // a reference: the longer value lands in the returned map as well as in the cached one.
    if (!auth.empty() && QString::fromStdString(name).compare("cookie", Qt::CaseInsensitive) == 0) {
      value += ";" + DCUtils::buildCookieValue(auth);
    }
    kept[name] = value;
  }
  engineLogic.saveOrUpdateCache(key, kept);
  co_return heads;
}

// Width is settled first, because a missing height is derived from it. With no width, 50 percent,
// an offered width of 400 and ratio 2, the box is 200 by 100.
DCImageView::LayoutSize DCImageView::imageLayoutParams(std::optional<double> width,
                                                       std::optional<double> height, double ratio,
                                                       int64_t widthPercent, bool placeholderShown,
                                                       double maxWidth) {
  // The placeholder box wins over fixed sides, percentage and ratio.
  if (placeholderShown) return {maxWidth, kPlaceholderHeight};
  // Height is divided out below only when it is absent, and this line has then already replaced a
  // zero ratio, so that division never meets zero.
  if ((!height || *height == 0) && ratio == 0) ratio = kDefaultRatio;
  LayoutSize out;
  // An infinite width counts as not given and leaves the choice to the percentage; -1 there means
  // no percentage is set.
  if (width && std::isfinite(*width)) {
    out.width = width;
  } else if (widthPercent != -1 && std::isfinite(maxWidth)) {
    out.width = maxWidth * static_cast<double>(widthPercent) / 100;
  }
  if (height) {
    out.height = height;
  } else if (out.width) {
    out.height = *out.width / ratio;
  }
  // An infinite height is reported as absent, so the caller sees only finite heights or none.
  if (out.height && std::isinf(*out.height)) out.height.reset();
  return out;
}

DCViewPtr DCImageView::generateView(const LayoutParams& params, const DCMargins& margins,
                                    const ViewBuildArgs& args) {
  const auto& contents = args.contentMap();
  const int diff = args.diffKey;
  auto& engineLogic = DynamicEngineLogic::getInstance();
  const std::string mode = getStringAttrWithDiffkey("mode", diff, "aspect_fill", contents);
  const std::string tint = getStringAttrWithDiffkey("tint_color", diff, "", contents);
  if (!tint.empty()) tintColor = IDCAbilityNumColorParser::parseColorStatic(tint);

  std::string source;
  if (auto item = std::dynamic_pointer_cast<ImageItem>(getDCContentAttrByName("src", contents))) {
    // The MD5 is preferred to the URL when it is there and not empty. The chosen text also keys
    // the "ratio_" and "loading_" cache entries, so whoever writes those must use the same one.
    source = item->mMd5 && !item->mMd5->empty() ? *item->mMd5 : item->mUrl.value_or("");
  } else {
    source = getStringAttrWithDiffkey("src", diff, "", contents);
  }
  if (auto cached = engineLogic.queryCacheContent("ratio_" + source)) {
    if (cached->is_object() && cached->contains("ratio") && (*cached)["ratio"].is_number()) {
      cachedRatio = (*cached)["ratio"].get<double>();
    }
  }
  const auto radii = clockwise(IDCAbilityImageLoader::parseCornerRadius(
      getStringAttrWithDiffkey("corner_radius", diff, "", contents)));
  const int64_t widthPercent = getIntAttrWithDefault("width_percent", diff, -1, contents);
  const int64_t grow = getIntAttrWithDefault("grow", diff, 1, contents);
  const double w = params._width.value_or(0), h = params._height.value_or(0);
  // Zero and absent are treated alike from here on: both mean that the side is not fixed.
  const std::optional<double> width = w != 0 ? std::optional<double>(w) : std::nullopt;
  const std::optional<double> height = h != 0 ? std::optional<double>(h) : std::nullopt;

  auto view = std::make_shared<DCViewNode>();
  view->kind = "image";
  view->key = getWidgetId();
  view->imageFit = fitOf(mode);
  view->margins = margins;
  DCDecoration clip;
  clip.radius = radii;
  view->decoration = clip;
  const DynamicCardEngine* engine = args.chatInfo ? args.chatInfo->engine.get() : nullptr;

  if (!source.empty()) {
    double ratio = IDCAbilityNumColorParser::parseDouble(
        getStringAttrWithDiffkey("ratio", diff, "0", contents));
    // Measuring is asked for only when nothing else gives the shape: no ratio attribute, no
    // height, no cached ratio. With a cached 1.5 the node gets 1.5 and no measuring; without one
    // it starts at 2.0 and is measured. This must be decided before the next line overwrites the
    // zero.
    view->imageMeasure = ratio == 0 && !height && !cachedRatio;
    if (ratio == 0 && !height) ratio = cachedRatio.value_or(kDefaultRatio);
    const bool placeholder = getStringAttrWithDiffkey("loading", diff, "0", contents) == "1";
    bool loaded = false;
    if (placeholder) {
      if (auto entry = engineLogic.queryCacheContent("loading_" + source)) {
        loaded = entry->is_object() && entry->value("loading", false);
      }
    }
    // The width the parent offers is known at layout, where the box is sized.
    view->width = width;
    view->height = height;
    view->imageRatio = ratio;
    view->imageWidthPercent = widthPercent;
    // The placeholder needs loading="1" and ends once the cache entry for this source says that it
    // has loaded.
    view->imagePlaceholder = placeholder && !loaded;
    view->imageUrl = source;
    view->imageAuth = getStringAttrWithDiffkey("auth", diff, "", contents);
    if (!isBackground) view->tint = tintColor;
  } else {
    const std::string local = getStringAttrWithDiffkey("local", diff, "", contents);
    const std::string localPath = getStringAttrWithDiffkey("local_path", diff, "", contents);
    if (!local.empty()) {
      if (auto file = localImageFile(engine ? engine->resDir : std::nullopt, local)) {
        view->imagePath = *file;
        if (!isBackground) view->tint = tintColor;
      } else {
        LogUtil::waring(kTag, "local image leaves the resource folder: " + redactedExcerpt(local));
      }
    } else if (!localPath.empty()) {
      view->imagePath = localPath;
      // No scaling mode: the picture as an image view draws one without.
      view->imageFit = "scale_down";
    }
    // The shared hover frame: "tips" for the host's tooltip, a hover colour,
    // square corners, and the position reported under the instance's key.
    auto hover = std::make_shared<DesktopHoverWidget>();
    hover->tips = QString::fromStdString(getStringAttrWithDiffkey("tips", diff, "", contents));
    hover->showTips = !hover->tips.isEmpty();
    hover->hoverColor = QString::fromStdString(
        getStringAttrWithDiffkey("hover_background_color", diff, "", contents));
    // The same text is built again as positionKey for the click listener, so the two must stay
    // alike. Without an instance key, an element with key "pic" gives "null_pic".
    hover->viewId = args.instanceKey.value_or("null") + "_" + key.value_or("");
    view->hoverWidget = std::move(hover);
    view->width = width;
    view->height = height;
  }

  // Foreground pictures take the image's exact size, so they are skipped unless both sides are
  // fixed.
  if (width && height) {
    std::vector<std::string> paths;
    if (auto array = std::dynamic_pointer_cast<ArrayItem>(
            getDCContentAttrByName("foreground_img_local_paths", contents))) {
      for (const auto& item : array->items) {
        const auto* text = dynamic_cast<const TextItem*>(item.get());
        if (text && !text->content.empty()) paths.push_back(text->content);
      }
    }
    if (!paths.empty()) {
      // The pictures lie over the image, in order; the stack takes its margin.
      auto stack = std::make_shared<DCViewNode>();
      stack->kind = "stack";
      stack->margins = view->margins;
      // The margin has moved to the stack; left here too, it would be applied twice.
      view->margins = {};
      stack->children.push_back(view);
      for (const auto& path : paths) {
        auto picture = std::make_shared<DCViewNode>();
        picture->kind = "embedded";
        picture->stackAlign = "fill";
        picture->embedded = std::make_shared<ForegroundPicture>(path, *width, *height);
        stack->children.push_back(picture);
      }
      // From here the stack stands for the element, so hover, tap and flex cover the image and its
      // foreground together.
      view = stack;
    }
  }

  view = wrapHoverEvents(view, args);
  const std::string positionKey = args.instanceKey.value_or("null") + "_" + key.value_or("");
  const std::string clickUrl =
      !source.empty() ? source : getStringAttrWithDiffkey("local", diff, "", contents);
  // The tap is set after the hover wrapping, on whichever node that returned. The hand cursor
  // appears only when there is a listener.
  if (auto tap = getClickEventListener(clickUrl, args, false, positionKey)) {
    view->onTap = std::move(tap);
    view->pointerCursor = true;
  }

  // A background leaves before the flex settings but after the events, so it can still be clicked.
  if (isBackground) return view;
  // In a row the percentage is the flex share, and without a positive one the node's flex values
  // stay untouched. Elsewhere "grow" decides, with 1 as its default.
  if (args.inRow.value_or(false)) {
    if (widthPercent > 0) {
      view->flexFit = DCFlexFit::tight;
      view->flexShare = widthPercent;
    }
  } else if (grow >= 1) {
    // A tight fit makes the image fill its share, while a loose one lets it stay smaller.
    view->flexFit = mode == "aspect_fillw_top" ? DCFlexFit::tight : DCFlexFit::loose;
    view->flexShare = grow;
  }
  return view;
}
