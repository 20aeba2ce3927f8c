/*
 * Lends out textures by size and takes them back, so that equal sizes are reused. The Get methods
 * move an object out of its entry, which makes the caller its owner; Put returns it and is what
 * adds an entry for a new size. Both stamp the entry with the current frame, and that stamp
 * decides which size goes when a fifth one arrives. All state is static, so every user shares the
 * one pool.
 */
#include "media/image/composite_texture_pool.h"

#include <algorithm>

#include "platform/render.h"

namespace bramble {

void CompositeTexturePool::Entry::Free() {
    // Released explicitly, because dropping the pointer alone would leave the render texture alive
    // while someone else holds it.
    if (rt) rt->Release();
    rt.reset();
    tex1.reset();
    tex2.reset();
}

// Without a source each stamp is 0, so all entries tie and sizes leave in the order they were
// added.
std::int64_t CompositeTexturePool::Frame() { return frameSource_ ? frameSource_() : 0; }

void CompositeTexturePool::SetFrameSource(std::function<std::int64_t()> source) { frameSource_ = std::move(source); }

// The pointer leads into the vector: adding or erasing a slot can make it invalid, so it must not
// be kept across such a call.
CompositeTexturePool::Entry* CompositeTexturePool::FindEntry(Size size) {
    for (Slot& slot : pool_) {
        if (slot.size == size) return &slot.entry;
    }
    return nullptr;
}

const CompositeTexturePool::Entry* CompositeTexturePool::Find(Size size) { return FindEntry(size); }

std::size_t CompositeTexturePool::sizeCount() { return pool_.size(); }

CompositeTexturePool::Entry& CompositeTexturePool::GetOrCreateEntry(std::int32_t width, std::int32_t height) {
    const Size size{width, height};
    Entry* entry = FindEntry(size);
    if (entry == nullptr) {
        // True from four entries on: one is freed, then the new one brings the count back to four.
        // This must come before push_back, as the new entry could otherwise be the one chosen.
        if (pool_.size() > kMaxSizes - 1) FreeOldestEntry();
        pool_.push_back(Slot{size, Entry{}});
        entry = &pool_.back().entry;
    }
    entry->lastUsed = Frame();
    return *entry;
}

void CompositeTexturePool::FreeOldestEntry() {
    if (pool_.empty()) return;
    // min_element keeps the first of equal elements: ties go to the entry added first.
    auto oldest = std::min_element(pool_.begin(), pool_.end(),
                                   [](const Slot& a, const Slot& b) { return a.entry.lastUsed < b.entry.lastUsed; });
    oldest->entry.Free();
    // erase keeps the order of the remaining slots, on which the tie rule depends.
    pool_.erase(oldest);
}

std::shared_ptr<platform::RenderTexture> CompositeTexturePool::GetRT(Size size) {
    if (Entry* entry = FindEntry(size); entry != nullptr && entry->rt) {
        entry->lastUsed = Frame();
        // The entry stays but its place is now empty, so a second request for this size before a
        // Put creates a new render texture.
        return std::move(entry->rt);
    }
    auto rt = std::make_shared<platform::RenderTexture>(size.width, size.height, 0);
    rt->Create();
    return rt;
}

bool CompositeTexturePool::TryGetTex(Size size, std::shared_ptr<platform::Texture>& tex) {
    Entry* entry = FindEntry(size);
    if (entry == nullptr) return false;
    // Put fills tex1 first and this empties tex2 first, so tex2 is not left filled behind an empty
    // tex1. When both are empty, tex and the stamp stay unchanged.
    if (entry->tex2) {
        tex = std::move(entry->tex2);
    } else if (entry->tex1) {
        tex = std::move(entry->tex1);
    } else {
        return false;
    }
    entry->lastUsed = Frame();
    return true;
}

std::shared_ptr<platform::Texture> CompositeTexturePool::GetTex(Size size) {
    std::shared_ptr<platform::Texture> tex;
    if (TryGetTex(size, tex)) return tex;
    return std::make_shared<platform::Texture>(size.width, size.height, platform::TextureFormat::RGBA32, false);
}

void CompositeTexturePool::Put(std::shared_ptr<platform::Texture> tex) {
    if (!tex) return;
    Entry& entry = GetOrCreateEntry(tex->width(), tex->height());
    if (!entry.tex1) {
        entry.tex1 = std::move(tex);
    } else if (!entry.tex2) {
        entry.tex2 = std::move(tex);
    }
    // Otherwise the texture is destroyed as the last reference goes here.
}

void CompositeTexturePool::Put(std::shared_ptr<platform::RenderTexture> rt) {
    if (!rt) return;
    // Cleared before it is stored, so the next borrower does not find the old picture in it.
    rt->DiscardContents();
    rt->pixels.clear();
    Entry& entry = GetOrCreateEntry(rt->width(), rt->height());
    if (!entry.rt) {
        entry.rt = std::move(rt);
    } else {
        rt->Release();
    }
}

// Reaches only what lies in the pool. A texture on loan is unaffected, and its later Put creates
// an entry again. The counter rises even when the pool was empty.
void CompositeTexturePool::Clear() {
    ++clearCount_;
    for (Slot& slot : pool_) slot.entry.Free();
    pool_.clear();
}

void CompositeTexturePool::ResetForTests() {
    for (Slot& slot : pool_) slot.entry.Free();
    pool_.clear();
    clearCount_ = 0;
    frameSource_ = nullptr;
}

}  // namespace bramble
