/*
 * Reads and writes the scrambler settings as text, and undoes the scrambling of a block at any
 * position. A Scrambler expands its key into a 256-byte table, then lays the table's leading bytes
 * out as two repeating runs, one added and one XORed. Descramble picks the starting place in each
 * run from the position alone, so a block can be processed in pieces and in any order. It changes
 * no member, so one object can serve several calls.
 */
#include "media/assets/scrambler.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "core/error.h"
#include "core/utf8.h"

namespace bramble {

namespace {

// Describes one setting. Exactly one of u8 and u16 is set, which tells Parse and ToText the width
// of the member; max is the largest value accepted before narrowing.
struct Field {
    const char* name;
    std::uint8_t ScrambleParams::*u8;
    std::uint16_t ScrambleParams::*u16;
    std::uint32_t max;
};

// The row order is the order ToText writes, and a row's index is its slot in Parse's `seen`. A
// modulus of 0 passes the range here and is refused by Validate.
constexpr Field kFields[] = {
    {"multiplier", nullptr, &ScrambleParams::multiplier, 0xFFFF},
    {"addend", nullptr, &ScrambleParams::addend, 0xFFFF},
    {"shift_left", &ScrambleParams::shiftLeft, nullptr, 31},
    {"small_addend", &ScrambleParams::smallAddend, nullptr, 0xFF},
    {"mask", &ScrambleParams::mask, nullptr, 0xFF},
    {"shift_right", &ScrambleParams::shiftRight, nullptr, 31},
    {"modulus_add", &ScrambleParams::modulusAdd, nullptr, 255},
    {"modulus_xor", &ScrambleParams::modulusXor, nullptr, 255},
    {"xor_mask", &ScrambleParams::xorMask, nullptr, 0xFF},
};

// Accepts decimal or 0x-prefixed hexadecimal: "31" and "0x1F" both give 31. The whole text must be
// used up, so "12a", "-1", a bare "0x" and numbers above 32 bits give nothing.
std::optional<std::uint32_t> ParseValue(std::string_view v) {
    int base = 10;
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        base = 16;
        v.remove_prefix(2);
    }
    std::uint32_t out = 0;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out, base);
    if (ec != std::errc() || ptr != v.data() + v.size() || v.empty()) return std::nullopt;
    return out;
}

}  // namespace

// Shifting a 32-bit value by 32 or more is undefined, and a modulus of 0 would divide by zero.
// Equal moduli would make both runs use the same table byte at every position.
void ScrambleParams::Validate() const {
    if (shiftLeft > 31 || shiftRight > 31) throw std::invalid_argument("scrambler shift amounts must be 0 to 31");
    if (modulusAdd == 0 || modulusXor == 0) throw std::invalid_argument("scrambler moduli must be 1 to 255");
    if (modulusAdd == modulusXor) throw std::invalid_argument("scrambler moduli must differ");
}

// Strict: every setting must appear exactly once, in any order. Blank lines and text after # are
// skipped but still counted, so reported line numbers match the text.
ScrambleParams ScrambleParams::Parse(std::string_view text) {
    ScrambleParams p;
    bool seen[std::size(kFields)] = {};
    std::size_t lineNo = 0;
    std::string_view rest = utf8::StripBom(text);
    while (!rest.empty()) {
        ++lineNo;
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // The last line may lack a newline. Adding 1 to npos would wrap to 0 and read the same
        // line forever.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = utf8::Trim(line);
        if (line.empty()) continue;
        const auto eq = line.find('=');
        const auto where = static_cast<std::int64_t>(lineNo);
        if (eq == std::string_view::npos)
            throw FormatError("scrambler settings: line " + std::to_string(lineNo) + ": expected name = value", where);
        const auto name = utf8::Trim(line.substr(0, eq));
        const auto value = utf8::Trim(line.substr(eq + 1));
        const auto it = std::find_if(std::begin(kFields), std::end(kFields),
                                     [&](const Field& f) { return name == f.name; });
        if (it == std::end(kFields))
            throw FormatError("scrambler settings: line " + std::to_string(lineNo) + ": unknown name '" +
                                  std::string(name) + "'", where);
        const auto index = static_cast<std::size_t>(it - std::begin(kFields));
        if (seen[index])
            throw FormatError("scrambler settings: line " + std::to_string(lineNo) + ": '" + std::string(name) +
                                  "' given twice", where);
        const auto v = ParseValue(value);
        // Must precede the narrowing casts below, where 256 would silently become 0 in an 8-bit
        // member.
        if (!v || *v > it->max)
            throw FormatError("scrambler settings: line " + std::to_string(lineNo) + ": '" + std::string(name) +
                                  "' needs a number from 0 to " + std::to_string(it->max), where);
        if (it->u8) p.*(it->u8) = static_cast<std::uint8_t>(*v);
        else p.*(it->u16) = static_cast<std::uint16_t>(*v);
        seen[index] = true;
    }
    for (std::size_t i = 0; i < std::size(kFields); ++i)
        if (!seen[i]) throw FormatError(std::string("scrambler settings: '") + kFields[i].name + "' is missing");
    // Limits the per-line checks can't see are tested last, and the exception is changed so that
    // bad settings text is reported as FormatError throughout.
    try {
        p.Validate();
    } catch (const std::invalid_argument& e) {
        throw FormatError(std::string("scrambler settings: ") + e.what());
    }
    return p;
}

// An empty file is readable but still fails, in Parse, on the first missing setting.
ScrambleParams ScrambleParams::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw IoError("cannot read the scrambler settings " + path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw IoError("cannot read the scrambler settings " + path);
    return Parse(text);
}

std::string ScrambleParams::ToText() const {
    std::ostringstream out;
    for (const auto& f : kFields) {
        // Widened to 32 bits because an 8-bit value would be printed as a character.
        const std::uint32_t v = f.u8 ? this->*(f.u8) : this->*(f.u16);
        out << f.name << " = " << v << '\n';
    }
    return out.str();
}

// All arithmetic wraps at 32 bits, and s and t carry over from byte to byte, so the table can only
// be built in order. With key 1, multiplier 3, addend 2, both shifts 1, small addend 1 and mask
// 0xFF: s = 5 and t = 5 ^ 10 = 15. The first pass makes s = 19, t = 20 and s = 380, storing 124
// and leaving 190; the second reaches 209 * 210 = 43890 and stores 114.
std::array<std::uint8_t, 256> Scrambler::MakeTable(const ScrambleParams& p, std::uint32_t key) {
    p.Validate();
    std::array<std::uint8_t, 256> table{};
    std::uint32_t s = key * p.multiplier + p.addend;
    std::uint32_t t = s ^ (s << p.shiftLeft);
    for (auto& b : table) {
        s = s - key + t;
        t = s + p.smallAddend;
        s = s * (t & p.mask);
        b = static_cast<std::uint8_t>(s & 0xFF);
        s >>= p.shiftRight;
    }
    return table;
}

// The comma expression validates before anything is copied or built. table_ is computed from
// params_, so params_ must be declared before it in the class.
Scrambler::Scrambler(const ScrambleParams& params, std::uint32_t key)
    : params_((params.Validate(), params)), table_(MakeTable(params_, key)) {
    // The extra kRun bytes let a walk begin at any index below the modulus and go on for kRun
    // bytes without wrapping. With modulus 3 the run holds table bytes 0, 1, 2, 0, 1, 2 and so on.
    addRun_.resize(params_.modulusAdd + kRun);
    xorRun_.resize(params_.modulusXor + kRun);
    for (std::size_t j = 0; j < addRun_.size(); ++j) addRun_[j] = table_[j % params_.modulusAdd];
    for (std::size_t j = 0; j < xorRun_.size(); ++j) xorRun_[j] = table_[j % params_.modulusXor];
}

namespace {

// The run walk: each output byte takes one byte of each laid-out table. Written as fixed blocks
// so the compiler vectorises it at every optimisation level; on x86-64 a copy built for AVX2 is
// chosen at run time when the processor has it.
[[gnu::always_inline]] inline void DescrambleBody(std::uint8_t* __restrict d, const std::uint8_t* __restrict a,
                                                  const std::uint8_t* __restrict x, std::uint8_t mask, std::size_t n) {
    // 130 bytes take two blocks and then two single steps. For each byte the XOR comes before the
    // addition: data 0x50 with x 0x0F gives 0x5F, adding a = 0xC0 gives 0x11F, and mask 0xFF turns
    // that into 0x1E0, stored as 0xE0.
    constexpr std::size_t kBlock = 64;
    std::size_t k = 0;
    for (; k + kBlock <= n; k += kBlock)
        for (std::size_t j = 0; j < kBlock; ++j)
            d[k + j] = static_cast<std::uint8_t>((a[k + j] + (d[k + j] ^ x[k + j])) ^ mask);
    for (; k < n; ++k) d[k] = static_cast<std::uint8_t>((a[k] + (d[k] ^ x[k])) ^ mask);
}

void DescrambleGeneric(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* x, std::uint8_t mask,
                       std::size_t n) {
    DescrambleBody(d, a, x, mask, n);
}

using RunFn = void (*)(std::uint8_t*, const std::uint8_t*, const std::uint8_t*, std::uint8_t, std::size_t);

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Same body as the generic version, inlined here so that it is compiled with AVX2 enabled. It may
// run only after the processor check in ChooseRun, as other processors would fault on its
// instructions.
[[gnu::target("avx2")]] void DescrambleAvx2(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* x,
                                            std::uint8_t mask, std::size_t n) {
    DescrambleBody(d, a, x, mask, n);
}
RunFn ChooseRun() { return __builtin_cpu_supports("avx2") ? DescrambleAvx2 : DescrambleGeneric; }
#else
RunFn ChooseRun() { return DescrambleGeneric; }
#endif

}  // namespace

// The position counts from the start of the scrambled block. With moduli 3 and 5, position 7
// starts the runs at 1 and 2.
void Scrambler::Descramble(std::uint8_t* data, std::size_t count, std::uint64_t position) const {
    const std::uint32_t m1 = params_.modulusAdd;
    const std::uint32_t m2 = params_.modulusXor;
    // Entry positions fit 32 bits; the narrower division is the cheaper one.
    std::uint32_t i1 = position <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(position) % m1
                                               : static_cast<std::uint32_t>(position % m1);
    std::uint32_t i2 = position <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(position) % m2
                                               : static_cast<std::uint32_t>(position % m2);
    const std::uint8_t* a = addRun_.data();
    const std::uint8_t* x = xorRun_.data();
    const std::uint8_t mask = params_.xorMask;
    // Chosen on the first call and then kept; initialising a local static is thread-safe.
    static const RunFn run = ChooseRun();
    while (count > 0) {
        const std::size_t n = count < kRun ? count : kRun;
        // i1 is below m1 and n is at most kRun, so the last byte read lies inside the m1 + kRun
        // bytes laid out; the same holds for i2.
        run(data, a + i1, x + i2, mask, n);
        data += n;
        count -= n;
        // Gives the index a fresh call at the new position would compute: from 1, after 10 bytes
        // with modulus 3, (1 + 10) % 3 = 2, the same as 17 % 3.
        i1 = (i1 + static_cast<std::uint32_t>(n)) % m1;
        i2 = (i2 + static_cast<std::uint32_t>(n)) % m2;
    }
}

}  // namespace bramble
