// Following the symbolic links of a file name the way the system does when it opens or creates
// a file through them, one hop at a time, so that a dangling link leads somewhere too.
#pragma once

#include <filesystem>
#include <functional>
#include <system_error>

namespace dnasuite {

// Asked of each path a walk of links reaches; true ends the walk there.
using TLinkStop = std::function<bool(const std::filesystem::path&)>;

// The first path on the way from path, through its symbolic links, that is not a link: an
// existing file, or for a dangling link the file that creating one through it would make. A
// relative link is taken from the folder that holds it. stop, when given, is asked of every
// path on the way, path itself first, and ends the walk at the first one it accepts. A path
// whose kind cannot be told (a folder on the way that cannot be searched) is taken as no link.
// On failure the result is empty and error tells why: a link that cannot be read, or more links
// than the kernel follows (40; ELOOP), which a loop of links always gives.
std::filesystem::path FollowLinks(std::filesystem::path path, std::error_code& error,
                                  const TLinkStop& stop = {});

}  // namespace dnasuite
