#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

// The constants of the package scrambler. They belong to a game's package files (every game
// data set brings its own, read with the game), so the reader takes them as a setting.
//
// Table generation from a 32-bit key K, on unsigned 32-bit words:
//   s = K * multiplier + addend;  t = s ^ (s << shiftLeft)
//   256 times: s = s - K + t;  t = s + smallAddend;  s = s * (t & mask);
//              next table byte = s & 0xFF;  s = s >> shiftRight
// Descrambling of byte b at block position P:
//   (T[P % modulusAdd] + (b ^ T[P % modulusXor])) ^ xorMask, modulo 256.
struct ScrambleParams {
    std::uint16_t multiplier = 0;
    std::uint16_t addend = 0;
    std::uint8_t shiftLeft = 0;
    std::uint8_t smallAddend = 0;
    std::uint8_t mask = 0;
    std::uint8_t shiftRight = 0;
    std::uint8_t modulusAdd = 1;
    std::uint8_t modulusXor = 2;
    std::uint8_t xorMask = 0;

    // Throws std::invalid_argument when a value is outside its range (shifts 0..31, moduli
    // 1..255 and different from each other).
    void Validate() const;

    // The settings text: one "name = value" per line (decimal or 0x hex), '#' starts a comment,
    // every name given once: multiplier, addend, shift_left, small_addend, mask, shift_right,
    // modulus_add, modulus_xor, xor_mask. Throws FormatError (with the line number) when the text
    // is malformed or a value is out of range.
    static ScrambleParams Parse(std::string_view text);
    // Reads the settings file; IoError when it cannot be read.
    static ScrambleParams Load(const std::string& path);
    std::string ToText() const;

    bool operator==(const ScrambleParams&) const = default;
};

// The scrambler for one key: its 256-byte table and, for speed, the table laid out along each
// modulus so that a run of bytes is descrambled by walking two arrays side by side.
class Scrambler {
public:
    Scrambler(const ScrambleParams& params, std::uint32_t key);

    const std::array<std::uint8_t, 256>& table() const { return table_; }
    const ScrambleParams& params() const { return params_; }

    // Descrambles `count` bytes in place; the first is at block position `position`. Any split of
    // a block into runs gives the same bytes.
    void Descramble(std::uint8_t* data, std::size_t count, std::uint64_t position) const;

    static std::array<std::uint8_t, 256> MakeTable(const ScrambleParams& params, std::uint32_t key);

    // Bytes per step of the run walk.
    static constexpr std::size_t kRun = 2048;

private:
    ScrambleParams params_;
    std::array<std::uint8_t, 256> table_;
    std::vector<std::uint8_t> addRun_;  // T[j % modulusAdd] for j < modulusAdd + kRun
    std::vector<std::uint8_t> xorRun_;  // T[j % modulusXor] for j < modulusXor + kRun
};

}  // namespace bramble
