/*
 * Detects names that become one file. Each name is turned into its byte form under several
 * character sets, and each form is case-folded and keyed with its set's name. Meeting an existing
 * key yields the earlier name with that key.
 */
#include "tools/pack/NameClashes.h"

#include <vector>

#include "tools/pack/NameRules.h"
#include "tools/pack/NarrowForms.h"

namespace pack {

std::optional<NameClash> NameClashes::Add(const std::string& name) {
  std::optional<NameClash> clash;
  for (const NarrowForm& form : NarrowForms(name)) {
    // The line end keeps the set's name apart from the key. Every form is stored even after a
    // clash is found, so later names can still clash with this one; only the first clash is
    // reported.
    const auto [at, added] =
        seen_.emplace(std::string(form.characterSet) + "\n" + CaseFoldKey(form.bytes), name);
    if (!added && !clash) clash = NameClash{at->second, form.characterSet};
  }
  return clash;
}

std::string ClashText(const NameClash& clash) {
  if (clash.characterSet == "UTF-8") {
    return "differs from " + clash.other +
           " only in upper and lower case: in a store on FAT or exFAT the two are one";
  }
  return "becomes the same name as " + clash.other + " under a locale with the character set " +
         clash.characterSet + ", which cannot hold all their characters: rename one of them";
}

}  // namespace pack
