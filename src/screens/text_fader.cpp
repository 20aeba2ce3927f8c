#include "screens/text_fader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/obj_timing.h"
#include "core/utf8.h"
#include "media/image/animator.h"
#include "platform/scene.h"
#include "platform/widgets.h"

namespace bramble {

namespace {

// Byte length of the code point at `pos` (1 for a byte that starts no valid sequence).
std::size_t CodePointLength(std::string_view s, std::size_t pos) {
    std::size_t len = 1;
    utf8::DecodeAt(s, pos, &len);
    return std::clamp<std::size_t>(len, 1, s.size() - pos);
}

// Start of the last code point of a non-empty piece.
std::size_t LastCodePoint(std::string_view piece) {
    std::size_t i = piece.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(piece[i]) & 0xC0u) == 0x80u) --i;
    // A stray continuation byte run is its own characters; only a real sequence is kept whole.
    if (i + CodePointLength(piece, i) != piece.size()) i = piece.size() - 1;
    return i;
}

void AppendAlpha(std::string& out, int c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "<alpha=#%02x>", c);
    out += buf;
}

}  // namespace

TextFader::TextFader(platform::Text* tx, std::string text, bool showClickAnimWhenDone, int textSpeed, bool english,
                     Hooks hooks)
    : tx_(tx),
      oristr_(std::move(text)),
      shouldShowClickAnim_(showClickAnimWhenDone),
      hooks_(std::move(hooks)),
      self_(std::make_shared<TextFader*>(this)) {
    // The speed is 0 to 100; a stored value outside it would make negative or overlong times.
    const float k = 1.0f - static_cast<float>(std::clamp(textSpeed, 0, 100)) / 100.0f;
    const float base = english ? 0.015f : 0.03f;
    chinterval_ = k * base;
    chfadetime_ = k * 0.3f + 1.0f / 1024.0f;
    txchar_ = ParseText(oristr_);
    totalt_ = chfadetime_ + chinterval_ * static_cast<float>(txchar_.size());
    frame_.reserve(1000);
    id_ = "textfi_" + (tx_ ? tx_->gameObject().name() : std::string());
}

TextFader::~TextFader() { *self_ = nullptr; }

std::vector<std::string> TextFader::ParseText(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t i = 0;
    while (i < text.size()) {
        std::string piece;
        if (text[i] == '<') {
            std::size_t end = text.size();
            for (std::size_t j = i; j < text.size(); ++j) {
                if (text[j] == '>' && (j + 1 >= text.size() || text[j + 1] != '<')) {
                    end = j + 1;
                    break;
                }
            }
            piece.assign(text.substr(i, end - i));
            i = end;
        }
        if (i < text.size()) {
            const std::size_t len = CodePointLength(text, i);
            piece.append(text.substr(i, len));
            i += len;
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

void TextFader::BuildFrame(const std::vector<std::string>& pieces, float t, float chinterval, float chfadetime,
                           std::string& out) {
    out.clear();
    int prev = 3;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string& p = pieces[i];
        const float fset = chinterval * static_cast<float>(i);
        const float alpha = std::clamp((t - fset) / chfadetime, 0.0f, 1.0f);
        // Nearest integer, halves to the even neighbour (the default rounding mode).
        const int c = static_cast<int>(std::nearbyint(static_cast<double>(alpha) * 255.0));
        const std::size_t last = p.empty() ? 0 : LastCodePoint(p);
        const bool single = p.empty() || last == 0;
        if (single || p.back() == '>') {
            if (c != prev) AppendAlpha(out, c);
            out += p;
        } else {
            out.append(p, 0, last);
            AppendAlpha(out, c);
            out.append(p, last, std::string::npos);
        }
        prev = c;
    }
}

void TextFader::UpdateFrame(float r) {
    if (r >= 1.0f) {
        finished_ = true;
        if (tx_) tx_->SetText(oristr_);
        if (shouldShowClickAnim_) ShowClickAnim();
        return;
    }
    BuildFrame(txchar_, totalt_ * r, chinterval_, chfadetime_, frame_);
    if (tx_) tx_->SetText(frame_);
}

void TextFader::Begin(float delay) {
    auto token = std::make_shared<char>(0);
    life_ = token;
    auto callback = [self = self_, token = std::move(token)](float r) {
        if (TextFader* f = *self) f->UpdateFrame(r);
    };
    auto animator = std::make_unique<Animator>(std::move(callback), id_);
    animator->InitGeneric(totalt_ + 2.0f * chfadetime_);
    Animator* queued = QueueAnimator(std::move(animator), delay, true, false);
    if (!queued) {
        // No animator list (nothing drives a reveal): the text shows at once.
        life_.reset();
        UpdateFrame(1.0f);
        return;
    }
    // Nothing shows before the first piece starts.
    UpdateFrame(0.0f);
    if (hooks_.setTextWait) hooks_.setTextWait(queued->timer.get(), life_);
}

void TextFader::Cancel() {
    if (life_.expired()) return;
    // The fader lets go of its animator first, so the removal writes nothing into the widget.
    *self_ = nullptr;
    self_ = std::make_shared<TextFader*>(this);
    CancelAnimator(id_);
    life_.reset();
}

void TextFader::Finish() {
    if (finished_) return;
    if (!life_.expired()) {
        if (AnimatorList* list = AnimatorList::Current()) {
            for (Animator* a : list->Live()) {
                if (a->id == id_) a->Finish(true);
            }
        }
    }
    if (!finished_) UpdateFrame(1.0f);
}

void TextFader::ShowClickAnim() {
    linefinishedanim_ = true;
    if (hooks_.showClickAnim) hooks_.showClickAnim();
}

}  // namespace bramble
