// The player shell's failures. A CKavBaseException carries the text of the
// last system error at the point where it was raised; a CZipException the
// text of a compression failure. ReportException is the one place that shows
// such a failure to the user.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

class CKavBaseException : public std::exception {
public:
    // Message from the calling thread's last system error.
    CKavBaseException();
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& GetMessage() const { return message_; }

    // Copies the message, truncated and terminated, into buffer; help
    // context 0. Answers true like the class library's own exceptions.
    bool GetErrorMessage(char* buffer, unsigned size, unsigned* help_context = nullptr) const;

protected:
    explicit CKavBaseException(std::string message) : message_(std::move(message)) {}

private:
    std::string message_;
};

class CZipException : public CKavBaseException {
public:
    explicit CZipException(int zlib_code);
    explicit CZipException(const std::string& text) : CKavBaseException(text) {}
    static std::string MessageForCode(int zlib_code);
};

// The text of the calling thread's last system error (at most 255 characters).
std::string LastSystemErrorText();

// Shows the exception's message to the user. Windows builds install a
// reporter once the main window exists; until then nothing is shown.
using ExceptionReporter = std::function<void(const std::string& message)>;
void SetExceptionReporter(ExceptionReporter reporter);
void ReportException(const CKavBaseException& e);
