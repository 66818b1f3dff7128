#pragma once

#include "common/sharedrecord.h"
#include "document/iproperties.h"

#include <QList>
#include <QStringList>

class Document;

// The projects the user worked on recently, most recent first: project files and server
// projects, each a plain key/value bag of text, and apart from them the server addresses
// used lately. Kept in the settings store, group "DocHistory": "recent" holds the items as
// Qt binary JSON of an array of objects (at most 101 of them are written), "urls" the
// addresses as a string list.
//
// An item with a "filepath" is a file item; without one it is a server item. Items compare
// by exact text; a missing key reads as empty text.
//
// Every running copy of the program shares the stored lists: a save writes the items and
// addresses this copy put in front or removed since it last loaded or saved into the lists as
// they are stored at that moment, so that what another copy recorded meanwhile stays.
class DocHistory
{
public:
    DocHistory();

    static const char *const SettingsGroup;
    static const char *const RecentKey;
    static const char *const UrlsKey;
    // Items beyond this many stay in memory but are not written.
    static constexpr int kMaxSavedItems = 101;

    // Replaces the lists with the stored ones. Stored items that cannot be read give an empty
    // list; no stored items leave the list as it is. True when items were stored.
    bool load();
    // Writes this copy's changes; the lists in memory stay this copy's own.
    bool save();

    // Records the document's project as a file or server item at the front and saves. False,
    // and nothing changes, for a document that names neither a file nor a server project
    // with login, and for a document opened from the auto-save file.
    bool insertDocument(const Document *document);
    // Put an item built from the bag's keys of its kind at the front, replacing an earlier
    // item of the same project. They do not save.
    void insertFileItem(const IProperties &properties);
    void insertServerItem(const IProperties &properties);
    // Moves the document's server address to the front of the addresses; written at the
    // next save.
    void insertServer(const Document *document);
    // Removes the item findItem gives; does not save.
    void remove(const IProperties &properties);
    // Empties the item list (the addresses stay); does not save.
    void clear();

    // First item with the same "filepath", "url", "login" and "project", or -1.
    int findItem(const IProperties &properties) const;
    // First item with the same "filepath", or -1.
    int findFileItem(const IProperties &properties) const;
    // First item without "filepath" with the same "url", "login" and "project", or -1.
    int findServerItem(const IProperties &properties) const;

    const QList<IProperties> &getItems() const { return m_items; }
    QStringList getUrls() const { return m_urls; }
    // A copy of a with every key of b written over it.
    IProperties unit(const IProperties &a, const IProperties &b) const;

private:
    int findMatching(const IProperties &properties, const QStringList &keys, bool serverOnly) const;
    void insertItem(const IProperties &properties, bool file);

    QList<IProperties> m_items;
    QStringList m_urls;
    SharedRecord m_record;
};
