// A package directory made by `vrn init` in a scratch folder of its own,
// removed with everything in it when the test is done.  `path` is empty
// when the package could not be made.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/tmux_session.h"

namespace e2e {

struct ScratchPackage {
  std::string root, path;

  // `tag` names the scratch folder (/tmp/TAG_XXXXXX), `folder` the package
  // directory inside it.
  explicit ScratchPackage(const std::string& tag, const std::string& folder = "pkg") {
    std::string name = "/tmp/" + tag + "_XXXXXX";
    if (mkdtemp(name.data()) == nullptr) return;
    root = name;
    path = root + "/" + folder;
    if (std::system((program_path("vrn") + " init " + path + " >/dev/null").c_str()) != 0)
      path.clear();
  }
  ~ScratchPackage() {
    if (!root.empty()) std::filesystem::remove_all(root);
  }
  ScratchPackage(const ScratchPackage&) = delete;
  ScratchPackage& operator=(const ScratchPackage&) = delete;

  // The file of that name anywhere in the package (the data directories
  // are the parameter file's choice).
  std::string find(const std::string& file) const {
    for (const auto& e : std::filesystem::recursive_directory_iterator(path))
      if (e.path().filename() == file) return e.path().string();
    return "";
  }
  // Every file under the scratch folder whose name starts with the prefix.
  std::vector<std::string> files_starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().string());
    return out;
  }
};

}  // namespace e2e
