#include "platform/bounded_json/bounded_json.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/sip_hash/sip_hash.h"

namespace bounded_json {
namespace {

// Calls `visit` with each byte of `text` outside strings (a string's opening quote included)
// until it returns false.
template <class Visit>
void forEachOutsideStrings(std::string_view text, Visit visit) {
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') inString = true;
    if (!visit(c)) return;
  }
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Builds the document nlohmann's own parser would, in linear time: its ordered
// object looks up every new member among the earlier ones, so an object of n
// members cost n^2 / 2 comparisons (40,000 members took over a second). Each open object
// keeps an index of its members instead, under the process's keyed hash: under an unkeyed one,
// keys chosen to meet in one bucket made the index as slow as the search it replaced. A
// repeated member keeps its first place and takes its last value, as the library's parser does.
class LinearOrderedBuilder : public nlohmann::json_sax<nlohmann::ordered_json> {
 public:
  using Json = nlohmann::ordered_json;

  explicit LinearOrderedBuilder(bool allowExceptions) : allowExceptions_(allowExceptions) {}
  Json take() { return std::move(root_); }

  bool null() override { return add(Json()); }
  bool boolean(bool value) override { return add(Json(value)); }
  bool number_integer(number_integer_t value) override { return add(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return add(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return add(Json(value)); }
  bool string(string_t& value) override { return add(Json(std::move(value))); }
  bool binary(binary_t& value) override { return add(Json::binary(std::move(value))); }
  bool start_object(std::size_t) override { return open(Json::object()); }
  bool key(string_t& value) override {
    open_.back().key = std::move(value);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    if (allowExceptions_) rethrow(ex);
    return false;
  }

 private:
  // Open containers stay where they are: their parent gains no member until
  // they close.
  struct Open {
    Json* value;
    std::unordered_map<std::string, size_t, sip_hash::TextHash> members;
    std::string key;
  };

  Json* place(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Open& top = open_.back();
    if (top.value->is_array()) {
      auto& items = top.value->get_ref<Json::array_t&>();
      items.push_back(std::move(value));
      return &items.back();
    }
    // The ordered map is a vector of pairs; appending to it directly skips
    // its own linear search, which the index has done.
    auto& members = static_cast<std::vector<std::pair<const std::string, Json>>&>(
        top.value->get_ref<Json::object_t&>());
    const auto [it, fresh] = top.members.emplace(top.key, members.size());
    if (!fresh) {
      members[it->second].second = std::move(value);
      return &members[it->second].second;
    }
    members.emplace_back(std::move(top.key), std::move(value));
    return &members.back().second;
  }

  bool add(Json value) {
    place(std::move(value));
    return true;
  }
  bool open(Json container) {
    open_.push_back(Open{place(std::move(container)), {}, {}});
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  // As the library's own parser throws it: the error under its own type.
  [[noreturn]] static void rethrow(const nlohmann::detail::exception& ex) {
    switch ((ex.id / 100) % 100) {
      case 1:
        throw *static_cast<const Json::parse_error*>(&ex);
      case 2:
        throw *static_cast<const Json::invalid_iterator*>(&ex);
      case 3:
        throw *static_cast<const Json::type_error*>(&ex);
      case 4:
        throw *static_cast<const Json::out_of_range*>(&ex);
      default:
        throw *static_cast<const Json::other_error*>(&ex);
    }
  }

  const bool allowExceptions_;
  Json root_;
  std::vector<Open> open_;
};

}  // namespace

int nestingDepth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  forEachOutsideStrings(text, [&](char c) {
    switch (c) {
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          if (deepest > limit) return false;
        }
        break;
      case ']':
      case '}':
        // An unbalanced closer makes the text invalid; the parser refuses it.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
    return true;
  });
  return deepest;
}

size_t elementCount(std::string_view text, size_t limit) {
  // Elements after the first of a container follow a comma; the first is whatever follows an
  // opening bracket other than its closer.
  size_t count = 1;
  bool opened = false;
  forEachOutsideStrings(text, [&](char c) {
    if (isSpace(c)) return true;
    if (opened) {
      opened = false;
      if (c != ']' && c != '}') ++count;
    }
    if (c == ',') ++count;
    if (c == '[' || c == '{') opened = true;
    return count <= limit;
  });
  return count;
}

nlohmann::ordered_json parseOrderedUnchecked(std::string_view text, bool allowExceptions) {
  LinearOrderedBuilder builder(allowExceptions);
  if (!nlohmann::ordered_json::sax_parse(text.begin(), text.end(), &builder))
    return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
  return builder.take();
}

bool withinBounds(std::string_view text, size_t max_bytes, int max_depth, size_t max_elements) {
  return text.size() <= max_bytes && nestingDepth(text, max_depth) <= max_depth &&
         (max_elements == kAnyCount || elementCount(text, max_elements) <= max_elements);
}

}  // namespace bounded_json
