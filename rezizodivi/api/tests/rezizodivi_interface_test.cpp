// A user of the shared library: the public headers alone. A refused configuration, then a
// session that finds its resource page beside the library, serves its pages and is destroyed.
#include <cstdio>
#include <string>

#include "rezizodivi/api/builders.h"
#include "rezizodivi/api/config_builder.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/rezizodivi.h"
#include "rezizodivi/api/test_suite.h"

namespace {

int failures = 0;

// A failed check is printed and counted but does not end the run, so one run shows every failure
// it reaches; main turns the count into the exit code.
void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

// Leaves do_render to the base class, which shows that a host can do without it.
class Host : public rodezi::RezizOdiviCallback {
 public:
  void on_content_loaded() override { ++loaded; }
  void on_transport_state(const std::string&) override {}
  void on_page_selected(int) override {}
  void on_page_state(int, const std::string&) override {}
  void on_master_canvas_coords_changed(int, int, int, int) override {}
  void on_edit_state(bool) override {}
  int loaded = 0;
};

}  // namespace

int main() {
  // Installed before anything else, because lines logged earlier are not delivered. The three null
  // sinks drop the lower levels, so stderr holds just error lines and failed checks.
  rodezi::set_rezizodivi_logger(nullptr, nullptr, nullptr, [](const char* line) { std::fprintf(stderr, "%s\n", line); });
  Host host;
  Check(rodezi::create_rezizodivi("{}", &host) == nullptr, "a configuration without values is refused");

  // The local user is also the sponsor, so the session runs as the master of the board and not as
  // a participant.
  const char session[] =
      R"({"rezizodiviId":"b1","localUserName":"u1","sponsorUserName":"u1","roomId":"7","confId":"",)"
      R"("confUserId":"9","devType":"3","startService":true})";
  rodezi::RezizOdivi* board = rodezi::create_rezizodivi(rodezi::ConfigBuilder().config(session, "Ann", false), &host);
  Check(board != nullptr, "a session is created with the resource page beside the library");
  // Without this guard a failed creation would end in calls through a null pointer instead of a
  // reported check.
  if (board) {
    Check(rodezi::get_current_rezizodivi() == board, "the session is current");
    Check(board->load_content(nullptr, 0) == 0, "template content");
    // Page 2 does not exist yet, so selecting it makes it, next to page 1 from the template
    // content.
    Check(board->set_current_page(2) == 2, "page 2 is made");
    Check(board->get_pages() == R"({"pages":[1,2]})", "both pages are listed");
    // A command that was handled returns false, hence the negation.
    Check(!board->command(rodezi::CommandBuilder().ClearAll()), "clear all is handled");
    board->drawing(rodezi::GraphBuilder().Graph("freehand").Stroke().Build());
    // Takes the address of the pointer so that it can set it to null, which the next check relies
    // on.
    rodezi::destroy_rezizodivi(&board);
    Check(board == nullptr && rodezi::get_current_rezizodivi() == nullptr, "destroyed");
  }
  // Made and stopped with no session current. There is no result to compare: the point is that the
  // calls link against the library and return.
  RezizodiviTestSuite suite(1, 0, 0, 100, 100, nullptr, nullptr);
  suite.stop();
  return failures == 0 ? 0 : 1;
}
