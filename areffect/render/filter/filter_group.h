#pragma once

#include <vector>

#include "areffect/render/filter/filter.h"

// A small pipeline of member filters that the rest of the pipeline sees as
// one filter: the members take the group's input, the terminal member's
// output leaves the group, and one "is_enable" switches it. Multi-pass
// filters derive from it and build their members in their init. The group
// holds one reference to each member.
namespace ae {

class FilterGroup : public Filter {
 public:
  static FilterGroup* create();
  static FilterGroup* create(const std::vector<Filter*>& filters);
  ~FilterGroup() override;

  virtual bool init();
  // Takes the list as members without listening to them.
  bool init(const std::vector<Filter*>& filters);

  void add_filter(Filter* filter);
  void remove_filter(Filter* filter);
  void remove_all_filters();
  bool has_filter(const Filter* filter) const;
  std::vector<Filter*> get_filters() const { return _filters; }
  Filter* terminal_filter() const { return _terminal_filter; }
  void set_terminal_filter(Filter* filter) { _terminal_filter = filter; }
  // The end of the chain from `filter` along each first target.
  static Filter* _predict_terminal_filter(Filter* filter);

  // The producer side is the terminal member's.
  Source* add_target(Target* t) override;
  Source* add_target(Target* t, int index) override;
  void remove_target(Target* t, bool release) override;
  void remove_all_targets() override;
  bool has_target(const Target* t) const override;
  const std::map<Target*, int>& get_targets() const override;
  void update_targets(int64_t time) override;

  // Every member takes the input; the group keeps it as its own output.
  void set_input_texture_object(TextureObject* texture, RotationMode rotation, int index) override;
  using Filter::set_input_texture_object;
  bool is_prepared() const override { return true; }
  void update(int64_t time) override;
  void on_updated() override;
  void set_is_enable(int enable) override;

 protected:
  std::vector<Filter*> _filters;
  Filter* _terminal_filter = nullptr;
};

}  // namespace ae
