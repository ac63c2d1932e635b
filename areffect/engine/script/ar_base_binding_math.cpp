// The seven math types for scripts: constructors, fields, members, and the
// operators and numeric indexing that the runtime maps onto ".add" ...
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <type_traits>

#include "areffect/engine/base/math/ar_math.h"
#include "areffect/engine/script/binding_support.h"

namespace ae::binding {
namespace {

// Exposes the math value types to Lua scripts through tolua, with one set of templates written
// against traits that give each type its size and its registered tolua name. A wrapper reads its
// operands from the Lua stack, stops or pushes false when a needed one comes back null, works on
// floats through comp and column, and pushes a copy, a number or, for matrix columns and shared
// constants, a reference. Returning no results reads as nil in a script. open_math_classes ties it
// together: open_vector and open_matrix open a class and register the shared members, then the
// type's own are added before the module is closed. The wrappers keep no state between calls.
template <class V>
struct VecTraits;
template <>
struct VecTraits<ARVec2> {
  static constexpr int n = 2;
  static constexpr const char* type = "ae::ARVec2";
};
template <>
struct VecTraits<ARVec3> {
  static constexpr int n = 3;
  static constexpr const char* type = "ae::ARVec3";
};
template <>
struct VecTraits<ARVec4> {
  static constexpr int n = 4;
  static constexpr const char* type = "ae::ARVec4";
};
template <>
struct VecTraits<ARQuat> {
  static constexpr int n = 4;
  static constexpr const char* type = "ae::ARQuat";
};

// Component i in x, y, z, w order; indexes outside the vector map to the last.
template <class V>
float& comp(V& v, int i) {
  constexpr int n = VecTraits<V>::n;
  // Script indexes reach this line unchecked, so the clamp is what keeps the array access in
  // range. On an ARVec3, both 3 and -1 become 2 and select z.
  if (i < 0 || i >= n) i = n - 1;
  // The unused slots stay null and are never read, because i is below n by now. The constexpr
  // tests keep z and w from being named for types without them, which would not compile.
  float* parts[4] = {&v.x, &v.y, nullptr, nullptr};
  if constexpr (n >= 3) parts[2] = &v.z;
  if constexpr (n >= 4) parts[3] = &v.w;
  return *parts[i];
}

// The tolerance is absolute, not relative. From 16 upward neighbouring floats are about 1.9e-6
// apart, so only identical values pass there, while near zero 1e-7 and 0 count as equal. Two
// infinities of the same sign also compare unequal, since their difference is NaN.
bool near_equal(float a, float b) {
  // Taken in single precision, compared in double; NaN is never equal.
  const float diff = std::fabs(a - b);
  return static_cast<double>(diff) < 1e-6;
}

template <class V>
bool vec_equal(const V& a, const V& b) {
  // comp needs a non-const reference, so the components are read from local copies. Because of the
  // tolerance this equality is not transitive: a may equal b and b equal c while a differs from c.
  V x = a, y = b;
  for (int i = 0; i < VecTraits<V>::n; ++i) {
    if (!near_equal(comp(x, i), comp(y, i))) return false;
  }
  return true;
}

// Gives each matrix its column type, its column count and a conversion to the matching glm matrix,
// which mat_mul uses for the matrix product. The column count must equal the size of Col, because
// mat_mul uses one as the length of the vector it multiplies and the other as the number of rows.
template <class M>
struct MatTraits;
template <>
struct MatTraits<ARMat22> {
  using Col = ARVec2;
  static constexpr int n = 2;
  static constexpr const char* type = "ae::ARMat22";
  static glm::mat2 glm_of(const ARMat22& m) { return m.to_mat22(); }
};
template <>
struct MatTraits<ARMat33> {
  using Col = ARVec3;
  static constexpr int n = 3;
  static constexpr const char* type = "ae::ARMat33";
  static glm::mat3 glm_of(const ARMat33& m) { return m.to_mat33(); }
};
template <>
struct MatTraits<ARMat44> {
  using Col = ARVec4;
  static constexpr int n = 4;
  static constexpr const char* type = "ae::ARMat44";
  static glm::mat4 glm_of(const ARMat44& m) { return m.to_mat44(); }
};

// Returns a reference into m, so writes through it change the matrix and it is valid only as long
// as m is. Indexes outside the matrix select the last column, as in comp: 2 on an ARMat22 gives
// c1.
template <class M>
typename MatTraits<M>::Col& column(M& m, int i) {
  constexpr int n = MatTraits<M>::n;
  if (i < 0 || i >= n) i = n - 1;
  using Col = typename MatTraits<M>::Col;
  Col* cols[4] = {&m.c0, &m.c1, nullptr, nullptr};
  if constexpr (n >= 3) cols[2] = &m.c2;
  if constexpr (n >= 4) cols[3] = &m.c3;
  return *cols[i];
}

template <class M>
bool mat_equal(const M& a, const M& b) {
  M x = a, y = b;
  for (int i = 0; i < MatTraits<M>::n; ++i) {
    if (!vec_equal(column(x, i), column(y, i))) return false;
  }
  return true;
}

template <class V>
V* self_vec(lua_State* state) {
  return arg_object<V>(state, 1, VecTraits<V>::type);
}

// --- constructors ---

template <class V>
V* make_vec(lua_State* state) {
  // Stack index 1 holds the class the constructor was called on, so the arguments start at 2. An
  // ARVec3 takes its numbers from indexes 2 to 4 and needs a stack top of 4. With any other count,
  // or one argument that is not a number, the vector stays as its default constructor leaves it
  // and no error is raised. Numeric strings pass lua_isnumber and are converted.
  constexpr int n = VecTraits<V>::n;
  V* v = new V();
  bool numbers = lua_gettop(state) == n + 1;
  for (int i = 0; numbers && i < n; ++i) numbers = lua_isnumber(state, i + 2) != 0;
  if (numbers) {
    for (int i = 0; i < n; ++i) comp(*v, i) = static_cast<float>(lua_tonumber(state, i + 2));
  }
  return v;
}

// The two constructors differ only in who frees the object: following tolua's convention, one made
// by new belongs to the script, which releases it with delete, while new_local leaves it to the
// garbage collector through the collect function given to tolua_cclass.
template <class V>
int vec_new(lua_State* state) {
  push_manual(state, make_vec<V>(state), VecTraits<V>::type);
  return 1;
}
template <class V>
int vec_new_local(lua_State* state) {
  push_collected(state, make_vec<V>(state), VecTraits<V>::type);
  return 1;
}
template <class V>
int vec_delete(lua_State* state) {
  return delete_object<V>(state, VecTraits<V>::type);
}

// --- fields ---

template <class V, int I>
int vec_get(lua_State* state) {
  // The component is a template argument because a plain Lua C function carries no parameters of
  // its own; each field gets a separate instantiation.
  V* v = self_vec<V>(state);
  if (v == nullptr) return 0;
  lua_pushnumber(state, comp(*v, I));
  return 1;
}
template <class V, int I>
int vec_set(lua_State* state) {
  // On assignment tolua passes the object at index 1 and the new value at index 2. The value is
  // narrowed from Lua's double to float, so a script that stores 0.1 reads back a slightly
  // different number.
  if (V* v = self_vec<V>(state)) comp(*v, I) = static_cast<float>(arg_number(state, 2));
  return 0;
}

// --- members ---

template <class V>
int vec_dot(lua_State* state) {
  V* v = self_vec<V>(state);
  V* o = arg_object<V>(state, 2, VecTraits<V>::type);
  if (v == nullptr || o == nullptr) return 0;
  lua_pushnumber(state, v->dot(*o));
  return 1;
}
template <class V>
int vec_normalize(lua_State* state) {
  V* v = self_vec<V>(state);
  if (v == nullptr) return 0;
  push_copy(state, v->normalize(), VecTraits<V>::type);
  return 1;
}
template <class V>
int vec_length(lua_State* state) {
  V* v = self_vec<V>(state);
  if (v == nullptr) return 0;
  lua_pushnumber(state, v->length());
  return 1;
}
template <class V>
int vec_all_zero(lua_State* state) {
  V* v = self_vec<V>(state);
  if (v == nullptr) return 0;
  bool zero = true;
  // This test is exact, unlike the == operator: a component of 1e-7 makes the result false
  // although the vector compares equal to a zero vector. Negative zero counts as zero and NaN does
  // not.
  for (int i = 0; i < VecTraits<V>::n; ++i) zero = zero && comp(*v, i) == 0.0f;
  lua_pushboolean(state, zero);
  return 1;
}
// The type name comes in as a function because a string literal cannot be a template argument, and
// this one wrapper serves vectors, matrices and quaternions, whose names sit in different traits.
template <class T, const char* (*Type)()>
int to_string_of(lua_State* state) {
  T* v = arg_object<T>(state, 1, Type());
  if (v == nullptr) return 0;
  push_string(state, v->to_string());
  return 1;
}

// --- operators ---

template <class V, class Op>
int vec_binary(lua_State* state, Op op) {
  // Both operands must be of type V. The result is built in a local and pushed as a copy, so
  // neither operand changes and a script may use the same object on both sides.
  V* a = self_vec<V>(state);
  V* b = arg_object<V>(state, 2, VecTraits<V>::type);
  if (a == nullptr || b == nullptr) return 0;
  V r;
  for (int i = 0; i < VecTraits<V>::n; ++i) comp(r, i) = op(comp(*a, i), comp(*b, i));
  push_copy(state, r, VecTraits<V>::type);
  return 1;
}
template <class V>
int vec_add(lua_State* state) {
  return vec_binary<V>(state, [](float a, float b) { return a + b; });
}
template <class V>
int vec_sub(lua_State* state) {
  return vec_binary<V>(state, [](float a, float b) { return a - b; });
}
template <class V>
int vec_scale(lua_State* state, bool divide) {
  V* a = self_vec<V>(state);
  if (a == nullptr) return 0;
  // The factor is narrowed to float before use. Division by zero is not intercepted and gives
  // infinities or NaN under the usual floating-point rules.
  const float k = static_cast<float>(lua_tonumber(state, 2));
  V r;
  for (int i = 0; i < VecTraits<V>::n; ++i) comp(r, i) = divide ? comp(*a, i) / k : comp(*a, i) * k;
  push_copy(state, r, VecTraits<V>::type);
  return 1;
}
template <class V>
int vec_mul(lua_State* state) {
  // The test is on the actual Lua type, so a numeric string does not count as a scale factor here.
  // Two vectors multiply component by component, which is neither dot nor cross: (1, 2) * (3, 4)
  // gives (3, 8).
  if (lua_type(state, 2) == LUA_TNUMBER) return vec_scale<V>(state, false);
  return vec_binary<V>(state, [](float a, float b) { return a * b; });
}
template <class V>
int vec_div(lua_State* state) {
  // Only the two-vector divides by a number.
  if constexpr (VecTraits<V>::n == 2) {
    // For example (6, 8) / 2 gives (3, 4), whereas (6, 8) / (2, 4) takes the path below and gives
    // (3, 2).
    if (lua_type(state, 2) == LUA_TNUMBER) return vec_scale<V>(state, true);
  }
  return vec_binary<V>(state, [](float a, float b) { return a / b; });
}
template <class V>
int vec_eq(lua_State* state) {
  V* a = self_vec<V>(state);
  V* b = arg_object<V>(state, 2, VecTraits<V>::type);
  // A null operand yields false rather than no result, so a comparison always produces a boolean.
  // The null tests must come first, since both pointers are dereferenced after them.
  lua_pushboolean(state, a != nullptr && b != nullptr && vec_equal(*a, *b));
  return 1;
}
template <class V>
int vec_geti(lua_State* state) {
  V* v = self_vec<V>(state);
  if (v == nullptr) return 0;
  // Components count from 0, not from 1 as Lua tables do: index 0 is x and 1 is y. An index past
  // the end reads the last component instead of nil, so a loop cannot use nil to find the end.
  lua_pushnumber(state, comp(*v, arg_int(state, 2)));
  return 1;
}
template <class V>
int vec_seti(lua_State* state) {
  if (V* v = self_vec<V>(state)) {
    // Writing follows the same clamping as reading: index 5 on an ARVec3 overwrites z.
    comp(*v, arg_int(state, 2)) = static_cast<float>(arg_number(state, 3));
  }
  return 0;
}

// --- ARVec3 extras ---

int vec3_cross(lua_State* state) {
  auto* a = self_vec<ARVec3>(state);
  auto* b = arg_object<ARVec3>(state, 2, "ae::ARVec3");
  if (a == nullptr || b == nullptr) return 0;
  push_copy(state, a->cross(*b), "ae::ARVec3");
  return 1;
}
int vec3_to_euler_angles(lua_State* state) {
  auto* a = self_vec<ARVec3>(state);
  if (a == nullptr) return 0;
  push_copy(state, a->to_euler_angles(), "ae::ARVec3");
  return 1;
}
int vec3_to_quaternion(lua_State* state) {
  auto* a = self_vec<ARVec3>(state);
  if (a == nullptr) return 0;
  push_copy(state, a->to_quaternion(), "ae::ARQuat");
  return 1;
}
int vec3_vector_angle(lua_State* state) {
  auto* a = self_vec<ARVec3>(state);
  auto* b = arg_object<ARVec3>(state, 2, "ae::ARVec3");
  if (a == nullptr || b == nullptr) return 0;
  lua_pushnumber(state, a->vector_angle(*b));
  return 1;
}

// Returns with the class module still open, so that the caller can add members to the same class.
// Each call must therefore be followed by exactly one tolua_endmodule.
template <class V>
void open_vector(lua_State* state, const char* lname) {
  const char* type = VecTraits<V>::type;
  tolua_cclass(state, lname, type, "", collect<V>);
  tolua_beginmodule(state, lname);
  tolua_function(state, "new", vec_new<V>);
  tolua_function(state, "new_local", vec_new_local<V>);
  tolua_function(state, ".call", vec_new_local<V>);
  tolua_function(state, "delete", vec_delete<V>);
  tolua_variable(state, "x", vec_get<V, 0>, vec_set<V, 0>);
  tolua_variable(state, "y", vec_get<V, 1>, vec_set<V, 1>);
  // Fields are registered only up to the vector's size. Without the test, z on an ARVec2 would
  // become a second name for y, because comp clamps index 2 to 1.
  if constexpr (VecTraits<V>::n >= 3) tolua_variable(state, "z", vec_get<V, 2>, vec_set<V, 2>);
  if constexpr (VecTraits<V>::n >= 4) tolua_variable(state, "w", vec_get<V, 3>, vec_set<V, 3>);
  // For ARQuat the branch is discarded at compile time, so these wrappers are not even
  // instantiated for it. It gets its own .mul in open_math_classes, where component-wise
  // multiplication would be wrong for rotations.
  if constexpr (!std::is_same_v<V, ARQuat>) {
    tolua_function(state, "dot", vec_dot<V>);
    tolua_function(state, "normalize", vec_normalize<V>);
    tolua_function(state, "length", vec_length<V>);
    tolua_function(state, "all_zero", vec_all_zero<V>);
    tolua_function(state, ".add", vec_add<V>);
    tolua_function(state, ".sub", vec_sub<V>);
    tolua_function(state, ".mul", vec_mul<V>);
    tolua_function(state, ".div", vec_div<V>);
    tolua_function(state, ".eq", vec_eq<V>);
    tolua_function(state, ".geti", vec_geti<V>);
    tolua_function(state, ".seti", vec_seti<V>);
  }
}

// These functions have addresses usable as template arguments, as to_string_of and open_matrix
// need. Each string must match the type in the corresponding traits: open_matrix registers the
// class under this name, while the wrappers look their arguments up under the traits' name.
constexpr const char* vec2_type() { return "ae::ARVec2"; }
constexpr const char* vec3_type() { return "ae::ARVec3"; }
constexpr const char* vec4_type() { return "ae::ARVec4"; }
constexpr const char* quat_type() { return "ae::ARQuat"; }
constexpr const char* mat22_type() { return "ae::ARMat22"; }
constexpr const char* mat33_type() { return "ae::ARMat33"; }
constexpr const char* mat44_type() { return "ae::ARMat44"; }

// --- matrices ---

template <class M>
M* self_mat(lua_State* state) {
  return arg_object<M>(state, 1, MatTraits<M>::type);
}

template <class M>
M* make_mat(lua_State* state) {
  using Col = typename MatTraits<M>::Col;
  constexpr int n = MatTraits<M>::n;
  M* m = new M();
  if (lua_gettop(state) != n + 1) return m;
  // All columns are fetched before the first is stored. If the third of four arguments is not a
  // usable column, the matrix is returned wholly in its default state rather than half filled.
  Col* cols[4] = {};
  for (int i = 0; i < n; ++i) {
    cols[i] = arg_object<Col>(state, i + 2, VecTraits<Col>::type);
    if (cols[i] == nullptr) return m;
  }
  for (int i = 0; i < n; ++i) column(*m, i) = *cols[i];
  return m;
}
template <class M>
int mat_new(lua_State* state) {
  push_manual(state, make_mat<M>(state), MatTraits<M>::type);
  return 1;
}
template <class M>
int mat_new_local(lua_State* state) {
  push_collected(state, make_mat<M>(state), MatTraits<M>::type);
  return 1;
}
template <class M>
int mat_delete(lua_State* state) {
  return delete_object<M>(state, MatTraits<M>::type);
}

template <class M, int I>
int mat_get(lua_State* state) {
  M* m = self_mat<M>(state);
  if (m == nullptr) return 0;
  using Col = typename MatTraits<M>::Col;
  // Hands out the address of the column inside the matrix, so that a script line such as m.x.y = 5
  // changes m itself. The reference must not be used after the matrix is gone.
  push_ref(state, &column(*m, I), VecTraits<Col>::type);
  return 1;
}
template <class M, int I>
int mat_set(lua_State* state) {
  using Col = typename MatTraits<M>::Col;
  M* m = self_mat<M>(state);
  Col* c = arg_object<Col>(state, 2, VecTraits<Col>::type);
  // The column is copied in, so later changes to the assigned vector do not reach the matrix.
  if (m != nullptr && c != nullptr) column(*m, I) = *c;
  return 0;
}

template <class M>
int mat_inverse(lua_State* state) {
  M* m = self_mat<M>(state);
  if (m == nullptr) return 0;
  push_copy(state, m->inverse(), MatTraits<M>::type);
  return 1;
}

// Combines matching components of two matrices, column by column. It backs +, - and / but not *,
// so dividing matrices means dividing their components and has nothing to do with the inverse.
template <class M, class Op>
int mat_elementwise(lua_State* state, Op op) {
  using Col = typename MatTraits<M>::Col;
  M* a = self_mat<M>(state);
  M* b = arg_object<M>(state, 2, MatTraits<M>::type);
  if (a == nullptr || b == nullptr) return 0;
  M r;
  for (int c = 0; c < MatTraits<M>::n; ++c) {
    for (int i = 0; i < VecTraits<Col>::n; ++i) {
      comp(column(r, c), i) = op(comp(column(*a, c), i), comp(column(*b, c), i));
    }
  }
  push_copy(state, r, MatTraits<M>::type);
  return 1;
}
template <class M>
int mat_add(lua_State* state) {
  return mat_elementwise<M>(state, [](float a, float b) { return a + b; });
}
template <class M>
int mat_sub(lua_State* state) {
  return mat_elementwise<M>(state, [](float a, float b) { return a - b; });
}
template <class M>
int mat_div(lua_State* state) {
  return mat_elementwise<M>(state, [](float a, float b) { return a / b; });
}
template <class M>
int mat_mul(lua_State* state) {
  using Col = typename MatTraits<M>::Col;
  M* a = self_mat<M>(state);
  if (a == nullptr) return 0;
  // The right operand may be a matrix or a column vector, and a null result from the first lookup
  // is what leads on to the second. In the matrix product, b is applied to a vector first and a
  // after it, as glm multiplies column matrices.
  if (M* b = arg_object<M>(state, 2, MatTraits<M>::type)) {
    push_copy(state, M(MatTraits<M>::glm_of(*a) * MatTraits<M>::glm_of(*b)), MatTraits<M>::type);
    return 1;
  }
  Col* v = arg_object<Col>(state, 2, VecTraits<Col>::type);
  if (v == nullptr) return 0;
  Col r;
  // Row i of the result sums component i of each column, weighted by the vector's component for
  // that column. With columns (1, 2) and (3, 4) and the vector (5, 6), x is 1*5 + 3*6 = 23 and y
  // is 2*5 + 4*6 = 34.
  for (int i = 0; i < VecTraits<Col>::n; ++i) {
    float sum = 0;
    for (int c = 0; c < MatTraits<M>::n; ++c) sum += comp(column(*a, c), i) * comp(*v, c);
    comp(r, i) = sum;
  }
  push_copy(state, r, VecTraits<Col>::type);
  return 1;
}
template <class M>
int mat_eq(lua_State* state) {
  M* a = self_mat<M>(state);
  M* b = arg_object<M>(state, 2, MatTraits<M>::type);
  lua_pushboolean(state, a != nullptr && b != nullptr && mat_equal(*a, *b));
  return 1;
}
template <class M>
int mat_geti(lua_State* state) {
  using Col = typename MatTraits<M>::Col;
  M* m = self_mat<M>(state);
  if (m == nullptr) return 0;
  // Unlike the named fields, indexing returns a copy: m[0].x = 5 changes only a temporary, while
  // m.x.x = 5 changes the matrix. To alter a column by index, assign a whole vector to m[0], which
  // goes through mat_seti. Indexes start at 0 here too.
  push_copy(state, column(*m, arg_int(state, 2)), VecTraits<Col>::type);
  return 1;
}
template <class M>
int mat_seti(lua_State* state) {
  using Col = typename MatTraits<M>::Col;
  M* m = self_mat<M>(state);
  Col* c = arg_object<Col>(state, 3, VecTraits<Col>::type);
  if (m != nullptr && c != nullptr) column(*m, arg_int(state, 2)) = *c;
  return 0;
}

// Like open_vector, leaves the module open for the caller to extend and close. The fields x to w
// name whole columns, not single numbers.
template <class M, const char* (*Type)()>
void open_matrix(lua_State* state, const char* lname) {
  tolua_cclass(state, lname, Type(), "", collect<M>);
  tolua_beginmodule(state, lname);
  tolua_function(state, "new", mat_new<M>);
  tolua_function(state, "new_local", mat_new_local<M>);
  tolua_function(state, ".call", mat_new_local<M>);
  tolua_function(state, "delete", mat_delete<M>);
  tolua_variable(state, "x", mat_get<M, 0>, mat_set<M, 0>);
  tolua_variable(state, "y", mat_get<M, 1>, mat_set<M, 1>);
  if constexpr (MatTraits<M>::n >= 3) tolua_variable(state, "z", mat_get<M, 2>, mat_set<M, 2>);
  if constexpr (MatTraits<M>::n >= 4) tolua_variable(state, "w", mat_get<M, 3>, mat_set<M, 3>);
  tolua_function(state, "inverse", mat_inverse<M>);
  tolua_function(state, "to_string", to_string_of<M, Type>);
  tolua_function(state, ".add", mat_add<M>);
  tolua_function(state, ".sub", mat_sub<M>);
  tolua_function(state, ".mul", mat_mul<M>);
  tolua_function(state, ".div", mat_div<M>);
  tolua_function(state, ".eq", mat_eq<M>);
  tolua_function(state, ".geti", mat_geti<M>);
  tolua_function(state, ".seti", mat_seti<M>);
}

// --- ARMat44 extras ---

ARVec3* vec3_arg(lua_State* state, int index) {
  return arg_object<ARVec3>(state, index, "ae::ARVec3");
}

int mat44_identity(lua_State* state) {
  // No copy is made, so identity() must return a reference to an object that outlives the call.
  // The const type name is tolua's way to mark the object as read-only for scripts. mat44_zero
  // works the same way.
  push_ref(state, &ARMat44::identity(), "const ae::ARMat44");
  return 1;
}
int mat44_zero(lua_State* state) {
  push_ref(state, &ARMat44::zero(), "const ae::ARMat44");
  return 1;
}
int mat44_create_look_at(lua_State* state) {
  // These factories are called on the class itself, which occupies index 1, so their arguments
  // start at 2.
  ARVec3* eye = vec3_arg(state, 2);
  ARVec3* center = vec3_arg(state, 3);
  ARVec3* up = vec3_arg(state, 4);
  if (eye == nullptr || center == nullptr || up == nullptr) return 0;
  push_copy(state, ARMat44::create_look_at(*eye, *center, *up), "ae::ARMat44");
  return 1;
}
int mat44_create_from_trs(lua_State* state) {
  ARVec3* t = vec3_arg(state, 2);
  auto* r = arg_object<ARQuat>(state, 3, "ae::ARQuat");
  ARVec3* s = vec3_arg(state, 4);
  if (t == nullptr || r == nullptr || s == nullptr) return 0;
  push_copy(state, ARMat44::create_from_trs(*t, *r, *s), "ae::ARMat44");
  return 1;
}
int mat44_create_scale(lua_State* state) {
  ARVec3* s = vec3_arg(state, 2);
  if (s == nullptr) return 0;
  push_copy(state, ARMat44::create_scale(*s), "ae::ARMat44");
  return 1;
}
int mat44_create_translation(lua_State* state) {
  ARVec3* t = vec3_arg(state, 2);
  if (t == nullptr) return 0;
  push_copy(state, ARMat44::create_translation(*t), "ae::ARMat44");
  return 1;
}
int mat44_create_rotation(lua_State* state) {
  ARVec3* axis = vec3_arg(state, 2);
  if (axis == nullptr) return 0;
  push_copy(state, ARMat44::create_rotation(*axis, static_cast<float>(arg_number(state, 3))),
            "ae::ARMat44");
  return 1;
}
// Taking the member function as a template argument lets one wrapper serve the whole family of
// direction getters, each instantiation being a separate Lua function.
template <ARVec3 (ARMat44::*Direction)() const>
int mat44_direction(lua_State* state) {
  auto* m = self_mat<ARMat44>(state);
  if (m == nullptr) return 0;
  push_copy(state, (m->*Direction)(), "ae::ARVec3");
  return 1;
}
int mat44_is_identity(lua_State* state) {
  auto* m = self_mat<ARMat44>(state);
  if (m == nullptr) return 0;
  lua_pushboolean(state, m->is_identity());
  return 1;
}
int mat44_decompose_matrix(lua_State* state) {
  auto* m = self_mat<ARMat44>(state);
  ARVec3* t = vec3_arg(state, 2);
  auto* r = arg_object<ARQuat>(state, 3, "ae::ARQuat");
  ARVec3* s = vec3_arg(state, 4);
  // The results are written into the three objects the script passed in, and nothing is returned.
  // The script must create them beforehand; if one is null, none of them is touched.
  if (m != nullptr && t != nullptr && r != nullptr && s != nullptr) m->decompose_matrix(*t, *r, *s);
  return 0;
}

// --- ARQuat ---

ARQuat* make_quat(lua_State* state) {
  // The count includes the class at index 1, so 3 means a vector and a number, and 5 means four
  // numbers. Arguments that fit neither form give a default quaternion instead of an error. The
  // four numbers go to the ARQuat constructor in the order the script wrote them.
  const int top = lua_gettop(state);
  if (top == 3) {
    ARVec3* axis = vec3_arg(state, 2);
    if (axis != nullptr && lua_isnumber(state, 3) != 0) {
      return new ARQuat(*axis, static_cast<float>(lua_tonumber(state, 3)));
    }
  }
  if (top == 5) {
    bool numbers = true;
    for (int i = 2; i <= 5; ++i) numbers = numbers && lua_isnumber(state, i) != 0;
    if (numbers) {
      return new ARQuat(
          static_cast<float>(lua_tonumber(state, 2)), static_cast<float>(lua_tonumber(state, 3)),
          static_cast<float>(lua_tonumber(state, 4)), static_cast<float>(lua_tonumber(state, 5)));
    }
  }
  return new ARQuat();
}
int quat_new(lua_State* state) {
  push_manual(state, make_quat(state), "ae::ARQuat");
  return 1;
}
int quat_new_local(lua_State* state) {
  push_collected(state, make_quat(state), "ae::ARQuat");
  return 1;
}
ARQuat* quat_arg(lua_State* state, int index) {
  return arg_object<ARQuat>(state, index, "ae::ARQuat");
}
int quat_to_euler_angles(lua_State* state) {
  ARQuat* q = quat_arg(state, 1);
  if (q == nullptr) return 0;
  push_copy(state, q->to_euler_angles(), "ae::ARVec3");
  return 1;
}
int quat_rotation(lua_State* state) {
  ARQuat* q = quat_arg(state, 1);
  ARVec3* from = vec3_arg(state, 2);
  ARVec3* to = vec3_arg(state, 3);
  // Overwrites the quaternion it is called on and returns nothing, so a script calls it on an
  // existing object and then reads that object.
  if (q != nullptr && from != nullptr && to != nullptr) *q = ARQuat::rotation(*from, *to);
  return 0;
}
int quat_swing_twist(lua_State* state) {
  ARQuat* q = quat_arg(state, 1);
  ARQuat* rotation = quat_arg(state, 2);
  ARVec3* direction = vec3_arg(state, 3);
  ARQuat* swing = quat_arg(state, 4);
  ARQuat* twist = quat_arg(state, 5);
  // The quaternion the method is called on only has to be present; its value is not used. The
  // input is the second argument, and the results go into the swing and twist objects supplied by
  // the script.
  if (q != nullptr && rotation != nullptr && direction != nullptr && swing != nullptr &&
      twist != nullptr) {
    ARQuat::swing_twist_decomposition(*rotation, *direction, *swing, *twist);
  }
  return 0;
}
int quat_angle(lua_State* state) {
  ARQuat* q = quat_arg(state, 1);
  if (q == nullptr) return 0;
  lua_pushnumber(state, q->angle());
  return 1;
}
int quat_axis(lua_State* state) {
  ARQuat* q = quat_arg(state, 1);
  if (q == nullptr) return 0;
  push_copy(state, q->axis(), "ae::ARVec3");
  return 1;
}
int quat_mul(lua_State* state) {
  ARQuat* q = quat_arg(state, 1);
  if (q == nullptr) return 0;
  // Two quaternions multiply into a combined rotation, with r applied first. Otherwise the right
  // operand is tried as an ARVec3 to be rotated.
  if (ARQuat* r = quat_arg(state, 2)) {
    push_copy(state, ARQuat(q->to_quat() * r->to_quat()), "ae::ARQuat");
    return 1;
  }
  ARVec3* v = vec3_arg(state, 2);
  if (v == nullptr) return 0;
  // Rotates p without building a matrix, which holds for a unit quaternion; q is not normalized
  // here. For 90 degrees about z, q is about (0, 0, 0.707, 0.707). With p = (1, 0, 0), uv is (0,
  // 0.707, 0) and uuv is (-0.5, 0, 0), so the result is (1, 0, 0) + 2 * (-0.5, 0.5, 0) = (0, 1,
  // 0).
  const glm::vec3 u(q->x, q->y, q->z);
  const glm::vec3 p = v->to_vec3();
  const glm::vec3 uv = glm::cross(u, p);
  const glm::vec3 uuv = glm::cross(u, uv);
  push_copy(state, ARVec3(p + 2.0f * (q->w * uv + uuv)), "ae::ARVec3");
  return 1;
}

}  // namespace

// Expects the tolua module that is to hold the classes to be open on the Lua stack. Registrations
// go to whichever class is open, so each group of extras has to stay between its open call and its
// tolua_endmodule.
void open_math_classes(lua_State* state) {
  open_vector<ARVec3>(state, "ARVec3");
  tolua_function(state, "to_string", to_string_of<ARVec3, vec3_type>);
  tolua_function(state, "cross", vec3_cross);
  tolua_function(state, "to_euler_angles", vec3_to_euler_angles);
  tolua_function(state, "to_quaternion", vec3_to_quaternion);
  tolua_function(state, "vector_angle", vec3_vector_angle);
  tolua_endmodule(state);

  open_vector<ARVec2>(state, "ARVec2");
  tolua_function(state, "to_string", to_string_of<ARVec2, vec2_type>);
  tolua_endmodule(state);

  open_vector<ARVec4>(state, "ARVec4");
  tolua_function(state, "to_string", to_string_of<ARVec4, vec4_type>);
  tolua_endmodule(state);

  open_matrix<ARMat44, mat44_type>(state, "ARMat44");
  tolua_function(state, "identity", mat44_identity);
  tolua_function(state, "zero", mat44_zero);
  tolua_function(state, "create_look_at", mat44_create_look_at);
  tolua_function(state, "create_from_trs", mat44_create_from_trs);
  tolua_function(state, "create_scale", mat44_create_scale);
  tolua_function(state, "create_translation", mat44_create_translation);
  tolua_function(state, "create_rotation", mat44_create_rotation);
  tolua_function(state, "up", mat44_direction<&ARMat44::up>);
  tolua_function(state, "down", mat44_direction<&ARMat44::down>);
  tolua_function(state, "left", mat44_direction<&ARMat44::left>);
  tolua_function(state, "right", mat44_direction<&ARMat44::right>);
  tolua_function(state, "front", mat44_direction<&ARMat44::front>);
  tolua_function(state, "back", mat44_direction<&ARMat44::back>);
  tolua_function(state, "is_identity", mat44_is_identity);
  tolua_function(state, "decompose_matrix", mat44_decompose_matrix);
  tolua_endmodule(state);

  open_matrix<ARMat33, mat33_type>(state, "ARMat33");
  tolua_endmodule(state);
  open_matrix<ARMat22, mat22_type>(state, "ARMat22");
  tolua_endmodule(state);

  open_vector<ARQuat>(state, "ARQuat");
  // Registering a name again replaces the earlier entry, so these three lines must follow
  // open_vector. They swap the generic constructors for ones based on make_quat, without which the
  // form taking an axis and a number would not be available.
  tolua_function(state, "new", quat_new);
  tolua_function(state, "new_local", quat_new_local);
  tolua_function(state, ".call", quat_new_local);
  tolua_function(state, "to_string", to_string_of<ARQuat, quat_type>);
  tolua_function(state, "to_euler_angles", quat_to_euler_angles);
  tolua_function(state, "rotation", quat_rotation);
  tolua_function(state, "swing_twist_decomposition", quat_swing_twist);
  tolua_function(state, "angle", quat_angle);
  tolua_function(state, "axis", quat_axis);
  tolua_function(state, ".mul", quat_mul);
  tolua_endmodule(state);
}

}  // namespace ae::binding
