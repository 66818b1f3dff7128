#pragma once

#include "simserver/simstate.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class Document;

// The edits of a session on the demo project and what the server holds after they were sent:
// for tests of uploads and commits that end part-way and are completed later.
namespace UploadEdits {

// The MAC of the i-th new radio node.
QString newMac(int i);

// New anchors on new radio nodes of their own (as an import makes them) on the ground floor,
// "D-anchor 1".."D-anchor n"; with everyKind also A06 dragged, A12 deleted, a new tag on a new
// node, a zone, a coverage shape and a switch of the IT diagram. False when the demo lacks
// what they need.
bool apply(Document *document, int newAnchors, bool everyKind = true);

// Every kind of item the server keeps, new: apply() with two anchors and everyKind, and a new
// site "Annex" with an area "Annex hall", its floor plan "Annex plan" (a picture of its own)
// and a TDOA schedule "Annex schedule". False when the demo lacks what they need.
bool applyEveryKind(Document *document);

// The uids of every item of the project's collections.
QSet<QString> itemUids(const SimState::Project &project);

// What the server holds, per collection: the items among knownUids by uid, the others by
// name (a new item's uid is the server's, fresh at each run), sorted, each as often as it is
// there; under "associations" the open associations as "MAC@owner name".
QMap<QString, QStringList> serverContent(const SimState::Project &project, const QSet<QString> &knownUids);

// The items whose flags still owe the server something (a change, or an association), as
// "name (flags)"; an item inserted and deleted again owes nothing.
QStringList owedItems(Document *document);

} // namespace UploadEdits
