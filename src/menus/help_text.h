#pragma once

// The configuration window's help texts: "help.txt" read into four texts (en, jp, cn, tc) per
// help key, with variable blocks expanded, and which help rectangles may show their text.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bramble {

struct HelpTexts {
    std::map<std::string, std::array<std::string, 4>, std::less<>> entries;
    // Empty when the whole file was read; else why reading ended (the entries before it stay).
    std::string error;
};

// Blocks: "#key" and four texts; "$name" and five lists of values separated by ",". A key may
// hold one "${name}" reference, expanded once per value of a variable defined above.
HelpTexts ParseHelpText(const std::vector<std::string>& lines);

// Whether the rectangle named `name` may show help. Rectangles named "vol..." stand for the
// per-character volumes: counted from the first "volHelvi" among the distinct names in their
// first registration order, the one at offset d shows help when d is 19 or global flag 11 + d is 1.
bool HelpAllowed(const std::vector<std::string>& registeredNames, const std::string& name,
                 const std::function<int(int)>& globalFlag);

}  // namespace bramble
