#pragma once
// The card's file list "files". While the card is being filled in (upload
// mode) the reader adds files through the host's picker; each is uploaded
// to the card file store at once and the uploaded list is the element's
// value. Once the card is filled in (download mode) the same list offers
// preview, download and open. The list is kept as the element's draft, and
// every view of the element follows the others through `FileCompleteEvent`.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/im/card_views/dc_embedded_view.h"
#include "app/im/card_views/dc_input_widget.h"
#include "app/im/cards/card_content_items.h"

class CustomFileSelectorState;
class DCCancelToken;

// One file of a shown list. The list, the draft writer and the answer of a
// transfer started for the file share it; the answer changes only it.
struct DCFileEntry {
  FileInfo info;
  std::shared_ptr<DCCancelToken> cancel;
};
using DCFileEntries = std::vector<std::shared_ptr<DCFileEntry>>;

// What each build of the element hands its view.
struct CustomFileSelector {
  std::optional<std::string> cardId;
  std::string viewId, agentId, icon, title, subTitle;
  bool isUpload = true;
  std::vector<FileInfo> files;
  bool persistent = true;
  std::string token;
  int64_t limitSize = 50, limitCount = 50;
  std::string acceptType;
  std::function<void()> selectHandler;
  bool appContainer = true;
  DynamicCardLogic* logic = nullptr;
};

class DCFilesSelector : public DCInputWidget {
 public:
  explicit DCFilesSelector(CardXmlElement xml);
  std::string getWidgetType() const override { return "files"; }
  DCViewPtr generateView(const LayoutParams& params, const DCMargins& margins,
                         const ViewBuildArgs& args) override;
  std::shared_ptr<DCWidget> copy() const override;
  std::optional<std::vector<InteractField>> getUserInput() override;
  bool isRemoveInputDraft(int differKey, const DCContentMap& contents) const override;

  // The files of a draft document, each with the statuses it was stored
  // with; a text that is no object with a "file_items" list fails. Entries
  // that are no objects are left out.
  static std::vector<FileInfo> restoreDraft(const std::string& text);
  // Opens a local file in the system's application for it; tests replace it.
  static std::function<bool(const std::string& path)>& fileOpener();

  // The view built last, and the state that shows it.
  const std::shared_ptr<CustomFileSelector>& view() const { return view_; }
  std::shared_ptr<CustomFileSelectorState> state() const { return state_.lock(); }

  std::vector<FileInfo> files;

 private:
  std::shared_ptr<CustomFileSelector> view_;
  std::weak_ptr<CustomFileSelectorState> state_;
  std::shared_ptr<DCInputBuild> build_;
};

// The live list of one shown file list, kept by the card across rebuilds.
// It runs the transfers and draws the list again after each change.
class CustomFileSelectorState : public DCViewState,
                                public std::enable_shared_from_this<CustomFileSelectorState> {
 public:
  CustomFileSelectorState();
  ~CustomFileSelectorState() override;
  // The view of this build: the properties it brings, and the first build
  // starts the state with its list.
  DCViewPtr build(std::shared_ptr<CustomFileSelector> view);

  const DCFileEntries& files() const { return files_; }
  std::vector<FileInfo> fileInfos() const;
  const std::shared_ptr<CustomFileSelector>& view() const { return view_; }
  // The list's view as drawn last.
  DCViewPtr content() const { return content_; }

  // What a tap on the add control and on each action runs.
  QCoro::Task<void> addFiles();
  void retry(const std::shared_ptr<DCFileEntry>& entry);
  void download(const std::shared_ptr<DCFileEntry>& entry);
  void pause(const std::shared_ptr<DCFileEntry>& entry);
  void open(const std::shared_ptr<DCFileEntry>& entry);
  void preview(const std::shared_ptr<DCFileEntry>& entry);
  void remove(const std::shared_ptr<DCFileEntry>& entry);

  // Saves the draft, tells every view of the element and draws the list again.
  void announceChange() { announce(); }

  // The download target for a card's file name inside `folder`: only its
  // last path part, never "", "." or ".."; none when that leaves nothing or
  // the result would lie outside the folder.
  static std::optional<std::string> downloadTarget(const std::string& folder,
                                                   const std::string& fileName);

 private:
  class Spinner;
  void start();
  void onFileComplete(const std::vector<FileInfo>& files, bool completed);
  // Saves the draft and tells every view of the element.
  void announce();
  void saveDraft();
  void rebuild();
  // Adds the picker's files within the limits and uploads them.
  void addPicked(const nlohmann::ordered_json& picked);
  void openPreview(const std::string& url) const;
  void upload(std::shared_ptr<DCFileEntry> entry, std::shared_ptr<int> batch);
  QCoro::Task<void> runDownload(std::shared_ptr<DCFileEntry> entry);
  QCoro::Task<void> runOpen(std::shared_ptr<DCFileEntry> entry);
  QCoro::Task<void> runPreview(std::shared_ptr<DCFileEntry> entry);
  // Takes an announced list, keeping the records of the same files.
  void takeList(const std::vector<FileInfo>& files);

  DCViewPtr buildContent();
  DCViewPtr buildFilesContainerTitle();
  DCViewPtr buildFile(const std::shared_ptr<DCFileEntry>& entry, size_t index);
  DCViewPtr getFileTypeIcon(const std::shared_ptr<DCFileEntry>& entry);
  std::vector<DCViewPtr> getFileOperationIcon(const std::shared_ptr<DCFileEntry>& entry,
                                              const std::string& keyBase);

  std::shared_ptr<CustomFileSelector> view_;
  DCFileEntries files_;
  bool started_ = false;
  struct Internals;
  std::unique_ptr<Internals> in_;
  DCViewPtr holder_, content_;
  std::vector<DCViewPtr> retired_;
};
