#include "textutil/FileLinks.h"

#include <utility>

namespace dnasuite {

namespace {
// The kernel gives up after this many links as well.
constexpr int kMaxLinks = 40;
}  // namespace

std::filesystem::path FollowLinks(std::filesystem::path path, std::error_code& error, const TLinkStop& stop) {
  namespace fs = std::filesystem;
  error.clear();
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    if (stop && stop(path)) return path;
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
    const fs::path target = fs::read_symlink(path, error);
    if (error) return {};
    path = path.parent_path() / target;  // an absolute target replaces the whole path
  }
  error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  return {};
}

}  // namespace dnasuite
