/*
 * Turns the words of the command line into a RunOptions value or a one-line error, and holds the
 * help text. ParseRunOptions goes through the words from left to right and stops at the first one
 * it cannot accept, leaving what it read so far in the result, so a caller has to look at `error`
 * before using the options. Only the form of a value is judged here: whether the game folder
 * exists and whether a choice has that many options comes out during the run.
 */
#include "engine/run_options.h"

#include "core/number.h"

namespace bramble {

// Names must match exactly, so "EN" gives no language.
std::optional<int> LanguageFromName(std::string_view name) {
    if (name == "en")
        return 0;
    if (name == "jp")
        return 1;
    if (name == "cn")
        return 2;
    if (name == "tc")
        return 3;
    return std::nullopt;
}

std::string RunOptionsUsage() {
    // The language names and exit codes are written out by hand, so this text has to change along
    // with LanguageFromName and the kExit constants.
    return "usage: bramble --game DIR [--headless] [--lang en|jp|cn|tc] [--save-dir DIR]\n"
           "               [--choices LIST] [--max-frames N] [--quit-after SECONDS] [--continue]\n"
           "\n"
           "  --game DIR        the game folder (system.dat, the packages and the asset pack)\n"
           "  --headless        run without a window or sound; print each text line as it is "
           "shown\n"
           "  --lang LANG       the language of the story: en, jp, cn or tc\n"
           "  --save-dir DIR    the folder that keeps saves and settings\n"
           "  --choices LIST    answers to the story's choices, in order, for headless runs:\n"
           "                    option numbers separated by commas, 1 for the first option\n"
           "  --max-frames N    stop after N frames (exit code 3)\n"
           "  --quit-after S    ask to quit after S seconds, as the window's close button does\n"
           "  --continue        at the title, go on from the newest save (a new game when there "
           "is none)\n"
           "  --help            show this text\n"
           "\n"
           "Saves and settings go to $XDG_DATA_HOME/bramble (by default ~/.local/share/bramble),\n"
           "and cached files to $XDG_CACHE_HOME/bramble (by default ~/.cache/bramble); with\n"
           "--save-dir DIR both stay in DIR (the cache in DIR/cache).\n"
           "A headless run without an answer left in --choices prints the options and asks on the\n"
           "terminal, or takes the first option (saying so) when standard input is not one.\n"
           "\n"
           "Exit codes: 0 the story returned to the title, 1 an error, 3 the frame limit was "
           "reached.\n";
}

namespace {

// For "1,3" the first comma is at 1, giving the field "1"; the search goes on from 2, finds no
// comma, and "3" is the last field. On a bad field `out` keeps the numbers before it, and the
// caller gives up with an error.
bool ParseChoices(std::string_view text, std::vector<int>& out) {
    out.clear();
    // An empty text is a valid list with no answers.
    if (text.empty())
        return true;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        std::string_view field = text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        auto v = number::TryParseInt(field);
        if (!v || *v < 1)
            return false;
        out.push_back(*v);
        if (comma == std::string_view::npos)
            return true;
        // After a trailing comma, as in "1,", start equals the length of the text. substr allows
        // that and gives an empty field.
        start = comma + 1;
    }
}

}  // namespace

ParsedRunOptions ParseRunOptions(const std::vector<std::string>& args) {
    ParsedRunOptions r;
    RunOptions& o = r.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next word whatever it looks like and moves `i` past it, so the loop does not
        // read it as an option: "--game --headless" makes "--headless" the folder. At the end of
        // the words it sets the error, and the caller only has to return.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                r.error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Reading goes on after --help, so a bad word behind it is still an error.
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--continue") {
            o.continueStory = true;
        } else if (a == "--game") {
            if (!value(o.gameDir))
                return r;
        } else if (a == "--save-dir") {
            if (!value(o.saveDir))
                return r;
        } else if (a == "--lang") {
            if (!value(v))
                return r;
            o.lang = LanguageFromName(v);
            if (!o.lang) {
                r.error = "unknown language '" + v + "' (use en, jp, cn or tc)";
                return r;
            }
        } else if (a == "--choices") {
            if (!value(v))
                return r;
            // The list is cleared first, so a second --choices replaces the first instead of
            // adding to it.
            if (!ParseChoices(v, o.choices)) {
                r.error =
                    "bad choice list '" + v + "' (option numbers from 1, separated by commas)";
                return r;
            }
        } else if (a == "--max-frames") {
            if (!value(v))
                return r;
            auto n = number::TryParseInt64(v);
            // A limit of 0 is refused, since a session tests its limit only after a frame has run.
            if (!n || *n < 1) {
                r.error = "bad frame limit '" + v + "' (a whole number above 0)";
                return r;
            }
            o.maxFrames = *n;
        } else if (a == "--quit-after") {
            if (!value(v))
                return r;
            auto seconds = number::TryParseDouble(v);
            // Written as "not above 0" so that NaN, which fails every comparison, is refused too.
            // The upper bound keeps out infinity.
            if (!seconds || !(*seconds > 0.0) || *seconds > 1e9) {
                r.error = "bad time '" + v + "' (seconds above 0)";
                return r;
            }
            o.quitAfterSeconds = *seconds;
        } else {
            r.error = "unknown option '" + a + "' (see --help)";
            return r;
        }
    }
    // Tested after the loop because --game may come anywhere, and --help needs no folder. An empty
    // folder name counts as none given.
    if (!o.help && o.gameDir.empty())
        r.error = "no game folder given (use --game DIR)";
    return r;
}

ParsedRunOptions ParseRunOptions(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // Starts at 1 to leave out the program's own name.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return ParseRunOptions(args);
}

}  // namespace bramble
