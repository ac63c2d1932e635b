/*
 * Drives the slide-show controller without Keynote or PowerPoint: a recording script service
 * stands in for the system's, gives the answers a test has set for a script's text and keeps a
 * list of what was run. A test sets answers, calls the controller, then compares both the result
 * and the recorded scripts, since the order of the questions matters as much as the answer. Names
 * ending in K concern Keynote, those ending in P PowerPoint, and names without a suffix choose
 * between the two. The controller is one shared object, so the tests are separated by swapping the
 * service beneath it.
 */
#include "casting/facade/ppt_controller.h"

#include <gtest/gtest.h>

#include "casting/session/miv_log.h"
#include "platform/scripting/apple_script.h"

namespace casting {
namespace {

using namespace ppt_scripts;
using V = defaults::Value;
using scripting::ScriptResult;

// Installs a fresh recording service for each test and puts the former one back afterwards. The
// service is a member and dies with the fixture, so without the restore the global setting would
// point at a destroyed object.
class PPTControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = scripting::setScriptService(&service_); }
  void TearDown() override { scripting::setScriptService(previous_); }
  void yes(const char* script) { service_.answer(script, {V(true), ""}); }
  // A script that ran and answered false, which differs from a script with no answer set: that one
  // counts as failed.
  void no(const char* script) { service_.answer(script, {V(false), ""}); }
  // A script that succeeded without a value. That is enough for a command such as runSlide() to
  // return true, so success there does not depend on a true answer.
  void ran(const char* script) { service_.answer(script, {V(), ""}); }
  // Reading also clears the service, so each call gives just the scripts run since the last one.
  // After it, the tests set the answers they need anew.
  std::vector<std::string> scripts() {
    auto s = service_.scripts();
    service_.clear();
    return s;
  }
  scripting::RecordingScriptService service_;
  scripting::ScriptService* previous_ = nullptr;
  BKPPTController& c_ = BKPPTController::shared();
};

// No answers are set, so both process questions come out false. The controller must stop there: in
// AppleScript, addressing an application that is not running can launch it, so even asking for a
// document would have a visible effect.
TEST_F(PPTControllerTest, WithNeitherApplicationNothingButTheProcessScriptsRuns) {
  EXPECT_FALSE(c_.isDocumentExist());
  EXPECT_EQ(scripts(), (std::vector<std::string>{kIsProcessExistK, kIsProcessExistP}));
  EXPECT_FALSE(c_.isPlaying());
  EXPECT_EQ(scripts(), (std::vector<std::string>{kIsProcessExistK, kIsProcessExistP}));
  // The choosing countOfSlides() can give no result at all, which tests as false here, while
  // countOfSlidesK() and countOfSlidesP() give an empty list.
  EXPECT_FALSE(c_.countOfSlides());
  EXPECT_FALSE(c_.runSlide());
  EXPECT_FALSE(c_.nextSlide());
  // The scripts of the three calls above arrive as one list; it is checked for foreign scripts,
  // not for order or number.
  for (const auto& s : scripts()) EXPECT_TRUE(s == kIsProcessExistK || s == kIsProcessExistP) << s;
}

// A script's failure goes to the system log, not to the session layer's log,
// whose lines the facade relays to its delegate while a cast runs.
TEST_F(PPTControllerTest, ScriptFailuresGoToTheSystemLog) {
  std::vector<std::string> relayed;
  // The target holds a reference to the local list, so it has to be removed before this test
  // returns. The checks in between are EXPECT, not ASSERT, because an early exit would leave the
  // target installed.
  MIVLog::redirectMIVLogToTarget([&](const std::string& line, unsigned) { relayed.push_back(line); });
  ::testing::internal::CaptureStderr();
  // With no answer set the script fails, and the failure reaches the caller as a plain false.
  EXPECT_FALSE(c_.isProcessExistK());
  EXPECT_TRUE(c_.countOfSlidesP().empty());
  const std::string written = ::testing::internal::GetCapturedStderr();
  MIVLog::redirectMIVLogToTarget(nullptr);
  EXPECT_NE(written.find("error: "), std::string::npos) << written;
  EXPECT_NE(written.find("executeAppleScript failed\n"), std::string::npos) << written;
  EXPECT_NE(written.find("countOfSlidesP descriptor = nil\n"), std::string::npos) << written;
  EXPECT_TRUE(relayed.empty()) << ::testing::PrintToString(relayed);
}

// Both applications run and both have a document, yet runSlide() picks Keynote although PowerPoint
// is the one playing: starting a show goes by the document, stepping through it by what plays.
TEST_F(PPTControllerTest, DocumentsGoToKeynoteFirstAndStepsToWhicheverPlays) {
  yes(kIsProcessExistK);
  yes(kIsProcessExistP);
  yes(kIsDocumentExistK);
  yes(kIsDocumentExistP);
  no(kIsPlayingK);
  yes(kIsPlayingP);
  ran(kRunSlideK);
  EXPECT_TRUE(c_.runSlide());
  EXPECT_EQ(scripts().back(), kRunSlideK);
  yes(kIsProcessExistK);
  yes(kIsDocumentExistK);
  // The list is the number of slides, then the current slide: 12 and 3 come back as the texts "12"
  // and "3".
  service_.answer(kCountOfSlidesK, {V(V::Array{V(int64_t{12}), V(int64_t{3})}), ""});
  EXPECT_EQ(c_.countOfSlides(), (BKPPTController::Counts{"12", "3"}));
  EXPECT_EQ(scripts().back(), kCountOfSlidesK);
  yes(kIsProcessExistK);
  // Keynote runs but is not playing, so the step has to pass on to PowerPoint.
  no(kIsPlayingK);
  yes(kIsProcessExistP);
  yes(kIsPlayingP);
  ran(kNextSlideP);
  EXPECT_TRUE(c_.nextSlide());
  // The whole sequence is compared: each application is asked whether it runs before it is asked
  // whether it plays, and the step itself comes last.
  EXPECT_EQ(scripts(), (std::vector<std::string>{kIsProcessExistK, kIsPlayingK, kIsProcessExistP, kIsPlayingP,
                                                 kNextSlideP}));
  // A step that the application refuses is false.
  yes(kIsProcessExistK);
  // The step script gets no answer and so fails. It is still the last one recorded, so the
  // controller does not turn to PowerPoint once Keynote has been chosen.
  yes(kIsPlayingK);
  EXPECT_FALSE(c_.prevSlide());
  EXPECT_EQ(scripts().back(), kPrevSlideK);
}

TEST_F(PPTControllerTest, SlideCountsKeepTheirOrderAndDropWhatIsMissing) {
  service_.answer(kCountOfSlidesP, {V(V::Array{V(int64_t{12}), V(int64_t{3})}), ""});
  EXPECT_EQ(c_.countOfSlidesP(), (BKPPTController::Counts{"12", "3"}));
  // The empty text and the missing value are both dropped, so "4" moves from the third place to
  // the first. A position in the result has its meaning only when nothing was missing.
  service_.answer(kCountOfSlidesP, {V(V::Array{V(""), V(), V("4")}), ""});
  EXPECT_EQ(c_.countOfSlidesP(), (BKPPTController::Counts{"4"}));
  // Keynote's list keeps an empty text.
  service_.answer(kCountOfSlidesK, {V(V::Array{V(""), V(), V("4")}), ""});
  EXPECT_EQ(c_.countOfSlidesK(), (BKPPTController::Counts{"", "4"}));
  // An error gives an empty list, the same as a list with nothing usable in it.
  service_.answer(kCountOfSlidesK, ScriptResult::failure("not running"));
  EXPECT_TRUE(c_.countOfSlidesK().empty());
  // Frozen Keynote reports itself as not playing through its own script.
  yes(kIsProcessExistK);
  // Keynote's script joins "not frozen" and "playing" into one boolean, so the controller sees a
  // single false and cannot tell which part caused it.
  no(kIsPlayingK);
  EXPECT_FALSE(c_.isPlayingK());
}

// Each operation's text, written out here as the applications' dictionaries
// read it: the last script an operation runs is its own.
TEST_F(PPTControllerTest, EveryOperationRunsItsOwnScriptText) {
  // The texts are literals rather than the named constants, because a comparison with the
  // constants would follow any change made to them. Whitespace counts too: the two counting
  // scripts are indented by three spaces, the others by four. Lambdas without captures convert to
  // plain function pointers, which lets one array hold them all.
  const std::pair<void (*)(BKPPTController&), const char*> operations[] = {
      {[](BKPPTController& c) { c.isProcessExistK(); },
       "tell application \"System Events\"\n"
       "    get exists application process \"Keynote\"\n"
       "end tell"},
      {[](BKPPTController& c) { c.isDocumentExistK(); },
       "tell application \"Keynote\"\n"
       "    exists document 1\n"
       "end tell"},
      {[](BKPPTController& c) { c.isPlayingK(); },
       "tell application \"Keynote\"\n"
       "    return (not frozen) and playing\n"
       "end tell"},
      {[](BKPPTController& c) { c.runSlideK(); },
       "tell application \"Keynote\"\n"
       "    activate\n"
       "    tell document 1\n"
       "        start from slide 1\n"
       "    end tell\n"
       "end tell"},
      {[](BKPPTController& c) { c.runCurrentSlideK(); },
       "tell application \"Keynote\"\n"
       "    activate\n"
       "    tell document 1\n"
       "        set currentNumber to slide number of current slide\n"
       "        start from slide currentNumber\n"
       "    end tell\n"
       "end tell"},
      {[](BKPPTController& c) { c.countOfSlidesK(); },
       "tell application \"Keynote\"\n"
       "   set numberOfSlides to count of slides in document 1\n"
       "   set currentNumber to slide number of current slide in document 1\n"
       "   set numberRecord to {numberOfSlides, currentNumber}\n"
       "end tell"},
      {[](BKPPTController& c) { c.exitSlideK(); },
       "tell application \"Keynote\"\n"
       "    activate\n"
       "    tell document 1\n"
       "        stop\n"
       "    end tell\n"
       "end tell"},
      {[](BKPPTController& c) { c.nextSlideK(); },
       "tell application \"Keynote\"\n"
       "    activate\n"
       "    tell document 1\n"
       "        show next\n"
       "    end tell\n"
       "end tell"},
      {[](BKPPTController& c) { c.prevSlideK(); },
       "tell application \"Keynote\"\n"
       "    activate\n"
       "    tell document 1\n"
       "        show previous\n"
       "    end tell\n"
       "end tell"},
      {[](BKPPTController& c) { c.isProcessExistP(); },
       "tell application \"System Events\"\n"
       "    get exists application process \"Microsoft PowerPoint\"\n"
       "end tell"},
      {[](BKPPTController& c) { c.isDocumentExistP(); },
       "tell application \"Microsoft PowerPoint\"\n"
       "    exists active presentation\n"
       "end tell"},
      {[](BKPPTController& c) { c.isPlayingP(); },
       "tell application \"Microsoft PowerPoint\"\n"
       "    exists slide show window of active presentation\n"
       "end tell"},
      {[](BKPPTController& c) { c.runSlideP(); },
       "tell application \"Microsoft PowerPoint\"\n"
       "    activate\n"
       "    delay 0.2\n"
       "    set temp to active presentation's slide show settings\n"
       "    set firstSlideNumber to slide number of first slide of active presentation\n"
       "    set lastSlideNumber to slide number of last slide of active presentation\n"
       "    set temp's starting slide to firstSlideNumber\n"
       "    set temp's ending slide to lastSlideNumber\n"
       "    set temp's range type to slide show range\n"
       "    run slide show temp\n"
       "end tell"},
      {[](BKPPTController& c) { c.runCurrentSlideP(); },
       "tell application \"Microsoft PowerPoint\"\n"
       "    activate\n"
       "    delay 0.2\n"
       "    set temp to active presentation's slide show settings\n"
       "    set firstSlideNumber to slide number of first slide of slide range of selection of active window\n"
       "    set lastSlideNumber to slide number of last slide of active presentation\n"
       "    set temp's starting slide to firstSlideNumber\n"
       "    set temp's ending slide to lastSlideNumber\n"
       "    set temp's range type to slide show range\n"
       "    set temp's advance mode to slide show advance manual advance\n"
       "    run slide show temp\n"
       "end tell"},
      {[](BKPPTController& c) { c.countOfSlidesP(); },
       "tell application \"Microsoft PowerPoint\"\n"
       "   set numberOfSlides to (get count of slides of presentation of document window 1)\n"
       "   set currentNumber to slide index of slide of slide show view of slide show window 1\n"
       "   set numberRecord to {numberOfSlides, currentNumber}\n"
       "end tell"},
      {[](BKPPTController& c) { c.exitSlideP(); },
       "tell application \"Microsoft PowerPoint\"\n"
       "    activate\n"
       "    set temp to slide show view of first slide show window of active presentation\n"
       "    exit slide show temp\n"
       "end tell"},
      {[](BKPPTController& c) { c.nextSlideP(); },
       "tell application \"Microsoft PowerPoint\"\n"
       "    activate\n"
       "    tell slide show view of slide show window of active presentation\n"
       "        go to next slide\n"
       "    end tell\n"
       "end tell"},
      {[](BKPPTController& c) { c.prevSlideP(); },
       "tell application \"Microsoft PowerPoint\"\n"
       "    activate\n"
       "    tell slide show view of slide show window of active presentation\n"
       "        go to previous slide\n"
       "    end tell\n"
       "end tell"},
  };
  for (const auto& [operation, text] : operations) {
    // Discards what the previous round left behind, so that the list read below belongs to this
    // operation alone.
    scripts();
    // Both applications are reported as running, so an operation that asks first gets past the
    // question to its own script. The results are ignored, as most of these scripts have no answer
    // and fail.
    yes(kIsProcessExistK);
    yes(kIsProcessExistP);
    operation(c_);
    // This local hides the fixture's ran() for the rest of the loop body.
    const auto ran = scripts();
    // back() on an empty vector is undefined, so the test must end here if nothing ran.
    ASSERT_FALSE(ran.empty()) << text;
    EXPECT_EQ(ran.back(), text);
  }
}

}  // namespace
}  // namespace casting
