#pragma once

#include <cstddef>
#include <string>

namespace orbasel {

// The folder a path names a file in, as the system would resolve it: "." for a bare name, "/"
// at the root. Symbolic links are not followed.
inline std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace orbasel
