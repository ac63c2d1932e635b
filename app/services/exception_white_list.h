#pragma once
// The errors the exception catcher does not report: by exact run-time type
// (key 1) and by text (key 2, compared in lower case).
#include <exception>
#include <map>
#include <string>
#include <typeindex>
#include <variant>
#include <vector>

class ExceptionWhiteList {
 public:
  using Entry = std::variant<std::vector<std::type_index>, std::vector<std::string>>;

  static ExceptionWhiteList& instance();

  const std::map<int, Entry>& whiteList() const { return whiteList_; }
  bool isInWhiteList(std::exception_ptr error) const;

 private:
  ExceptionWhiteList();
  std::map<int, Entry> whiteList_;
};
