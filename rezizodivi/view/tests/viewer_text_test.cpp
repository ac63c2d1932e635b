// Text boxes typed through the viewer (keys, committed text, a composition) and images added
// from files, with what the page sends for each.
#include <unistd.h>

#include <filesystem>

#include "platform/gfx/raster/sk_image.h"
#include "rezizodivi/api/window_event_io.h"
#include "rezizodivi/model/number_text.h"
#include "rezizodivi/svg/sk_svg_image.h"
#include "rezizodivi/svg/sk_svg_paragraph.h"
#include "rezizodivi/sync/image_transceiver.h"
#include "rezizodivi/view/data_uri_info.h"
#include "rezizodivi/view/tests/viewer_fixture.h"

namespace {

using namespace viewertest;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ViewerTextTest : public ViewerTest {
 protected:
  // The input callback is installed before the page and window exist, because the viewer looks it
  // up each time it places the caret. The first frame is painted and its sends are taken at the
  // end, so that a test starts with an empty signal.
  void SetUp() override {
    ViewerTest::SetUp();
    auto io = std::make_unique<rodezi::WindowEventIO>();
    // The viewer passes its user data first and the window handle second; the handle is of no use
    // here. The lambda captures nothing and reaches the fixture through the user data alone.
    io->setInputPosition = [](void* u, void*, int x, int y) {
      static_cast<std::vector<SkIPoint>*>(u)->push_back({x, y});
    };
    io->inputPositionUserData = &carets_;
    Singleton<rodezi::WindowEventIO>::replace(std::move(io));
    page();
    attach();
    paint();
    signal_->take();
  }
  // The callback object holds a bare pointer to carets_, which dies with the fixture, so the
  // singleton must be cleared before the next test puts its own in place.
  void TearDown() override {
    ViewerTest::TearDown();
    Singleton<rodezi::WindowEventIO>::replace(nullptr);
    Singleton<ImageTransceiver>::replace(nullptr);
  }
  // A press and a release at one point, then a frame, so that what the click leaves to the next
  // frame has also happened when the test looks.
  void click(int x, int y) {
    viewer_->onMouseButton(button(x, y, 1), rodezi::kNone);
    viewer_->onMouseButton(button(x, y, 0), rodezi::kNone);
    frame();
  }
  // What the pages sent, without the local cursor's own sends: those go out at most every
  // 66 ms of wall clock, so under load they land in whichever later frame passes that mark.
  std::vector<std::string> sent() {
    // Taking empties the signal, so a bare sent() call serves to discard what came before the step
    // under test.
    std::vector<std::string> out = signal_->take();
    std::erase_if(out, [](const std::string& s) { return contains(s, "id=\"/cursor/"); });
    return out;
  }
  // Caret positions in window coordinates, in the order the viewer reported them; the tests count
  // them to see when the input method was moved.
  std::vector<SkIPoint> carets_;
};

// The tool's JSON is laid over the default attributes by the rules of a merge patch: a width left
// out stays 400, a width of 300 replaces it, and a null removes it.
TEST_F(ViewerTextTest, ANewBoxTakesTheToolAttributesAsAMergePatch) {
  const struct {
    const char* tool;
    std::vector<std::string> has;
    const char* lacks;
  } cases[] = {
      {R"({"graph":"text","font-size":24})", {R"(x="10")", R"(y="20")", R"(width="400")", R"(font-size="24")"}, nullptr},
      {R"({"graph":"text","width":300})", {R"(width="300")"}, R"(width="400")"},
      // Without a width the box has none: the writer gives it as 0.
      {R"({"graph":"text","width":null})", {R"(x="10")", R"(y="20")", R"(width="0")"}, R"(width="400")"},
  };
  for (const auto& c : cases) {
    viewer_->drawing(c.tool);
    // Drops what the tool choice or the previous case's deletion sent, so that sends[0] below is
    // the new box.
    sent();
    click(10, 20);
    EXPECT_EQ(slide()->mode(), SlideMode::TextEdit) << c.tool;
    EXPECT_NE(slide()->editor(), nullptr);
    const auto sends = sent();
    // An assertion, not an expectation: the lines below index sends[0], which an empty list does
    // not have.
    ASSERT_FALSE(sends.empty()) << c.tool;
    EXPECT_TRUE(contains(sends[0], "FULL <paragraph")) << sends[0];
    for (const auto& attr : c.has) EXPECT_TRUE(contains(sends[0], attr)) << sends[0] << " lacks " << attr;
    if (c.lacks) EXPECT_FALSE(contains(sends[0], c.lacks)) << sends[0];
    EXPECT_EQ(events_.log.back(), "editing") << "the session hears that editing began";
    // Each case clicks the same point. A box left there could be opened again by the next click
    // instead of a new one being made.
    viewer_->deactivating();  // the empty box goes again
  }
}

// One box is followed through its whole life: committed letters, a composition, a deletion, a line
// break, leaving and reopening. The steps build on each other's text, so their order matters.
TEST_F(ViewerTextTest, TypingSendsTheWholeTextOncePerCharacterAndCompositionsNothing) {
  viewer_->drawing(R"({"graph":"text","font-size":24,"width":100})");
  click(10, 20);
  sent();
  // Opening the box may already have placed the caret; the counts below start from the first typed
  // letter.
  carets_.clear();
  viewer_->onTextInput("H");
  viewer_->onTextInput("i");
  EXPECT_EQ(sent(), (std::vector<std::string>{R"(SUB {"content":"H"})", R"(SUB {"content":"Hi"})"}));
  EXPECT_EQ(carets_.size(), 2u) << "the caret moved twice";

  viewer_->onTextEdit("ni", 2, 0);
  viewer_->onTextEdit("nih", 3, 0);
  EXPECT_TRUE(sent().empty()) << "a composition is not sent";
  EXPECT_EQ(carets_.size(), 2u) << "the input method stays at the composition's start";
  // The committed text takes the place of the composition: nothing of "nih" is left between "Hi"
  // and the new characters, and the caret is reported for the third time.
  viewer_->onTextInput("你好");
  EXPECT_EQ(carets_.size(), 3u);
  EXPECT_EQ(sent(), (std::vector<std::string>{R"(SUB {"content":"Hi你好"})"}));

  // One press removes a whole character. This one is three bytes long in UTF-8, so removing a
  // single byte would leave broken text to be sent.
  viewer_->onKey(rodezi::kBack, rodezi::kNone);
  EXPECT_EQ(sent(), (std::vector<std::string>{R"(SUB {"content":"Hi你"})"}));
  viewer_->onKey(rodezi::kOK, rodezi::kNone);
  viewer_->onTextInput("ok");
  // Only the last message is compared, so the line break may or may not send something of its own.
  EXPECT_EQ(sent().back(), R"(SUB {"content":"Hi你&#x000A;ok"})") << "lines are joined by a reference";

  // A click outside the box ends editing and keeps the box, sent complete.
  click(180, 90);
  EXPECT_EQ(slide()->mode(), SlideMode::Text);
  EXPECT_EQ(slide()->editor(), nullptr);
  const auto sends = sent();
  ASSERT_FALSE(sends.empty());
  EXPECT_TRUE(contains(sends.back(), "FULL <paragraph")) << sends.back();
  // The content itself holds the reference as plain text. Written as an XML attribute its
  // ampersand is escaped in turn, so that reading the attribute back gives the reference again and
  // not a real line break.
  EXPECT_TRUE(contains(sends.back(), R"(content="Hi你&amp;#x000A;ok")")) << sends.back();
  // The whole log is searched because further events may follow the end of editing.
  EXPECT_NE(std::find(events_.log.begin(), events_.log.end(), "not editing"), events_.log.end());
  const auto boxes = elementsOf(slide(), SkSVGTag::kParagraph);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(static_cast<SkSVGParagraph*>(boxes[0].get())->getContent(), SkString("Hi你&#x000A;ok"));

  // Clicking one's own box opens it again, with a new version told to the peers.
  viewer_->drawing(R"({"graph":"text","font-size":24,"width":100})");
  click(12, 22);
  EXPECT_EQ(slide()->mode(), SlideMode::TextEdit);
  // The click lies two units inside the box's corner at 10, 20, and the same node becomes current:
  // no second box is laid over the first.
  EXPECT_EQ(slide()->currentNode(), boxes[0]);
  EXPECT_EQ(sent(), (std::vector<std::string>{"SUB null"}));
}

TEST_F(ViewerTextTest, DraggingInsideTheBoxSelectsItsText) {
  using P = SkPlainTextEditor::TextEditor::TextPosition;
  viewer_->drawing(R"({"graph":"text","font-size":24,"width":300})");
  click(10, 20);
  viewer_->onTextInput("Hello");
  sent();
  const auto editor = slide()->editor();
  ASSERT_NE(editor, nullptr);
  // Where the editor's text lies on the page: the input method's point is the
  // bottom-left of the caret, now after the last letter.
  const auto& cursors = editor->editor().lines()[0].fCursorPos;
  // Five letters have six caret places; index 5 is the one after the last letter.
  ASSERT_EQ(cursors.size(), 6u);
  const SkPoint ime = editor->GetTextInputPos().second;
  // The page position of the last caret less its position within the text gives the text's origin,
  // to which the centre of the first caret is added. With the last caret at 70 on the page and 60
  // in the text, the origin is 10.
  const int x0 = int(ime.fX - cursors[5].fLeft + cursors[0].centerX());
  const int y0 = int(ime.fY - cursors[5].fBottom + cursors[0].centerY());
  viewer_->onMouseButton(button(x0, y0, 1), rodezi::kNone);
  EXPECT_EQ(editor->caret(), (P{0, 0})) << "the press puts the caret before the first letter";
  EXPECT_TRUE(editor->anchor().isNone());
  // The box runs from x 10 to 310, so 290 is still inside it but far to the right of the short
  // word; the caret stops at position 5.
  viewer_->onMouseMotion({290, y0}, rodezi::kNone);
  EXPECT_EQ(editor->anchor(), (P{0, 0})) << "the drag holds the press as the selection's start";
  EXPECT_EQ(editor->caret(), (P{5, 0})) << "and moves the caret to the end of the text";
  viewer_->onMouseButton(button(290, y0, 0), rodezi::kNone);
  frame();
  EXPECT_EQ(slide()->mode(), SlideMode::TextEdit) << "a release inside the box keeps editing";
  viewer_->onKey(rodezi::kBack, rodezi::kNone);
  EXPECT_EQ(sent(), (std::vector<std::string>{R"(SUB {"content":""})"})) << "the selection goes whole";
}

TEST_F(ViewerTextTest, AnEmptyBoxIsDeletedWhenLeftAndDeleteKeysTakeTheSelection) {
  viewer_->drawing(R"({"graph":"text","font-size":24,"width":100})");
  click(10, 20);
  // The id is copied now, since leaving the box deletes the node it is read from.
  const std::string id = slide()->currentNode()->getId().c_str();
  sent();
  // The box is 100 wide from x 10, so it ends at 110 and this click falls outside.
  click(180, 90);
  EXPECT_EQ(sent(), (std::vector<std::string>{"DEL " + id}));
  EXPECT_TRUE(elementsOf(slide(), SkSVGTag::kParagraph).empty());

  drawRectangle(20, 20, 60, 60);
  frame();
  slide()->addToSelection(elementsOf(slide(), SkSVGTag::kRect));
  // The rectangle is selected but a modifier is held, so the key must leave it alone; the same
  // selection is then deleted by the plain key below.
  viewer_->onKey(rodezi::kDelete, rodezi::kShift);
  EXPECT_EQ(elementsOf(slide(), SkSVGTag::kRect).size(), 1u) << "with a modifier nothing happens";
  viewer_->onKey(rodezi::kBack, rodezi::kNone);
  EXPECT_TRUE(elementsOf(slide(), SkSVGTag::kRect).empty());
  // The message names the delete button although the key pressed was kBack: both keys share this
  // path when no text is being edited.
  EXPECT_TRUE(logged("<Slide>: delete 1 selected element when user press button \"delete\""));
}

TEST_F(ViewerTextTest, SelectedTextBoxesTakeNewAttributesAndOtherElementsDoNot) {
  viewer_->drawing(R"({"graph":"text","font-size":24,"width":100})");
  click(10, 20);
  viewer_->onTextInput("abc");
  click(180, 90);
  drawRectangle(100, 20, 140, 60);
  frame();
  // Both kinds are selected together, so that the command has an element it must pass over.
  slide()->addToSelection(elementsOf(slide(), SkSVGTag::kRect));
  slide()->addToSelection(elementsOf(slide(), SkSVGTag::kParagraph));
  sent();
  ASSERT_EQ(viewer_->command(R"({"command":"update selected text","attributes":{"font-size":40}})"), 0);
  // Comparing the whole list matters: a change to the rectangle would show up as a second message.
  // Only the changed attribute is sent, not the complete box.
  EXPECT_EQ(sent(), (std::vector<std::string>{R"(SUB {"font-size":40})"}));
}

// Adds a scratch directory for image files to the text fixture, made after the viewer is set up
// and removed after it is torn down.
class ViewerImageTest : public ViewerTextTest {
 protected:
  void SetUp() override {
    ViewerTextTest::SetUp();
    // The process id keeps test processes running at the same time out of each other's files.
    dir_ = ::testing::TempDir() + "viewer_image_" + std::to_string(getpid());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    ViewerTextTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  // A w × h PNG of one colour, written through the codec layer.
  std::string png(int w, int h, SkColor color) {
    // The colour is used directly as the 32-bit pixel. For an opaque colour the premultiplied
    // value is the same; a translucent one would have to be multiplied first.
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), color);
    auto image =
        SkImage::MakeRasterCopy(SkPixmap(SkImageInfo::MakeN32Premul(w, h), pixels.data(), size_t(w) * 4));
    sk_sp<SkData> data = image->encodeToData(SkEncodedImageFormat::kPNG, 100);
    const std::string path = dir_ + "/picture.png";
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // its path is returned. A later call in the same test overwrites it.
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data->data()), std::streamsize(data->size()));
    return path;
  }
  const SkSVGImage& image(size_t i = 0) {
    // The list of elements is a temporary, but the page keeps the node, so the reference holds
    // until the image is deleted. An index out of range throws and fails the test.
    return *static_cast<const SkSVGImage*>(elementsOf(slide(), SkSVGTag::kImage).at(i).get());
  }
  std::string dir_;
};

TEST_F(ViewerImageTest, ImagesAreCentredInTheViewFittedOrAnchored) {
  // A point of -1, -1 means no place was given. A 200 by 100 image in 800 by 600 then goes to (800
  // - 200) / 2 = 300 and (600 - 100) / 2 = 250. One wider than the view, or with a width of 0,
  // gets the whole view as its box. The panned view adds its own origin: 100 + 300 and 50 + 250.
  const struct {
    int w, h;
    SkPoint at;
    SkRect viewport;
    SkRect placed;
    bool anchored;
  } cases[] = {
      {200, 100, {-1, -1}, SkRect::MakeWH(800, 600), SkRect::MakeXYWH(300, 250, 200, 100), false},
      {200, 100, {50, 60}, SkRect::MakeWH(800, 600), SkRect::MakeXYWH(50, 60, 200, 100), true},
      {1000, 100, {-1, -1}, SkRect::MakeWH(800, 600), SkRect::MakeWH(800, 600), false},
      {0, 100, {-1, -1}, SkRect::MakeWH(800, 600), SkRect::MakeWH(800, 600), false},
      // A panned view: centred in what the window shows.
      {200, 100, {-1, -1}, SkRect::MakeXYWH(100, 50, 800, 600), SkRect::MakeXYWH(400, 300, 200, 100), false},
  };
  for (const auto& c : cases) {
    // Not const, because addImage writes the new element's name over "local.png".
    DataUriInfo info{"data:image/png;base64,", "local.png", c.w, c.h};
    slide()->addImage(info, c.at, c.viewport);
    const auto sends = sent();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(info.fName.rfind("/1/", 0), 0u) << "the image is named after its new element";
    EXPECT_TRUE(contains(sends[0], "FULL <image")) << sends[0];
    // The images of earlier cases stay on the page, so the index of the case is also the index of
    // its image.
    const SkSVGImage& placed = image(&c - cases);
    EXPECT_EQ(SkRect::MakeXYWH(placed.getX().value(), placed.getY().value(), placed.getWidth().value(),
                               placed.getHeight().value()),
              c.placed)
        << c.w << "x" << c.h;
    EXPECT_EQ(placed.getPreserveAspectRatio().fAlign, c.anchored ? SkSVGPreserveAspectRatio::kXMinYMin
                                                                 : SkSVGPreserveAspectRatio::kXMidYMid);
    EXPECT_EQ(placed.getHref().iri(), SkString(info.fName.c_str())) << "the image goes by its element id first";
  }
}

TEST_F(ViewerImageTest, AddImageFromAFileAndTheServerNameReachesTheHistory) {
  // The first failure comes from the file's extension, the second from a file with an accepted
  // extension that can't be read. Each has its own message and both return -1.
  EXPECT_EQ(viewer_->command(R"({"command":"add image","file":"/tmp/notes.txt","x":1,"y":1})"), -1);
  EXPECT_TRUE(logged("<Viewer>: unsupported file format!!!"));
  EXPECT_EQ(viewer_->command(R"({"command":"add image","file":"/nonexistent/x.png","x":1,"y":1})"), -1);
  EXPECT_TRUE(logged("<Viewer>: make base64 data uri failed!!!"));

  const std::string path = png(40, 20, 0xFF2040C0);
  ASSERT_EQ(viewer_->command(Json{{"command", "add image"}, {"file", path}, {"x", -1}, {"y", 30}}.dump()), 0);
  ASSERT_EQ(elementsOf(slide(), SkSVGTag::kImage).size(), 1u);
  // (200 - 40) / 2 = 80 across and (100 - 20) / 2 = 40 down. The y of 30 in the command is
  // ignored, since a point needs both coordinates.
  EXPECT_EQ(image().getX().value(), 80) << "x -1: not mapped, so centred in the 200 x 100 window";
  EXPECT_EQ(image().getY().value(), 40);
  const SkString local = image().getHref().iri();
  auto surface = frame();
  // The middle of the window lies inside the image, which covers 80 to 120 by 40 to 60.
  EXPECT_EQ(pixel(surface, 100, 50), 0xFF2040C0) << "drawn from the uploaded data";

  // Deleted, the image lives on in the history only; the server's name still reaches it.
  slide()->addToSelection(elementsOf(slide(), SkSVGTag::kImage));
  slide()->deleteSelectedElements();
  sent();
  viewer_->onImageSaved(local.c_str(), "https://images.example/abc");
  EXPECT_TRUE(sent().empty()) << "nothing on the page, so nothing is sent";
  slide()->undo();
  ASSERT_EQ(elementsOf(slide(), SkSVGTag::kImage).size(), 1u);
  // The undo brings back the image with the new name, so the rename reached the deleted element
  // kept by the history.
  EXPECT_EQ(image().getHref().iri(), SkString("https://images.example/abc"));
  sent();
  // Images are found by their present reference, not by their element id. The id was the reference
  // only until the first rename, so a second report under it matches nothing.
  viewer_->onImageSaved(image().getId().c_str(), "https://images.example/def");
  EXPECT_TRUE(sent().empty()) << "no image goes by that name any more";
}

}  // namespace
