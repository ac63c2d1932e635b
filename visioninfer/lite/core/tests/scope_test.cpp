/*
 * Covers the type-erased value holder Any, the variables built on a fixed type, and the scope tree
 * that owns them. Scopes look names up towards the root and own their children, so the values die
 * with the root. Lifetimes are observed from outside, with an instance counter and with weak
 * pointers to buffers.
 */
#include "visioninfer/lite/core/scope.h"

#include <gtest/gtest.h>

#include <exception>
#include <memory>

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite {
namespace {

// Counts live instances, copies included, so a missed destructor leaves the count above 0 and a
// double one takes it below.
struct Counted {
  static inline int alive = 0;
  Counted() { ++alive; }
  Counted(const Counted&) { ++alive; }
  ~Counted() { --alive; }
  int value{0};
};

struct Big {
  char bytes[64]{};
};

TEST(AnyTest, HoldsOneTypeAndCopiesIndependently) {
  Any any;
  EXPECT_FALSE(any.valid());
  EXPECT_THROW(any.get<int>(), std::exception);
  *any.get_mutable<int>() = 5;
  EXPECT_EQ(any.get<int>(), 5);
  EXPECT_THROW(any.get<int64_t>(), std::exception);  // identity, not size, decides
  EXPECT_THROW(any.get_mutable<float>(), std::exception);

  // set may change the held type, where get_mutable with another type throws. The copy made next
  // owns its own vector: "c" reaches the copy alone, leaving sizes 2 and 3.
  any.set<std::vector<std::string>>({"a", "b"});
  Any copy(any);
  copy.get_mutable<std::vector<std::string>>()->push_back("c");
  EXPECT_EQ(any.get<std::vector<std::string>>().size(), 2u);
  EXPECT_EQ(copy.get<std::vector<std::string>>().size(), 3u);

  Any big;
  big.get_mutable<Big>()->bytes[63] = 9;  // kept on the heap
  Any big_copy = big;
  big_copy.get_mutable<Big>()->bytes[63] = 1;
  EXPECT_EQ(big.get<Big>().bytes[63], 9);
}

TEST(AnyTest, DestroysWhatItHolds) {
  {
    Any a;
    a.set<Counted>();
    Any b(a);
    EXPECT_EQ(Counted::alive, 2);
    // Putting another type in must first destroy the old value: the count falls from 2 to 1, and
    // clear takes it to 0.
    b.set<int>();
    EXPECT_EQ(Counted::alive, 1);
    a.clear();
    EXPECT_EQ(Counted::alive, 0);
    a.set<TensorLite>();
    b = a;
  }
  EXPECT_EQ(Counted::alive, 0);
}

TEST(ScopeTest, ChildrenSeeAndShadowTheirParents) {
  Scope root;
  Variable* w = root.Var("w");
  Scope& exec = root.NewScope();
  EXPECT_EQ(exec.parent(), &root);
  // Var returns an ancestor's variable if there is one and creates nothing locally. LocalVar is
  // the call that shadows: it makes w in this scope, after which lookups from here and from below
  // stop at it.
  EXPECT_EQ(exec.Var("w"), w);
  EXPECT_EQ(root.Var("w"), w);
  EXPECT_EQ(exec.FindLocalVar("w"), nullptr);
  EXPECT_EQ(exec.FindVar("w"), w);

  Variable* local = exec.LocalVar("w");
  EXPECT_NE(local, w);
  EXPECT_EQ(exec.FindVar("w"), local);
  EXPECT_EQ(root.FindVar("w"), w);
  EXPECT_EQ(exec.LocalVar("w"), local);
  EXPECT_EQ(exec.FindVar("nothing"), nullptr);

  Scope& grandchild = exec.NewScope();
  EXPECT_EQ(grandchild.FindVar("w"), local);
}

TEST(ScopeTest, NamesInByteOrderAndAttributeNamesFromAncestors) {
  Scope root;
  for (const char* name : {"c", "feed", "a", "B", "fetch", "b"}) root.Var(name);
  // Byte order puts "B" (66) before "a" (97).
  EXPECT_EQ(root.LocalVarNames(), (std::vector<std::string>{"B", "a", "b", "c", "feed", "fetch"}));
  EXPECT_TRUE(root.AttributeVarNames().empty());
  Scope& exec = root.NewScope();
  exec.Var("x");
  // The scope's own "x" is missing because names are taken from ancestors, and feed and fetch are
  // left out.
  EXPECT_EQ(exec.AttributeVarNames(), (std::vector<std::string>{"B", "a", "b", "c"}));
  Scope& inner = exec.NewScope();
  inner.LocalVar("a");
  // The nearest ancestor comes first, so "x" precedes the root's names. A local variable that
  // shadows "a" does not remove it from the list.
  EXPECT_EQ(inner.AttributeVarNames(), (std::vector<std::string>{"x", "B", "a", "b", "c"}));
}

TEST(ScopeTest, VariablesKeepTheirFirstType) {
  Scope scope;
  Variable* v = scope.Var("t");
  // Reading a variable before it has a type throws. The first GetMutable settles the type for
  // good.
  EXPECT_THROW(v->Get<TensorLite>(), std::exception);
  TensorLite* t = v->GetMutable<TensorLite>();
  EXPECT_EQ(t->target(), TargetType::kHost);
  EXPECT_EQ(t->precision(), PrecisionType::kUnk);
  EXPECT_THROW(v->GetMutable<std::vector<TensorLite>>(), std::exception);
}

TEST(ScopeTest, DestroyingTheRootDestroysChildrenAndTheirValues) {
  std::weak_ptr<Buffer> root_buffer;
  std::weak_ptr<Buffer> child_buffer;
  {
    Scope root;
    auto* a = root.Var("a")->GetMutable<TensorLite>();
    a->Resize({2});
    a->mutable_data<float>();
    root_buffer = a->buffer();
    auto* b = root.NewScope().Var("b")->GetMutable<TensorLite>();
    // b views a's block, and Resize allocates nothing, so both weak pointers watch one buffer with
    // an owner in each scope. It expires just when the child's tensor is destroyed too.
    b->ShareDataWith(*a);
    b->Resize({8});
    child_buffer = b->buffer();
  }
  EXPECT_TRUE(root_buffer.expired());
  EXPECT_TRUE(child_buffer.expired());
}

}  // namespace
}  // namespace varsok::lite
