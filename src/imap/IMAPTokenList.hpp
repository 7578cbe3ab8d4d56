#pragma once

// IMAPTokenList: the tokens of one response line in a single flat array, in reading order. A list
// token is followed directly by its elements (and theirs) and knows how many tokens it spans, so
// the tokenizer never moves a token once written and the parsers walk the array without building
// a tree. Texts are views: into the line when its bytes could be used as they are (valid UTF-8,
// no escapes), else into strings the list owns. So the bytes a list was made from must outlive
// it. IMAPParser::tokenize builds the owning IMAPToken tree from this form.

#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "imap/IMAPToken.hpp"

namespace mossgate {

class IMAPTokenList {
  public:
    struct Token;

    // A run of sibling tokens: a line's top level, or the elements of one list.
    class Elements {
      public:
        class iterator {
          public:
            using value_type = Token;
            using difference_type = std::ptrdiff_t;

            iterator() = default;
            explicit iterator(const Token* token) : token_(token) {}
            const Token& operator*() const { return *token_; }
            const Token* operator->() const { return token_; }
            iterator& operator++();
            iterator operator++(int) {
                iterator before = *this;
                ++*this;
                return before;
            }
            bool operator==(const iterator&) const = default;

          private:
            const Token* token_ = nullptr;
        };

        Elements() = default;
        Elements(const Token* first, const Token* last) : first_(first), last_(last) {}

        iterator begin() const { return iterator(first_); }
        iterator end() const { return iterator(last_); }
        bool empty() const { return first_ == last_; }
        // The element at `index` (from 0), or nullptr; steps over the elements before it.
        const Token* at(std::size_t index) const;
        // How many elements there are; steps over all of them.
        std::size_t count() const;

      private:
        const Token* first_ = nullptr;
        const Token* last_ = nullptr;
    };

    // Trivial, so room for tokens is made without writing it first.
    struct Token {
        IMAPToken::Kind kind;
        std::uint32_t size;     // this token and every token inside it
        std::string_view text;  // atom and string (valid UTF-8)

        bool isAtom() const { return kind == IMAPToken::Kind::atom; }
        bool isString() const { return kind == IMAPToken::Kind::string; }
        bool isList() const { return kind == IMAPToken::Kind::list; }
        bool isNil() const { return kind == IMAPToken::Kind::nilToken; }
        bool hasText() const { return kind == IMAPToken::Kind::atom || kind == IMAPToken::Kind::string; }
        // A list's elements; none for any other token.
        Elements items() const { return {this + 1, this + size}; }
    };

    IMAPTokenList() = default;
    // The views point into the tokens given, which must outlive the list.
    static IMAPTokenList of(std::span<const IMAPToken> tokens);

    // Texts may point into texts_, so a copy would point into the original.
    IMAPTokenList(const IMAPTokenList&) = delete;
    IMAPTokenList& operator=(const IMAPTokenList&) = delete;
    IMAPTokenList(IMAPTokenList&& other) noexcept
        : tokens_(std::move(other.tokens_)),
          capacity_(std::exchange(other.capacity_, 0)),
          count_(std::exchange(other.count_, 0)),
          texts_(std::move(other.texts_)) {}
    IMAPTokenList& operator=(IMAPTokenList&& other) noexcept {
        if (this == &other) return *this;
        release();
        tokens_ = std::move(other.tokens_);
        capacity_ = std::exchange(other.capacity_, 0);
        count_ = std::exchange(other.count_, 0);
        texts_ = std::move(other.texts_);
        return *this;
    }
    ~IMAPTokenList() { release(); }

    // The top-level tokens.
    Elements elements() const { return {tokens_.get(), tokens_.get() + count_}; }
    // The number of tokens, lists' elements included.
    std::size_t size() const { return count_; }

    // The owning tree of the same tokens.
    std::vector<IMAPToken> toTokens() const;

    // ---- Building, in reading order ----
    void reserve(std::size_t tokens) {
        if (tokens > capacity_) grow(tokens);
    }
    // An atom or string whose text is a view the caller keeps alive.
    void add(IMAPToken::Kind kind, std::string_view text) { next() = Token{kind, 1, text}; }
    // An atom or string whose text the list keeps.
    void addOwned(IMAPToken::Kind kind, std::string text);
    // Starts a list; the tokens added until closeList(index) are its elements.
    std::size_t openList() {
        next() = Token{IMAPToken::Kind::list, 1, {}};
        return count_ - 1;
    }
    void closeList(std::size_t index) { tokens_[index].size = static_cast<std::uint32_t>(count_ - index); }

  private:
    // Tokens are written into room made ahead, which costs less per token than push_back.
    Token& next() {
        if (count_ == capacity_) grow(capacity_ < 16 ? 32 : 2 * capacity_);
        return tokens_[count_++];
    }
    void grow(std::size_t capacity);
    // Hands the room to this thread's spare, for the next list.
    void release() noexcept;

    std::unique_ptr<Token[]> tokens_;  // room for capacity_ tokens, the first count_ written
    std::size_t capacity_ = 0;
    std::size_t count_ = 0;
    std::forward_list<std::string> texts_;  // nodes never move, so views into them stay valid
};

inline IMAPTokenList::Elements::iterator& IMAPTokenList::Elements::iterator::operator++() {
    token_ += token_->size;
    return *this;
}

}  // namespace mossgate
