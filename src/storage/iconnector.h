#pragma once

#include <QString>

// Base of the project containers: holds the text of the last failure, and names the
// three JSON forms that every item's collect() can produce.
class IConnector
{
public:
    // The JSON form an item writes: the project file member, the body of a PUT to the
    // server (update) or the body of a POST to the server (insert).
    enum SendType {
        ProjectFile = 0,
        ServerUpdate = 1,
        ServerInsert = 2
    };

    IConnector() = default;
    virtual ~IConnector();

    // The last failure of a derived container; empty while nothing has failed.
    QString getErrorText() const { return m_errorText; }

protected:
    QString m_errorText;
};
