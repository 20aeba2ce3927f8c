#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace bramble::pack {

// The bramble-pack command line (arguments without the program name):
//   pack --scramble FILE [--version N] DIR OUT   every file under DIR, under its relative path in
//                                                lower case, into the package OUT
//   list --scramble FILE PKG                     one line per entry: length, tab, name
//   extract --scramble FILE PKG DIR              every entry into DIR under its name
//   assetpack [--name NAME] OUTDIR FILE...       the asset pack NAME (default "bundledAssets")
//                                                of the files, with its index, into OUTDIR
// FILE after --scramble is the game's scrambler settings text. Returns the exit code: 0 done,
// 1 failed (one line on `err` says what is wrong), 2 bad usage.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace bramble::pack
