/*
 * Makes a set of filters act as one node of the pipeline. Input textures go to the members, while
 * targets are attached to the terminal filter, found by following targets onward from the last
 * filter given. An enabled update walks the members and counts finished signals down in
 * pending_updates_; at zero the group signals its own listeners and drops its texture. A disabled
 * one runs the terminal filter alone.
 */
#include "areffect/render/filter/filter_group.h"

#include <algorithm>
#include <new>
#include <unordered_set>

namespace ae {

FilterGroup* FilterGroup::create() {
  return init_or_release(new (std::nothrow) FilterGroup(),
                         [&](FilterGroup& made) { return made.init(); });
}

FilterGroup* FilterGroup::create(const std::vector<Filter*>& filters) {
  return init_or_release(new (std::nothrow) FilterGroup(),
                         [&](FilterGroup& made) { return made.init(filters); });
}

FilterGroup::~FilterGroup() {
  remove_all_filters();
  for (Filter* f : _signalling) f->remove_on_updated_callback(this);
  _terminal_filter = nullptr;
}

bool FilterGroup::init() {
  // Registered here because init_with_shader_string, which gives other filters this property, is
  // not run for a group.
  register_property("is_enable", 1, "enable this filter or not",
                    std::function<void(int&)>([this](int& enable) { set_is_enable(enable); }));
  return true;
}

bool FilterGroup::init(const std::vector<Filter*>& filters) {
  if (filters.empty()) return true;
  _filters = filters;
  for (Filter* f : _filters) f->Source::retain();
  _terminal_filter = _predict_terminal_filter(_filters.back());
  return true;
}

void FilterGroup::add_filter(Filter* filter) {
  if (filter == nullptr || has_filter(filter)) return;
  _filters.push_back(filter);
  filter->add_on_updated_callback(this);
  _signalling.push_back(filter);
  filter->Source::retain();
  // Uses the links that exist at this moment. If the new filter already feeds another one, that
  // one becomes the terminal filter, member or not; links made later are not followed until the
  // next add.
  _terminal_filter = _predict_terminal_filter(filter);
}

void FilterGroup::remove_filter(Filter* filter) {
  const auto it = std::find(_filters.begin(), _filters.end(), filter);
  if (it == _filters.end()) return;
  _filters.erase(it);
  filter->Source::release();
}

void FilterGroup::remove_all_filters() {
  std::vector<Filter*> members;
  // Emptied up front, so that code run by the releases below already sees a group without members.
  members.swap(_filters);
  for (Filter* f : members) {
    f->remove_on_updated_callback(this);
    _signalling.erase(std::remove(_signalling.begin(), _signalling.end(), f), _signalling.end());
    f->Source::release();
  }
}

bool FilterGroup::has_filter(const Filter* filter) const {
  return std::find(_filters.begin(), _filters.end(), filter) != _filters.end();
}

// With several targets, the first in the map's order is followed. From A in a chain A to B to A
// the answer is B; a target that is not a Filter ends the walk.
Filter* FilterGroup::_predict_terminal_filter(Filter* filter) {
  Filter* current = filter;
  // A chain that comes back onto itself has no end: it stops at the last
  // filter before the repeat.
  std::unordered_set<const Filter*> seen;
  while (current != nullptr) {
    seen.insert(current);
    const auto& targets = current->get_targets();
    if (targets.empty()) return current;
    auto* next = dynamic_cast<Filter*>(targets.begin()->first);
    if (next == nullptr || seen.count(next) != 0) return current;
    current = next;
  }
  return current;
}

Source* FilterGroup::add_target(Target* t) {
  // The terminal filter's output is the group's result. Without one, the target is not attached
  // and the caller gets null.
  return _terminal_filter != nullptr ? _terminal_filter->add_target(t) : nullptr;
}

Source* FilterGroup::add_target(Target* t, int index) {
  return _terminal_filter != nullptr ? _terminal_filter->add_target(t, index) : nullptr;
}

void FilterGroup::remove_target(Target* t, bool release) {
  if (_terminal_filter != nullptr) _terminal_filter->remove_target(t, release);
}

void FilterGroup::remove_all_targets() {
  if (_terminal_filter != nullptr) _terminal_filter->remove_all_targets();
}

bool FilterGroup::has_target(const Target* t) const {
  return _terminal_filter != nullptr && _terminal_filter->has_target(t);
}

const std::map<Target*, int>& FilterGroup::get_targets() const {
  // The method returns a reference, so the empty map has to outlive the call.
  static const std::map<Target*, int> kNone;
  return _terminal_filter != nullptr ? _terminal_filter->get_targets() : kNone;
}

void FilterGroup::update_targets(int64_t time) {
  if (_terminal_filter != nullptr) _terminal_filter->update_targets(time);
}

void FilterGroup::set_input_texture_object(TextureObject* texture, RotationMode rotation,
                                           int index) {
  for (Filter* f : _filters) f->set_input_texture_object(texture, rotation, index);
  // The group keeps the texture as well, since a disabled update feeds it to the terminal filter.
  set_texture_object(texture, NO_ROTATION);
}

void FilterGroup::update(int64_t time) {
  if (_is_enable) {
    // Set before the walk, because signals arrive during it. With A feeding B, both added by
    // add_filter, the count starts at 2; A signals before its proceed runs B, and B's signal
    // brings it to 0.
    pending_updates_ = static_cast<int>(_filters.size());
    // Members fed by other members run inside their producers' update and
    // have spent their inputs by the time the walk reaches them.
    const std::vector<Filter*> members = _filters;
    // Walks the copy, so a change to _filters during a member's update cannot invalidate the loop.
    for (Filter* f : members) {
      if (f->is_prepared()) f->update(time);
    }
  } else if (_terminal_filter != nullptr) {
    pending_updates_ = 1;
    _terminal_filter->set_input_texture_object(texture_object_, rotation_, 0);
    _terminal_filter->update(time);
    // A terminal filter that is not a member does not signal the group; the
    // frame is done all the same, and the producers must hear of it.
    if (!has_filter(_terminal_filter) && pending_updates_ > 0) on_updated();
  }
}

void FilterGroup::on_updated() {
  // Acts on reaching exactly 0, so a late extra signal does not report the frame twice.
  if (--pending_updates_ != 0) return;
  notify_updated();
  release_texture_object(true);
}

void FilterGroup::set_is_enable(int enable) {
  _is_enable = enable != 0;
  // The terminal filter gets the same switch, so in a disabled group it passes its input through
  // undrawn.
  if (_terminal_filter != nullptr) _terminal_filter->set_property("is_enable", enable);
}

}  // namespace ae
