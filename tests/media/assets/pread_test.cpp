/*
 * Builds scrambled packages, with the builder or byte by byte, and reads them back through PRead
 * and PkMain. The bytes go either straight to OpenInMemory or into a temporary folder, where a
 * PkMain has to open the file before Get can return an entry. Damage is expected to show at
 * opening, as a FormatError, while a name the package lacks gives a null stream later. Streams
 * hold their own position, so several can read one package at a time, even from two threads.
 */
#include "media/assets/pread.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <thread>

#include "core/error.h"
#include "fixtures/package_builder.h"
#include "media/assets/pk_main.h"
#include "platform/packaged_assets.h"
#include "test_support.h"

namespace bramble {
namespace {

using fixtures::PackageBuilder;
using test::Bytes;

// The capital letter is C3 89 and its small form C3 A9, so lower-casing that touched only ASCII
// would leave this entry unfindable under kNonAsciiLower. The last character has no case and keeps
// its bytes.
const std::string kNonAscii = "sprites/\xC3\x89milie_\xE7\xAC\x91.png";         // "Émilie_笑"
const std::string kNonAsciiLower = "sprites/\xC3\xA9milie_\xE7\xAC\x91.png";

// Entries whose sizes straddle the raw file buffer and the scrambler's run length.
PackageBuilder SamplePackage() {
    PackageBuilder b(fixtures::TestScrambleParams());
    // One name goes in with capitals because the reader has to lower it. The empty entry must come
    // back as a stream of length 0, which is not the same as the null given for a missing name.
    b.Version(7)
        .Add("bg/sky.webp", Bytes(10000, 1))
        .Add("def/empty.txt", std::vector<std::uint8_t>{})
        .Add("Scripts/MAIN.bs5", Bytes(4097, 2))
        .Add(kNonAscii, Bytes(4096, 3))
        .Add("se/click.ogg", Bytes(1, 4));
    return b;
}

// Keyed by the lower-case names that lookups need. Bytes gives the same content for the same
// length and seed, so nothing is shared with SamplePackage. kNonAsciiLower has to stay defined
// above this map, since globals of one source file are initialized in the order they are defined.
const std::map<std::string, std::vector<std::uint8_t>> kExpected = {
    {"bg/sky.webp", Bytes(10000, 1)}, {"def/empty.txt", {}}, {"scripts/main.bs5", Bytes(4097, 2)},
    {kNonAsciiLower, Bytes(4096, 3)}, {"se/click.ogg", Bytes(1, 4)},
};

TEST(PRead, RoundTripFromEverySource) {
    test::TempDir dir;
    const auto package = SamplePackage().Build();
    test::WriteFile(dir / "plain.dat", package);
    test::WriteFile(dir / "assets/system.dat", package);
    // A second builder, because Prefix changes the one it is called on. The package then starts at
    // byte 4096 of pack.bin, the offset given to Open further down.
    auto shifted = SamplePackage();
    shifted.Prefix(4096);
    test::WriteFile(dir / "pack.bin", shifted.Build());

    PkMain::Settings settings{fixtures::TestScrambleParams(),
                              std::make_shared<platform::PackagedAssets>(dir / "assets"), 2048};
    PkMain group(settings);  // 4 KiB raw buffer: entries cross it
    // The setting of 2048 results in a buffer of 4096 bytes. The chunk sizes 4095, 4096 and 4097
    // below are chosen around that value, so they lose their point if it changes.
    ASSERT_EQ(group.RawBufferSize(), 4096u);
    ASSERT_TRUE(group.Open((dir / "plain.dat").string(), PkMain::PackageType::AbsolutePath, 0));
    const auto memory = test::OpenInMemory(package);

    using Source = std::function<std::unique_ptr<Stream>(const std::string&)>;
    const std::pair<const char*, Source> sources[] = {
        {"memory", [&](const std::string& n) -> std::unique_ptr<Stream> { return memory->Data(n); }},
        {"file", [&](const std::string& n) -> std::unique_ptr<Stream> { return group.Get(n); }},
        {"file at offset 4096",
         [&](const std::string& n) -> std::unique_ptr<Stream> {
             // This group is a local that is destroyed when the lambda returns, so the stream
             // itself has to keep alive whatever it reads from.
             PkMain g(settings);
             g.Open((dir / "pack.bin").string(), PkMain::PackageType::AbsolutePath, 4096);
             return g.Get(n);  // the stream outlives its group
         }},
        {"packaged asset",
         [&](const std::string& n) -> std::unique_ptr<Stream> {
             // A bundled name is looked up by the PackagedAssets in the settings, which is rooted
             // at the assets folder, so no path is given here.
             PkMain g(settings);
             g.Open("system.dat", PkMain::PackageType::Bundled, 0);
             return g.Get(n);
         }},
    };
    for (const auto& [label, open] : sources) {
        SCOPED_TRACE(label);
        for (const auto& [name, bytes] : kExpected) {
            SCOPED_TRACE(name);
            for (std::size_t chunk : {1, 7, 4095, 4096, 4097, 20000}) {
                // A new stream for each chunk size, so every round starts at position 0 with
                // nothing buffered by the round before.
                auto s = open(name);
                ASSERT_TRUE(s);
                EXPECT_EQ(s->Length(), static_cast<std::int64_t>(bytes.size()));
                EXPECT_EQ(test::ReadInChunks(*s, chunk), bytes) << "chunk " << chunk;
                std::uint8_t tail[8];
                EXPECT_EQ(s->Read(tail), 0u);  // at the end
                // Back into the middle and read again.
                const auto mid = static_cast<std::int64_t>(bytes.size() / 3);
                // For the 10000-byte entry mid is 3333, well before the place where reading
                // stopped; for the entries of 0 and 1 bytes it is 0. Descrambling depends on the
                // position within the entry, so it has to resume at mid and not restart at 0.
                EXPECT_EQ(s->Seek(mid, SeekOrigin::Begin), mid);
                EXPECT_EQ(test::ReadInChunks(*s, chunk),
                          std::vector<std::uint8_t>(bytes.begin() + mid, bytes.end()));
            }
        }
        EXPECT_FALSE(open("Scripts/MAIN.bs5")) << "names are matched exactly, in lower case";
        EXPECT_FALSE(open("bg/none.webp"));
    }
    EXPECT_EQ(memory->Version(), 7u);
    EXPECT_EQ(memory->ti().size(), kExpected.size());
}

// A package laid out byte by byte here, without the builder, so that a layout shared by a wrong
// builder and a wrong reader cannot pass.
TEST(PRead, ReadsAPackageLaidOutByHand) {
    const auto params = fixtures::TestScrambleParams();
    const auto put = [](std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
        // Writes the low byte first, so 1065 (0x429) becomes 29 04 00 00. It overwrites bytes that
        // must already exist, which is why the table and the header are sized before they are
        // filled.
        for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // The inverse of the descrambler, block positions from 0.
    const auto scramble = [&](std::vector<std::uint8_t> block, std::uint32_t key) {
        // Descrambling xors with one table byte, adds another and then xors with xorMask. Undoing
        // it runs backwards: mask, subtraction, first xor. The casts cut each step to 8 bits, so 3
        // - 5 gives 254 as it must.
        const auto t = Scrambler::MakeTable(params, key);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<std::uint8_t>(
                static_cast<std::uint8_t>((block[i] ^ params.xorMask) - t[i % params.modulusAdd]) ^
                t[i % params.modulusXor]);
        return block;
    };
    // Each block has its own key and counts its positions from 0, so using another block's key or
    // a running file offset would garble it.
    const std::uint32_t nameKey = 0x1111, tableKey = 0x2222, key0 = 0x3333, key1 = 0x4444;
    // Names: "A.txt" NUL, then "b/c" running to the block's end without a NUL. The second
    // record's name offset points into its name; the name still starts after the previous NUL.
    const std::vector<std::uint8_t> names = {'A', '.', 't', 'x', 't', 0, 'b', '/', 'c'};
    // data0 is 1065: the 1024-byte header, two records of 16 bytes and 9 bytes of names. The file
    // states no size for the name block; it ends where the data of record 0 begins. data1 is 1070,
    // right after the 5 bytes of the first entry.
    const std::uint32_t data0 = 1024 + 32 + 9, data1 = data0 + 5;
    std::vector<std::uint8_t> table(32);
    // A record is four words: length, name offset, key and data offset. Record 1 has the name
    // offset 7, which is the slash, although its name starts at 6.
    for (const auto& [at, v] : std::vector<std::pair<std::size_t, std::uint32_t>>{
             {0, 5}, {4, 0}, {8, key0}, {12, data0}, {16, 2}, {20, 7}, {24, key1}, {28, data1}})
        put(table, at, v);

    std::vector<std::uint8_t> file(1024);
    put(file, 16, 5);  // version
    put(file, 92, nameKey);
    put(file, 212, tableKey);
    // The other words add up to 0x3338, so this one becomes 0xFFFFCCCA and the total wraps around
    // to 2, the number of records.
    put(file, 1016, 2u - (5u + nameKey + tableKey));  // every word counts: the sum is 2
    const auto append = [&](const std::vector<std::uint8_t>& b) { file.insert(file.end(), b.begin(), b.end()); };
    // The order of these calls is the layout: table at 1024, names at 1056, data at 1065 and 1070.
    // It has to agree with the offsets computed above.
    append(scramble(table, tableKey));
    append(scramble(names, nameKey));
    append(scramble(Bytes("hello"), key0));
    append(scramble(Bytes("xy"), key1));

    const auto p = test::OpenInMemory(file);
    EXPECT_EQ(p->Version(), 5u);
    ASSERT_EQ(p->ti().size(), 2u);
    EXPECT_EQ(p->ti().at("a.txt"), (PRead::fe{data0, 5, key0}));
    EXPECT_EQ(p->ti().at("b/c"), (PRead::fe{data1, 2, key1}));
    EXPECT_EQ(test::ReadInChunks(*p->Data("a.txt"), 3), Bytes("hello"));
    EXPECT_EQ(test::ReadInChunks(*p->Data("b/c"), 1), Bytes("xy"));
}

TEST(PRead, EntryCountIsTheWrappingSumOfEveryHeaderWord) {
    // No entries: nothing after the header is read (the file is only the header).
    PackageBuilder empty(fixtures::TestScrambleParams());
    empty.HeaderNoise(0x99);
    const auto none = test::OpenInMemory(empty.Build());
    EXPECT_TRUE(none->ti().empty());
    // A package without entries is valid: it opens, and a lookup gives null instead of failing.
    EXPECT_FALSE(none->Data("anything"));

    // Words adding up to 2^32 + 3: version 1, keys 0x11 and 0x22, two 0x7FFFFFFF words and -47.
    PackageBuilder three(fixtures::TestScrambleParams());
    three.Version(1).NameKey(0x11).TableKey(0x22).Add("a", "1").Add("b", "22").Add("c", "333");
    // 1 + 17 + 34 - 47 is 5, and the two large words add 2^32 - 2. The full sum is therefore 2^32
    // + 3, which leaves 3 in 32 bits.
    three.ExactCountWords({{20, 0x7FFFFFFF}, {1016, 0x7FFFFFFF}, {500, -47}});
    const auto bytes = three.Build();
    // Summed in 64 bits with each word taken as signed, to prove that the total really passes
    // 2^32. In 32 bits a plain 3 without any wrap would look the same.
    std::int64_t sum = 0;
    for (std::size_t at = 16; at <= 1016; at += 4)
        sum += static_cast<std::int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                         static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    ASSERT_EQ(sum, (std::int64_t{1} << 32) + 3);
    const auto p = test::OpenInMemory(bytes);
    EXPECT_EQ(p->ti().size(), 3u);
    EXPECT_EQ(test::ReadInChunks(*p->Data("c"), 2), Bytes("333"));
}

TEST(PRead, DamagedPackagesAreRefusedNamingThePackage) {
    using F = PackageBuilder::Field;
    // The undamaged package has a 48-byte table and 30 bytes of names, three times nine characters
    // and a NUL, so its data starts at 1102. Cutting it at 1202 leaves 100 of the first entry's
    // 200 bytes. A count of 0x0FFFFFFF would need 4294967280 bytes of records.
    struct Case {
        const char* what;
        // Runs after the three entries are added, so records 0 to 2 exist, and before Build, so
        // that the change reaches the bytes.
        std::function<void(PackageBuilder&)> damage;
    } cases[] = {
        {"header cut short", [](PackageBuilder& b) { b.TruncateTo(600); }},
        {"entry table cut short", [](PackageBuilder& b) { b.TruncateTo(1024 + 20); }},
        {"count beyond the file", [](PackageBuilder& b) { b.OverrideCount(0x0FFFFFFF); }},
        {"count of 2^32 - 1", [](PackageBuilder& b) { b.OverrideCount(0xFFFFFFFF); }},
        {"count one too many", [](PackageBuilder& b) { b.OverrideCount(4); }},
        {"name block negative", [](PackageBuilder& b) { b.OverrideRecord(0, F::Offset, 100); }},
        {"name block beyond the file", [](PackageBuilder& b) { b.OverrideRecord(0, F::Offset, 0x7FFFFFF0); }},
        {"name block past int32", [](PackageBuilder& b) { b.OverrideRecord(0, F::Offset, 0x80000010); }},
        {"name offset beyond the block", [](PackageBuilder& b) { b.OverrideRecord(1, F::NameOffset, 5000); }},
        {"name offset negative", [](PackageBuilder& b) { b.OverrideRecord(0, F::NameOffset, 0xFFFFFFFF); }},
        {"name offset before its name", [](PackageBuilder& b) { b.OverrideRecord(2, F::NameOffset, 0); }},
        {"entry length beyond the file", [](PackageBuilder& b) { b.OverrideRecord(2, F::Length, 0xFFFFFFF0); }},
        {"entry offset beyond the file", [](PackageBuilder& b) { b.OverrideRecord(1, F::Offset, 0xFFFFFF00); }},
        {"data cut short", [](PackageBuilder& b) { b.TruncateTo(1024 + 48 + 30 + 100); }},
        {"names equal in lower case", [](PackageBuilder& b) { b.Add("DEF/A.TXT", "x"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PackageBuilder b(fixtures::TestScrambleParams());
        b.Add("def/a.txt", Bytes(200, 1)).Add("def/b.txt", Bytes(200, 2)).Add("def/c.txt", Bytes(200, 3));
        c.damage(b);
        try {
            test::OpenInMemory(b.Build(), "ep9.dat");
            ADD_FAILURE() << "opened";
        } catch (const FormatError& e) {
            // Just FormatError is caught. Any other exception type would leave the loop and fail
            // the test, so each kind of damage has to end in this one error, with the name passed
            // to OpenInMemory in its text.
            EXPECT_NE(std::string(e.what()).find("ep9.dat"), std::string::npos) << e.what();
        }
    }
}

TEST(PRead, AdultPackageHidesTheVersionFile) {
    // Both entries are in the bytes of every case and only the package name differs. A name ending
    // in adult.dat, in capitals or not, hides def/version.txt whatever stands before it, as in
    // patch_Adult.dat; a further ending such as .bak does not match.
    PackageBuilder b(fixtures::TestScrambleParams());
    b.Add("def/version.txt", "1.0").Add("def/arcs.txt", "x.dat");
    const auto bytes = b.Build();
    for (const auto& [name, hidden] : std::vector<std::pair<std::string, bool>>{
             {"adult.dat", true}, {"ADULT.DAT", true}, {"/game/patch_Adult.dat", true}, {"adult.dat.bak", false},
             {"system.dat", false}}) {
        SCOPED_TRACE(name);
        const auto p = test::OpenInMemory(bytes, name);
        EXPECT_EQ(p->Data("def/version.txt") == nullptr, hidden);
        EXPECT_TRUE(p->Data("def/arcs.txt"));
    }
}

TEST(PkStream, SeekWriteAndPositionsOutsideTheEntry) {
    PackageBuilder b(fixtures::TestScrambleParams());
    b.Add("e", Bytes(100, 9));
    const auto p = test::OpenInMemory(b.Build());
    auto s = p->Data("e");
    EXPECT_TRUE(s->CanRead());
    EXPECT_TRUE(s->CanSeek());
    EXPECT_FALSE(s->CanWrite());
    EXPECT_THROW(s->Write(std::string_view("x")), InvalidOperation);
    EXPECT_EQ(s->Seek(-10, SeekOrigin::End), 90);
    EXPECT_EQ(s->Seek(5, SeekOrigin::Current), 95);
    std::vector<std::uint8_t> buf(50);
    // From 95 only 5 of the 100 bytes are left, so the 50-byte buffer is filled in part and the
    // position ends at 100.
    EXPECT_EQ(s->Read(buf), 5u);
    const auto all = Bytes(100, 9);
    EXPECT_EQ(std::vector<std::uint8_t>(buf.begin(), buf.begin() + 5), std::vector<std::uint8_t>(all.begin() + 95, all.end()));
    EXPECT_EQ(s->Seek(10, SeekOrigin::Current), 110);  // not bounded
    // Seeking past the end succeeds and the read is what refuses. Position 100 itself is still
    // valid and reads 0 bytes; 110 and -1 throw.
    EXPECT_THROW(s->Read(buf), std::invalid_argument);
    s->SetPosition(-1);
    EXPECT_THROW(s->Read(buf), std::invalid_argument);
    EXPECT_THROW(s->Seek(0, static_cast<SeekOrigin>(7)), std::invalid_argument);
}

TEST(PkStream, TwoThreadsReadTwoEntriesOfOnePackage) {
    test::TempDir dir;
    PackageBuilder b(fixtures::TestScrambleParams());
    const auto one = Bytes(300000, 11), two = Bytes(200000, 12);
    b.Add("voice/one.ogg", one).Add("bgm/two.ogg", two);
    b.Write(dir / "voice.dat");
    PkMain group({fixtures::TestScrambleParams(), nullptr, 8192});
    group.Open((dir / "voice.dat").string(), PkMain::PackageType::AbsolutePath, 0);

    // Runs on both threads and reports through its own flag, which the test reads only after join.
    // A mismatch ends the rounds early and leaves the flag false.
    const auto reader = [&](const std::string& name, const std::vector<std::uint8_t>& expected, bool& ok) {
        ok = true;
        for (int round = 0; round < 20 && ok; ++round) {
            // Each round asks the shared group again, so Get is used from both threads as well as
            // Read. The buffer grows from 1 byte in round 0 to 18944 in round 19.
            auto s = group.Get(name);
            // Chunks of changing sizes so the two readers interleave their seeks and reads.
            std::vector<std::uint8_t> got, buf(1 + static_cast<std::size_t>(round) * 997);
            for (std::size_t r; (r = s->Read(buf)) > 0;) got.insert(got.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(r));
            ok = got == expected;
        }
    };
    bool ok1 = false, ok2 = false;
    // std::thread copies its arguments, so std::ref is needed for the result to reach ok1, and
    // std::cref spares a copy of the expected bytes.
    std::thread t1(reader, "voice/one.ogg", std::cref(one), std::ref(ok1));
    std::thread t2(reader, "bgm/two.ogg", std::cref(two), std::ref(ok2));
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

}  // namespace
}  // namespace bramble
