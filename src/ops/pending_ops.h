#pragma once

// Operations the commands call whose owners have not built them yet. Each says once that it is
// not built yet and does nothing; one that has a result reports failure. A call moves from here to
// the real operation when that lands, so this file lists what the commands cannot do yet.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bramble::pending {

// Says once that `what` is not built yet.
void NotBuilt(std::string_view what);

}  // namespace bramble::pending
