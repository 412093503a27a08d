#include "platform/PathPlace.h"

#include "platform/NativePath.h"

namespace platform {

PathPlace PlacePath(std::string_view path, std::string_view anchor) {
  const bool atRoot = anchor == "/";
  if (!anchor.empty() && !atRoot && path.starts_with(anchor)) {
    if (path.size() == anchor.size()) return {PathKind::kBelow, "."};
    // The separator the logic appended is one whatever byte stands before it.
    const char next = path[anchor.size()];
    if (next == '/' || next == '\\') {
      std::string relative = NativePath(path.substr(anchor.size() + 1));
      return {PathKind::kBelow, relative.empty() ? std::string(".") : std::move(relative)};
    }
  }
  std::string native = NativePath(path);
  if (native.empty() || native.front() != '/') return {PathKind::kBelow, std::move(native)};
  if (atRoot) {
    const std::string relative = native.substr(1);
    return {PathKind::kBelow, relative.empty() ? std::string(".") : relative};
  }
  // The folders on the way to the anchor, by the anchor's own text.
  if (!anchor.empty() && anchor.starts_with(path) &&
      (path == "/" || path.back() == '/' || anchor[path.size()] == '/')) {
    return {PathKind::kAncestor, std::move(native)};
  }
  return {PathKind::kElsewhere, std::move(native)};
}

}  // namespace platform
