/*
 * Rewrites each separator that FindSeparator finds as "/", then trims closing separators and one
 * leading "./" for the plain form.
 */
#include "platform/NativePath.h"

#include "platform/NarrowText.h"

namespace platform {

std::string NativePath(std::string_view path) {
  std::string native(path);
  for (std::size_t at = FindSeparator(native); at != std::string::npos; at = FindSeparator(native, at + 1)) {
    native[at] = '/';
  }
  return native;
}

std::string PlainNativePath(std::string_view path) {
  std::string plain = NativePath(path);
  while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
  // Erased once only: "././a" becomes "./a".
  if (plain.starts_with("./")) plain.erase(0, 2);
  return plain;
}

}  // namespace platform
