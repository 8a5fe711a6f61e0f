// Output that C converters (iconv, inflate, the HTTP client) write straight into a string: reserved once from a
// size guess, handed out in windows so pages are touched only as they fill, copied only when the guess was short.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace quenlix {

// Makes text's capacity at least needed. Grows at least twofold so appends stay linear, but never past limit
// unless needed itself is larger: a doubling near a size cap would ask for twice the memory the cap allows.
inline void GrowWithin(std::string& text, std::size_t needed, std::size_t limit)
{
    if (needed <= text.capacity()) {
        return;
    }
    const std::size_t doubled = text.capacity() > limit / 2 ? limit : text.capacity() * 2;
    const std::size_t capacity = std::max(needed, std::min(doubled, limit));
    // A fresh string gets exactly this capacity; reserve() on the old one would round it up to a doubling.
    std::string grown;
    grown.reserve(capacity);
    grown.append(text);
    text.swap(grown);
}

class GrowingText {
public:
    // expected: the likely final size, reserved at once; limit: the largest size growth may aim for.
    explicit GrowingText(std::size_t expected, std::size_t limit) : limit_(std::max(limit, expected))
    {
        text_.reserve(expected);
    }

    // A writable window of size bytes after what was written so far.
    char* room(std::size_t size)
    {
        GrowWithin(text_, written_ + size, limit_);
        if (text_.size() < written_ + size) {
            text_.resize(written_ + size);  // zero-fills only the new part of the window
        }
        return text_.data() + written_;
    }

    void commit(std::size_t count) { written_ += count; }

    // How much can still be written without moving the text.
    std::size_t reserved() const { return text_.capacity() - written_; }

    std::size_t size() const { return written_; }

    std::string take()
    {
        text_.resize(written_);
        return std::move(text_);
    }

private:
    std::string text_;
    std::size_t written_ = 0;
    std::size_t limit_;
};

}  // namespace quenlix
