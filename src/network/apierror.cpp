/*
 * Keeps the caller's side of an error record and turns it into text. Both constructors end in
 * setCallerKeys, which writes object, name, level, action and doc into m_values, the map that
 * comes with IError; the getters read the same string keys back. Level and action are stored as
 * ints and cast to their enums on reading. The display names are translated at each call, so they
 * follow the language in use at that moment.
 */
#include "network/apierror.h"

#include <QCoreApplication>

// The transport's record is copied first and the caller's keys are written over it: an entry with
// one of the five names is replaced, the others stay.
ApiError::ApiError(const IError &error, const QString &object, const QString &name, eLevel level,
                   eAction action, const QVariant &doc)
    : IError(error)
{
    setCallerKeys(object, name, level, action, doc);
}

ApiError::ApiError(const QString &message, const QString &object, const QString &name, eLevel level,
                   eAction action, const QVariant &doc)
{
    m_values.insert(QStringLiteral("message"), message);
    setCallerKeys(object, name, level, action, doc);
}

void ApiError::setCallerKeys(const QString &object, const QString &name, eLevel level, eAction action,
                             const QVariant &doc)
{
    m_values.insert(QStringLiteral("object"), object);
    m_values.insert(QStringLiteral("name"), name);
    // setLevel() writes this key in the same form, since getLevel() reads it with toInt().
    m_values.insert(QStringLiteral("level"), int(level));
    m_values.insert(QStringLiteral("action"), int(action));
    m_values.insert(QStringLiteral("doc"), doc);
}

ApiError::eLevel ApiError::getLevel() const
{
    // Without a stored level, value() gives an invalid variant, toInt() gives 0 and the result is
    // NoError.
    return eLevel(m_values.value(QStringLiteral("level")).toInt());
}

void ApiError::setLevel(eLevel level)
{
    m_values.insert(QStringLiteral("level"), int(level));
}

QString ApiError::getLevelName() const
{
    return levelName(getLevel());
}

QString ApiError::getName() const
{
    return m_values.value(QStringLiteral("name")).toString();
}

QString ApiError::getObject() const
{
    return m_values.value(QStringLiteral("object")).toString();
}

QString ApiError::getActionName() const
{
    // A missing action also reads as 0, which is Read, so a record without one answers with the
    // text for Read.
    return actionName(eAction(m_values.value(QStringLiteral("action")).toInt()));
}

QVariant ApiError::getDoc() const
{
    return m_values.value(QStringLiteral("doc"));
}

QString ApiError::levelName(int level)
{
    // NoError and numbers outside 1 to 3 have no text and give a null string.
    switch (level) {
    case Warning:
        return QCoreApplication::translate("QObject", "Warning");
    case Error:
        return QCoreApplication::translate("QObject", "Error");
    case Critical:
        return QCoreApplication::translate("QObject", "Critical");
    default:
        return QString();
    }
}

QString ApiError::actionName(eAction action)
{
    switch (action) {
    case Read:
        return QCoreApplication::translate("QObject", "Read");
    case ReadOne:
        return QCoreApplication::translate("QObject", "Read one");
    case Insert:
        return QCoreApplication::translate("QObject", "Insert");
    case Update:
        return QCoreApplication::translate("QObject", "Update");
    case Delete:
        return QCoreApplication::translate("QObject", "Delete");
    case Open:
        return QCoreApplication::translate("QObject", "Open");
    case Close:
        return QCoreApplication::translate("QObject", "Close");
    case Request:
        return QCoreApplication::translate("QObject", "Request");
    case Send:
        return QCoreApplication::translate("QObject", "Send");
    case Write:
        return QCoreApplication::translate("QObject", "Write");
    }
    // Reached when the stored int lies outside 0 to 9. With no default in the switch, compilers
    // can warn about an enumerator that lacks a case.
    return QString();
}
