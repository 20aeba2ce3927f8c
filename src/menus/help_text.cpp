/*
 * Reads the help text into a table from element name to its text in four languages, and shows the
 * entry of the element under the pointer. InitHelpText fills the table and AddItem registers
 * elements; Update then looks for the first registered element that contains the pointer and calls
 * Show when it differs from the last one. Show asks HelpAllowed, which depends on the order of
 * registration. ResetStatics drops the registered elements and the callbacks but keeps the parsed
 * table.
 */
#include "menus/help_text.h"

#include <algorithm>
#include <optional>

#include "core/log.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"

namespace bramble {

namespace {

// Empty fields are kept, so the result has one more item than there are commas: "a,,b" gives three
// and an empty string gives one.
std::vector<std::string> SplitComma(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = s.find(',', start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

void ReplaceAll(std::string& s, const std::string& what, const std::string& with) {
    if (what.empty()) return;
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text isn't replaced again and the loop ends.
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

}  // namespace

// A "$name" line is followed by five comma lists (keys, then four languages), a "#key" line by
// four texts. These are taken by position, so a text inside a block may itself begin with '#' or
// '$'. On a failure the result carries the error and the entries read up to there.
HelpTexts ParseHelpText(const std::vector<std::string>& lines) {
    HelpTexts out;
    std::map<std::string, std::array<std::vector<std::string>, 5>> vars;
    std::size_t i = 0;
    const auto fail = [&](std::string why) {
        out.error = std::move(why);
        return out;
    };
    while (i < lines.size()) {
        const std::string& line = lines[i];
        if (line.empty() || (line[0] != '#' && line[0] != '$')) {
            ++i;
            continue;
        }
        if (line[0] == '$') {
            // The block's last line is i + 5: a block starting at index 3 needs at least 9 lines.
            if (i + 5 >= lines.size()) return fail("The variable block " + line + " is cut short.");
            std::array<std::vector<std::string>, 5> values;
            for (int k = 0; k < 5; ++k) values[static_cast<std::size_t>(k)] = SplitComma(lines[i + 1 + static_cast<std::size_t>(k)]);
            // The expansion below indexes each language list by the key's position, so a shorter
            // list would be read past its end. Surplus values are ignored.
            for (int k = 1; k < 5; ++k) {
                if (values[static_cast<std::size_t>(k)].size() < values[0].size())
                    return fail("The variable " + line.substr(1) + " has fewer values in a language than keys.");
            }
            // A variable defined again replaces the earlier one for the help blocks that follow.
            vars[line.substr(1)] = std::move(values);
            i += 6;
            continue;
        }
        if (i + 4 >= lines.size()) return fail("The help block " + line + " is cut short.");
        const std::string key = line.substr(1);
        std::array<std::string, 4> texts;
        for (std::size_t k = 0; k < 4; ++k) texts[k] = lines[i + 1 + k];
        i += 5;
        // The first "${" decides which variable the key expands over, and it has to be defined
        // further up.
        const std::size_t ref = key.find("${");
        std::vector<std::pair<std::string, std::array<std::string, 4>>> made;
        if (ref == std::string::npos) {
            made.emplace_back(key, texts);
        } else {
            const std::size_t close = key.find('}', ref + 2);
            if (close == std::string::npos) return fail("The help key " + key + " has \"${\" without \"}\".");
            const std::string name = key.substr(ref + 2, close - ref - 2);
            auto var = vars.find(name);
            if (var == vars.end()) return fail("The help key " + key + " names no variable defined above.");
            const std::string reference = "${" + name + "}";
            const auto& values = var->second;
            // With the keys "a,b" and the help key "vol${n}" this makes "vola" and "volb", each
            // with the texts' "${n}" replaced by the value at the same position.
            for (std::size_t v = 0; v < values[0].size(); ++v) {
                std::string k = key;
                ReplaceAll(k, reference, values[0][v]);
                std::array<std::string, 4> t = texts;
                for (std::size_t lang = 0; lang < 4; ++lang) ReplaceAll(t[lang], reference, values[lang + 1][v]);
                made.emplace_back(std::move(k), std::move(t));
            }
        }
        for (auto& [k, t] : made) {
            // Also catches a repeat within one expansion, such as the keys "a,a".
            if (out.entries.count(k)) return fail("The help key " + k + " is defined twice.");
            out.entries.emplace(std::move(k), std::move(t));
        }
    }
    return out;
}

bool HelpAllowed(const std::vector<std::string>& registeredNames, const std::string& name,
                 const std::function<int(int)>& globalFlag) {
    if (name.rfind("vol", 0) != 0) return true;
    std::vector<std::string> distinct;
    for (const std::string& n : registeredNames) {
        // Repeated names are dropped, so registering a name again doesn't shift the positions
        // counted below.
        if (std::find(distinct.begin(), distinct.end(), n) == distinct.end()) distinct.push_back(n);
    }
    const auto first = std::find(distinct.begin(), distinct.end(), "volHelvi");
    if (first == distinct.end()) return true;
    const auto at = std::find(first, distinct.end(), name);
    if (at == distinct.end()) return true;
    // The distance from "volHelvi" selects the flag: the name two places after it has d = 2 and
    // needs global flag 13 to be 1. Inserting or reordering registrations therefore changes which
    // flag a name depends on.
    const auto d = static_cast<int>(at - first);
    if (d == 19) return true;
    return globalFlag && globalFlag(11 + d) == 1;
}

void HelpConf::AddItem(platform::GameObject& rect) {
    objs_.emplace_back(&rect);
    // The name is stored apart from the handle, so it keeps its place in the order even when the
    // object is gone.
    names_.push_back(rect.name());
}

void HelpConf::ResetStatics() {
    objs_.clear();
    names_.clear();
    pointer = nullptr;
    language = nullptr;
    globalFlag = nullptr;
}

void HelpConf::InitHelpText(const std::vector<std::string>& lines) {
    deftx_ = ParseHelpText(lines);
    if (!deftx_->error.empty()) log::Error("help.txt: " + deftx_->error);
}

void HelpConf::Start() {
    helpgrp_ = gameObject().Find("HelpConf");
    if (helpgrp_ && helpgrp_->childCount() > 0) tx_ = helpgrp_->child(0)->GetComponent<platform::Text>();
    if (tx_) tx_->SetText("");
    lastactive_ = {};
}

void HelpConf::Update() {
    if (objs_.empty() || !pointer) return;
    const platform::Vector2 mpos = pointer();
    const platform::Vector2 size =
        platform::EventSystem::current() ? platform::EventSystem::current()->screenSize() : platform::Vector2(1920, 1080);
    for (const auto& handle : objs_) {
        platform::GameObject* o = handle.get();
        const platform::RectTransform* rt = o ? o->rectTransform() : nullptr;
        if (!rt || !o->activeInHierarchy()) continue;
        // The pointer is brought into the element's own space, because rect() is given in it.
        const platform::Vector2 local = platform::ScreenToLocal(*rt, mpos, size);
        const platform::Rect r = rt->rect();
        if (local.x < r.x || local.x > r.x + r.width || local.y < r.y || local.y > r.y + r.height) continue;
        if (lastactive_.get() != o) {
            lastactive_ = o;
            Show(*o);
        }
        // The first match ends the search, so among overlapping elements the one registered
        // earlier wins, and resting on it doesn't set the text again each time.
        return;
    }
    if (lastactive_.get()) {
        lastactive_ = {};
        if (helpgrp_) helpgrp_->SetActive(false);
    }
}

void HelpConf::Show(const platform::GameObject& rect) {
    const auto it = deftx_ ? deftx_->entries.find(rect.name()) : decltype(deftx_->entries.end()){};
    // The table is tested first, so the placeholder iterator of the line above is not compared
    // when there is no table.
    const bool has = deftx_ && it != deftx_->entries.end();
    if (has && HelpAllowed(names_, rect.name(), globalFlag)) {
        if (helpgrp_) helpgrp_->SetActive(true);
        const int lang = language ? language() : 0;
        // A language outside 0..3 falls back to the first text.
        if (tx_) tx_->SetText(it->second[static_cast<std::size_t>(lang >= 0 && lang < 4 ? lang : 0)]);
    } else if (tx_) {
        tx_->SetText("");
    }
}

}  // namespace bramble
