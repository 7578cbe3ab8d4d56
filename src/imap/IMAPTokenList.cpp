#include "imap/IMAPTokenList.hpp"

#include <algorithm>
#include <utility>

namespace mossgate {

const IMAPTokenList::Token* IMAPTokenList::Elements::at(std::size_t index) const {
    for (const Token* token = first_; token < last_; token += token->size)
        if (index-- == 0) return token;
    return nullptr;
}

std::size_t IMAPTokenList::Elements::count() const {
    std::size_t n = 0;
    for (const Token* token = first_; token < last_; token += token->size) ++n;
    return n;
}

namespace {

// The room of the largest list this thread released lately. Lines are tokenized one after another,
// so reusing it spares an allocation per line, and for lines of some thousand tokens it spares the
// page faults of memory that the allocator gave back to the system in between. (A list must
// therefore not be static or thread_local itself: it could outlive the spare.)
struct SpareRoom {
    std::unique_ptr<IMAPTokenList::Token[]> tokens;
    std::size_t capacity = 0;
};
thread_local SpareRoom spare;
constexpr std::size_t maxSpareTokens = std::size_t{1} << 16;  // 1.5 MiB

}  // namespace

void IMAPTokenList::grow(std::size_t capacity) {
    std::unique_ptr<Token[]> bigger;
    if (spare.capacity >= capacity) {
        bigger = std::move(spare.tokens);
        capacity = std::exchange(spare.capacity, 0);
    } else {
        bigger = std::make_unique_for_overwrite<Token[]>(capacity);
    }
    std::copy_n(tokens_.get(), count_, bigger.get());
    const std::size_t count = count_;
    release();
    tokens_ = std::move(bigger);
    capacity_ = capacity;
    count_ = count;
}

void IMAPTokenList::release() noexcept {
    if (tokens_ && capacity_ > spare.capacity && capacity_ <= maxSpareTokens) {
        spare.tokens = std::move(tokens_);
        spare.capacity = capacity_;
    }
    tokens_.reset();
    capacity_ = 0;
    count_ = 0;
}

void IMAPTokenList::addOwned(IMAPToken::Kind kind, std::string text) {
    texts_.push_front(std::move(text));
    add(kind, texts_.front());
}

IMAPTokenList IMAPTokenList::of(std::span<const IMAPToken> tokens) {
    IMAPTokenList out;
    out.reserve(tokens.size());
    // Depth-first without recursion: a tree built by hand may nest deeper than the stack allows.
    struct Open {
        std::span<const IMAPToken> rest;
        std::size_t list;  // index of the list token, or npos for the top level
    };
    constexpr std::size_t top = static_cast<std::size_t>(-1);
    std::vector<Open> open{{tokens, top}};
    while (!open.empty()) {
        Open& current = open.back();
        if (current.rest.empty()) {
            if (current.list != top) out.closeList(current.list);
            open.pop_back();
            continue;
        }
        const IMAPToken& token = current.rest.front();
        current.rest = current.rest.subspan(1);
        if (token.isList()) {
            const std::size_t list = out.openList();
            open.push_back({token.items, list});  // `current` is not used after this
        } else if (token.hasText()) {
            out.add(token.kind, token.text);
        } else {
            out.add(token.kind, {});
        }
    }
    return out;
}

namespace {

std::vector<IMAPToken> treeOf(IMAPTokenList::Elements elements) {
    std::vector<IMAPToken> out;
    for (const auto& token : elements) {
        switch (token.kind) {
            case IMAPToken::Kind::atom:
                out.push_back(IMAPToken::atom(std::string(token.text)));
                break;
            case IMAPToken::Kind::string:
                out.push_back(IMAPToken::string(std::string(token.text)));
                break;
            case IMAPToken::Kind::list:
                out.push_back(IMAPToken::list(treeOf(token.items())));
                break;
            case IMAPToken::Kind::nilToken:
                out.push_back(IMAPToken::nil());
                break;
        }
    }
    return out;
}

}  // namespace

std::vector<IMAPToken> IMAPTokenList::toTokens() const {
    return treeOf(elements());
}

}  // namespace mossgate
