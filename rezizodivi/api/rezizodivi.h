#pragma once
// The rezizodivi as its host sees it: a session made from a configuration text, driven through
// RezizOdivi and heard from through the host's RezizOdiviCallback. Every operation runs on the
// session's worker thread; every callback but do_render comes on its callback thread.
#include <string>

#include "rezizodivi/api/window_event_delegator.h"
#include "rezizodivi/api/window_event_io.h"

#ifndef REZIZODIVI_EXPORT
#define REZIZODIVI_EXPORT __attribute__((visibility("default")))
#endif

namespace rodezi {

class REZIZODIVI_EXPORT RezizOdivi {
 public:
  virtual ~RezizOdivi() = default;
  // The resource page (templates and layers); 0, or -1.
  virtual int load_resource(const char* data, unsigned long size) = 0;
  // A package of pages replacing all pages; no data selects page 1. 0, or -1.
  virtual int load_content(const char* data, unsigned long size) = 0;
  // The window's input side, or null when no render window could be made.
  virtual WindowEventDelegator* attach_window(void* window, WindowEventIO* io) = 0;
  virtual int detach_window() = 0;
  // An empty address works without a server.
  virtual int attach_transport(std::string url) = 0;
  virtual int change_transport(std::string url) = 0;
  virtual int detach_transport() = 0;
  virtual int set_permission(std::string permission) = 0;
  // The current page number afterwards, or -1.
  virtual int set_current_page(int page) = 0;
  virtual int get_current_page() = 0;
  virtual int delete_page(int page) = 0;
  // {"pages":[...]} in ascending order, or empty.
  virtual std::string get_pages() = 0;
  virtual void drawing(std::string graph) = 0;
  virtual void erasing() = 0;
  virtual void selecting() = 0;
  virtual void panning() = 0;
  virtual void deactivating() = 0;
  // True when the view refused the command.
  virtual bool command(std::string command) = 0;
  virtual std::string query(std::string query) = 0;
  virtual void toggle_graph_recognizer(bool enable, int value) = 0;
  virtual int export_content(std::string path) = 0;
  virtual int export_page_image(int page, std::string path, bool keep_viewport) = 0;
  // The recorder of a session working without a server.
  virtual void start_record_messages() = 0;
  virtual void stop_record_messages() = 0;
  virtual void loopback() = 0;
};

class REZIZODIVI_EXPORT RezizOdiviCallback {
 public:
  virtual void on_content_loaded() = 0;
  // "establish success", "establish failed", "disposed" or "lost".
  virtual void on_transport_state(const std::string& state) = 0;
  virtual void on_page_selected(int page) = 0;
  // {"undo stack size":n,"redo stack size":m}
  virtual void on_page_state(int page, const std::string& state) = 0;
  // The master's canvas as left, top, width and height.
  virtual void on_master_canvas_coords_changed(int left, int top, int width, int height) = 0;
  virtual void on_edit_state(bool editing) = 0;
  virtual void on_graph_recognized(const char* graph) { (void)graph; }
  // Right after a paint, on the worker thread; operations called from here run inline.
  virtual void do_render() {}

 protected:
  // Not deleted through this interface: the host owns its callback.
  ~RezizOdiviCallback() = default;
};

// Makes a session from the configuration and makes it the current one; null when the
// configuration does not read, the worker thread does not start or the resource page does not
// load. The callback must outlive the session.
REZIZODIVI_EXPORT RezizOdivi* create_rezizodivi(const std::string& config, RezizOdiviCallback* callback);
REZIZODIVI_EXPORT RezizOdivi* get_current_rezizodivi();
// Disposes and deletes *rezizodivi and sets it to null; the current session is cleared anyway.
REZIZODIVI_EXPORT void destroy_rezizodivi(RezizOdivi** rezizodivi);

}  // namespace rodezi
