/*
 * Builds what a model test needs on disk and in memory. TempDir supplies the folder, its slash
 * operator turns a file name into a full path, and that path goes to WriteFile and ReadFile, which
 * move whole files as raw bytes. PutTensor and Values do the same for tensors, copying a vector in
 * and out.
 */
#pragma once
// Files and tensors for the model tests: a fresh folder per test case, whole-file
// reads and writes, and tensors filled in a scope.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::testing {

inline std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string, not as an error.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  // The stream is a temporary, so the file is flushed and closed before the function returns.
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Fixture(const std::string& name) {
  return ReadFile(std::string(VELACORD_TEST_DATA) + "/" + name);
}

// A folder of its own for the running test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    // Non-null only while a test runs, so a TempDir cannot be built outside one.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterized tests have slashes in their names, which would nest folders: "Sizes/Shape" and
    // "Keeps/0" become "Sizes_Shape_Keeps_0".
    std::replace(name.begin(), name.end(), '/', '_');
    path_ = std::filesystem::temp_directory_path() /
            ("visioninfer_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, as a destructor must not throw.
    std::filesystem::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

template <typename T>
TensorLite* PutTensor(Scope* scope, const std::string& name, const std::vector<int64_t>& dims,
                      const std::vector<T>& values) {
  auto* tensor = scope->Var(name)->GetMutable<TensorLite>();
  // The size must be set before mutable_data, and dims must hold at least as many elements as
  // values.
  tensor->Resize(dims);
  T* data = tensor->mutable_data<T>();
  std::copy(values.begin(), values.end(), data);
  return tensor;
}

template <typename T>
std::vector<T> Values(const TensorLite& tensor) {
  const T* data = tensor.data<T>();
  return std::vector<T>(data, data + tensor.numel());
}

}  // namespace varsok::lite::testing
