#pragma once

#include <map>
#include <vector>

#include "areffect/render/filter/filter.h"

// A small pipeline of member filters that the rest of the graph sees as one
// filter: one input, one output, one "is_enable". Every member receives the
// group's input; the terminal member (the end of the chain the first member
// led to when it was added) feeds the group's targets directly. The
// multi-pass filters derive from it and build their members in `init`.
namespace ae {

class FilterGroup : public Filter {
 public:
  static FilterGroup* create();
  static FilterGroup* create(const std::vector<Filter*>& filters);
  ~FilterGroup() override;

  // Registers "is_enable"; true.
  virtual bool init();
  // Takes the members without registering with them; an empty list changes
  // nothing. True.
  bool init(const std::vector<Filter*>& filters);

  // None and members already present are ignored.
  void add_filter(Filter* filter);
  // Leaves the terminal filter as it was.
  void remove_filter(Filter* filter);
  void remove_all_filters();
  bool has_filter(const Filter* filter) const;
  std::vector<Filter*> get_filters() const { return _filters; }
  Filter* terminal_filter() const { return _terminal_filter; }
  // For groups whose terminal is not the end of the first member's chain.
  void set_terminal_filter(Filter* filter) { _terminal_filter = filter; }
  // The end of the chain from `filter`, following first targets.
  static Filter* _predict_terminal_filter(Filter* filter);

  // The group's targets are the terminal filter's.
  Source* add_target(Target* t) override;
  Source* add_target(Target* t, int index) override;
  void remove_target(Target* t, bool release) override;
  void remove_all_targets() override;
  bool has_target(const Target* t) const override;
  const std::map<Target*, int>& get_targets() const override;
  void update_targets(int64_t time) override;

  using Filter::set_input_texture_object;
  void set_input_texture_object(TextureObject* texture, RotationMode rotation, int index) override;
  // The group runs whenever an input arrives.
  bool is_prepared() const override { return true; }
  void update(int64_t time) override;
  void on_updated() override;
  void set_is_enable(int enable) override;

 private:
  std::vector<Filter*> _filters;
  Filter* _terminal_filter = nullptr;
  // Every filter that got the group's on-updated callback, removed members
  // too: the destructor takes it back from those that outlive the group.
  std::vector<Filter*> _signalling;
};

}  // namespace ae
