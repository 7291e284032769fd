#pragma once
// A drawing device's textures by the numbers it hands out for them. A number
// given back is handed out again to a later texture (the painter tells them
// apart by serial). `T{}` is an empty slot.

#include <cstddef>
#include <vector>

#include "engine/render/Geometry.h"

namespace engine {

template <typename T>
class TextureTable {
public:
    // Room made ahead, so that textures come and go without allocating.
    TextureTable() {
        items_.reserve(256);
        free_.reserve(256);
    }

    TextureId Add(T item) {
        if (!free_.empty()) {
            const TextureId id = free_.back();
            free_.pop_back();
            items_[id - 1] = item;
            return id;
        }
        items_.push_back(item);
        return static_cast<TextureId>(items_.size());
    }
    // The texture numbered `id`, or null for none (an empty slot is found too).
    T* Find(TextureId id) { return id != kNoTexture && id <= items_.size() ? &items_[id - 1] : nullptr; }
    const T* Find(TextureId id) const {
        return id != kNoTexture && id <= items_.size() ? &items_[id - 1] : nullptr;
    }
    // Empties the slot of `id` and frees its number.
    void Remove(TextureId id) {
        if (T* t = Find(id)) {
            *t = T{};
            free_.push_back(id);
        }
    }
    // Every slot, empty ones included (for releasing them all).
    const std::vector<T>& all() const { return items_; }

private:
    std::vector<T> items_;
    std::vector<TextureId> free_;
};

}  // namespace engine
