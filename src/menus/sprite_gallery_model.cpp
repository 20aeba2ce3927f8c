/*
 * Parses the character, picture and background lists and turns step-by-step choices into the
 * picture name, position and scale shown on a stage. An option change runs one path: the listener
 * is told which option is current, the value is stepped and stored, the fields are refreshed, and
 * the stage is redrawn last. Clothes, pose, face and distance live in each character as zero-based
 * indices, while the current character and the background choice are shared by the whole model.
 * Load must come before any choice, and reinit(true) then picks a background from the new list.
 * Stage and listener may both be absent.
 */
#include "menus/sprite_gallery_model.h"

#include <algorithm>
#include <set>

#include "core/log.h"
#include "core/utf8.h"

namespace bramble {

namespace {

// Pads one digit only: 5 gives "05", while 12, 105 and negative numbers come out as they are.
std::string TwoDigits(std::int32_t v) {
    std::string s = std::to_string(v);
    if (v >= 0 && s.size() < 2) s.insert(s.begin(), '0');
    return s;
}

// Used for the character and background lists only; the picture list drops blank lines but not
// lines that start with a semicolon.
bool Skipped(const std::string& line) { return line.empty() || line.front() == ';'; }

// The face number of a face code ("105h" gives 5), or none when its digits are not there.
std::optional<std::int32_t> FaceNumber(std::string_view code) {
    // The length test must come first, as it guards the two index reads. The pose digit and
    // anything after the third character are not examined.
    if (code.size() < 3 || code[1] < '0' || code[1] > '9' || code[2] < '0' || code[2] > '9') return std::nullopt;
    return (code[1] - '0') * 10 + (code[2] - '0');
}

// Takes zero-based indices and writes them one higher: pose 0, face 4 with blush gives "105h".
std::string FaceCode(std::int32_t pose, std::int32_t face, bool blush) {
    std::string code = std::to_string(pose + 1) + TwoDigits(face + 1);
    if (blush) code += 'h';
    return code;
}

}  // namespace

std::string SpriteGalleryModel::CharDef::GetFace() const { return FaceCode(pose, face, blush); }

// Forgets the layer without clearing it on the stage, so the caller has to hide the layer first,
// as reinit does.
void SpriteGalleryModel::CharDef::Reset() {
    active = false;
    clothes = 0;
    pose = 0;
    face = 0;
    distance = 1;
    slot = -1;
}

const std::string& SpriteGalleryModel::CharDef::DisplayName(std::int32_t lang) const {
    // Language 0 and any unknown number give the full English name.
    switch (lang) {
        case 1: return namejp;
        case 2: return namecn;
        case 3: return nametc;
        default: return nameenfull;
    }
}

std::vector<SpriteGalleryModel::CharDef> SpriteGalleryModel::ParseCharDef(const LineList& lines, std::string& error) {
    error.clear();
    std::vector<CharDef> out;
    std::set<std::string> keys;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (Skipped(lines[i])) continue;
        const std::vector<std::string> f = utf8::Split(lines[i], ",");
        const std::string where = "faceinfo.csv line " + std::to_string(i + 1);
        if (f.size() < 2 || f[0].empty() || f[1].empty()) {
            error = where + ": a character needs its Japanese and English names";
            return out;
        }
        // The Japanese name is the key that the picture list refers to, so it must be unique.
        // English names are not checked; CharByEnName returns the first match.
        if (!keys.insert(f[0]).second) {
            error = where + ": the character \"" + f[0] + "\" is listed twice";
            return out;
        }
        CharDef c;
        c.namejp = f[0];
        c.nameen = f[1];
        // A short line names the character by its English name in the languages it leaves out.
        c.nameenfull = f.size() > 2 && !f[2].empty() ? f[2] : f[1];
        // Each fallback reads the name set just before it, so the order matters: a line with two
        // fields gives the English name everywhere, and one with four uses its fourth for both
        // Chinese names.
        c.namecn = f.size() > 3 && !f[3].empty() ? f[3] : c.nameenfull;
        c.nametc = f.size() > 4 && !f[4].empty() ? f[4] : c.namecn;
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<SpriteGalleryModel::SpriteDef> SpriteGalleryModel::ParseSpriteDef(const LineList& lines,
                                                                              std::string& error) {
    error.clear();
    std::vector<SpriteDef> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // A blank line (a stray line end at the end of the file) holds no picture.
        if (line.empty()) continue;
        const std::size_t c1 = line.find(',');
        // A missing comma is carried on as npos, so the single test below catches a line that
        // breaks off at any of the three separators.
        const std::size_t c2 = c1 == std::string::npos ? c1 : line.find(',', c1 + 1);
        const std::size_t q = c2 == std::string::npos ? c2 : line.find(",\"", c2 + 1);
        if (q == std::string::npos || q + 2 >= line.size()) {
            error = "spriteoffsets.csv line " + std::to_string(i + 1) +
                    ": expected character,clothes,face,\"picture\"";
            return out;
        }
        SpriteDef s;
        s.character = line.substr(0, c1);
        s.clothes = line.substr(c1 + 1, c2 - c1 - 1);
        s.face = line.substr(c2 + 1, q - c2 - 1);
        // Takes what lies between the opening quote and the last character of the line, so the
        // picture name may contain commas. For A,B,105h,"pic" q is 8 and the length 14, which
        // gives 3 characters from position 10. The test above keeps this count from going below
        // zero.
        s.expression = line.substr(q + 2, line.size() - q - 3);
        out.push_back(std::move(s));
    }
    return out;
}

// Background numbers count the lines kept here, not the lines of the file, so adding a comment
// line shifts nothing.
SpriteGalleryModel::LineList SpriteGalleryModel::ParseBgList(const LineList& lines) {
    LineList out;
    for (const std::string& line : lines)
        if (!Skipped(line)) out.push_back(line);
    return out;
}

std::vector<std::string> SpriteGalleryModel::SplitBackground(std::string_view line) { return utf8::Split(line, " "); }

float SpriteGalleryModel::DistanceScale(std::int32_t distance) {
    switch (distance) {
        case 0: return 0.5f;
        case 2: return 1.0f;
        case 3: return 1.5f;
        default: return 0.75f;
    }
}

std::int32_t SpriteGalleryModel::StepValue(std::int32_t value, std::int32_t dir, std::int32_t count) {
    // Must return before the clamp, whose upper bound would otherwise lie below its lower one.
    if (count <= 0) return 0;
    // With 10 entries, 2 - 5 gives -3 and wraps to 7, but 8 + 5 gives 13 and lands on 0, not 3.
    std::int32_t v = value + dir;
    if (v < 0) v += count;
    if (v >= count) v = 0;
    // A step larger than the list (one pose, step -2) still ends inside it.
    return std::clamp(v, 0, count - 1);
}

std::array<std::int32_t, 4> SpriteGalleryModel::Steps(Option option) {
    if (option == Option::face || option == Option::background) return {-5, -1, 1, 5};
    return {-2, -1, 1, 2};
}

void SpriteGalleryModel::Load(std::vector<CharDef> chars, std::vector<SpriteDef> sprites, LineList bglist) {
    chars_ = std::move(chars);
    sprites_ = std::move(sprites);
    bglist_ = std::move(bglist);
    // The current character is an index into the list just replaced. Pointers handed out earlier
    // by Char, CharByEnName or current are no longer valid either.
    curchar_.reset();
    loaded_ = true;
}

SpriteGalleryModel::CharDef* SpriteGalleryModel::Char(std::string_view namejp) {
    for (CharDef& c : chars_)
        if (c.namejp == namejp) return &c;
    return nullptr;
}

// Null when no character has the name; the pointer leads into the model's own list and holds until
// the next Load.
SpriteGalleryModel::CharDef* SpriteGalleryModel::CharByEnName(std::string_view nameen) {
    for (CharDef& c : chars_)
        if (c.nameen == nameen) return &c;
    return nullptr;
}

SpriteGalleryModel::CharDef* SpriteGalleryModel::current() { return curchar_ ? &chars_[*curchar_] : nullptr; }
const SpriteGalleryModel::CharDef* SpriteGalleryModel::current() const {
    return curchar_ ? &chars_[*curchar_] : nullptr;
}

std::vector<std::string> SpriteGalleryModel::GetClothes(const CharDef& c) const {
    // The set removes duplicates and fixes the order that a character's clothes index counts in,
    // whatever the order of the file. The excluded name can therefore never be chosen.
    std::set<std::string> names;  // byte order
    for (const SpriteDef& s : sprites_)
        if (s.character == c.namejp && s.clothes != kNoClothes) names.insert(s.clothes);
    return {names.begin(), names.end()};
}

// Judges by the first digit of the face codes over all clothes. The result is at least 1, and a
// code starting with 3 makes it 3 even when no code starts with 2.
std::int32_t SpriteGalleryModel::GetNumPoses(const CharDef& c) const {
    std::int32_t n = 1;
    for (const SpriteDef& s : sprites_) {
        if (s.character != c.namejp || s.face.empty()) continue;
        if (s.face[0] == '3') n = 3;
        else if (s.face[0] == '2') n = std::max(n, 2);
    }
    return n;
}

// Returns the highest face number in the current pose, not how many there are: codes 101 and 103
// give 3. Without any face it is 0, which StepValue turns into index 0.
std::int32_t SpriteGalleryModel::GetNumFaces(const CharDef& c) const {
    const char digit = static_cast<char>('1' + c.pose);
    std::int32_t n = 0;
    for (const SpriteDef& s : sprites_) {
        if (s.character != c.namejp || s.face.empty() || s.face[0] != digit) continue;
        if (const auto number = FaceNumber(s.face)) n = std::max(n, *number);
    }
    return n;
}

// Compares the whole code, so "105" does not match "105h", and accepts a match in any clothes, not
// just those worn.
bool SpriteGalleryModel::FaceExistsInPose(const CharDef& c, std::string_view code) const {
    return std::any_of(sprites_.begin(), sprites_.end(),
                       [&](const SpriteDef& s) { return s.character == c.namejp && s.face == code; });
}

std::optional<std::string> SpriteGalleryModel::SpriteImage(const CharDef& c) const {
    const std::vector<std::string> clothes = GetClothes(c);
    // The clothes index is checked against the list built now, as it is stored apart from it.
    if (clothes.empty() || c.clothes < 0 || c.clothes >= static_cast<std::int32_t>(clothes.size())) return std::nullopt;
    const std::string& name = clothes[static_cast<std::size_t>(c.clothes)];
    const auto find = [&](const std::string& code) -> std::optional<std::string> {
        // When several lines match, the first in file order wins.
        for (const SpriteDef& s : sprites_)
            if (s.character == c.namejp && s.clothes == name && s.face == code) return s.expression;
        return std::nullopt;
    };
    if (auto image = find(c.GetFace())) return image;
    // A face without its blushing picture shows without the blush (the choice stays set).
    if (c.blush) return find(FaceCode(c.pose, c.face, false));
    return std::nullopt;
}

// Calls the listener in the middle of a step, while the callers hold a pointer to the current
// character, so a listener must not call Load from here. The caller stores the returned value.
std::int32_t SpriteGalleryModel::ChangeCharValue(std::int32_t value, std::int32_t dir, std::int32_t count) {
    if (listener_) listener_->EnterOptionState();
    const std::int32_t v = StepValue(value, dir, count);
    if (stage_) stage_->Sfx("chg1");
    return v;
}

void SpriteGalleryModel::SetOption(Option option) {
    if (listener_) listener_->SetCurrentOption(option);
}

void SpriteGalleryModel::Refresh() {
    if (!listener_) return;
    listener_->ClearSelection();
    listener_->ValuesChanged();
}

void SpriteGalleryModel::ChangeClothes(std::int32_t dir) {
    // Comes before the test for a current character, so the option is marked as current even when
    // there is nothing to step.
    SetOption(Option::clothes);
    CharDef* c = current();
    if (!c) return;
    c->clothes = ChangeCharValue(c->clothes, dir, static_cast<std::int32_t>(GetClothes(*c).size()));
    Refresh();
    UpdateSprite(*c);
}

void SpriteGalleryModel::ChangePose(std::int32_t dir) {
    SetOption(Option::pose);
    CharDef* c = current();
    if (!c) return;
    // The pose is stored first because the face test below builds its code from the new pose. With
    // pose 1 and face 4 it looks for "205"; if no picture has that, the face goes back to "201".
    c->pose = ChangeCharValue(c->pose, dir, GetNumPoses(*c));
    // The blush is an option of its own: the face is kept when the pose has it, blushing or not.
    if (!FaceExistsInPose(*c, FaceCode(c->pose, c->face, false))) c->face = 0;
    Refresh();
    UpdateSprite(*c);
}

void SpriteGalleryModel::ChangeFace(std::int32_t dir) {
    SetOption(Option::face);
    CharDef* c = current();
    if (!c) return;
    c->face = ChangeCharValue(c->face, dir, GetNumFaces(*c));
    // The face count includes gaps: with codes 101 and 103, one step on from the first face gives
    // "102", which this pose lacks.
    if (!FaceExistsInPose(*c, FaceCode(c->pose, c->face, false))) {
        // Another pose that has the face: the second pose goes to the third, any other to the
        // second, when that pose exists and has it; else the first of the poses that has it.
        // Without one the pose stays.
        const std::int32_t poses = GetNumPoses(*c);
        std::vector<std::int32_t> order = {c->pose == 2 ? 1 : 2};
        for (std::int32_t p = 0; p < poses; ++p) order.push_back(p);
        for (std::int32_t p : order) {
            // The bound on p is needed because the first entry of the order is put in without
            // looking at the number of poses.
            if (p == c->pose || p >= poses || !FaceExistsInPose(*c, FaceCode(p, c->face, false))) continue;
            c->pose = p;
            break;
        }
    }
    Refresh();
    UpdateSprite(*c);
}

void SpriteGalleryModel::ChangeDistance(std::int32_t dir) {
    SetOption(Option::distance);
    CharDef* c = current();
    if (!c) return;
    // The four distances wrap like any list: one step on from 3 gives 0, one step back from 0
    // gives 3.
    c->distance = ChangeCharValue(c->distance, dir, 4);
    Refresh();
    UpdateSprite(*c);
}

// Does not go through Refresh: the selection is not cleared but moved to the matching blush box,
// after the fields have their new values.
void SpriteGalleryModel::SetBlush(bool on) {
    SetOption(Option::blush);
    CharDef* c = current();
    if (!c) return;
    c->blush = on;
    if (listener_) {
        listener_->ValuesChanged();
        listener_->SelectBlushBox(on);
    }
    UpdateSprite(*c);
}

// Starts at the first time of day, as lines may hold different numbers of names. A line outside
// the list leaves no names, which turns time steps off.
void SpriteGalleryModel::SelectBackground(std::int32_t line) {
    curbg_ = line;
    curbgtime_ = 0;
    bgfn_ = line >= 0 && line < static_cast<std::int32_t>(bglist_.size())
                ? SplitBackground(bglist_[static_cast<std::size_t>(line)])
                : std::vector<std::string>{};
}

void SpriteGalleryModel::ChangeBackground(std::int32_t dir) {
    SetOption(Option::background);
    if (bglist_.empty()) return;
    SelectBackground(ChangeCharValue(curbg_, dir, static_cast<std::int32_t>(bglist_.size())));
    Refresh();
    if (stage_ && !bgfn_.empty()) stage_->ShowBackground(bgfn_[0], false);
}

void SpriteGalleryModel::ChangeTimeOfDay(std::int32_t dir) {
    SetOption(Option::timeofday);
    // An imported background has no names by time of day, so the step ends here without a sound or
    // a change of screen state.
    if (bgfn_.empty()) return;
    curbgtime_ = ChangeCharValue(curbgtime_, dir, static_cast<std::int32_t>(bgfn_.size()));
    Refresh();
    if (stage_) stage_->ShowBackground(bgfn_[static_cast<std::size_t>(curbgtime_)], false);
}

void SpriteGalleryModel::OptVal(Option option, std::int32_t dir) {
    switch (option) {
        case Option::clothes: ChangeClothes(dir); break;
        case Option::pose: ChangePose(dir); break;
        case Option::face: ChangeFace(dir); break;
        case Option::distance: ChangeDistance(dir); break;
        case Option::background: ChangeBackground(dir); break;
        case Option::timeofday: ChangeTimeOfDay(dir); break;
        case Option::blush:
            // The direction is ignored. Without a current character not even the current option
            // changes.
            if (const CharDef* c = current()) SetBlush(!c->blush);
            break;
        default: break;
    }
}

std::int32_t SpriteGalleryModel::FreeLayer() const {
    for (std::int32_t n = 0; n < kLayers; ++n) {
        const bool taken = std::any_of(chars_.begin(), chars_.end(), [n](const CharDef& c) { return c.slot == n; });
        // A layer must be free on both counts: held by no character and, when there is a stage,
        // showing nothing. The lowest such layer is taken, and -1 means there is none.
        if (!taken && !(stage_ && stage_->LayerShows(n))) return n;
    }
    return -1;
}

// Pressing a shown character that is not current only makes it current, and a second press hides
// it. A hidden character becomes current and is shown with one press.
void SpriteGalleryModel::ToggleChar(std::string_view nameen) {
    if (listener_) listener_->EnterCharState();
    CharDef* c = CharByEnName(nameen);
    if (!c) {
        log::Warning("The sprite gallery has no character \"" + std::string(nameen) + "\" (faceinfo.csv)");
        return;
    }
    // CharByEnName returns a pointer into the list, so the difference is the character's index.
    const auto index = static_cast<std::size_t>(c - chars_.data());
    if (curchar_ != index) {
        curchar_ = index;
        if (listener_) {
            listener_->NameButtonsChanged();
            listener_->ValuesChanged();
        }
        if (c->active) return;
    }
    c->active = !c->active;
    if (c->active && c->slot < 0) {
        c->slot = FreeLayer();
        if (c->slot < 0) {
            // With all layers in use the character stays current but hidden, and its choices can
            // still be changed.
            c->active = false;
            if (listener_) {
                listener_->ValuesChanged();
                listener_->NameButtonsChanged();
            }
            return;
        }
    }
    if (c->active) {
        UpdateSprite(*c);
    } else {
        // The layer number is needed for hiding, so it is given up only afterwards. Clothes, pose,
        // face and distance are kept for the next showing.
        if (stage_ && c->slot >= 0) stage_->HideCharacter(c->slot);
        c->slot = -1;
        curchar_.reset();
    }
    if (listener_) {
        listener_->ValuesChanged();
        listener_->NameButtonsChanged();
    }
}

void SpriteGalleryModel::UpdateSprite(CharDef& c) {
    // A character without a layer only stores its choices; they reach the stage when it is next
    // shown.
    if (!stage_ || c.slot < 0) return;
    const std::optional<std::string> image = SpriteImage(c);
    if (!image) {
        log::InfoOnce("The sprite gallery has no picture of \"" + c.namejp + "\" for face " + c.GetFace() +
                      "; the picture shown stays");
        return;
    }
    const float scale = DistanceScale(c.distance);
    platform::Vector2 pos(0.0f, scale * kBaseY);
    // The place the reader moved the character to is kept as long as the scale is the same, so new
    // clothes stay put. A new distance, or a layer showing nothing, starts from the default place:
    // distance 1 gives x 0 and y 0.75 * 1327.5 = 995.625.
    if (stage_->LayerShows(c.slot) && stage_->LayerScale(c.slot) == scale) pos = stage_->LayerPos(c.slot);
    stage_->ShowCharacter(c.slot, *image, pos, scale);
}

void SpriteGalleryModel::reinit(bool resetbg) {
    if (stage_)
        for (std::int32_t n = 0; n < kLayers; ++n)
            if (stage_->LayerShows(n)) stage_->HideCharacter(n);
    // Runs after the layers are hidden. The loop above asks the stage, not the characters, so it
    // also clears layers that no character holds.
    for (CharDef& c : chars_) c.Reset();
    curchar_.reset();
    if (resetbg) {
        // A list shorter than the default line starts on its first background.
        const auto lines = static_cast<std::int32_t>(bglist_.size());
        // Index 16 needs at least 17 lines; a list of 10 starts on 0, and an empty one gets -1,
        // which leaves no names to show.
        SelectBackground(lines > kDefaultBackgroundLine ? kDefaultBackgroundLine : lines > 0 ? 0 : -1);
    }
    if (listener_) {
        listener_->ClearSelection();
        listener_->ValuesChanged();
        listener_->NameButtonsChanged();
    }
    if (!stage_) return;
    // Reached only when the background was not to be reset, since a reset has just put a list
    // index or -1 here.
    if (curbg_ == kCustomBackground) {
        stage_->ShowBackground(kCustomBackgroundImage, true);
    } else if (const auto shown = stage_->BackgroundShown(); !resetbg && shown) {
        // Shows the stage's own picture again, whatever the list index says; the list's choice
        // below serves for a reset or an empty background layer.
        stage_->ShowBackground(*shown, true);
    } else if (curbgtime_ >= 0 && curbgtime_ < static_cast<std::int32_t>(bgfn_.size())) {
        stage_->ShowBackground(bgfn_[static_cast<std::size_t>(curbgtime_)], true);
    }
}

void SpriteGalleryModel::ShowCustomBackground() {
    curbg_ = kCustomBackground;
    curbgtime_ = 0;
    // Without names time steps do nothing, and both background fields show "--" because 9999 lies
    // outside the list.
    bgfn_.clear();
    if (listener_) listener_->ValuesChanged();
    if (stage_) stage_->ShowBackground(kCustomBackgroundImage, false);
}

std::string SpriteGalleryModel::FieldText(Option option) const {
    const bool bgline = curbg_ >= 0 && curbg_ < static_cast<std::int32_t>(bglist_.size());
    switch (option) {
        case Option::background: return bgline ? TwoDigits(curbg_ + 1) : "--";
        case Option::timeofday: return bgline ? TwoDigits(curbgtime_ + 1) : "--";
        default: break;
    }
    const CharDef* c = current();
    if (!c) return "--";
    switch (option) {
        case Option::clothes: return TwoDigits(c->clothes + 1);
        case Option::pose: return TwoDigits(c->pose + 1);
        case Option::face: return TwoDigits(c->face + 1);
        case Option::distance: return TwoDigits(c->distance + 1);
        default: return "--";
    }
}

}  // namespace bramble
