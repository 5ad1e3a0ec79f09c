#pragma once
#include <QString>
#include <stdexcept>

// Every failure the core reports carries a text meant for the user. Forms catch
// VelmarError and show message(); they never parse it.
class VelmarError : public std::runtime_error {
public:
    explicit VelmarError(const QString& text)
        : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& message() const { return m_text; }

private:
    QString m_text;
};

// A statement or connection failed; the text is the driver's message.
class DbError : public VelmarError {
public:
    using VelmarError::VelmarError;
};
