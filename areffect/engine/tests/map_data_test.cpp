/*
 * Pins down how a keyed payload (MapData) and an indexed one (ArrayData) store, copy and print
 * values of different kinds. Each value is stored with its kind, and only the getter of that kind
 * finds it; the others answer null, zero, an empty string or the caller's default. Values are
 * copied in, down to nested payloads, except float arrays, which are borrowed pointers that copies
 * leave out. Integers put as extras live in a second table that get_int also reads.
 */
#include "areffect/engine/bridge/map_data.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using ae::ArrayData;
using ae::MapData;

// Which typed getters find something under key "k".
struct Found {
  // The first six getters return pointers, so null means absent. The vector and matrix getters
  // return values, and absence shows only as zero, so each put in the table below must make the
  // component tested here nonzero.
  bool i, f, s, m, a, fa;
  bool v2, v3, v4, m44;
};

Found found(const MapData& d) {
  return {d.get_int("k") != nullptr,         d.get_float("k") != nullptr,
          d.get_string_p("k") != nullptr,    d.get_map_data("k") != nullptr,
          d.get_array_data("k") != nullptr,  d.get_float_array("k") != nullptr,
          d.get_vec2("k").x != 0,            d.get_vec3("k").z != 0,
          d.get_vec4("k").w != 0,            d.get_mat44("k").c3.w != 0};
}

TEST(MapDataTest, EachKindIsFoundOnlyByItsOwnGetter) {
  // The payload stores only the address of this array, so the array has to outlive every payload
  // it is put into.
  float floats[2] = {4, 5};
  ArrayData arr(ae::MAP_DATA_INT);
  arr.push_back(3);
  MapData inner;
  inner.put_int("x", 1);
  struct Case {
    const char* name;
    // A plain function pointer cannot carry captures, so every possible input is passed to every
    // case and each one uses what it needs.
    void (*put)(MapData&, float*, const ArrayData&, const MapData&);
    Found want;
  };
  const Case cases[] = {
      {"int", [](MapData& d, float*, const ArrayData&, const MapData&) { d.put_int("k", 7); },
       {true, false, false, false, false, false, false, false, false, false}},
      {"float", [](MapData& d, float*, const ArrayData&, const MapData&) { d.put_float("k", 7); },
       {false, true, false, false, false, false, false, false, false, false}},
      {"string", [](MapData& d, float*, const ArrayData&, const MapData&) { d.put_string("k", "s"); },
       {false, false, true, false, false, false, false, false, false, false}},
      {"map", [](MapData& d, float*, const ArrayData&, const MapData& m) { d.put_map_data("k", m); },
       {false, false, false, true, false, false, false, false, false, false}},
      {"array", [](MapData& d, float*, const ArrayData& a, const MapData&) { d.put_array_data("k", a); },
       {false, false, false, false, true, false, false, false, false, false}},
      {"float array", [](MapData& d, float* f, const ArrayData&, const MapData&) { d.put_float_array("k", f); },
       {false, false, false, false, false, true, false, false, false, false}},
      {"vec2", [](MapData& d, float*, const ArrayData&, const MapData&) { d.put_vec2("k", ae::ARVec2(1, 1)); },
       {false, false, false, false, false, false, true, false, false, false}},
      {"vec3", [](MapData& d, float*, const ArrayData&, const MapData&) { d.put_vec3("k", ae::ARVec3(1, 1, 1)); },
       {false, false, false, false, false, false, false, true, false, false}},
      {"vec4", [](MapData& d, float*, const ArrayData&, const MapData&) { d.put_vec4("k", ae::ARVec4(1, 1, 1, 1)); },
       {false, false, false, false, false, false, false, false, true, false}},
      {"mat44", [](MapData& d, float*, const ArrayData&, const MapData&) { d.put_mat44("k", ae::ARMat44::identity()); },
       {false, false, false, false, false, false, false, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapData d;
    d.put_int("k", 99);  // every kind replaces a cell of another kind
    // Two earlier kinds sit under the key before the case runs. If either survived the last put, a
    // second flag would come out true or the size would exceed 1.
    d.put_vec2("k", ae::ARVec2(5, 5));
    c.put(d, floats, arr, inner);
    const Found f = found(d);
    const Found w = c.want;
    EXPECT_EQ(f.i, w.i);
    EXPECT_EQ(f.f, w.f);
    EXPECT_EQ(f.s, w.s);
    EXPECT_EQ(f.m, w.m);
    EXPECT_EQ(f.a, w.a);
    EXPECT_EQ(f.fa, w.fa);
    EXPECT_EQ(f.v2, w.v2);
    EXPECT_EQ(f.v3, w.v3);
    EXPECT_EQ(f.v4, w.v4);
    EXPECT_EQ(f.m44, w.m44);
    EXPECT_EQ(d.get_size(), 1);
    // get_string gives an empty string for a key of another kind, so it cannot tell absence from a
    // stored empty string; get_string_p can, through null.
    EXPECT_EQ(d.get_string("k"), w.s ? "s" : "");
  }
}

TEST(MapDataTest, ValuesAreCopiedInAndDefaultsApply) {
  MapData d;
  std::string text = "before";
  d.put_string("s", text);
  text = "after";
  EXPECT_EQ(d.get_string("s"), "before");

  MapData inner;
  inner.put_int("n", 1);
  d.put_map_data("m", inner);
  inner.put_int("n", 2);
  // The inner payload was changed to 2 after the put, and the stored copy still says 1.
  EXPECT_EQ(*d.get_map_data("m")->get_int("n"), 1);
  d.put_map_data("self", d);  // a payload put into itself is a copy of it
  EXPECT_EQ(d.get_map_data("self")->get_string("s"), "before");

  float floats[3] = {1, 2, 3};
  d.put_float_array("fa", floats);
  EXPECT_EQ(d.get_float_array("fa"), floats);  // borrowed, not copied

  // A key that holds another kind counts as absent, so the default comes back and the text is not
  // parsed as a number.
  EXPECT_EQ(d.get_int_with_def("s", -4), -4);
  EXPECT_EQ(d.get_float_with_def("nope", 2.5f), 2.5f);
  EXPECT_EQ(d.get_string_with_def("s", "x"), "before");
  EXPECT_EQ(d.get_string_with_def("m", "x"), "x");
  // An absent matrix reads as all zeros, not as the identity, which is what lets found() test the
  // last component.
  EXPECT_EQ(d.get_mat44("nope").to_mat44(), glm::mat4(0.0f));

  // A pointer stays good while the table grows.
  float* f = (d.put_float("f", 1.5f), d.get_float("f"));
  for (int i = 0; i < 200; ++i) d.put_int("grow" + std::to_string(i), i);
  EXPECT_EQ(f, d.get_float("f"));
  EXPECT_EQ(*f, 1.5f);
}

TEST(MapDataTest, ExtraIntegersAndCopyRules) {
  MapData script;
  script.put_float("n", 5.0f);
  // The extra table is separate: it adds an integer reading next to the float under the same key
  // without replacing it.
  script.put_extra_int("n", 5);
  script.put_extra_int("only", 7);
  float floats[1] = {1};
  script.put_float_array("fa", floats);
  EXPECT_EQ(*script.get_int("n"), 5);  // the float key reads as an int through the extra table
  EXPECT_EQ(*script.get_float("n"), 5.0f);
  EXPECT_EQ(*script.get_int("only"), 7);
  // The extra reading works in one direction only: it serves get_int and does not make the key
  // readable as a float.
  EXPECT_EQ(script.get_float("only"), nullptr);
  EXPECT_EQ(script.get_size(), 2);  // n and fa; extras are not counted
  EXPECT_EQ(script.get_int_with_def("only", 0), 7);

  // A copy keeps the integer readings of a script-built payload.
  const MapData copy(script);
  ASSERT_NE(copy.get_int("n"), nullptr);
  EXPECT_EQ(*copy.get_int("n"), 5);
  EXPECT_EQ(*copy.get_float("n"), 5.0f);
  ASSERT_NE(copy.get_int("only"), nullptr);
  EXPECT_EQ(*copy.get_int("only"), 7);
  // The borrowed array is left out of the copy, so the copy does not depend on the caller's
  // buffer. That leaves n as its only counted key, and the size drops from 2 to 1.
  EXPECT_EQ(copy.get_float_array("fa"), nullptr);
  EXPECT_EQ(copy.get_size(), 1);
  // A value merged over a key drops the integer reading the key had.
  MapData later = copy;
  MapData text;
  text.put_string("n", "five");
  // later already exists here, so this is a merge and not a fresh copy. The string replaces the
  // float under n and takes its stale integer 5 away, while the extra under another key stays.
  later = text;
  EXPECT_EQ(later.get_int("n"), nullptr);
  EXPECT_EQ(*later.get_int("only"), 7);

  // Assignment merges: the target's own keys stay, common keys are replaced.
  MapData target;
  target.put_string("mine", "kept");
  target.put_string("n", "replaced");
  target = script;
  EXPECT_EQ(target.get_string("mine"), "kept");
  EXPECT_EQ(*target.get_float("n"), 5.0f);
  // The two keys are mine and n. A third would mean that fa had come across, so assignment leaves
  // borrowed arrays behind just as copying does.
  EXPECT_EQ(target.get_size(), 2);
  // Merging a payload into itself must not lose or double any key.
  target = target;
  EXPECT_EQ(target.get_size(), 2);
}

TEST(MapDataTest, PrintFormats) {
  MapData d;
  d.put_int("i", 3);
  d.put_vec2("hidden2", ae::ARVec2(1, 2));
  float floats[1] = {1};
  // Vec2 values and borrowed float arrays print nothing, so neither hidden key may appear in the
  // text below. Extras get a block of their own after the main one.
  d.put_float_array("hidden", floats);
  d.put_extra_int("e", 9);
  testing::internal::CaptureStdout();
  d.print_all();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "{\ni = 3 \n}\nextra data: {\ne = 9 \n}\n");

  // Each case stores a single key, so the expected text does not depend on the order in which a
  // table lists its keys.
  const struct {
    void (*put)(MapData&);
    const char* want;
  } single[] = {
      {[](MapData& m) { m.put_float("f", 1.5f); }, "f = 1.500000 \n"},
      {[](MapData& m) { m.put_string("s", "hi"); }, "s = hi \n"},
      {[](MapData& m) { m.put_vec3("v", ae::ARVec3(1, 2, 3)); }, "v = 1.000000,2.000000,3.000000 \n"},
      {[](MapData& m) { m.put_vec4("v", ae::ARVec4(0, 0, 0, 1)); },
       "v = 0.000000,0.000000,0.000000,1.000000 \n"},
      {[](MapData& m) {
         MapData in;
         in.put_int("x", 1);
         // A nested payload prints its own extra block too, even when empty, so the closing text
         // appears twice in the full output.
         m.put_map_data("m", in);
       },
       "m:{\nx = 1 \n}\nextra data: {\n}\n"},
      {[](MapData& m) {
         ArrayData a(ae::MAP_DATA_STRING);
         a.push_back("p");
         a.push_back(std::string("q"));
         m.put_array_data("a", a);
       },
       "a:{\n0: p \n1: q \n}\n"},
  };
  for (const auto& c : single) {
    MapData m;
    c.put(m);
    testing::internal::CaptureStdout();
    m.print_all();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("{\n") + c.want + "}\nextra data: {\n}\n");
  }

  ArrayData nested(ae::MAP_DATA_ARRAY);
  ArrayData floats_arr(ae::MAP_DATA_FLOAT);
  floats_arr.push_back(0.25f);
  nested.push_back(floats_arr);
  testing::internal::CaptureStdout();
  nested.print_all();
  // Inside an array a nested array is headed by its index, a space and a colon, while a plain
  // element has no space there. The comparison is exact, so that difference counts.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "{\n0 :{\n0: 0.250000 \n}\n}\n");
}

TEST(ArrayDataTest, DeclaredTypeNamesGettersAndRanges) {
  const struct {
    const char* name;
    ae::MapDataType type;
  } names[] = {{"map_data", ae::MAP_DATA_MAP}, {"int", ae::MAP_DATA_INT},
               {"string", ae::MAP_DATA_STRING}, {"float", ae::MAP_DATA_FLOAT},
               {"vec3", ae::MAP_DATA_VEC3},   {"vec4", ae::MAP_DATA_VEC4},
               {"mat44", ae::MAP_DATA_MAT44}, {"array_data", ae::MAP_DATA_ARRAY},
               {"vec2", ae::MAP_DATA_NONE},   {"float_array", ae::MAP_DATA_NONE},
               {"", ae::MAP_DATA_NONE},       {"INT", ae::MAP_DATA_NONE}};
  // Names are matched exactly, including case. vec2 and float_array are kinds a keyed payload can
  // hold, but as element names they give no kind, just as an empty or unknown name does.
  for (const auto& n : names) EXPECT_EQ(ArrayData(std::string(n.name)).get_type(), n.type) << n.name;
  EXPECT_EQ(ArrayData().get_type(), ae::MAP_DATA_NONE);

  ArrayData untyped(std::string("vec2"));
  untyped.push_back(ae::ARVec3(1, 2, 3));
  untyped.push_back(4);
  // An array without a kind still stores and counts what is pushed, but its getters find none of
  // it.
  EXPECT_EQ(untyped.get_size(), 2);
  EXPECT_EQ(untyped.get_int(1), nullptr);
  EXPECT_EQ(untyped.get_vec3(0).to_vec3(), glm::vec3(0));
  EXPECT_EQ(untyped.get_string(0), "");
  EXPECT_EQ(untyped.get_int(50), nullptr);  // no kind declared: no range check either

  ArrayData floats(ae::MAP_DATA_FLOAT);
  // The kind is checked before the index: a getter of the wrong kind returns zero even on an empty
  // array, whereas the right getter throws.
  EXPECT_EQ(floats.get_vec3(0).to_vec3(), glm::vec3(0));
  EXPECT_THROW(floats.get_float(0), std::out_of_range);
  floats.push_back(1.5f);
  floats.push_back(2);  // another kind: kept, but reads as absent
  EXPECT_EQ(*floats.get_float(0), 1.5f);
  // The integer 2 is not converted to a float. It keeps its place, so index 1 is in range and
  // reads as null, while index 2 is past the end and throws.
  EXPECT_EQ(floats.get_float(1), nullptr);
  EXPECT_THROW(floats.get_float(-1), std::out_of_range);
  EXPECT_THROW(floats.get_float(2), std::out_of_range);

  ArrayData mats(ae::MAP_DATA_MAT44);
  mats.push_back(ae::ARMat44::identity());
  EXPECT_TRUE(mats.get_mat44(0).is_identity());
  EXPECT_THROW(mats.get_mat44(1), std::out_of_range);
}

TEST(ArrayDataTest, CopiesAreDeepAndKeepIndexes) {
  ArrayData maps(ae::MAP_DATA_MAP);
  MapData m;
  m.put_string("name", "a");
  maps.push_back(m);
  maps.push_back(7);  // stray kind
  maps.push_back(m);

  ArrayData copy(maps);
  EXPECT_EQ(copy.get_type(), ae::MAP_DATA_MAP);
  ASSERT_EQ(copy.get_size(), 3);
  // The stray integer is copied with its slot. Had it been skipped, the second map would have
  // moved from index 2 to index 1.
  EXPECT_EQ(copy.get_map_data(1), nullptr);
  copy.get_map_data(0)->put_string("name", "changed");
  EXPECT_EQ(maps.get_map_data(0)->get_string("name"), "a");
  // The same m was pushed twice, yet changing element 0 leaves element 2 alone, since each push
  // made its own copy.
  EXPECT_EQ(copy.get_map_data(2)->get_string("name"), "a");

  // init_data appends; assignment replaces.
  ArrayData ints(ae::MAP_DATA_INT);
  ints.push_back(1);
  ArrayData more(ae::MAP_DATA_INT);
  more.push_back(2);
  ints.init_data(more);
  ASSERT_EQ(ints.get_size(), 2);
  EXPECT_EQ(*ints.get_int(1), 2);
  ints = more;
  ASSERT_EQ(ints.get_size(), 1);
  EXPECT_EQ(*ints.get_int(0), 2);

  MapData holder;
  holder.put_array_data("list", maps);
  const MapData holder_copy(holder);
  // The change goes through two getters into an element of the stored list, after the copy was
  // made. Finding no n in the copy shows that copying reaches through the payload and the array
  // down to the maps inside.
  holder.get_array_data("list")->get_map_data(0)->put_int("n", 1);
  EXPECT_EQ(holder_copy.get_array_data("list")->get_map_data(0)->get_int("n"), nullptr);
}

}  // namespace
