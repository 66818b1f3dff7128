#pragma once

#include <QString>
#include <QVariant>
#include <QVariantHash>

#include <initializer_list>
#include <utility>

// One node-parameter schema as loaded: where it came from, its text and version, and the
// parameter entries read from it. The record is the hash itself, so a reader may also look
// keys up directly; an empty record stands for "no configuration".
//
// Record keys:
//   "mode"     int, an eMode: the source the record was loaded from
//   "path"     the path that was read, as passed (":/config/rtls" for the built-in schema)
//   "text"     the whole schema text
//   "version"  the schema's version ("1.1.0"), empty when the text names none
//   "body"     QVariantList of entries, one QVariantMap per parameter, in file order
//   "error"    the message of a failed load; absent after a successful one
//
// Entry keys (each present only when the schema entry has that setting with the right type):
//   "num"      int, the parameter number
//   "jname"    text, the parameter's key in the JSON exchanged with the nodes; other code
//              refers to a parameter by it
//   "name"     text, the name shown to the user
//   "format"   text, the value format ("UINT8", "HEXSTRING4", "OBJECT", "BYTE_UINT|03", ...)
//   "readonly" bool, only ever true in the built-in schema: absent means writable
//   "fields"   QVariantList of field maps with "jname", "name" and "format" (same rule),
//              present only when at least one field has one of the three
class ParamsConfig : public QVariantHash
{
public:
    enum eMode {
        eServer = 0,   // never yields a usable schema: the server does not provide one
        eResource = 1, // the built-in schema
        eFile = 2      // a schema file of the user
    };

    static const QString KeyMode;
    static const QString KeyPath;
    static const QString KeyText;
    static const QString KeyVersion;
    static const QString KeyBody;
    static const QString KeyError;

    static const QString EntryNum;
    static const QString EntryJName;
    static const QString EntryName;
    static const QString EntryFormat;
    static const QString EntryReadOnly;
    static const QString EntryFields;

    ParamsConfig() = default;
    ParamsConfig(std::initializer_list<std::pair<QString, QVariant>> pairs)
        : QVariantHash(pairs)
    {
    }

    // "path" with white space trimmed at both ends.
    QString getPath() const;
    // "error", empty when absent.
    QString getError() const;
    // Not empty and without error: the one test of whether a record may become current.
    bool isUsable() const;

    // "mode" as an int; -1 when absent.
    int getMode() const;
    QString getVersion() const;
    // The entries, each a QVariant holding a QVariantMap; empty when absent.
    QVariantList getBody() const;
};
