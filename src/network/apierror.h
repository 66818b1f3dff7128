#pragma once

#include "network/ierror.h"

#include <QList>
#include <QMetaType>

// The error record of a REST call or a transfer step: the transport's record plus what the caller
// knows (object, step name, level, action and a document with details for the report).
class ApiError : public IError
{
public:
    enum eLevel {
        NoError = 0,
        Warning = 1,
        Error = 2,
        Critical = 3,
    };

    enum eAction {
        Read = 0,
        ReadOne = 1,
        Insert = 2,
        Update = 3,
        Delete = 4,
        Open = 5,
        Close = 6,
        Request = 7,
        Send = 8,
        Write = 9,
    };

    ApiError() = default;
    ApiError(const IError &error, const QString &object, const QString &name, eLevel level,
             eAction action, const QVariant &doc = QVariant());
    ApiError(const QString &message, const QString &object, const QString &name, eLevel level,
             eAction action, const QVariant &doc = QVariant());

    eLevel getLevel() const;
    // Raises or lowers the record's level where a caller weighs the failure differently.
    void setLevel(eLevel level);
    QString getLevelName() const;
    QString getName() const;
    QString getObject() const;
    QString getActionName() const;
    QVariant getDoc() const;

    static QString levelName(int level);
    static QString actionName(eAction action);

private:
    void setCallerKeys(const QString &object, const QString &name, eLevel level, eAction action,
                       const QVariant &doc);
};

Q_DECLARE_METATYPE(ApiError)
