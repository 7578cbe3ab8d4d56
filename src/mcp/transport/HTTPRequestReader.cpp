/*
 * Gathers one request from chunks in two phases: it buffers until CR LF CR LF and parses the head,
 * then keeps exactly the declared number of body bytes. Once the status leaves needMore it never
 * changes, and body or takeBody return data only after complete.
 */
#include "mcp/transport/HTTPRequestReader.hpp"

namespace mossgate {

namespace {
constexpr std::string_view headEnd = "\r\n\r\n";
}

HTTPRequestReader::Status HTTPRequestReader::append(std::string_view chunk) {
    if (status_ != Status::needMore) return status_;

    if (!head_) {
        buffer_.append(chunk);
        const std::size_t end = buffer_.find(headEnd, scanFrom_);
        if (end == std::string::npos) {
            // The last three bytes may start the terminator; nothing before them needs a second look.
            scanFrom_ = buffer_.size() < headEnd.size() ? 0 : buffer_.size() - (headEnd.size() - 1);
            if (buffer_.size() > maxHeadBytes) status_ = Status::headTooLarge;
            return status_;
        }
        head_ = HTTPRequestHead::parse(std::string_view(buffer_).substr(0, end));
        // The too-large check comes first, so a clamped huge length reports bodyTooLarge. A
        // negative length reports invalidLength.
        if (head_->contentLength > maxBodyBytes) return status_ = Status::bodyTooLarge;
        if (head_->contentLength < 0) return status_ = Status::invalidLength;
        // Bytes after the terminator stay as the start of the body. The chunk is cleared because
        // it was already appended.
        buffer_.erase(0, end + headEnd.size());
        chunk = {};
    }

    const auto declared = static_cast<std::size_t>(head_->contentLength);
    // Bytes beyond the declared length are dropped. For example, with 10 declared, 4 buffered and
    // a 20-byte chunk, only 6 bytes are taken.
    if (buffer_.size() < declared) buffer_.append(chunk.substr(0, declared - buffer_.size()));
    if (buffer_.size() >= declared) {
        buffer_.resize(declared);
        status_ = Status::complete;
    }
    return status_;
}

std::string_view HTTPRequestReader::body() const {
    return status_ == Status::complete ? std::string_view(buffer_) : std::string_view();
}

std::string HTTPRequestReader::takeBody() {
    if (status_ != Status::complete) return {};
    return std::move(buffer_);
}

}  // namespace mossgate
