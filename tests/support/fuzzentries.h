#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class Document;
class TDOASchedule;

// The readers of outside input that the fuzz targets under fuzz/ drive, one function per
// target, each taking one input as bytes and throwing everything away afterwards. The
// replay test runs the inputs kept under tests/fixtures/fuzz/ through the same functions,
// and an inspector, when given, sees the result before it goes.
//
// Call prepare() once the QApplication exists.
namespace FuzzEntries {

void prepare();

// The targets by name ("projectfile", "member", ...), as fuzz/ and the fixtures name them.
QStringList targetNames();
// Runs one input through the named target; false for an unknown name.
bool run(const QString &target, const QByteArray &input);

// A project file opened by the load job into a fresh document, which the save job then
// writes to a new file. Input starting with "PK" is the file's bytes; otherwise lines
// "== <member name>" split it into the members of an archive built around them.
void projectFile(const QByteArray &input, const std::function<void(Document *)> &inspect = {});

// One member of a project file through its reader: the first line names the member
// ("win_anchors.json", "tdoa/schedules.json", ...), the rest is its content. Every item
// read is collected back into its file form, which the inspector sees.
void member(const QByteArray &input, const std::function<void(const QJsonObject &)> &inspect = {});

// A schedule's text form read into a version-1 schedule (a "#version" line switches), then
// written back and read again; in the TDOA model a connector of each dimension is inserted
// under the schedule's own version (then the inspector sees it), under the other version
// and under its own again.
void scheduleText(const QByteArray &input, const std::function<void(TDOASchedule *)> &inspect = {});

// Stream text frames, one a line, to the stream client a document opens for itself (to an
// address that refuses, so nothing else arrives), with every consumer of a frame attached:
// the nodes model and the document, the parameter loader, the range loader and the
// sniffer's raw view. The document's nodes model holds an anchor on its node and a
// trackable on its tag; the TDOA panel shows the live schedule of version 1 (the inspector
// sees the document then), then version 2; the frames then come again with the panel
// comparing a planned schedule with them.
void streamFrames(const QByteArray &input, const std::function<void(Document *)> &inspect = {});

// Answers of the server to the REST client. The first line names the call, the rest is the
// body the simulated server answers its first request with:
// - the account calls "login", "companies", "projects", "access_company", "wshost",
//   "packages", and "neighbors";
// - a collection read by a download ("locations", "anchors", "tdoa/schedules", ...), every
//   item read collected back into its update form, which the inspector sees;
// - "insert <collection>", "update <collection>", "delete <collection>" with one item of
//   that collection; "open anchor_assoc", "close anchor_assoc", "open track_assoc",
//   "close track_assoc"; "write tdoa/settings".
// "download" runs a whole download job instead: sections "== <collection>" below it are
// the answers to those reads, the other reads get the simulated project.
void serverAnswer(const QByteArray &input, const std::function<void(const QJsonObject &)> &inspect = {});

// A firmware file opened for the over-the-air update, then judged against a node and shown
// in the file panel. Input starting with "PK" is a ".fw" package; input of "== <member
// name>" lines is built into a package around those members; anything else is an image.
// The inspector sees the record the load left.
void firmwareFile(const QByteArray &input, const std::function<void(const QVariantMap &)> &inspect = {});

// Text read from a radio sniffer's serial port, cut into lines and decoded as the sniffer
// console does (records of every line, link quality, range exchanges); the bytes are also
// decoded as one radio frame on their own, through every reader of the frame decoder.
void snifferLine(const QByteArray &input);
// A CSV file's bytes read into lines as an import reads them (by byte-order mark, UTF-8 or
// Windows-1252), each line split with a comma, a semicolon and a tab; every field must
// read back unchanged after quoting (the process aborts when one does not).
void csvFile(const QByteArray &input);

// The bytes a connection sends to the simulated server, parsed request by request; each
// complete request is carried out against a fresh test account.
void simRequest(const QByteArray &input);

// A node-parameter schema file, as the user picks one, loaded and parsed.
void parameterSchema(const QByteArray &input);

// What is remembered of servers and logins: the first line names the file, "credentials"
// (the saved passwords' file), "recent" or "legacy" (the settings blob of this version or of
// older ones); the rest is its content. It is read, changed, written back and read again.
void recentData(const QByteArray &input);

// The device-type table "cbids.json", read from the working folder; every identifier it
// lists is looked up, and a few it does not.
void deviceTable(const QByteArray &input);

} // namespace FuzzEntries
