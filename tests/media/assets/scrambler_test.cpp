/*
 * Checks the scrambler against its formulas written out a second time, then against the builder's
 * Scramble as the inverse. A key and the parameters give a 256-byte table, and each byte is
 * changed by two table entries picked by its position in the block. The caller passes that
 * position with each call, so a block can be descrambled in pieces. The parameters also have a
 * text form, whose parser must refuse bad settings.
 */
#include "media/assets/scrambler.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <vector>

#include "core/error.h"
#include "fixtures/package_builder.h"

namespace bramble {
namespace {

TEST(Scrambler, TableFollowsTheGenerator) {
    const auto p = fixtures::TestScrambleParams();
    const std::uint32_t key = 0xC0FFEE11u;
    // The generator written out step by step.
    std::uint32_t s = key * p.multiplier + p.addend;
    std::uint32_t t = s ^ (s << p.shiftLeft);
    std::array<std::uint8_t, 256> expected{};
    for (auto& b : expected) {
        // Uses the t of the round before, so t may be replaced only after this line. All steps are
        // unsigned and wrap at 32 bits.
        s = s - key + t;
        t = s + p.smallAddend;
        s = s * (t & p.mask);
        // The table byte is the low 8 bits before the shift below; the shifted value is what the
        // next round starts from.
        b = static_cast<std::uint8_t>(s);
        s >>= p.shiftRight;
    }
    EXPECT_EQ(Scrambler::MakeTable(p, key), expected);
    const auto table = Scrambler(p, key).table();
    // A table with few distinct values would let wrong indexing pass unnoticed in the other tests,
    // so the constants themselves are checked here.
    EXPECT_GT(std::set<std::uint8_t>(table.begin(), table.end()).size(), 32u) << "test constants give a flat table";
    EXPECT_NE(Scrambler::MakeTable(p, key + 1), table);
}

TEST(Scrambler, DescrambleFollowsTheFormula) {
    // Each byte b at block position P becomes (T[P % modulusAdd] + (b ^ T[P % modulusXor])) ^ xorMask.
    const auto p = fixtures::TestScrambleParams();
    const std::uint32_t key = 0x0BADF00Du;
    const auto t = Scrambler::MakeTable(p, key);
    const Scrambler sc(p, key);
    // The positions sit on both sides of 97 and 251, and 24346 is 97 * 251 - 1. The last one needs
    // more than 32 bits: 2^32 + 7 modulo 251 is 130, while a position cut to 32 bits would give 7.
    for (std::uint64_t pos : {0ull, 1ull, 96ull, 97ull, 250ull, 251ull, 300ull, 24346ull, (1ull << 32) + 7}) {
        for (int b : {0x00, 0x5C, 0xA7, 0xFF}) {
            SCOPED_TRACE(testing::Message() << "position " << pos << " byte " << b);
            std::uint8_t byte = static_cast<std::uint8_t>(b);
            sc.Descramble(&byte, 1, pos);
            // The sum is an int and may pass 255; the cast keeps its low byte, so 200 + 100 counts
            // as 44 before the xor.
            const auto expected = static_cast<std::uint8_t>(
                (t[pos % p.modulusAdd] + (b ^ t[pos % p.modulusXor])) ^ p.xorMask);
            EXPECT_EQ(byte, expected);
        }
    }
}

TEST(Scrambler, AnySplitOfABlockGivesTheSameBytes) {
    const auto p = fixtures::TestScrambleParams();
    const std::uint32_t key = 77;
    // Three full runs and a partial one, so the chunks below end before, on and after the edges of
    // a run.
    std::vector<std::uint8_t> plain(3 * Scrambler::kRun + 1234);
    std::iota(plain.begin(), plain.end(), 0);
    auto scrambled = plain;
    fixtures::PackageBuilder::Scramble(p, key, scrambled.data(), scrambled.size(), 0);
    // If scrambling changed nothing, every comparison below would pass without proving anything.
    ASSERT_NE(scrambled, plain);
    const Scrambler sc(p, key);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{250}, Scrambler::kRun - 1, Scrambler::kRun,
                              Scrambler::kRun + 3, plain.size()}) {
        SCOPED_TRACE(chunk);
        auto bytes = scrambled;
        for (std::size_t at = 0; at < bytes.size(); at += chunk)
            sc.Descramble(bytes.data() + at, std::min(chunk, bytes.size() - at), at);
        EXPECT_EQ(bytes, plain);
    }
    // A run at a large block position.
    const std::uint64_t far = (1ull << 33) + 5;
    // Were the position cut to 32 bits, it would be 5 and the bytes would come out wrong.
    std::vector<std::uint8_t> run(5000, 0x42);
    auto copy = run;
    fixtures::PackageBuilder::Scramble(p, key, copy.data(), copy.size(), far);
    sc.Descramble(copy.data(), copy.size(), far);
    EXPECT_EQ(copy, run);
}

TEST(ScrambleParams, TextRoundTripAndMalformedSettings) {
    const auto p = fixtures::TestScrambleParams();
    EXPECT_EQ(ScrambleParams::Parse(p.ToText()), p);
    EXPECT_EQ(ScrambleParams::Parse("# ours\n" + p.ToText() + "\n\n"), p);

    const std::string good = p.ToText();
    // Drops the line of one setting. The space after the name keeps a longer name with the same
    // beginning from matching, and each line has to end in a newline, because the next one is
    // taken to start right behind it.
    const auto without = [&](const std::string& name) {
        std::string out;
        std::size_t pos = 0;
        while (pos < good.size()) {
            auto end = good.find('\n', pos);
            auto line = good.substr(pos, end - pos + 1);
            if (line.rfind(name + " ", 0) != 0) out += line;
            pos = end + 1;
        }
        return out;
    };
    // One defect for each text. A replaced setting is removed first, since otherwise the parser
    // could refuse it for appearing twice and the intended check would go untested. The values lie
    // just outside: 32 for a shift of a 32-bit word, 0x10000 for 16 bits.
    const std::string bad[] = {
        without("mask"),                                    // missing
        good + "mask = 1\n",                                // twice
        without("shift_left") + "shift_left = 32\n",        // out of range
        without("modulus_xor") + "modulus_xor = 251\n",     // equal moduli
        without("modulus_add") + "modulus_add = 0\n",       // zero modulus
        without("addend") + "addend = 0x10000\n",           // over 16 bits
        without("addend") + "addend = twelve\n",            // not a number
        good + "colour = 3\n",                              // unknown name
        good + "just words\n",                              // no '='
    };
    for (const auto& text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ScrambleParams::Parse(text), FormatError);
    }
}

}  // namespace
}  // namespace bramble
