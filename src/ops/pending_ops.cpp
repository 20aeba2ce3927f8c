/*
 * Puts the operation's name into a log notice that it does nothing.
 */
#include "ops/pending_ops.h"

#include "core/log.h"

namespace bramble::pending {

void NotBuilt(std::string_view what) { log::InfoOnce(std::string(what) + " is not built yet; the command does nothing."); }

}  // namespace bramble::pending
