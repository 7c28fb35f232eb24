// SPDX-License-Identifier: MIT
#include "updater/update_files.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/file_tree.h"

namespace yarro {
namespace fs = std::filesystem;

namespace {

bool StartsWithIgnoringCase(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), name.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

UpdateFileList CollectUpdateFiles(const fs::path& update_directory, std::string_view updater_name) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(update_directory, ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!updater_name.empty() && StartsWithIgnoringCase(name, updater_name)) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());

  UpdateFileList files;
  for (auto& name : names) {
    files.source_paths.push_back(update_directory / name);
    files.file_names.push_back(std::move(name));
  }
  return files;
}

fs::path InstallTarget(const fs::path& client_directory, const std::string& file_name) {
  const bool picture = file_name.find(".jpg") != std::string::npos ||
                       file_name.find(".gif") != std::string::npos;
  return picture ? client_directory / "images" / file_name : client_directory / file_name;
}

unsigned ProgressStep(std::size_t file_count) {
  return file_count == 0 ? 0 : static_cast<unsigned>(100 / file_count);
}

void InstallUpdateFiles(const UpdateFileList& files, const fs::path& client_directory,
                        const std::function<void(unsigned position)>& after_each) {
  const std::size_t count = std::min(files.source_paths.size(), files.file_names.size());
  const unsigned step = ProgressStep(files.file_names.size());
  unsigned position = 0;
  for (std::size_t i = 0; i < count; ++i) {
    ReplaceFile(files.source_paths[i], InstallTarget(client_directory, files.file_names[i]));
    position += step;
    if (after_each) after_each(position);
  }
}

}  // namespace yarro
