/*
 * Ties the prompt values to their text names, in both directions. EnginePrefs counts from 0 to
 * kPromptCount - 1, casts the number to a Prompt and uses its name as the id of the stored switch,
 * so the values must stay without gaps and a renamed prompt no longer matches its saved line.
 */
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace bramble {

// The ids of the confirm-dialog prompts. Each has a stored on/off switch named after it.
enum class Prompt {
    dialog_sceanend = 0,
    dialog_chreset = 1,
    dialog_systemallreset = 2,
    dialog_systemreset = 3,
    dialog_end = 4,
    dialog_title = 5,
    dialog_sceanjump = 6,
    dialog_nextselect = 7,
    dialog_nextscean = 8,
    dialog_prevselect = 9,
    dialog_prevscean = 10,
    dialog_delete = 11,
    dialog_change = 12,
    dialog_copy = 13,
    dialog_qload = 14,
    dialog_qsave = 15,
    dialog_rewrite = 16,
    dialog_load = 17,
    dialog_save = 18,
};

// One more than the last value, 18. With too few names the array would end in empty ones.
inline constexpr std::size_t kPromptCount = 19;

// The names of the prompts, in value order.
inline constexpr std::array<std::string_view, kPromptCount> kPromptNames = {
    "dialog_sceanend",  "dialog_chreset",    "dialog_systemallreset", "dialog_systemreset",
    "dialog_end",       "dialog_title",      "dialog_sceanjump",      "dialog_nextselect",
    "dialog_nextscean", "dialog_prevselect", "dialog_prevscean",      "dialog_delete",
    "dialog_change",    "dialog_copy",       "dialog_qload",          "dialog_qsave",
    "dialog_rewrite",   "dialog_load",       "dialog_save",
};

// Indexes without a bounds check, so `p` must be one of the enumerators.
constexpr std::string_view PromptName(Prompt p) {
    return kPromptNames[static_cast<std::size_t>(p)];
}

// Exact, case-sensitive search; "dialog_end" is found at index 4.
constexpr std::optional<Prompt> PromptFromName(std::string_view name) {
    for (std::size_t i = 0; i < kPromptCount; ++i)
        if (kPromptNames[i] == name)
            return static_cast<Prompt>(i);
    return std::nullopt;
}

}  // namespace bramble
