/*
 * Checks typed property access by name, observers that call into scripts when a value changes, and
 * the text listing of an object's properties. A small test class stores each value in its own
 * typed cell and serves as the storage behind the public setters and getters, which check the
 * registered type before reaching it. A recorder catches the script calls, so a test can compare
 * the handler index, the argument format and the old and new values. Observers remember the last
 * value they saw, which makes the order of setting, adding and sweeping matter in those tests.
 */
#include "areffect/engine/base/application/kvc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "areffect/engine/tests/script_hooks_recorder.h"

namespace {

using ae::ARMat44;
using ae::ARQuat;
using ae::ARVec2;
using ae::ARVec3;
using ae::ARVec4;

// Keeps every value in a cell of its own, and records how names were split.
class Props : public ae::KVC {
 public:
  // The types are registered here because a virtual call made from the base constructor would not
  // reach this class. Both containers are already constructed when this body runs, so add can fill
  // them.
  Props() { register_property_types(); }
  std::map<std::string, ae::PropertyNumber> values;
  std::vector<std::pair<std::string, std::string>> splits;

 protected:
  void register_property_types() override {
    add("count", typeid(int));
    add("flag", typeid(bool));
    add("speed", typeid(float));
    add("label", typeid(std::string));
    add("pos", typeid(ARVec2));
    add("dir", typeid(ARVec3));
    add("color", typeid(ARVec4));
    add("model", typeid(ARMat44));
    add("turn", typeid(ARQuat));
    add("a/b/c", typeid(int));
  }
  void set_property_impl(const std::string& name, const std::string& prefix,
                         const std::string& suffix, const void* value) override {
    // Recorded for every write that gets this far, so the length of splits also tells whether a
    // setter was let through or ignored.
    splits.emplace_back(prefix, suffix);
    // The cell reads the untyped address according to its own type, so the value must be of the
    // type given to add.
    values[name].set_value(value);
  }
  // out must point to an object of the registered type, as each branch writes through a cast
  // without a further check. The name must have gone through add, because the type of its cell is
  // dereferenced straight away.
  void get_property_impl(const std::string& name, const std::string&, const std::string&,
                         void* out) override {
    const ae::PropertyNumber& out_cell = values[name];
    const ae::PropertyNumber& cell = out_cell;
    if (*cell.type == typeid(int))
      *static_cast<int*>(out) = out_cell.i;
    else if (*cell.type == typeid(bool))
      *static_cast<bool*>(out) = out_cell.b;
    else if (*cell.type == typeid(float))
      *static_cast<float*>(out) = out_cell.f;
    else if (*cell.type == typeid(std::string))
      *static_cast<std::string*>(out) = out_cell.s;
    else if (*cell.type == typeid(ARVec2))
      *static_cast<ARVec2*>(out) = out_cell.v2;
    else if (*cell.type == typeid(ARVec3))
      *static_cast<ARVec3*>(out) = out_cell.v3;
    else if (*cell.type == typeid(ARVec4))
      *static_cast<ARVec4*>(out) = out_cell.v4;
    else if (*cell.type == typeid(ARMat44))
      *static_cast<ARMat44*>(out) = out_cell.m44;
    else if (*cell.type == typeid(ARQuat))
      *static_cast<ARQuat*>(out) = out_cell.q;
  }

 private:
  // Registers the type and creates the cell from the same type_info, so the check in the setters
  // and the storage cannot disagree. The cell is given the address of that object, which is fine
  // for typeid results as they live until the program ends.
  void add(const std::string& name, const std::type_info& type) {
    register_property_type(name, type);
    values[name] = ae::PropertyNumber(&type);
  }
};

TEST(KVCTest, TypedSettersAndGettersKeepToTheRegisteredType) {
  Props p;
  p.set_property_int("count", 7);
  p.set_property_bool("flag", true);
  p.set_property_float("speed", 1.5f);
  p.set_property_string("label", "hi");
  p.set_property_vec2("pos", ARVec2(1, 2));
  p.set_property_vec3("dir", ARVec3(1, 2, 3));
  p.set_property_vec4("color", ARVec4(1, 2, 3, 4));
  p.set_property_quat("turn", ARQuat(1, 0, 0, 0));
  EXPECT_EQ(p.get_property_int("count"), 7);
  EXPECT_TRUE(p.get_property_bool("flag"));
  EXPECT_EQ(p.get_property_float("speed"), 1.5f);
  EXPECT_EQ(p.get_property_string("label"), "hi");
  EXPECT_EQ(p.get_property_vec2("pos").y, 2.0f);
  EXPECT_EQ(p.get_property_vec3("dir").z, 3.0f);
  EXPECT_EQ(p.get_property_vec4("color").w, 4.0f);
  EXPECT_EQ(p.get_property_quat("turn").w, 1.0f);

  // Another type or an unknown name: ignored, defaults come back.
  const size_t splits = p.splits.size();
  p.set_property_float("count", 9.0f);
  p.set_property_int("nowhere", 3);
  // No new split means the storage was never reached: the float 9.0 is not converted to fit the
  // int property, and the unknown name creates no value.
  EXPECT_EQ(p.splits.size(), splits);
  EXPECT_EQ(p.get_property_int("count"), 7);
  // flag holds true, but reading it as an int gives the default 0 and not 1.
  EXPECT_EQ(p.get_property_int("flag"), 0);
  EXPECT_TRUE(p.get_property_bool("flag"));
  EXPECT_EQ(p.get_property_string("nowhere"), "");
  // A read with nowhere to put the value reads nothing (the value would be
  // written through a null address).
  p.get_property_generic("count", nullptr, typeid(int));
  EXPECT_EQ(p.get_property_int("count"), 7);
}

TEST(KVCTest, NamesSplitAtTheFirstSlashOnly) {
  Props p;
  p.set_property_int("a/b/c", 1);
  p.set_property_int("count", 1);
  ASSERT_EQ(p.splits.size(), 2u);
  // Everything after the first slash stays together as the suffix. A name without a slash gives
  // two empty parts, not the name as prefix.
  EXPECT_EQ(p.splits[0], std::make_pair(std::string("a"), std::string("b/c")));
  EXPECT_EQ(p.splits[1], std::make_pair(std::string(), std::string()));
}

TEST(KVCTest, ObserversAreCalledOnlyForChangedValues) {
  ScriptCallRecorder scripts;
  Props p;
  p.set_property_float("speed", 2.0f);
  // Adding an observer takes the current value, 2.0, as its last value, so setting 2.0 again is no
  // change.
  p.add_observer_for_property("speed", 11);
  p.set_property_float("speed", 2.0f);  // unchanged
  EXPECT_TRUE(scripts.calls.empty());
  p.set_property_float("speed", 2.5f);
  ASSERT_EQ(scripts.calls.size(), 1u);
  EXPECT_EQ(scripts.calls[0].index, 11);
  // One letter per argument: the name as a string, then the old and the new value as floats.
  EXPECT_EQ(scripts.calls[0].format, "sff");
  EXPECT_EQ(scripts.calls[0].args, (std::vector<std::string>{"speed", "2.000000", "2.500000"}));

  // A change made behind the object's back shows on the next sweep, once.
  p.values["speed"].f = 3.0f;
  p.check_property_observers();
  p.check_property_observers();
  ASSERT_EQ(scripts.calls.size(), 2u);
  EXPECT_EQ(scripts.calls[1].args[1], "2.500000");

  // Removed: not called; added again: a fresh last value.
  p.remove_observer_for_property("speed");
  p.set_property_float("speed", 4.0f);
  EXPECT_EQ(scripts.calls.size(), 2u);
  // The value became 4.0 while nobody was watching, and the new observer starts from there. The
  // next call therefore reports 4.0 to 5.0 and not a change from 3.0.
  p.add_observer_for_property("speed", 12);
  p.check_property_observers();
  EXPECT_EQ(scripts.calls.size(), 2u);
  p.set_property_float("speed", 5.0f);
  ASSERT_EQ(scripts.calls.size(), 3u);
  EXPECT_EQ(scripts.calls[2].index, 12);
  EXPECT_EQ(scripts.calls[2].args[1], "4.000000");
}

TEST(KVCTest, ObserverSignaturesFollowTheType) {
  ScriptCallRecorder scripts;
  Props p;
  // The observers are added before any value is set, so the old values in the calls below are the
  // defaults: 0, false and the empty string.
  for (const char* name : {"count", "flag", "label", "pos", "turn"})
    p.add_observer_for_property(name, 1);
  p.add_observer_for_property("unknown", 1);  // no type: ignored
  p.set_property_int("count", 3);
  p.set_property_bool("flag", true);
  p.set_property_string("label", "x");
  p.set_property_vec2("pos", ARVec2(0.5f, 0));
  p.set_property_quat("turn", ARQuat(0.5f, 0, 0, 0));
  ASSERT_EQ(scripts.calls.size(), 5u);
  EXPECT_EQ(scripts.calls[0].format, "sii");
  EXPECT_EQ(scripts.calls[0].args, (std::vector<std::string>{"count", "0", "3"}));
  EXPECT_EQ(scripts.calls[1].format, "sbb");
  EXPECT_EQ(scripts.calls[1].args, (std::vector<std::string>{"flag", "0", "1"}));
  EXPECT_EQ(scripts.calls[2].format, "sss");
  EXPECT_EQ(scripts.calls[2].args, (std::vector<std::string>{"label", "", "x"}));
  // Types without a format letter appear by name in angle brackets, and the old and new values are
  // passed as two objects.
  EXPECT_EQ(scripts.calls[3].format, "s<ae::ARVec2><ae::ARVec2>");
  ASSERT_EQ(scripts.calls[3].objects.size(), 2u);
  EXPECT_EQ(scripts.calls[4].format, "s<ae::ARQuat><ae::ARQuat>");

  // Without a case script handler nothing is called.
  scripts.set_case_handler(false);
  // The value does change, from 3 to 4, so only the missing handler keeps the call from happening.
  p.set_property_int("count", 4);
  EXPECT_EQ(scripts.calls.size(), 5u);
}

TEST(KVCTest, VectorsCompareWithinAMillionth) {
  ScriptCallRecorder scripts;
  Props p;
  p.set_property_vec2("pos", ARVec2(1.0f, 1.0f));
  p.add_observer_for_property("pos", 5);
  // Floats just above 1 are about 1.2e-7 apart, so this y really differs from 1.0 by about four
  // steps and is still treated as equal. The 2e-6 below lies over the limit whether it is compared
  // with 1.0 or with this value.
  p.set_property_vec2("pos", ARVec2(1.0f, 1.0f + 5e-7f));
  EXPECT_TRUE(scripts.calls.empty());
  p.set_property_vec2("pos", ARVec2(1.0f, 1.0f + 2e-6f));
  EXPECT_EQ(scripts.calls.size(), 1u);
}

TEST(KVCTest, CellsAndCompareFollowTheirTypes) {
  Props p;
  const ARVec3 a(1, 2, 3), b(1, 2, 3.5f);
  EXPECT_TRUE(p.property_compare("dir", &a, &a));
  EXPECT_FALSE(p.property_compare("dir", &a, &b));
  // A null address counts as different, while an unknown name counts as equal without the values
  // being looked at.
  EXPECT_FALSE(p.property_compare("dir", &a, nullptr));
  EXPECT_TRUE(p.property_compare("no-such", &a, &b));  // no type: equal
  const ARMat44 m1 = ARMat44::identity();
  ARMat44 m2 = m1;
  // Matrices are compared with a tolerance as well: 1e-7 in one element passes and 1e-3 does not.
  m2.c3.x = 1e-7f;
  EXPECT_TRUE(p.property_compare("model", &m1, &m2));
  m2.c3.x = 1e-3f;
  EXPECT_FALSE(p.property_compare("model", &m1, &m2));
  const ARQuat nan_q(std::nanf(""), 0, 0, 0);
  ARQuat other_nan = nan_q;
  // NaN is unequal to everything, itself included, so even an exact copy compares as different.
  EXPECT_FALSE(p.property_compare("turn", &nan_q, &other_nan));

  ae::PropertyNumber i1(&typeid(int)), i2(&typeid(int)), f1(&typeid(float)), none;
  EXPECT_TRUE(i1 == i2);
  EXPECT_FALSE(i1 == f1);
  // A cell without a type is not equal even to itself, so equality needs two cells with the same
  // type as well as the same value.
  EXPECT_FALSE(none == none);
  EXPECT_EQ(none.value_address(), nullptr);
  EXPECT_EQ(none.to_string(), "nil");
  i1.set_value(nullptr);
  EXPECT_EQ(i1.i, 0);
  f1.f = 0.25f;
  EXPECT_EQ(f1.to_string(), "0.250000");
  ae::PropertyNumber b1(&typeid(bool));
  b1.b = true;
  EXPECT_EQ(b1.to_string(), "1");
}

TEST(KVCTest, DescriptionListsPropertiesInNameOrder) {
  // The overrides can stay private because KVC reaches them through virtual calls. No property is
  // registered, which leaves just the frame of the description.
  class Empty : public ae::KVC {
    void set_property_impl(const std::string&, const std::string&, const std::string&,
                           const void*) override {}
    void get_property_impl(const std::string&, const std::string&, const std::string&,
                           void*) override {}
    void register_property_types() override {}
  } empty;
  EXPECT_EQ(empty.description(), "\n{ \n\n}");

  Props p;
  p.set_property_int("count", 3);
  // Even a read leaves a trace: the name now appears in the listing as nil.
  p.get_property_int("zzz");  // an unknown name is recorded untyped
  const std::string text = p.description();
  EXPECT_EQ(text.substr(0, 4), "\n{ \n");
  // Each search text runs on into the next name, so it checks the order of neighbours as well as
  // the values.
  EXPECT_NE(text.find("    a/b/c = 0\n    color = "), std::string::npos);
  EXPECT_NE(text.find("    count = 3\n    dir = "), std::string::npos);
  EXPECT_NE(text.find("    flag = 0\n"), std::string::npos);
  EXPECT_NE(text.find("    speed = 0.000000\n"), std::string::npos);
  EXPECT_NE(text.find("    zzz = nil\n\n}"), std::string::npos);
}

}  // namespace
