#pragma once
// The error of the Firebird client: its message text, the Firebird status code (e.g. 335544344) and
// the SQL code (a negative number such as -902).
#include <cstdint>
#include <stdexcept>
#include <string>

namespace shosei {

class EFbError : public std::runtime_error {
public:
    EFbError(const std::string& message, int64_t errorCode, int sqlCode)
        : std::runtime_error(message), errorCode_(errorCode), sqlCode_(sqlCode) {}
    int64_t ErrorCode() const { return errorCode_; }
    int SqlCode() const { return sqlCode_; }

private:
    int64_t errorCode_;
    int sqlCode_;
};

} // namespace shosei
