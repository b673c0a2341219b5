#pragma once

#include <QString>
#include <exception>

namespace quendle {

// Base of every error type the program throws. Each error is a case of its own enumeration
// with a payload; what reaches the user is its localized sentence.
class Error : public std::exception {
public:
    virtual QString localizedDescription() const = 0;
    const char* what() const noexcept override;

    // What a caught error says: the sentence of one of ours, else the text of any other.
    static QString describe(const std::exception& error);
    static QString describe(const std::exception_ptr& error);

private:
    mutable QByteArray m_what;
};

} // namespace quendle
