#include "imap/IMAPLineReader.hpp"

#include <algorithm>

#include "imap/IMAPError.hpp"
#include "imap/IMAPParser.hpp"

namespace mossgate {

namespace {

IMAPError tooLong(std::size_t limit) {
    return IMAPError::unexpectedResponse("response line longer than " + std::to_string(limit >> 20) + " MiB");
}

}  // namespace

void IMAPLineReader::append(std::string_view bytes) {
    compact();
    buffer_.append(bytes);
}

void IMAPLineReader::compact() {
    // Dropping consumed bytes only once they outweigh the rest keeps appends and reads linear.
    if (start_ == buffer_.size()) {
        buffer_.clear();
        scanFrom_ = 0;
        start_ = 0;
    } else if (start_ > 4096 && start_ * 2 > buffer_.size()) {
        buffer_.erase(0, start_);
        scanFrom_ -= start_;
        start_ = 0;
    }
}

std::optional<std::string> IMAPLineReader::nextLine() {
    for (;;) {
        if (literalLeft_ > 0) {
            std::size_t available = buffer_.size() - start_;
            std::size_t take = std::min<std::size_t>(available, static_cast<std::size_t>(literalLeft_));
            line_.append(buffer_, start_, take);
            start_ += take;
            literalLeft_ -= static_cast<std::int64_t>(take);
            scanFrom_ = start_;
            if (literalLeft_ > 0) return std::nullopt;
        }

        std::size_t crlf = std::string::npos;
        for (std::size_t i = std::max(scanFrom_, start_); i + 1 < buffer_.size(); ++i) {
            if (buffer_[i] == '\r' && buffer_[i + 1] == '\n') {
                crlf = i;
                break;
            }
        }
        if (crlf == std::string::npos) {
            // A CR at the very end may still be followed by its LF.
            scanFrom_ = buffer_.size() > start_ ? buffer_.size() - 1 : start_;
            // Such a CR is not yet part of the line, so a line right at the limit passes however it
            // was split.
            const bool trailingCR = buffer_.size() > start_ && buffer_.back() == '\r';
            if (pendingBytes() - (trailingCR ? 1 : 0) > maxLineBytes_) throw tooLong(maxLineBytes_);
            return std::nullopt;
        }

        std::string_view segment(buffer_.data() + start_, crlf - start_);
        if (line_.size() + segment.size() > maxLineBytes_) throw tooLong(maxLineBytes_);
        auto literal = IMAPParser::trailingLiteralLength(segment);
        line_.append(segment);
        start_ = crlf + 2;
        scanFrom_ = start_;
        if (literal) {
            if (static_cast<std::uint64_t>(*literal) > maxLineBytes_ - std::min(maxLineBytes_, line_.size() + 2)) {
                throw tooLong(maxLineBytes_);
            }
            line_.append("\r\n");
            literalLeft_ = *literal;
            continue;
        }
        std::string out = std::move(line_);
        line_.clear();
        compact();
        return out;
    }
}

}  // namespace mossgate
