// One board participant in a process of its own, over the rezizodivi library's interface:
// commands come one a line on stdin, and every answer and callback goes out one a line on
// stdout, so that tests can run several participants (each with its own room, settings and
// message bus) on one board. It links the library's parts rather than the shared library so
// that "--trusted-roots FILE" can point the QUIC client at a test server's root.
//
// Commands (arguments after the first space; texts run to the end of the line):
//   create <nickname> <session text>         configuration from the builder's defaults; the
//                                            nickname may hold blanks before a JSON session
//   create-front <fps> <nickname> <session>  the same, drawing into a pixel buffer
//   window <width> <height> [scale]          a native-view stand-in (or the pixel buffer)
//   detach-window | transport [url] | change-transport [url] | detach-transport
//   permission <text> | page <n> | delete-page <n> | current-page | pages
//   drawing <tool text> | erasing | selecting | panning | deactivating
//   command <text> | query <text> | recognizer <0|1> <ms>
//   press <x> <y> | move <x> <y> | release <x> <y> | wheel <x> <y> <step> | key <code> <mods>
//   text <utf-8 text> | shown | hidden | resize <w> <h>
//   load-content [file] (none: the template) | export-content <file> | export-page <n> <file> <keep 0|1>
//   conf <text>                              published on the in-process conference topic
//   record | stop-record | loopback | flush | destroy | quit
// Answers: "ok <command> [result]" or "error <command> <why>"; callbacks: "cb <name> [args]".
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include <cstring>

#include "mqzclient/api/mqz_client.h"
#include "platform/metal/metal.h"
#include "quic/core/quic_flags.h"
#include "rezizodivi/api/config_builder.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/rezizodivi.h"

namespace {

std::mutex outLock;

void say(const std::string& line) {
  std::lock_guard lock(outLock);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class Host : public rodezi::RezizOdiviCallback {
 public:
  void on_content_loaded() override { say("cb on_content_loaded"); }
  void on_transport_state(const std::string& state) override { say("cb on_transport_state " + state); }
  void on_page_selected(int page) override { say("cb on_page_selected " + std::to_string(page)); }
  void on_page_state(int page, const std::string& state) override {
    say("cb on_page_state " + std::to_string(page) + " " + state);
  }
  void on_master_canvas_coords_changed(int l, int t, int w, int h) override {
    say("cb on_master_canvas_coords_changed " + std::to_string(l) + " " + std::to_string(t) + " " +
        std::to_string(w) + " " + std::to_string(h));
  }
  void on_edit_state(bool editing) override { say(std::string("cb on_edit_state ") + (editing ? "1" : "0")); }
  void on_graph_recognized(const char* graph) override { say(std::string("cb on_graph_recognized ") + graph); }
};

std::string readFile(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = bool(in);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the conference side of this process says on its in-process topic.
int publishToConference(const std::string& text) {
  MQZ_Topic topic;
  std::memset(&topic, 0, sizeof topic);
  std::strcpy(topic.name, "conf_2_rezizodivi");
  topic.transport_type = 1;
  return mqz_publish(text.data(), uint32_t(text.size()), &topic, nullptr, 0);
}

// Log lines go to stderr, so that stdout holds only answers and callbacks.
void logLine(const char* line) { std::fprintf(stderr, "%s\n", line); }

class Client {
 public:
  ~Client() { destroy(); }

  void run(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    std::string rest;
    std::getline(in >> std::ws, rest);
    if (cmd.empty()) return;
    if (cmd == "create" || cmd == "create-front") return create(cmd, rest);
    if (cmd == "quit") return;
    if (!board_) return say("error " + cmd + " no session");
    std::istringstream args(rest);
    auto ok = [&](const std::string& result = "") { say("ok " + cmd + (result.empty() ? "" : " " + result)); };
    auto number = [](int n) { return std::to_string(n); };
    if (cmd == "window") {
      double w = 0, h = 0, scale = 1;
      args >> w >> h;
      if (!(args >> scale)) scale = 1;
      return ok(attachWindow(w, h, scale) ? "1" : "0");
    }
    if (cmd == "detach-window") return ok(number(board_->detach_window()));
    if (cmd == "transport") return ok(number(board_->attach_transport(rest)));
    if (cmd == "change-transport") return ok(number(board_->change_transport(rest)));
    if (cmd == "detach-transport") return ok(number(board_->detach_transport()));
    if (cmd == "permission") return ok(number(board_->set_permission(rest)));
    if (cmd == "page") return ok(number(board_->set_current_page(std::stoi(rest))));
    if (cmd == "delete-page") return ok(number(board_->delete_page(std::stoi(rest))));
    if (cmd == "current-page") return ok(number(board_->get_current_page()));
    if (cmd == "pages") return ok(board_->get_pages());
    if (cmd == "drawing") return board_->drawing(rest), ok();
    if (cmd == "erasing") return board_->erasing(), ok();
    if (cmd == "selecting") return board_->selecting(), ok();
    if (cmd == "panning") return board_->panning(), ok();
    if (cmd == "deactivating") return board_->deactivating(), ok();
    if (cmd == "command") return ok(board_->command(rest) ? "refused" : "handled");
    if (cmd == "query") return ok(board_->query(rest));
    if (cmd == "recognizer") {
      int on = 0, ms = 0;
      args >> on >> ms;
      return board_->toggle_graph_recognizer(on != 0, ms), ok();
    }
    if (cmd == "load-content") {
      if (rest.empty()) return ok(number(board_->load_content(nullptr, 0)));
      bool read = false;
      const std::string text = readFile(rest, &read);
      if (!read) return say("error " + cmd + " cannot read " + rest);
      return ok(number(board_->load_content(text.data(), text.size())));
    }
    if (cmd == "export-content") return ok(number(board_->export_content(rest)));
    if (cmd == "export-page") {
      int page = 0, keep = 0;
      std::string path;
      args >> page >> path >> keep;
      return ok(number(board_->export_page_image(page, path, keep != 0)));
    }
    if (cmd == "record") return board_->start_record_messages(), ok();
    if (cmd == "stop-record") return board_->stop_record_messages(), ok();
    if (cmd == "loopback") return board_->loopback(), ok();
    if (cmd == "flush") return board_->get_current_page(), ok();
    if (cmd == "conf") return ok(number(publishToConference(rest)));
    if (cmd == "destroy") return destroy(), ok();
    if (!delegator_) return say("error " + cmd + " no window");
    int x = 0, y = 0;
    args >> x >> y;
    if (cmd == "press" || cmd == "release") {
      delegator_->onMouseButton({x, y, 1, cmd == "press" ? 1 : 0, 1}, rodezi::kNone);
      // The answer comes once the worker has taken the event.
      return board_->get_current_page(), ok();
    }
    if (cmd == "move") return delegator_->onMouseMotion({x, y}, rodezi::kNone), board_->get_current_page(), ok();
    if (cmd == "wheel") {
      int step = 0;
      args >> step;
      return delegator_->onMouseWheel({x, y, 0, step}, rodezi::kNone), ok();
    }
    if (cmd == "key") {
      // x is the key, y the modifiers.
      return delegator_->onKey(rodezi::Key(x), rodezi::ModifierKey(y)), board_->get_current_page(), ok();
    }
    if (cmd == "text") return delegator_->onTextInput(rest), board_->get_current_page(), ok();
    if (cmd == "shown") return delegator_->onShown(), ok();
    if (cmd == "hidden") return delegator_->onHidden(), ok();
    if (cmd == "resize") return delegator_->onResize(x, y), ok();
    say("error " + cmd + " unknown command");
  }

 private:
  void create(const std::string& cmd, const std::string& rest) {
    destroy();
    std::istringstream args(rest);
    rodezi::ConfigBuilder builder;
    if (cmd == "create-front") {
      builder.isFrontRender = true;
      args >> builder.renderFps;
    }
    // The nickname may hold blanks ("Hua Li"): it runs up to the session,
    // a JSON object; a session of another form follows a one-word name.
    std::string nickname, session;
    std::getline(args >> std::ws, session);
    const size_t brace = session.find(" {");
    const size_t end = brace != std::string::npos ? brace : session.find(' ');
    nickname = session.substr(0, end);
    session = end == std::string::npos ? std::string() : session.substr(end + 1);
    front_ = builder.isFrontRender;
    std::string config;
    try {
      config = builder.config(session.c_str(), nickname.c_str(), false);
    } catch (const std::exception& e) {
      return say("error " + cmd + " " + e.what());
    }
    board_ = rodezi::create_rezizodivi(config, &host_);
    say(board_ ? "ok " + cmd : "error " + cmd + " no session");
  }

  bool attachWindow(double w, double h, double scale) {
    if (front_) {
      if (buffer_) metal::CVPixelBufferRelease(buffer_);
      const metal::CVPixelBufferAttributes attributes{true};
      metal::CVPixelBufferCreate(nullptr, size_t(w * scale), size_t(h * scale), metal::kCVPixelFormatType_32BGRA,
                                 &attributes, &buffer_);
      delegator_ = board_->attach_window(&buffer_, nullptr);
    } else {
      view_.window = std::make_shared<metal::NSWindow>();
      view_.window->screen = std::make_shared<metal::NSScreen>(scale);
      view_.frame = {0, 0, w, h};
      delegator_ = board_->attach_window(&view_, nullptr);
    }
    return delegator_ != nullptr;
  }

  void destroy() {
    delegator_ = nullptr;
    if (board_) rodezi::destroy_rezizodivi(&board_);
    if (buffer_) metal::CVPixelBufferRelease(buffer_);
    buffer_ = nullptr;
  }

  Host host_;
  rodezi::RezizOdivi* board_ = nullptr;
  rodezi::WindowEventDelegator* delegator_ = nullptr;
  metal::NSView view_;
  metal::CVPixelBufferRef buffer_ = nullptr;
  bool front_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--trusted-roots") FLAGS_quic_trusted_roots_file = argv[i + 1];
  rodezi::set_rezizodivi_logger(nullptr, logLine, logLine, logLine);
  Client client;
  std::string line;
  while (std::getline(std::cin, line)) {
    client.run(line);
    if (line == "quit") break;
  }
  say("bye");
  return 0;
}
