#pragma once
// One rezizodivi page: its SVG document and its editing state (tool mode, the element being
// drawn, selection, clipboard, undo history, local camera). Every local change is applied to
// the document and handed to the collaboration messenger in the same call.
//
// Split by concern: slide.cpp (life, loading, camera, drawing, modes, shared change
// operations), slide_selection.cpp (selection, clipboard, ordering, clearing),
// slide_hit_test.cpp, slide_pointer_press.cpp, slide_pointer_drag.cpp,
// slide_pointer_release.cpp, slide_history.cpp (undo and reconciliation) and
// slide_remote.cpp (received operations).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/geom/sk_matrix.h"
#include "rezizodivi/api/signal.h"
#include "rezizodivi/api/window_event_io.h"
#include "rezizodivi/model/freehand_session.h"
#include "rezizodivi/model/history_recording_service.h"
#include "rezizodivi/model/id_generator.h"
#include "rezizodivi/model/slide_mode.h"
#include "rezizodivi/model/svg_model.h"
#include "rezizodivi/model/undo_manager.h"
#include "rezizodivi/view/overlays.h"

class SkCanvas;
struct DataUriInfo;
namespace SkPlainTextEditor {
class TextEditor;
}

class Slide : public HistoryEventHandler, public SVGModel {
 public:
  using Json = nlohmann::ordered_json;
  using TextInputPosCallback = std::function<void(int x, int y)>;
  using ViewInfoCallback = std::function<void(int& width, int& height, SkMatrix& view)>;

  Slide(SlideEvent* event, std::shared_ptr<Signal> signal, std::shared_ptr<SVGModel> resourceModel,
        std::shared_ptr<CursorLayer> cursorLayer, std::shared_ptr<GridManager> gridManager,
        std::shared_ptr<PromptManager> promptManager, std::shared_ptr<SelectorManager> selectorManager,
        TextInputPosCallback textInputPos, ViewInfoCallback viewInfo);
  ~Slide() override;

  // Builds the page document; the page is renamed to name when the document says otherwise.
  bool setSVG(const std::string& name, const char* text, size_t length);
  bool setSVG(const std::string& name, SkDOM& xml, const SkDOMNode* node);
  void load();
  void unload();

  void setZOrder(int z);
  int getZOrder() const;
  void setCamera(const SkMatrix& camera);
  SkMatrix getLocalCamera() const { return fLocalCamera; }
  SkMatrix getRemoteCamera() const;
  SkRect getCommonBBOX() const;
  SkRect getSelectionBBOX() const;

  bool checkStale();
  void draw(SkCanvas* canvas);
  std::string getSlideState() const;
  // False, changing nothing, when the tool attributes are not usable for the mode (a pen
  // without a numeric "stroke-width", a figure without a tip or side count, opacities that are
  // not numbers, attributes that are not an object).
  bool setSlideMode(const std::string& name, const Json& attrs);
  void changeNickname(const std::string& nickname) { fIdGenerator.changeNickname(nickname); }
  void interruptSession();

  void updateSVGNodeSubstitute(sk_sp<SkSVGNode> node, Json attrs);
  sk_sp<SkSVGNode> appendSVGNode(const std::string& tag, Json attrs);
  void removeSVGNode(sk_sp<SkSVGNode> node);
  void updateSVGNodeVersion(const sk_sp<SkSVGNode>& node);
  void updateSVGNodeVersion(const sk_sp<SkSVGNode>& node, int version);

  void onModelChanged() override { fUpToDate = false; }
  void onElementCreated(sk_sp<SkSVGNode>& element) override;

  // Selection, clipboard, ordering, clearing.
  int addToSelection(std::vector<sk_sp<SkSVGNode>> elements);
  int removeFromSelection(const sk_sp<SkSVGNode>& element);
  size_t selectOnly(const std::vector<sk_sp<SkSVGNode>>& elements);
  int deleteSelectedElements();
  size_t copySelectedElements();
  size_t pasteCopiedElements(int dx, int dy);
  size_t clearCopiedElements();
  void moveToTopSelectedElem();
  void moveToBottomSelectedElem();
  void moveUpDownSelected(bool backward);
  size_t clearAll();
  size_t clearOthers();
  size_t clearSomeone(std::vector<std::string> users);

  // Hit testing.
  sk_sp<SkSVGNode> getMouseTarget(GraphEvent* event);
  std::vector<sk_sp<SkSVGNode>> getContainedList(const SkRect& rect);
  void onMouseHovering(GraphEvent* event);

  // A pinch of one element: scaled locally while it lasts, sent and recorded at its end.
  void elementScaleBegin(sk_sp<SkSVGNode>& element);
  void elementScaling(sk_sp<SkSVGNode>& element, float scale);
  void elementScaleEnd(sk_sp<SkSVGNode>& element);
  // Makes the element under the pointer the selection, in select mode.
  void onRightButtonClick(GraphEvent* event);

  // The tool state machine: press, drags, release of one gesture.
  void onMouseDown(GraphEvent* event);
  void onMouseMove(GraphEvent* event);
  void onMouseUp(GraphEvent* event);

  // Text boxes: opening one (an existing box, or a new one at a point), leaving it (true when
  // it holds text), and the keys and text typed into it.
  void toEditMode(const sk_sp<SkSVGNode>& paragraph);
  void toEditMode(int x, int y, int width);
  bool toSelectMode();
  void onKey(rodezi::Key key, rodezi::ModifierKey modifiers);
  void onTextEdit(const std::string& text, int start, int length);
  void onTextInput(const std::string& text);
  void updateSelectedText(const Json& attrs);
  // An image at a position (unless a coordinate is not above 0), else centred in the viewport;
  // its data is handed to the upload under the new element's id.
  void addImage(DataUriInfo& image, SkPoint position, SkRect viewport);
  void changeImageIRI(const SkString& local, const SkString& server);
  const std::shared_ptr<SkPlainTextEditor::TextEditor>& editor() const { return fEditor; }

  // History.
  void undo();
  void redo();
  void clearHistory();
  bool handleHistoryEvent(HistoryEventTypes type, Command* command) override;
  void handleStackSizeChanged(size_t undoSize, size_t redoSize) override;

  // Received operations. The element being drawn or edited here is never changed by them; its
  // version is raised above the received one instead, so the local change wins everywhere.
  void remoteUpdateElement(const SkDOM& xml, const SkDOMNode* node, UpdateMode mode);
  // version: -1 when the message carries none. The page itself cannot be deleted this way.
  void remoteDeleteElement(const std::string& id, int version);
  void remoteRequestElement(const std::string& id);
  void remoteMergeDOM(SkDOM& xml, const SkDOMNode* root);
  using SVGModel::remoteUpdateElement;

  SlideMode::Value mode() const { return fMode; }
  const Json& modeAttrs() const { return fModeAttrs; }
  const sk_sp<SkSVGNode>& currentNode() const { return fCurrentNode; }
  const std::vector<sk_sp<SkSVGNode>>& selectedElements() const { return fSelectedElements; }
  const std::vector<sk_sp<SkSVGNode>>& copiedElements() const { return fCopiedElements; }
  bool pointerDown() const { return fPointerDown; }
  const FreehandSession* freehandSession() const { return fFreehandSession.get(); }
  const UndoManager& undoManager() const { return *fUndoManager; }
  const IdGenerator& idGenerator() const { return fIdGenerator; }
  bool upToDate() const { return fUpToDate; }
  // Counts the changes that draw: every change that marked the page changed, less the
  // master's camera, which is written on the page for the peers and draws nothing. The page
  // set keeps the page's drawing while this stays the same.
  uint64_t drawingChanges() const { return fUpToDate.changes() - fCameraChanges; }
  bool recognitionPending() const { return fRecognitionPending; }
  void setGraphRecognizer(bool enabled, int delayMs) {
    fGraphRecognizerEnabled = enabled;
    fGraphRecognizerDelay = delayMs;
  }
  const std::unordered_map<std::string, int>& removedVersions() const { return fRemovedVersions; }

  // Shape recognition of the plain pen: a stroke resting for the delay is recognised once and
  // its shape shown as a local preview above the page; true when the page must be redrawn.
  bool updateOCRNode();
  bool createOCRNode(const std::string& name, Json attrs);
  void deleteOCRNode();
  const sk_sp<SkSVGNode>& ocrNode() const { return fOcrNode; }
  const std::vector<std::pair<int, uint64_t>>& recognizedShapes() const { return fRecognizedShapes; }

 private:
  bool afterLoad(const std::string& name);
  void releaseSelection();
  void deselectChanged(const sk_sp<SkSVGNode>& element);
  // Takes an element out of the page while the history keeps it for undo: detached and
  // unindexed with its subtree, its version raised, a delete sent.
  void detachSVGNode(const sk_sp<SkSVGNode>& node);
  void unindexSubtree(const sk_sp<SkSVGNode>& node);
  size_t clearWhere(const char* batchName, const std::function<bool(const std::string& creator)>& rule);

  void pressSelect(GraphEvent* event, const sk_sp<SkSVGNode>& target);
  void dragRotate(GraphEvent* event);
  // The shape tools' geometry from the press to the event's position.
  void dragShape(GraphEvent* event);
  void dragResize(GraphEvent* event);
  void releaseSelect(GraphEvent* event);
  void releaseMultiSelect();
  void releaseRotateResize(GraphEvent* event);
  void finish(bool keep);
  void restoreOpacities();
  Json finalGeometry(const sk_sp<SkSVGNode>& element) const;
  void reportRecognitions();
  void borrowEditor();
  void afterTextInput(bool sendContent);

  SlideEvent* fEvent;
  std::shared_ptr<Signal> fSignal;
  std::shared_ptr<SVGModel> fResourceModel;
  std::shared_ptr<CursorLayer> fCursorLayer;
  std::shared_ptr<GridManager> fGridManager;
  std::shared_ptr<PromptManager> fPromptManager;
  std::shared_ptr<SelectorManager> fSelectorManager;
  TextInputPosCallback fTextInputPosCallback;
  ViewInfoCallback fViewInfoCallback;
  SkMatrix fLocalCamera;
  IdGenerator fIdGenerator;
  SlideMode::Value fMode = SlideMode::Idle;
  Json fModeAttrs;
  sk_sp<SkSVGNode> fCurrentNode;
  std::shared_ptr<SkPlainTextEditor::TextEditor> fEditor;
  std::vector<sk_sp<SkSVGNode>> fCopiedElements;
  std::vector<sk_sp<SkSVGNode>> fSelectedElements;
  // The up-to-date flag, counting the times it was cleared.
  class UpToDate {
   public:
    UpToDate& operator=(bool upToDate) {
      if (!upToDate) ++fChanges;
      fValue = upToDate;
      return *this;
    }
    operator bool() const { return fValue; }
    uint64_t changes() const { return fChanges; }

   private:
    bool fValue = false;
    uint64_t fChanges = 0;
  };
  UpToDate fUpToDate;
  uint64_t fCameraChanges = 0;
  std::shared_ptr<UndoManager> fUndoManager;
  std::shared_ptr<HistoryRecordingService> fHistory;
  std::unordered_map<std::string, int> fRemovedVersions;
  bool fPointerDown = false;
  std::unique_ptr<FreehandSession> fFreehandSession;
  bool fGraphRecognizerEnabled = false;
  int fGraphRecognizerDelay = 0;
  sk_sp<SkSVGNode> fOcrNode;
  std::chrono::system_clock::time_point fLastStrokeTime = std::chrono::system_clock::now();
  bool fRecognitionPending = false;
  std::vector<std::pair<int, uint64_t>> fRecognizedShapes;
};
