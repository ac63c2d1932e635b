// The content package loaded, sent and received, and a participant following the master.
#include "rezizodivi/view/tests/viewer_fixture.h"

namespace {

using namespace viewertest;

// Feeds package text to the viewer, either loaded whole or received as from the session, and reads
// back the pages, the selection, the header and the camera. The text is put together from small
// pieces, so that a case differs from its neighbours only in what it tests. Attributes go straight
// behind the package id and therefore have to start with a space. The later tests make another
// user the master, so that the viewer follows the headers and cameras it receives.
std::string pkg(const std::string& attrs, const std::string& children) {
  return "<pkg id=\"/\"" + attrs + ">" + children + "</pkg>";
}
std::string svg(const std::string& id, const std::string& inner = "") {
  return "<svg id=\"" + id + "\">" + inner + "</svg>";
}
// Of these four documents only /0 and /1 count as pages in the viewer's list of names; the
// background and the cursor do not.
const std::string kPages = svg("/bg") + svg("/0", R"(<rect id="/0/a@u9@Al" width="4" height="4" fill="#000"/>)") +
                           svg("/1") + svg("/cursor");

class ViewerContentTest : public ViewerTest {};

TEST_F(ViewerContentTest, APackageLoadsItsPagesAndSelectsTheFirstOrTheNamedOne) {
  const std::string first = pkg("", svg("/rc") + kPages);
  ASSERT_EQ(viewer_->loadContent(first.data(), first.size()), 0);
  EXPECT_EQ(viewer_->getAllSlideName(), R"({"pages":[0,1]})") << "the resource page is skipped";
  EXPECT_EQ(viewer_->getCurrentSlideName(), "/0");
  viewer_->clearContent();
  const std::string named = pkg(R"( select-page="/1" window="0 0 800 600")", kPages);
  ASSERT_EQ(viewer_->loadContent(named.data(), named.size()), 0);
  EXPECT_EQ(viewer_->getCurrentSlideName(), "/1");
  EXPECT_EQ(viewer_->package().fWindow, SkRect::MakeWH(800, 600));
}

TEST_F(ViewerContentTest, ABadPackageLeavesTheBoardAsItWas) {
  // In the third package a good page /0 stands before the stray g element. That the page list
  // stays empty afterwards shows that all children are checked before the first one is attached.
  const struct {
    std::string text;
    const char* line;
  } cases[] = {
      {"<pkg", "<Viewer>: parse xml failed. <pkg"},
      {svg("/1"), "<Viewer>: malformed content, root node is not pkg but svg"},
      {pkg(R"( select-page="/1")", svg("/0") + "<g id=\"/x\"/>" + svg("/1")),
       "<Viewer>: malformed svg, encounter 1-depth child tag:g id:/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(viewer_->loadContent(c.text.data(), c.text.size()), -1) << c.text;
    EXPECT_TRUE(logged(c.line)) << c.line;
  }
  EXPECT_EQ(viewer_->getAllSlideName(), R"({"pages":[]})") << "no page of the bad package was attached";
  EXPECT_TRUE(viewer_->package().fSelectPage.isEmpty()) << "its header was not read";
  const std::string noIds = pkg("", "<svg/>" + svg("/2"));
  EXPECT_EQ(viewer_->loadContent(noIds.data(), noIds.size()), 0);
  EXPECT_EQ(viewer_->getAllSlideName(), R"({"pages":[2]})") << "a document without an id is skipped";
}

TEST_F(ViewerContentTest, ReceivedPackagesApplyThePageRule) {
  EXPECT_EQ(viewer_->package().toString(), "id:/ ");
  // The delimiter x is needed because the camera attribute contains a closing bracket followed by
  // a quote, which would end a plain raw string.
  const std::string received =
      pkg(R"x( select-page="/rc" camera="matrix(2 0 0 2 0 0)")x",
          svg("/rc") + R"(<svg id="/xbg" style="background-color:#102030"></svg>)" + svg("/3"));
  ASSERT_EQ(viewer_->receiveContent(received, UpdateMode::Full), 0);
  EXPECT_TRUE(viewer_->validateSlide("/rc")) << "received, the resource page is a page like any";
  EXPECT_TRUE(viewer_->validateSlide("/3"));
  EXPECT_EQ(viewer_->backgroundLayer()->backgroundColor(), 0xFF102030) << "\"bg\" anywhere names the background";
  EXPECT_EQ(viewer_->package().toString(), "id:/ select-page:/rc camera:matrix(2 0 0 2 0 0) ");
  // Has to come before the package named /p below, since the search covers every line captured so
  // far.
  EXPECT_FALSE(logged("Caution"));

  const std::string other = "<pkg id=\"/p\"></pkg>";
  ASSERT_EQ(viewer_->receiveContent(other, UpdateMode::Full), 0);
  EXPECT_TRUE(logged("<RezizOdivi>: Caution!!! package name is not \"/\", but /p !!!"));
  EXPECT_EQ(Singleton<RezizodiviRoom>::instance()->package, "/p");
  EXPECT_EQ(viewer_->receiveContent(R"(<g id="/zz/1"><rect id="/zz/1/r"/></g>)", UpdateMode::Full), 0)
      << "an element tree of no page is ignored";
}

TEST_F(ViewerContentTest, TheMasterSendsEveryDocumentAndAParticipantAsks) {
  const std::string content = pkg("", kPages);
  ASSERT_EQ(viewer_->loadContent(content.data(), content.size()), 0);
  // Throws away whatever loading has sent, so the list below holds the two calls alone.
  signal_->take();
  EXPECT_EQ(viewer_->synchronizeContent(), 0);
  EXPECT_EQ(viewer_->requestContent(), 0);
  EXPECT_EQ(signal_->take(), (std::vector<std::string>{"PKG id:/ [/bg][/0][/1][/cursor]", "REQ"}));
}

class ViewerFollowTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    // Set after the base set-up, which makes u1 the master; with another master this viewer is a
    // participant. Page /2 is added last and so is the current one.
    Singleton<RezizodiviRoom>::instance()->masterId = "boss";
    resize(800, 800);
    page();
    page("/2");
    attach();
    events_.log.clear();
  }
  // The master's header as it arrives.
  void header(const char* selectPage) {
    ASSERT_EQ(viewer_->receiveContent(std::string(R"x(<pkg id="/" window="0 0 1000 500" camera="matrix(0.5 0 0 0.5 0 0)")x") +
                                          " select-page=\"" + selectPage + "\"/>",
                                      UpdateMode::Full),
              0);
  }
};

TEST_F(ViewerFollowTest, TheMastersCanvasIsFittedIntoThisWindowOnce) {
  header("/2");
  // The header's window of 1000 x 500 at camera scale 0.5 shows a region of 2000 x 1000. In an 800
  // x 800 window that fits at min(0.4, 0.8) = 0.4, giving 800 x 400 and a top offset of (800 -
  // 400) / 2 = 200.
  EXPECT_EQ(viewer_->appDefaultMatrix(), SkMatrix::Translate(0, 200) * SkMatrix::Scale(0.4f, 0.4f));
  header("/2");
  EXPECT_EQ(events_.log, (std::vector<std::string>{"coords 0,0,2000,1000"})) << "the same header tells the host once";
  // Another page: selected, and the new set-up applies the region for it again.
  header("/1");
  EXPECT_EQ(viewer_->getCurrentSlideName(), "/1");
  EXPECT_EQ(std::count(events_.log.begin(), events_.log.end(), "changed /1"), 1);
  // There is no page /9. Each header tries the change again and logs the failure, and the current
  // page stays /1.
  header("/9");
  header("/9");
  EXPECT_EQ(countLines("<Viewer>: change page from /1 to /9 failed when following master viewport."), 2);
}

TEST_F(ViewerFollowTest, TheMastersCameraIsTakenOnlyWhileFollowing) {
  const char* camera = R"x(<svg id="/2" camera="matrix(3 0 0 3 0 0)"/>)x";
  ASSERT_EQ(viewer_->receiveContent(camera, UpdateMode::Substitution), 0);
  EXPECT_EQ(slide()->getLocalCamera(), SkMatrix::Scale(3, 3));
  viewer_->setToolKind(Viewer::kPanning);
  viewer_->onMouseWheel({10, 10, 0, 1}, rodezi::kNone);  // the local user zooms: no longer following
  const SkMatrix own = slide()->getLocalCamera();
  ASSERT_EQ(viewer_->receiveContent(R"x(<svg id="/2" camera="matrix(4 0 0 4 0 0)"/>)x", UpdateMode::Substitution), 0);
  EXPECT_EQ(slide()->getLocalCamera(), own);
  // No camera is sent again here: the one that arrived while not following was kept, and the
  // command applies it.
  ASSERT_EQ(viewer_->command(R"({"command":"follow master viewport"})"), 0);
  EXPECT_EQ(slide()->getLocalCamera(), SkMatrix::Scale(4, 4));
}

TEST_F(ViewerFollowTest, TheMasterFollowsNobody) {
  Singleton<RezizodiviRoom>::instance()->masterId = "u1";
  // Taken just before the header, so that lines logged earlier do not matter.
  const int before = countLines("<Viewer>: master");
  header("/2");
  EXPECT_EQ(countLines("<Viewer>: master"), before);
  EXPECT_TRUE(viewer_->appDefaultMatrix().isIdentity());
}

}  // namespace
