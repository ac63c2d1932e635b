/*
 * Shows a card's list of files with their upload or download state and runs the transfers behind
 * it. generateView reads the element's attributes into a view, prefers a stored draft to the
 * content's list, and hands the view to a CustomFileSelectorState that outlives rebuilds of the
 * card when there is a card logic. That state owns the file records; an action or a transfer
 * answer changes a record, then announce() stores the draft, tells other views of the element over
 * the event bus and redraws. Transfers hold their record strongly and the state weakly, so an
 * answer can still be recorded after the state is gone. The view's own list is a copy that must be
 * refreshed after changes, because getUserInput submits from it.
 */
#include "app/im/card_views/dc_files_selector.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QUrl>
#include <QVariantAnimation>
#include <QWidget>
#include <map>
#include <nlohmann/json.hpp>

#include "app/im/card_views/dc_embedded_view.h"
#include "app/im/card_views/dc_selector_field.h"
#include "app/im/cards/card_events.h"
#include "app/im/cards/custom_radio_group.h"
#include "app/im/cards/dc_cloud_file_manager.h"
#include "app/im/cards/dc_interact_event.h"
#include "app/im/cards/dc_storage_util.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_rich_text.h"
#include "app/im/richtext/rich_text.h"
#include "app/l10n/s.h"
#include "app/l10n/window_text.h"
#include "app/services/api2_front_impl.h"
#include "app/services/log_util.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/desktop_hover_container.h"
#include "app/shell/controls/files_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/future.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

using json = nlohmann::ordered_json;

namespace {

constexpr const char* kTag = "DCFileContainer";
constexpr const char* kUploadTag = "DCUploadCloudFile";
constexpr const char* kFileIcon = "images/dynamic_card/dc_file.png";
constexpr const char* kAddIcon = "images/dynamic_card/dc_file_add.png";
constexpr const char* kEmptyIcon = "images/dynamic_card/icon_file_empty.png";
constexpr const char* kLoadingIcon = "images/dynamic_card/icon_file_loading.png";
constexpr uint32_t kTextColor = 0xFF11141A;
constexpr uint32_t kGreyColor = 0xFF878D99;

using Status = DCFileTransferStatus;

// An absent status equals none of the states, so a file without one counts as neither busy nor
// failed.
bool is(const std::optional<Status>& s, Status want) { return s && *s == want; }

DCViewPtr textNode(const std::string& text, double size, uint32_t color, bool withTip) {
  auto node = optionTextView(text, size, color, 1);
  if (withTip) node->tooltip = text;
  return node;
}

DCViewPtr imageNode(const std::string& asset, double side) {
  auto node = std::make_shared<DCViewNode>();
  node->kind = "image";
  node->imagePath = cardAssetPath(asset);
  node->imageFit = "contain";
  node->width = node->height = side;
  return node;
}

DCViewPtr row(std::vector<DCViewPtr> children) {
  auto node = std::make_shared<DCViewNode>();
  node->kind = "row";
  node->crossAxis = "center";
  node->children = std::move(children);
  return node;
}

// The keys are compared exactly with the file's type. A type that is not listed here gets the
// generic icon in getFileTypeIcon.
const std::map<std::string, std::string>& kindIcons() {
  static const std::map<std::string, std::string> icons = {
      {"IMAGE", "images/dynamic_card/icon_file_pic.png"},
      {"WORD", "images/dynamic_card/icon_file_word.png"},
      {"EXCEL", "images/dynamic_card/icon_file_excel.png"},
      {"PDF", "images/dynamic_card/icon_file_pdf.png"},
      {"PPT", "images/dynamic_card/icon_file_ppt.png"},
      {"TXT", "images/dynamic_card/icon_file_txt.png"}};
  return icons;
}

// Goes by the text after the last dot: "report.v2.pdf" is asked about as "pdf". A name without a
// dot has no preview, and "notes." is asked about with an empty extension.
bool previewable(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && DCCloudFileManager::isPreviewable(name.substr(dot + 1));
}

// Callbacks are made outside the coroutines: g++ 12 frees a lambda turned
// into a function object inside a co_await expression twice.
DCFileTransferCallback downloadAnswer(std::shared_ptr<DCFileEntry> entry,
                                      std::weak_ptr<CustomFileSelectorState> weak) {
  // The entry is held strongly, so the result is written even when the list has dropped it. The
  // state is held weakly, so a long download does not keep a closed card's list alive.
  return [entry, weak](const DCFileTransferResult& result, const std::optional<std::string>&) {
    entry->info.downloadStatus = result.status;
    entry->info.localFilePath = result.localFilePath;
    if (auto self = weak.lock()) self->announceChange();
  };
}

// Turns the callback style of the preview fetch into something a coroutine can wait for:
// runPreview awaits the future of the same completer.
DCPreviewCallback completing(engine::Completer<std::optional<std::string>> answered) {
  return [answered](const std::optional<std::string>& url) { answered.complete(url); };
}

// Toasts show after the current frame.
void toastLater(std::string text) {
  engine::post([text = std::move(text)] { ToastUtil::show(text); });
}

}  // namespace

// ---------------------------------------------------------------------------
// The busy kind icon: the empty page with the loading mark turning on it,
// one turn a second with the list's controller.

class CustomFileSelectorState::Spinner : public DCEmbeddedView {
 public:
  explicit Spinner(QVariantAnimation* controller) : controller_(controller) {}
  // The size does not depend on the width offered. It must agree with the 32 by 32 node made in
  // getFileTypeIcon and with the rectangle Face paints into.
  QSizeF sizeFor(double) override { return {32, 32}; }

 protected:
  QWidget* createWidget() override {
    auto* w = new Face(controller_);
    w->setObjectName(QStringLiteral("file_busy_icon"));
    return w;
  }

 private:
  class Face : public QWidget {
   public:
    explicit Face(QVariantAnimation* controller) : controller_(controller) {
      // Mouse events pass through to the widget beneath, so the turning icon does not take hover
      // or clicks from the card.
      setAttribute(Qt::WA_TransparentForMouseEvents);
      // With the widget as the context object, the connection ends when the widget is destroyed,
      // and no repaint is asked of a dead one.
      if (controller_)
        QObject::connect(controller_, &QVariantAnimation::valueChanged, this,
                         [this] { update(); });
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      // Both pictures are loaded at the first paint and shared by all spinners, since the
      // animation repaints many times a second.
      static const QImage empty(QString::fromStdString(cardAssetPath(kEmptyIcon)));
      static const QImage loading(QString::fromStdString(cardAssetPath(kLoadingIcon)));
      QPainter p(this);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRectF(0, 0, 32, 32), empty);
      const double angle = controller_ ? controller_->currentValue().toDouble() : 0;
      // The origin moves to the centre of the box before the rotation, so the mark turns about its
      // own middle. Its rectangle from -8 to 8 then covers 8 to 24 of the widget at angle 0.
      p.translate(16, 16);
      p.rotate(angle);
      p.drawImage(QRectF(-8, -8, 16, 16), loading);
    }

   private:
    // Guarded, because the widget can outlive the animation that the list's state deletes. The
    // mark is then drawn at angle 0.
    QPointer<QVariantAnimation> controller_;
  };
  QPointer<QVariantAnimation> controller_;
};

// The spinner maps use the entry's address purely as an identity and never read through it.
// buildContent refills them on each pass, which drops the addresses of files that have left the
// list.
struct CustomFileSelectorState::Internals {
  EventBus::Subscription subscription;
  // Owned by the state without a Qt parent. It is null until start() and is deleted in the state's
  // destructor.
  QVariantAnimation* controller = nullptr;
  std::shared_ptr<DCFieldRedraw> redraw;
  // The spinner of each busy file, kept across rebuilds so that it turns on.
  std::map<const DCFileEntry*, std::shared_ptr<Spinner>> spinners, previousSpinners;
};

// ---------------------------------------------------------------------------

DCFilesSelector::DCFilesSelector(CardXmlElement xml) : DCInputWidget(std::move(xml)) {
  logTag = kTag;
  if (!xml_) return;
  for (const char* name : {"title", "subTitle", "icon", "info", "limit_size", "limit_count",
                           "accept_type", "preview_type"})
    putAttr(*xml_, name);
}

std::shared_ptr<DCWidget> DCFilesSelector::copy() const {
  // Only the XML is handed over. The copy gets its view and state when its own generateView runs.
  return std::make_shared<DCFilesSelector>(xml_);
}

// Returns a reference to the one shared function, so assigning to it replaces how runOpen opens
// files everywhere.
std::function<bool(const std::string&)>& DCFilesSelector::fileOpener() {
  static std::function<bool(const std::string&)> opener = [](const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  };
  return opener;
}

// Throws on text that is not JSON and on a draft without a "file_items" array, so callers must
// expect an exception. An empty array is valid and gives an empty list. Elements that are not
// objects are skipped: a list of one object and one number gives one file.
std::vector<FileInfo> DCFilesSelector::restoreDraft(const std::string& text) {
  const json draft = bounded_json::parseOrThrow<json>(text);
  // The search is made only on an object. For other JSON the end iterator merely fills the
  // variable, and the test below stops at its first condition without reading it.
  const auto items = draft.is_object() ? draft.find("file_items") : draft.end();
  if (!draft.is_object() || items == draft.end() || !items->is_array())
    throw CardContentError("file draft without a \"file_items\" list");
  std::vector<FileInfo> out;
  for (const auto& item : *items) {
    // A status stored as running stays running: another view of the
    // element may still be carrying that transfer.
    if (item.is_object()) out.push_back(FileInfo::fromMap(item));
  }
  return out;
}

// True only when the content's "info" is a file list that carries a field map. A missing item or
// one of another type gives false through the null result of the cast.
bool DCFilesSelector::isRemoveInputDraft(int differKey, const DCContentMap& contents) const {
  auto* item = dynamic_cast<const FilesItem*>(getDCContentAttrWithDiffKey("info", differKey, contents).get());
  return item && item->fieldMap.has_value();
}

DCViewPtr DCFilesSelector::generateView(const LayoutParams& params, const DCMargins& margins,
                                        const ViewBuildArgs& args) {
  (void)params;
  const auto& contents = args.contentMap();
  const int diff = args.diffKey;
  auto view = std::make_shared<CustomFileSelector>();
  view->icon = getStringAttrWithDiffkey("icon", diff, "", contents);
  view->title = getStringAttrWithDiffkey("title", diff, "", contents);
  view->subTitle = getStringAttrWithDiffkey("subTitle", diff, "", contents);
  // A missing "state" means upload. Any value other than "0" makes this a download list, which has
  // no add button and different actions per file.
  view->isUpload = getStringAttrWithDiffkey("state", diff, "0", contents) == "0";
  if (auto* item = dynamic_cast<const FilesItem*>(getDCContentAttrWithDiffKey("info", diff, contents).get()))
    files = item->files;
  draft = getIntAttrWithDefault("draft", diff, 1, contents);
  const auto engine = args.chatInfo ? args.chatInfo->engine : nullptr;
  if (engine) {
    view->token = engine->getTagValue("interactivity_token").value_or("");
    view->agentId = engine->getTagValue("agent_id").value_or("");
  }
  // An empty text counts as no draft, but a stored draft with an empty list does win here and
  // leaves no files. Once the state has started, build() puts its own list into the view instead
  // of this one.
  if (const auto saved = queryDraft(); saved && !saved->empty()) {
    // A draft wins over the content's list.
    files = restoreDraft(*saved);
  }
  const DCFileLimits limits = fileLimitsOf(*this, diff, contents);
  view->limitSize = limits.sizeMiB;
  view->limitCount = limits.count;
  view->acceptType = getStringAttrWithDiffkey("accept_type", diff, "", contents);
  build_ = std::make_shared<DCInputBuild>();
  build_->takeArgs(args);
  build_->selectEvent = getEvent("select", engine.get(), contents);
  if (!build_->selectEvent) LogUtil::error(std::string(kTag) + "[DC_EVENT]", "select event is null!");
  view->appContainer = getStringAttrWithDiffkey("preview_type", diff, "app_container", contents) == "app_container";
  view->cardId = cardId;
  view->viewId = getWidgetId();
  view->files = files;
  view->persistent = persistentDraft();
  view->logic = args.logic;
  // Holds the build weakly, so the view does not keep it alive. A handler left over from an
  // earlier build does nothing once that build has been released.
  view->selectHandler = [build = std::weak_ptr<DCInputBuild>(build_), id = getWidgetId()] {
    if (auto b = build.lock()) b->runSelect("files:" + id);
  };
  view_ = view;

  // Must be the same on each rebuild, or the state with its running transfers would not be found
  // again. The instance part separates several showings of one element: id "f1" gives
  // "f1#f1#files" without an instance key and "f1#c2#files" with the key "c2".
  const std::string key = getWidgetId() + "#" + args.instanceKey.value_or(getWidgetId()) + "#files";
  auto state = DCViewStates::obtain<CustomFileSelectorState>(
      args.logic, key, [] { return std::make_shared<CustomFileSelectorState>(); });
  state_ = state;
  return wrapWidget(state->build(view), margins, args);
}

// Reads the view's copy of the list, not the state's records, so it sees what was last written to
// view_->files. Before a view exists the value is {"files":[]}, and an element without a key
// submits under an empty name.
std::optional<std::vector<InteractField>> DCFilesSelector::getUserInput() {
  json list = json::array();
  if (view_)
    for (const auto& f : view_->files) list.push_back(f.toSubmitMap());
  InteractField field;
  field.name = key.value_or("");
  field.value = bounded_json::dump(json{{"files", list}});
  LogUtil::waring(kTag, "id:" + field.name + ", InteractField:" + field.toString());
  return std::vector<InteractField>{field};
}

// ---------------------------------------------------------------------------

CustomFileSelectorState::CustomFileSelectorState() : in_(std::make_unique<Internals>()) {}

// The subscription goes first, so the bus no longer calls in for this state. The animation is
// stopped at once but deleted from the event loop; spinners that are still shown then see a null
// pointer.
CustomFileSelectorState::~CustomFileSelectorState() {
  in_->subscription.cancel();
  if (in_->controller) {
    in_->controller->stop();
    in_->controller->deleteLater();
  }
}

// The first call fills the records from the view. Later calls go the other way and overwrite the
// new view's list with the records, because those carry the progress of running transfers. The
// state must already be owned by a shared_ptr, since start() and the handlers take weak references
// to it.
DCViewPtr CustomFileSelectorState::build(std::shared_ptr<CustomFileSelector> view) {
  view_ = std::move(view);
  if (!started_) {
    for (const auto& f : view_->files) files_.push_back(std::make_shared<DCFileEntry>(DCFileEntry{f, nullptr}));
    start();
  } else {
    // The element's view reads the list this state holds.
    view_->files = fileInfos();
  }
  holder_ = std::make_shared<DCViewNode>();
  holder_->kind = "column";
  holder_->key = view_->viewId + "_files";
  holder_->fillsWidth = true;
  in_->redraw = std::make_shared<DCFieldRedraw>();
  holder_->live = in_->redraw;
  content_ = buildContent();
  holder_->children = {content_};
  // Nodes replaced by rebuild() are kept in retired_ until the holder has been laid out again, and
  // are released here. The weak reference avoids a cycle, as the state itself owns the holder.
  holder_->onLaidOut = [weak = weak_from_this()](const QRectF&) {
    if (auto self = weak.lock()) self->retired_.clear();
    return false;
  };
  return holder_;
}

// Runs once per state, from the first build. The animation goes from 0 to 360 degrees in 1000 ms
// and repeats without end, so a quarter of a second in, the mark stands at 90 degrees.
void CustomFileSelectorState::start() {
  started_ = true;
  in_->controller = new QVariantAnimation;
  in_->controller->setStartValue(0.0);
  in_->controller->setEndValue(360.0);
  in_->controller->setDuration(1000);
  in_->controller->setLoopCount(-1);
  in_->controller->start();
  in_->subscription = Api2FrontImpl::getEventBus().on<FileCompleteEvent>(
      [weak = weak_from_this()](const FileCompleteEvent& e) {
        // Only events for the same element count, and those this state fired itself are dropped by
        // their source. Without that test announce() would come back here, storing and rebuilding
        // a second time.
        auto self = weak.lock();
        if (self && self->view_ && e.viewId == self->view_->viewId && e.source != self.get())
          self->onFileComplete(e.files, e.completed);
      });
  // loadSelected: the draft store may open later than the first build.
  engine::detach([](std::weak_ptr<CustomFileSelectorState> weak) -> QCoro::Task<void> {
    // The weak pointer arrives as a parameter because parameters are copied into the coroutine's
    // frame. A capture would live in the temporary lambda, which is gone by the time the coroutine
    // resumes.
    auto self = weak.lock();
    if (!self || !self->view_) co_return;
    DynamicCardLogic* logic = self->view_->logic;
    // The strong reference is given up before the wait and taken again after it, so a card closed
    // while the store opens can be destroyed.
    self.reset();
    if (logic) co_await DCStorageUtil::instance().init(*logic);
    self = weak.lock();
    if (!self) co_return;
    const auto saved = DynamicEngineLogic::getInstance().queryInputDraft(
        self->view_->cardId, self->view_->viewId, self->view_->persistent);
    LogUtil::info(kTag, "loadSelected : " + saved.value_or(""));
    if (!saved || saved->empty()) co_return;
    const auto restored = DCFilesSelector::restoreDraft(*saved);
    // An empty draft leaves the current records alone, so the list from the first build stays.
    if (restored.empty()) co_return;
    self->takeList(restored);
    self->view_->files = self->fileInfos();
    self->rebuild();
  }(weak_from_this()));
}

std::vector<FileInfo> CustomFileSelectorState::fileInfos() const {
  std::vector<FileInfo> out;
  for (const auto& e : files_) out.push_back(e->info);
  return out;
}

// Replaces the list by `files`, in their order, while reusing the records that match. Records
// without a match leave the list; a transfer still holding one goes on writing to it unseen.
void CustomFileSelectorState::takeList(const std::vector<FileInfo>& files) {
  // A record of the same file (name and size) stays, so that the answer of
  // its running transfer still lands in the list.
  DCFileEntries next;
  // Each old record is given out once. With two files that are both "a.txt" of 10 bytes, the first
  // incoming one takes the first record and the second takes the other, instead of both sharing
  // one.
  std::vector<bool> used(files_.size(), false);
  for (const auto& f : files) {
    std::shared_ptr<DCFileEntry> kept;
    for (size_t i = 0; i < files_.size() && !kept; ++i) {
      if (!used[i] && files_[i]->info.name == f.name && files_[i]->info.size == f.size) {
        used[i] = true;
        kept = files_[i];
      }
    }
    if (kept) {
      // Status, id and path come from the incoming list. What stays is the record object, which
      // running callbacks point to, and its cancel token, which pause() needs.
      kept->info = f;
    } else {
      kept = std::make_shared<DCFileEntry>(DCFileEntry{f, nullptr});
    }
    next.push_back(std::move(kept));
  }
  files_ = std::move(next);
}

// Takes over a list announced elsewhere for this element. It stores the draft and redraws but does
// not fire the event again, so two views cannot keep answering each other.
void CustomFileSelectorState::onFileComplete(const std::vector<FileInfo>& files, bool completed) {
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft(
      view_->cardId, view_->viewId, DCUploadEvent::_createDraftData(files), view_->persistent);
  takeList(files);
  view_->files = fileInfos();
  rebuild();
  // The select handler runs only for an event marked as completed. announce() fires with false, so
  // changes passed between the lists do not run it once more in each view.
  if (completed && view_->selectHandler) view_->selectHandler();
}

void CustomFileSelectorState::saveDraft() {
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft(
      view_->cardId, view_->viewId, DCUploadEvent::_createDraftData(fileInfos()), view_->persistent);
}

// Call after each change of the records. The draft and the view's copy are written before the
// event is fired, so a listener that reads either one finds the new list.
void CustomFileSelectorState::announce() {
  saveDraft();
  view_->files = fileInfos();
  Api2FrontImpl::getEventBus().fire(FileCompleteEvent{view_->viewId, fileInfos(), false, this});
  rebuild();
}

void CustomFileSelectorState::rebuild() {
  if (!holder_) return;
  // The old nodes must survive this call: a tap on one of them can lead here directly, as with
  // pause or remove, and freeing the node would destroy the handler that is still running.
  retired_.insert(retired_.end(), holder_->children.begin(), holder_->children.end());
  content_ = buildContent();
  holder_->children = {content_};
  if (in_->redraw) in_->redraw->redraw();
}

// ---------------------------------------------------------------------------
// Actions.

QCoro::Task<void> CustomFileSelectorState::addFiles() {
  // Keeps the state alive while the file dialog is open, since addPicked is called on it
  // afterwards.
  auto self = shared_from_this();
  const auto view = view_;
  // Checked before the dialog opens: with a limit of 5, a list of 5 shows the toast and a list of
  // 4 still opens the dialog. The picks themselves are held against the limits in addPicked.
  if (static_cast<int64_t>(files_.size()) >= view->limitCount) {
    LogUtil::info(kUploadTag, "Hit Count Limit, limit count: " + std::to_string(view->limitCount) +
                                  ", current count: " + std::to_string(files_.size()));
    ToastUtil::showToast(WindowTexts().card_files_limit_reached());
    co_return;
  }
  if (!view->logic) co_return;
  const std::string accept = DCCloudFileManager::getAcceptType(view->acceptType);
  const json picked = co_await DynamicEngineLogic::getInstance().openFileSelector(accept, *view->logic);
  addPicked(picked);
}

void CustomFileSelectorState::addPicked(const json& picked) {
  if (!picked.is_array() || picked.empty()) return;
  DCFileLimits limits;
  limits.sizeMiB = view_->limitSize;
  limits.count = view_->limitCount;
  const std::vector<FileInfo> taken = takePickedFiles(picked, limits, fileInfos());
  // Shared by the uploads of one pick. It starts at the number of files taken, and each answer
  // takes one off whatever its status, so three files count 3, 2, 1, 0 and the select handler runs
  // at 0.
  auto batch = std::make_shared<int>(static_cast<int>(taken.size()));
  for (const auto& f : taken) {
    auto entry = std::make_shared<DCFileEntry>(DCFileEntry{f, nullptr});
    files_.push_back(entry);
    // The file is announced before its upload is started, so its row and the draft exist before an
    // answer can come.
    announce();
    upload(entry, batch);
  }
}

void CustomFileSelectorState::upload(std::shared_ptr<DCFileEntry> entry, std::shared_ptr<int> batch) {
  // A copy, because takeList may overwrite the record's data before the posted upload starts.
  const FileInfo f = entry->info;
  const std::string token = view_->token;
  std::weak_ptr<CustomFileSelectorState> weak = weak_from_this();
  // Started from the loop, so that every file shows before any answer, also
  // when an upload fails at once.
  engine::post([f, token, entry, batch, weak] {
    engine::detach(DCCloudFileManager::dcUploadCloudFile(
        f.name, f.size, f.type.value_or("OTHER"), token, f.localFilePath,
        [entry, batch, weak](const DCFileTransferResult& result, const std::optional<std::string>&) {
          // The record is updated before the state is looked up, so the result is kept in it even
          // when the list is gone. The draft and the handler need the living state.
          entry->info.uploadStatus = result.status;
          entry->info.id = result.fid;
          entry->info.localFilePath = result.localFilePath;
          auto self = weak.lock();
          if (!self) return;
          self->saveDraft();
          // A batch runs the handler after its last answer; a retry at once.
          const bool last = !batch || --*batch == 0;
          if (last && self->view_->selectHandler) self->view_->selectHandler();
          self->announce();
        }));
  });
}

// For an upload the status is reset here and no batch is passed, so the handler runs on the single
// answer. A download sets its own status in runDownload.
void CustomFileSelectorState::retry(const std::shared_ptr<DCFileEntry>& entry) {
  if (view_->isUpload) {
    entry->info.uploadStatus = Status::inProgress;
    announce();
    upload(entry, nullptr);
  } else {
    download(entry);
  }
}

// Builds the path to save under from the folder and the last part of the file's name. With folder
// "/save", both "a.txt" and "../../a.txt" give "/save/a.txt", and "x\\b.pdf" gives "/save/b.pdf".
// "docs/" has no last part and gives no path, as does an empty folder.
std::optional<std::string> CustomFileSelectorState::downloadTarget(const std::string& folder,
                                                                   const std::string& fileName) {
  const size_t cut = fileName.find_last_of("/\\");
  const std::string name = cut == std::string::npos ? fileName : fileName.substr(cut + 1);
  // "." and ".." name the folder itself and its parent, not a file, and a zero byte would end the
  // path early in system calls that take C strings.
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos ||
      folder.empty())
    return std::nullopt;
  const QString root = QDir::cleanPath(QString::fromStdString(folder));
  const QString target = QDir::cleanPath(root + "/" + QString::fromStdString(name));
  // The slash after the root matters: without it "/save2/a" would pass as lying in "/save". A root
  // of "/" already ends in one, and "//" would match no cleaned path.
  if (!target.startsWith(root == "/" ? root : root + "/")) return std::nullopt;
  return target.toStdString();
}

void CustomFileSelectorState::download(const std::shared_ptr<DCFileEntry>& entry) {
  engine::detach(runDownload(entry));
}

QCoro::Task<void> CustomFileSelectorState::runDownload(std::shared_ptr<DCFileEntry> entry) {
  auto self = shared_from_this();
  // Set and announced before the first wait, so the row turns busy at once and offers pause
  // instead of a second download.
  entry->info.downloadStatus = Status::inProgress;
  announce();
  const auto view = view_;
  // Not in a conditional expression: g++ 12 destroys the result twice.
  std::string folder;
  if (view->logic) folder = co_await DynamicEngineLogic::getInstance().getFileSavePath(*view->logic);
  const auto target = downloadTarget(folder, entry->info.name);
  // Without a card logic the folder stays empty, which also ends here as a failed download.
  if (!target) {
    LogUtil::error(kTag, "download refused: no file name inside the save folder for \"" +
                             entry->info.name + "\"");
    entry->info.downloadStatus = Status::failed;
    announce();
    co_return;
  }
  // Each run has a token of its own. One cancelled by an earlier pause would otherwise stop the
  // new download too.
  auto cancel = std::make_shared<DCCancelToken>();
  entry->cancel = cancel;
  const DCFileTransferCallback onResult = downloadAnswer(entry, self);
  // From here on only the record, the token and the view are held, so the transfer does not keep
  // the list alive. The callback has its own weak reference.
  self.reset();
  try {
    co_await DCCloudFileManager::dcDownloadCloudFile(cancel, entry->info.id, *target, view->token, onResult);
  } catch (const std::exception& e) {
    LogUtil::error(kTag, std::string("download failed: ") + e.what());
    DCFileTransferResult failed;
    // An exception is reported through the same callback as an ordinary answer, so status, redraw
    // and draft follow one path. The local path is copied in because the callback overwrites the
    // record's path with the one in the result.
    failed.transferType = DCFileTransferType::download;
    failed.status = Status::failed;
    failed.localFilePath = entry->info.localFilePath;
    onResult(failed, std::string(e.what()));
  }
}

// Cancels the running transfer; a later tap on download starts a new runDownload. An answer that
// the cancelled transfer still gives overwrites the status set here.
void CustomFileSelectorState::pause(const std::shared_ptr<DCFileEntry>& entry) {
  entry->info.downloadStatus = Status::paused;
  if (entry->cancel) entry->cancel->cancel();
  announce();
}

void CustomFileSelectorState::open(const std::shared_ptr<DCFileEntry>& entry) {
  engine::detach(runOpen(entry));
}

// Opens the file only if it exists as a plain file and lies under the host folder. In the other
// cases the status falls back to not started, so the row offers the download again where the file
// allows it.
QCoro::Task<void> CustomFileSelectorState::runOpen(std::shared_ptr<DCFileEntry> entry) {
  auto self = shared_from_this();
  const std::string path = entry->info.localFilePath;
  // Only what a download wrote: a path that the card's content names could
  // make the system run any local file.
  if (!path.empty() && QFileInfo(QString::fromStdString(path)).isFile() && view_->logic) {
    auto& engineLogic = DynamicEngineLogic::getInstance();
    const std::string folder = co_await engineLogic.getFileSavePath(*view_->logic);
    (void)folder;
    if (engineLogic.isUnderHostFolder(path)) {
      DCFilesSelector::fileOpener()(path);
      co_return;
    }
    LogUtil::waring(kTag, "not opened, outside the save folder: " + path);
  }
  entry->info.downloadStatus = Status::notStarted;
  announce();
}

void CustomFileSelectorState::preview(const std::shared_ptr<DCFileEntry>& entry) {
  engine::detach(runPreview(entry));
}

QCoro::Task<void> CustomFileSelectorState::runPreview(std::shared_ptr<DCFileEntry> entry) {
  auto self = shared_from_this();
  const auto view = view_;
  // An agent id of "0" is treated as none. The view is changed in place, so openPreview passes on
  // the empty id.
  if (view->agentId == "0") view->agentId = "";
  // An address that came with the file is used as it is; the service is asked only when there is
  // none. A null or an empty answer ends in the toast.
  if (!entry->info.previewUrl.empty()) {
    openPreview(entry->info.previewUrl);
    co_return;
  }
  engine::Completer<std::optional<std::string>> answered;
  const DCPreviewCallback onAnswer = completing(answered);
  co_await DCCloudFileManager::dcPreviewUrlFetch(entry->info.id, entry->info.name, entry->info.size,
                                                 view->token, onAnswer);
  const std::optional<std::string> url = co_await answered.future();
  if (!url || url->empty()) {
    ToastUtil::showToast(WindowTexts().card_files_preview_failed());
    co_return;
  }
  openPreview(*url);
}

void CustomFileSelectorState::openPreview(const std::string& url) const {
  const std::string openType = view_->appContainer ? "A" : "N";
  const ChatInfo* chat = view_->logic && view_->logic->chatInfo ? view_->logic->chatInfo.get() : nullptr;
  IDCAbilityBrowserJump::jumpToBrowser(url, openType, view_->agentId, chat, view_->logic);
}

// Removes by record, not by name, so of two files with the same name only the tapped one goes. A
// running upload is not stopped: its answer still counts in its batch but lands in a record
// outside the list.
void CustomFileSelectorState::remove(const std::shared_ptr<DCFileEntry>& entry) {
  std::erase(files_, entry);
  announce();
}

// ---------------------------------------------------------------------------
// The view.

DCViewPtr CustomFileSelectorState::buildContent() {
  auto column = std::make_shared<DCViewNode>();
  column->kind = "column";
  column->fillsWidth = true;
  column->children.push_back(buildFilesContainerTitle());
  // Spinners of files no longer listed or no longer busy go with the old view.
  in_->previousSpinners = std::move(in_->spinners);
  // A moved-from map is valid but its content is unspecified, so it is emptied explicitly before
  // it is filled again.
  in_->spinners.clear();
  for (size_t i = 0; i < files_.size(); ++i) {
    auto block = buildFile(files_[i], i);
    block->margins.top = i == 0 ? 4 : 5;
    column->children.push_back(block);
  }
  in_->previousSpinners.clear();
  return column;
}

DCViewPtr CustomFileSelectorState::buildFilesContainerTitle() {
  const auto& v = *view_;
  DCViewPtr icon;
  if (v.icon.empty()) {
    icon = imageNode(kFileIcon, 16);
  } else {
    icon = std::make_shared<DCViewNode>();
    icon->kind = "image";
    icon->imageUrl = v.icon;
    icon->imageFit = "contain";
    // The bundled icon stands in when the content's own icon cannot be loaded.
    icon->imageErrorPath = cardAssetPath(kFileIcon);
    icon->width = icon->height = 16;
  }
  icon->key = v.viewId + "_files_icon";
  auto title = textNode(v.title, 13, kTextColor, true);
  title->margins.left = 4;
  title->key = v.viewId + "_files_title";
  auto rule = std::make_shared<DCViewNode>();
  rule->kind = "column";
  rule->width = 0.5;
  rule->height = 13;
  rule->decoration = DCDecoration{};
  rule->decoration->fill = 0xFFE1E6F0;
  rule->margins.left = rule->margins.right = 8;
  auto subTitle = textNode(v.subTitle, 13, kGreyColor, true);
  subTitle->key = v.viewId + "_files_subtitle";
  subTitle->flexShare = 1;
  // The subtitle takes all the width left over, which pushes the add button to the right edge.
  subTitle->flexFit = DCFlexFit::tight;
  auto head = row({icon, title, rule, subTitle});
  head->fillsWidth = true;
  if (v.isUpload) {
    auto addIcon = imageNode(kAddIcon, 14);
    auto addText = textNode(WindowTexts().card_files_add(), 13, 0xFF3377FF, false);
    addText->margins.left = 2;
    auto add = row({addIcon, addText});
    add->key = v.viewId + "_files_add";
    add->margins.left = 12;
    add->pointerCursor = true;
    // The state owns the node that owns this handler, so a strong reference here would form a
    // cycle and neither would be freed.
    add->onTap = [weak = weak_from_this()] {
      if (auto self = weak.lock()) engine::detach(self->addFiles());
    };
    head->children.push_back(add);
  }
  return head;
}

DCViewPtr CustomFileSelectorState::buildFile(const std::shared_ptr<DCFileEntry>& entry, size_t index) {
  const FileInfo& f = entry->info;
  // Keys follow the position in the list, not the file: after the first of three files is removed,
  // the other two take the keys of positions 0 and 1.
  const std::string keyBase = view_->viewId + "_file_" + std::to_string(index);
  auto name = textNode(f.name, 13, kTextColor, true);
  name->key = keyBase + "_name";
  auto size = textNode(FilesUtil::prettyFileSize(f.size), 12, kGreyColor, false);
  size->key = keyBase + "_size";
  auto texts = std::make_shared<DCViewNode>();
  texts->kind = "column";
  texts->children = {name, size};
  texts->flexShare = 1;
  texts->flexFit = DCFlexFit::tight;
  texts->margins.left = 8;
  auto line = row({getFileTypeIcon(entry), texts});
  line->fillsWidth = true;
  for (auto& action : getFileOperationIcon(entry, keyBase)) line->children.push_back(action);
  auto block = std::make_shared<DCViewNode>();
  block->kind = "column";
  block->key = keyBase;
  block->fillsWidth = true;
  block->children = {line};
  if (is(f.uploadStatus, Status::failed) || is(f.downloadStatus, Status::failed)) {
    // Either status shows the note, but its wording follows the list's mode, not which of the two
    // failed.
    auto note = textNode(view_->isUpload ? WindowTexts().card_files_upload_failed()
                                         : WindowTexts().card_files_download_failed(),
                         12, 0xFFFF5040, false);
    note->key = keyBase + "_failed";
    block->children.push_back(note);
  }
  return block;
}

DCViewPtr CustomFileSelectorState::getFileTypeIcon(const std::shared_ptr<DCFileEntry>& entry) {
  const FileInfo& f = entry->info;
  // Only the status of the list's own direction counts: an upload list ignores a download status,
  // and the reverse.
  const bool busy = view_->isUpload ? is(f.uploadStatus, Status::inProgress)
                                    : is(f.downloadStatus, Status::inProgress);
  if (busy) {
    // The lookup creates an empty slot for the file, which is filled with last pass's spinner or,
    // for a file that has just become busy, with a new one.
    auto& spinner = in_->spinners[entry.get()];
    if (auto kept = in_->previousSpinners.find(entry.get()); kept != in_->previousSpinners.end())
      spinner = kept->second;
    if (!spinner) spinner = std::make_shared<Spinner>(in_->controller);
    auto node = std::make_shared<DCViewNode>();
    node->kind = "embedded";
    node->key = view_->viewId + "_busy";
    node->embedded = spinner;
    node->width = node->height = 32;
    return node;
  }
  auto found = kindIcons().find(f.type.value_or(""));
  return imageNode(found != kindIcons().end() ? found->second : "images/dynamic_card/icon_file_non.png", 32);
}

// Chooses the buttons of a file by the list's mode and the status for that direction. In both
// modes the preview button comes first and appears only for names that can be previewed.
std::vector<DCViewPtr> CustomFileSelectorState::getFileOperationIcon(
    const std::shared_ptr<DCFileEntry>& entry, const std::string& keyBase) {
  const FileInfo& f = entry->info;
  const bool canPreview = previewable(f.name);
  std::vector<DCViewPtr> out;
  std::weak_ptr<CustomFileSelectorState> weak = weak_from_this();
  std::weak_ptr<DCFileEntry> weakEntry = entry;
  // Adds one button that calls `run` on the state with this file. List and file are both looked up
  // at the tap, so a button whose file or state is gone does nothing.
  auto action = [&](const char* name, const char* image, const std::string& tip,
                    void (CustomFileSelectorState::*run)(const std::shared_ptr<DCFileEntry>&)) {
    const std::string icon = std::string("images/dynamic_card/") + image;
    auto box = row({imageNode(icon, 16)});
    box->key = keyBase + "_" + name;
    box->mainAxis = "center";
    box->width = box->height = 24;
    // The shared hover box: its blue highlight and its tooltip above it.
    box->hoverContainer = std::make_shared<DesktopHoverContainer>(DesktopHoverContainer{
        ImageLoader::asset(QString::fromStdString(icon), 16, 16), QString::fromStdString(tip)});
    box->pointerCursor = true;
    // The first button stands 8 from the texts and the next ones 4 apart, so the order of the
    // calls below sets the spacing as well as the order shown.
    box->margins.left = out.empty() ? 8 : 4;
    box->onTap = [weak, weakEntry, run] {
      auto self = weak.lock();
      auto e = weakEntry.lock();
      if (self && e) (self.get()->*run)(e);
    };
    out.push_back(box);
  };
  auto previewAction = [&] {
    if (canPreview)
      action("preview", "dc_file_preview.png", WindowTexts().card_files_preview(),
             &CustomFileSelectorState::preview);
  };
  if (view_->isUpload) {
    // An upload file without a status counts as not started and gets no buttons at all.
    const auto s = f.uploadStatus.value_or(Status::notStarted);
    if (s == Status::inProgress) {
      action("delete", "dc_file_delete.png", S().delete_(), &CustomFileSelectorState::remove);
    } else if (s == Status::done) {
      previewAction();
      action("delete", "dc_file_delete.png", S().delete_(), &CustomFileSelectorState::remove);
    } else if (s == Status::failed) {
      action("retry", "dc_file_retry.png", S().conf_search_retry(),
             &CustomFileSelectorState::retry);
      action("delete", "dc_file_delete.png", S().delete_(), &CustomFileSelectorState::remove);
    }
    return out;
  }
  const auto s = f.downloadStatus.value_or(Status::notStarted);
  if (s == Status::notStarted || s == Status::paused) {
    // A file that may not be downloaded shows neither preview nor download while it is not started
    // or paused.
    if (!f.allowDownload) return out;
    previewAction();
    action("download", "dc_file_download.png", WindowTexts().card_files_download(),
           &CustomFileSelectorState::download);
  } else if (s == Status::inProgress) {
    previewAction();
    action("pause", "dc_file_stop.png", WindowTexts().card_files_pause(),
           &CustomFileSelectorState::pause);
  } else if (s == Status::failed) {
    previewAction();
    action("retry", "dc_file_retry.png", S().conf_search_retry(), &CustomFileSelectorState::retry);
  } else if (s == Status::done) {
    previewAction();
    action("open", "dc_file_open.png", WindowTexts().card_files_open(),
           &CustomFileSelectorState::open);
  }
  return out;
}
