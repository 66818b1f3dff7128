/*
 * Holds the outcome of an exchange as a table of named values. The typed getters read four fixed
 * keys of that table, so they report whatever was last stored there through insert() or the
 * writable values().
 */
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

// The error record of one HTTP exchange. A step failed exactly when getMessage() is not empty.
class IError
{
public:
    IError() = default;
    explicit IError(const QHash<QString, QVariant> &values) : m_values(values) {}

    // A missing key reads as 0 here and as an empty text in the string getters; only contains()
    // tells a stored 0 from none.
    int getStatusCode() const { return m_values.value(QStringLiteral("status_code")).toInt(); }
    int getErrorNumber() const { return m_values.value(QStringLiteral("error_number")).toInt(); }
    QString getErrorString() const { return m_values.value(QStringLiteral("error_string")).toString(); }
    QString getMessage() const { return m_values.value(QStringLiteral("message")).toString(); }

    QVariant value(const QString &key) const { return m_values.value(key); }
    void insert(const QString &key, const QVariant &value) { m_values.insert(key, value); }
    void remove(const QString &key) { m_values.remove(key); }
    bool contains(const QString &key) const { return m_values.contains(key); }
    bool isEmpty() const { return m_values.isEmpty(); }
    void clear() { m_values.clear(); }

    const QHash<QString, QVariant> &values() const { return m_values; }
    QHash<QString, QVariant> &values() { return m_values; }

protected:
    QHash<QString, QVariant> m_values;
};
