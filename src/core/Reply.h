#pragma once
// The answer to a question put to something that may fail to answer (a database server, a file
// system, a service): yes, no, or "could not ask" with the reason. A caller that needs to tell "no"
// from a failure takes this instead of a bool, so that a server that did not answer is never read as
// "missing", "free" or "not in use".
#include <string>
#include <utility>

namespace shosei {

class TReply {
public:
    enum class Kind { Yes, No, Unknown };

    static TReply Yes() { return TReply(Kind::Yes, {}); }
    static TReply No() { return TReply(Kind::No, {}); }
    static TReply Of(bool yes) { return yes ? Yes() : No(); }
    // Could not ask; `message` says why in the user's words.
    static TReply Unknown(std::string message) { return TReply(Kind::Unknown, std::move(message)); }

    Kind kind() const { return kind_; }
    bool IsYes() const { return kind_ == Kind::Yes; }
    bool IsNo() const { return kind_ == Kind::No; }
    bool IsUnknown() const { return kind_ == Kind::Unknown; }
    // Why the question could not be asked; empty for a yes or a no.
    const std::string& Message() const { return message_; }

private:
    TReply(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
    Kind kind_;
    std::string message_;
};

} // namespace shosei
