/*
 * Carries out the package commands: building, listing and extracting packages, building asset
 * packs and writing a version list. Run parses the arguments into an Options, hands it to one
 * command function and turns what that throws into an exit code. Commands signal failure only by
 * throwing, with UsageError kept for mistakes in the command line, and return 0 otherwise.
 * Packages are read through OpenPackage, while finished packages and version lists go through
 * WriteFileReplacing, so a failed write does not leave half a file under the target name.
 */
#include "pack/pack_tool.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>

#include "core/error.h"
#include "core/number.h"
#include "fixtures/asset_pack_builder.h"
#include "fixtures/package_builder.h"
#include "media/assets/asset_name.h"
#include "media/assets/package_file_stream.h"
#include "media/assets/pread.h"
#include "media/assets/scrambler.h"

namespace bramble::pack {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: bramble-pack pack --scramble FILE [--version N] DIR OUT\n"
    "       bramble-pack list --scramble FILE PKG\n"
    "       bramble-pack extract --scramble FILE PKG DIR\n"
    "       bramble-pack assetpack [--name NAME] OUTDIR FILE...\n"
    "       bramble-pack versions --scramble FILE DIR\n"
    "FILE after --scramble holds the game's scrambler settings, one \"name = value\" per line:\n"
    "multiplier, addend, shift_left, small_addend, mask, shift_right, modulus_add, modulus_xor, xor_mask.\n";

// A separate type lets Run answer a wrong command line with the usage text and exit code 2, and
// other failures with code 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The arguments after sorting into kinds. An empty scramble or version means the option was not
// given.
struct Options {
    std::string command;
    std::vector<std::string> positional;
    std::string scramble;
    std::string version;
    std::string name = "bundledAssets";
};

Options ParseArgs(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError("no command");
    Options o;
    // The first argument is taken as the command even when it starts with a dash, so "--help"
    // reaches Run instead of failing below as an unknown option.
    o.command = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        const auto& a = args[i];
        // Takes the argument after the option and moves i onto it, so the loop does not see the
        // value again. An option at the very end has no value and throws.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--scramble") o.scramble = value();
        else if (a == "--version") o.version = value();
        else if (a == "--name") o.name = value();
        else if (a.size() > 1 && a[0] == '-' && a != "-") throw UsageError("unknown option " + a);
        else o.positional.push_back(a);
    }
    return o;
}

// Tests for the option first, so leaving it out is reported as a usage mistake and not as a file
// that cannot be read.
ScrambleParams Params(const Options& o) {
    if (o.scramble.empty()) throw UsageError(o.command + " needs --scramble FILE");
    return ScrambleParams::Load(o.scramble);
}

// Options and their values are not counted: "pack --scramble FILE DIR OUT" has two positional
// arguments.
void Expect(const Options& o, std::size_t count) {
    if (o.positional.size() != count)
        throw UsageError(o.command + " takes " + std::to_string(count) + " arguments");
}

// The 32-bit FNV-1a hash. The multiplication wraps modulo 2^32, which the hash relies on, and the
// unsigned char keeps bytes above 127 from being sign-extended. Another start value h gives the
// same text a different hash; an empty text returns h itself.
std::uint32_t Fnv1a(std::string_view s, std::uint32_t h = 2166136261u) {
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// Holds the whole file in memory; an empty file gives an empty vector.
std::vector<std::uint8_t> ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw IoError("cannot read " + path.string());
    // The extra parentheses around the first iterator keep this line from being parsed as a
    // function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw IoError("cannot read " + path.string());
    return bytes;
}

// Writes through a temporary file in the same folder, then renames it over the target.
void WriteFileReplacing(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    // The suffix is added to the full name, so "ui.dat" is first written as "ui.dat.tmp". Staying
    // in the same folder keeps the rename within one file system.
    const fs::path tmp = path.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw IoError("cannot write " + tmp.string());
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the last buffered bytes, so the test has to come after it to notice a
        // disk that fills up at the end.
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(tmp, ec);
            throw IoError("cannot write " + path.string());
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw IoError("cannot write " + path.string() + ": " + ec.message());
    }
}

// Lists and names every file before reading any content, so a name clash is found before the slow
// work. The target is only touched once the package has been built.
int Pack(const Options& o, std::ostream& out) {
    Expect(o, 2);
    const auto params = Params(o);
    const fs::path dir = o.positional[0];
    const fs::path target = o.positional[1];
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw IoError("no folder " + dir.string());

    // The map keeps the entries in name order, so the order in which the system lists the folder
    // does not affect the package.
    std::map<std::string, fs::path> files;  // entry name -> file
    // An error while walking the folder sets ec and ends the loop; the check after it then throws,
    // so a partial listing is not packed.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // generic_string gives "/" as the separator on every platform: "BG\Shed.webp" on Windows
        // and "BG/Shed.webp" elsewhere both become "bg/shed.webp".
        const std::string name = LowerName(fs::relative(it->path(), dir).generic_string());
        const auto [at, added] = files.emplace(name, it->path());
        // On a case-sensitive file system "A.txt" and "a.txt" can both exist, but they would need
        // the same entry name, so packing stops.
        if (!added)
            throw IoError("files " + at->second.string() + " and " + it->path().string() + " have the same name '" +
                          name + "' in lower case");
    }
    if (ec) throw IoError("cannot list " + dir.string() + ": " + ec.message());

    fixtures::PackageBuilder builder(params);
    const std::string packageName = target.filename().string();
    // The values depend only on the target's file name, not its folder, so packing again under the
    // same name gives the same ones. The two changed start values make the name key and table key
    // come from separate hashes.
    builder.NameKey(Fnv1a(packageName, 0x811C9DC5u ^ 1u)).TableKey(Fnv1a(packageName, 0x811C9DC5u ^ 2u));
    // Setting the lowest bit keeps this value from being zero.
    builder.HeaderNoise(Fnv1a(packageName) | 1u);
    if (!o.version.empty()) {
        const auto v = number::TryParseUInt(o.version);
        if (!v) throw UsageError("--version needs an unsigned number");
        builder.Version(*v);
    }
    // Each entry's third argument is the hash of its lower-case name, so it stays the same when
    // the file's content changes.
    for (const auto& [name, path] : files) builder.Add(name, ReadWholeFile(path), Fnv1a(name));
    WriteFileReplacing(target, builder.Build());
    out << "packed " << files.size() << " files into " << target.string() << '\n';
    return 0;
}

// Params runs before the stream is created, so a missing --scramble is reported before the package
// is touched. The reader takes ownership of the stream.
PRead OpenPackage(const Options& o, const std::string& path) {
    const auto params = Params(o);
    return PRead(std::make_unique<PackageFileStream>(path, 1 << 20), path, params);
}

// Copies the reader's table and sorts the copy by name, which gives List and Extract a fixed order
// whatever order the table has.
std::vector<std::pair<std::string, PRead::fe>> SortedEntries(const PRead& p) {
    std::vector<std::pair<std::string, PRead::fe>> entries(p.ti().begin(), p.ti().end());
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return entries;
}

int List(const Options& o, std::ostream& out) {
    Expect(o, 1);
    const auto p = OpenPackage(o, o.positional[0]);
    for (const auto& [name, e] : SortedEntries(p)) out << e.L << '\t' << name << '\n';
    return 0;
}

// An entry name that stays inside the output folder: relative, "/"-separated, no empty, "." or
// ".." parts, no back-slashes or NULs.
bool SafeName(std::string_view name) {
    if (name.empty() || name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // Looks at one part between slashes at a time. "a/b" passes; "/a", "a//b" and "a/" each
    // contain an empty part and fail.
    for (;;) {
        const auto end = name.find('/', start);
        const auto part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// Compares the paths as text and does not follow links, so the caller has to resolve both first.
// The test for a slash after the root keeps "/out2" from counting as inside "/out"; a root that
// already ends in a slash, such as "/", needs no second one.
bool Inside(const fs::path& root, const fs::path& p) {
    const auto r = root.lexically_normal().generic_string();
    const auto s = p.lexically_normal().generic_string();
    return s == r || (s.size() > r.size() && s.compare(0, r.size(), r) == 0 && (r.back() == '/' || s[r.size()] == '/'));
}

// Works in two passes: the first checks all names, the second writes. A failure in the second pass
// leaves the entries already written in place.
int Extract(const Options& o, std::ostream& out) {
    Expect(o, 2);
    const auto p = OpenPackage(o, o.positional[0]);
    const fs::path dir = o.positional[1];
    const std::string what = "package '" + o.positional[0] + "'";
    const auto entries = SortedEntries(p);

    // Check every name before anything is written.
    std::set<std::string> names;
    for (const auto& [name, e] : entries) {
        if (!SafeName(name)) throw FormatError(what + ": entry name '" + name + "' would leave the output folder");
        names.insert(name);
    }
    // A name cannot be both a file and a folder. For "a/b/c" this looks up "a" and then "a/b", and
    // throws if either is an entry itself.
    for (const auto& name : names)
        for (auto slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            if (names.count(name.substr(0, slash)))
                throw FormatError(what + ": entry '" + name + "' lies inside the entry '" + name.substr(0, slash) + "'");

    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw IoError("cannot create " + dir.string() + ": " + ec.message());
    // canonical needs an existing path, so it has to come after the folder is created.
    const fs::path root = fs::canonical(dir, ec);
    if (ec) throw IoError("cannot use " + dir.string() + ": " + ec.message());

    // One buffer of 1 MiB serves all entries, so this function copies large ones in pieces.
    std::vector<std::uint8_t> buffer(1 << 20);
    for (const auto& [name, e] : entries) {
        const fs::path target = root / fs::path(name, fs::path::generic_format);
        fs::create_directories(target.parent_path(), ec);
        if (ec) throw IoError("cannot create the folder of " + target.string() + ": " + ec.message());
        // A link already in the output folder must not take the file elsewhere.
        const auto parent = fs::canonical(target.parent_path(), ec);
        // The parent was resolved through its links, so a linked folder shows its real place here.
        // symlink_status looks at the target itself without following it, and a target that does
        // not exist yet passes.
        if (ec || !Inside(root, parent) || fs::is_symlink(fs::symlink_status(target, ec)))
            throw IoError("'" + name + "' would be written outside " + root.string());
        // The entry is opened before the output file, so if that throws, an existing file has not
        // yet been truncated.
        auto in = p.Data(name);
        std::ofstream file(target, std::ios::binary | std::ios::trunc);
        if (!file) throw IoError("cannot write " + target.string());
        for (std::size_t r; (r = in->Read(buffer)) > 0;)
            file.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(r));
        file.close();
        if (!file) throw IoError("cannot write " + target.string());
    }
    out << "extracted " << entries.size() << " entries into " << dir.string() << '\n';
    return 0;
}

// An asset server's version list: one "name,version,size" line for each downloadable file in
// DIR, in download order (the version of a package is its own; a movie's is 1).
int Versions(const Options& o, std::ostream& out) {
    Expect(o, 1);
    const fs::path dir = o.positional[0];
    // The first name of a pair is written to the list, the second is the file looked up in DIR:
    // "OP_en.mp4" is listed as "OP.mp4".
    static const char* const kFiles[][2] = {{"OP.mp4", "OP_en.mp4"}, {"ep1.dat", "ep1.dat"}, {"ep2.dat", "ep2.dat"},
                                            {"ep3.dat", "ep3.dat"}, {"ED.mp4", "ED_en.mp4"}, {"ep4.dat", "ep4.dat"},
                                            {"ep5.dat", "ep5.dat"}, {"patch.dat", "patch.dat"}};
    std::string text;
    for (const auto& [local, served] : kFiles) {
        const fs::path file = dir / served;
        std::error_code ec;
        // Files that are not there are left out of the list without an error.
        if (!fs::is_regular_file(file, ec)) continue;
        std::uint32_t version = 1;
        // Only packages are opened, so a folder holding just movies needs no --scramble.
        if (file.extension() == ".dat") version = OpenPackage(o, file.string()).Version();
        text += std::string(local) + "," + std::to_string(version) + "," + std::to_string(fs::file_size(file)) + "\n";
    }
    // Written after the loop, so a package that cannot be read leaves the previous list untouched.
    WriteFileReplacing(dir / "versions.csv", std::vector<std::uint8_t>(text.begin(), text.end()));
    out << "wrote " << (dir / "versions.csv").string() << '\n';
    return 0;
}

int AssetPack(const Options& o, std::ostream& out) {
    if (o.positional.size() < 2) throw UsageError("assetpack takes OUTDIR and at least one FILE");
    fixtures::AssetPackBuilder builder(o.name);
    std::set<std::string> seen;
    // Starts at 1 because the first positional argument is the output folder.
    for (std::size_t i = 1; i < o.positional.size(); ++i) {
        const fs::path file = o.positional[i];
        // Only the last part of the path is compared, so "a/x.png" and "b/x.png" count as the same
        // name.
        if (!seen.insert(file.filename().string()).second)
            throw UsageError("two files are named " + file.filename().string());
        builder.AddFile(file);
    }
    const auto path = builder.Write(o.positional[0]);
    out << "wrote " << path.string() << " with " << (o.positional.size() - 1) << " files\n";
    return 0;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        const auto o = ParseArgs(args);
        if (o.command == "pack") return Pack(o, out);
        if (o.command == "list") return List(o, out);
        if (o.command == "extract") return Extract(o, out);
        if (o.command == "assetpack") return AssetPack(o, out);
        if (o.command == "versions") return Versions(o, out);
        if (o.command == "help" || o.command == "--help" || o.command == "-h") {
            out << kUsage;
            return 0;
        }
        throw UsageError("unknown command " + o.command);
    } catch (const UsageError& e) {
        err << "bramble-pack: " << e.what() << '\n' << kUsage;
        return 2;
    } catch (const std::exception& e) {
        err << "bramble-pack: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace bramble::pack
