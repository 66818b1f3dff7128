#pragma once

#include "storage/iconnector.h"

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>

// The property bag every document item derives from, also used on its own as a
// key/value record (request and reply records, project properties, queued values).
//
// The bag is the hash itself. Beside it an item carries change flags for the server
// synchronisation, validation error bits, a non-owning parent link and a non-owning list
// of the items that name it as parent. Models own items; the links never do.
//
// Copies (constructor and assignment) are value records: a copy never enters its
// source's parent's children list, and the copy's own destruction never touches the
// items whose links it merely carries.
class IProperties : public QHash<QString, QVariant>
{
public:
    // Change flag bits.
    enum ChangeFlag {
        InsertedFlag = 0x1, // created locally, not yet on the server
        UpdatedFlag = 0x2,  // changed locally, not yet sent
        DeletedFlag = 0x4,  // removed locally; stays in its model until the deletion is sent
        // Beside inserted: the insert went to the server and no answer said what became of it
        // (none came in time, the job was stopped or the program ended while it waited, the
        // body could not be read). The server may hold the item under a uid of its own, so it
        // is looked for there before it is sent again; such an item is never dropped unseen.
        // The body the insert sent is kept with the flag (getSentInsert).
        // (Bit 0x8 is the owner's association still owed, AssociationSync.)
        SentFlag = 0x10
    };

    // Validation error bits, one per finding of the MAC address and node id check.
    enum ErrorBit {
        ErrorMacLength = 1,
        ErrorMacDuplicateLast4 = 2,
        ErrorMacDuplicate = 4,
        ErrorMacReservedLast4 = 8,
        ErrorMacMissingFffe = 16,
        ErrorMacSymbols = 32,
        ErrorNodeIdRange = 64,
        ErrorNodeIdDuplicate = 128
    };

    IProperties();
    // A non-null parent gets the new item appended to its children.
    explicit IProperties(IProperties *parent);
    // A parentless record holding the pairs; a later pair replaces an earlier one of the same name.
    IProperties(std::initializer_list<QPair<QString, QVariant>> pairs);
    IProperties(const IProperties &other);
    IProperties &operator=(const IProperties &other);
    virtual ~IProperties();

    // REST paths, relative to the server's "api/" root. Empty for a plain record.
    virtual QString getItemPath() const;
    virtual QString getUpdatePath() const;
    virtual QString getCollectionPath() const;
    virtual QString getDeletePath() const;
    virtual QString getTypeName() const;
    virtual QString getDisplayTypeName() const;
    // The base form replaces the whole bag with the object and accepts it.
    virtual bool parse(const QJsonObject &object);
    // The base form is the whole bag, whatever the send type.
    virtual QJsonObject collect(IConnector::SendType type) const;
    virtual QJsonDocument getPropertiesDocument() const;
    // True when every key of other holds an equal value here (an absent key reads as an
    // invalid variant); true for an empty or null other.
    virtual bool contains(const IProperties *other) const;
    // Takes over other's bag; flags, errors and links stay as they are.
    virtual void set(const IProperties *other);

    bool contains(const char *key) const { return QHash::contains(QString::fromUtf8(key)); }
    bool contains(const QString &key) const { return QHash::contains(key); }

    // Tree links.
    IProperties *parent() const { return m_parent; }
    void setParent(IProperties *parent);
    const QList<IProperties *> &getChildren() const { return m_children; }
    IProperties *getFirstChild() const { return m_children.isEmpty() ? nullptr : m_children.first(); }
    // Drops every occurrence of child from the list; the child's own parent link stays.
    void removeChild(IProperties *child);
    // True when other is this item or one of its ancestors.
    bool isRelation(const IProperties *other) const;

    // Change flags. Clearing SentFlag lets the record of what the insert sent go too.
    void setChangedFlags(int flags)
    {
        m_changedFlags = flags;
        if (!(flags & SentFlag))
            m_sentInsert.reset();
    }
    int getChangedFlags() const { return m_changedFlags; }
    void setInsertFlag(bool on) { setFlag(InsertedFlag, on); }
    void setUpdateFlag(bool on) { setFlag(UpdatedFlag, on); }
    void setDeleteFlag(bool on) { setFlag(DeletedFlag, on); }
    bool isInserted() const { return m_changedFlags & InsertedFlag; }
    bool isChanged() const { return m_changedFlags & UpdatedFlag; }
    bool isDeleted() const { return m_changedFlags & DeletedFlag; }
    bool isSent() const { return m_changedFlags & SentFlag; }
    // What the item's insert sent to the server (its body as it left), kept while SentFlag is
    // set: the copy an unanswered insert made is known by it, never by a name anyone may give.
    // Null without a record (an item never sent, or one kept by a program that did not record
    // it). Setting a record sets SentFlag.
    const QJsonObject *getSentInsert() const { return m_sentInsert.get(); }
    void setSentInsert(const QJsonObject &body);

    // Validation errors.
    bool hasErrors() const { return m_errors != 0; }
    int getErrors() const { return m_errors; }
    void addError(int bits) { m_errors |= bits; }
    void delError(int bits) { m_errors &= ~bits; }
    // The text of one error bit; empty for anything else, combinations included.
    static QString errorToString(int bit);

    // Typed readers: the stored value converted when the key is present (a value that
    // does not convert gives the conversion's own result), the default when absent.
    QString getString(const QString &key, const QString &defaultValue = QString()) const;
    int getInt(const QString &key, int defaultValue = 0) const;
    double getDouble(const QString &key, double defaultValue = 0.0) const;
    bool getBool(const QString &key, bool defaultValue = false) const;
    QDateTime getDateTime(const QString &key, const QDateTime &defaultValue = QDateTime()) const;

    // JSON writers: each writes the value under key when it qualifies and says whether it
    // wrote; otherwise the target is left as it was (toJsonObjectIN then writes null).
    bool toJsonObjectB(QJsonObject &object, const QString &key) const;
    bool toJsonObjectI(QJsonObject &object, const QString &key) const;
    bool toJsonObjectF(QJsonObject &object, const QString &key) const;
    bool toJsonObjectS(QJsonObject &object, const QString &key) const;
    bool toJsonObjectIN(QJsonObject &object, const QString &key) const;

    // The item's address as a void* variant, the form in which views keep items they do
    // not own; fromVariant gives it back (null when the variant holds no pointer).
    QVariant toVariant() const;
    static IProperties *fromVariant(const QVariant &variant);

    // Stores a fresh uid under "uid" (no flag, no signal) and returns it.
    QString changeUID();

protected:
    // Lets go of the children attached here: their parent links are cleared and the list is
    // emptied, so that destroying them afterwards does not search this item's list once per
    // child. The destructor does it too; an item that destroys many children of its own
    // does it first.
    void releaseChildren();

private:
    void setFlag(int bit, bool on) { m_changedFlags = on ? (m_changedFlags | bit) : (m_changedFlags & ~bit); }
    void attachChild(IProperties *child);
    // Removes every occurrence; true when one of them was attached here (not carried).
    bool detachChild(IProperties *child);

    int m_changedFlags = 0;
    int m_errors = 0;
    // Shared by copies: a record is never changed, only replaced.
    std::shared_ptr<const QJsonObject> m_sentInsert;
    IProperties *m_parent = nullptr;
    QList<IProperties *> m_children;
    // A copy carries its source's links without being registered in them, and those items
    // may be gone by the time the copy dies. These two say which links this object owns
    // the registration of, so that only those are ever dereferenced: whether this object
    // stands in m_parent's list, and how many leading entries of m_children were carried
    // over from a source rather than attached here.
    bool m_inParentList = false;
    int m_carriedChildren = 0;
};

Q_DECLARE_METATYPE(IProperties)

// The text shown to users for an item type name; an unknown name is returned unchanged.
QString getObjectDisplayName(const QString &typeName);
