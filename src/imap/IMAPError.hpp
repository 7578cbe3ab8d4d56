#pragma once

// IMAPError: the one error type of the IMAP client. Its message (description(), also what())
// is shown to the user unchanged by the tools, the helper and the app.

#include <exception>
#include <string>

namespace mossgate {

class IMAPError : public std::exception {
  public:
    enum class Kind {
        connectionFailed,      // text
        tlsFailed,             // text
        commandFailed,         // command, detail
        unexpectedResponse,    // text
        folderNotFound,        // text: the folder asked for
        moveRejected,          // detail
        invalidArgument,       // text
        notConfigured,         //
        timeout,               //
        connectionClosed,      //
        authenticationFailed,  //
        mailboxNotSelected,    //
    };

    static IMAPError connectionFailed(std::string text);
    static IMAPError tlsFailed(std::string text);
    static IMAPError commandFailed(std::string command, std::string detail);
    static IMAPError unexpectedResponse(std::string text);
    static IMAPError folderNotFound(std::string folder);
    static IMAPError moveRejected(std::string detail);
    static IMAPError invalidArgument(std::string text);
    static IMAPError notConfigured();
    static IMAPError timeout();
    static IMAPError connectionClosed();
    static IMAPError authenticationFailed();
    static IMAPError mailboxNotSelected();

    Kind kind() const { return kind_; }
    // The carried text: the detail for commandFailed and moveRejected; empty for cases without one.
    const std::string& text() const { return text_; }
    // The command word of commandFailed; empty otherwise.
    const std::string& command() const { return command_; }

    // The user-visible message.
    const std::string& description() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    bool operator==(const IMAPError& other) const {
        return kind_ == other.kind_ && text_ == other.text_ && command_ == other.command_;
    }

  private:
    IMAPError(Kind kind, std::string command, std::string text);

    Kind kind_;
    std::string command_;
    std::string text_;
    std::string message_;
};

}  // namespace mossgate
