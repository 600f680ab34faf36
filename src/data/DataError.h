// The failures of the table layer, carried as exceptions with the French text the doctor reads.
#pragma once

#include <QString>
#include <stdexcept>

namespace praxo::data {

class DataError : public std::runtime_error
{
public:
    explicit DataError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Another workstation changed what this one is posting over.
class ConflictError : public DataError
{
public:
    using DataError::DataError;
};

} // namespace praxo::data
