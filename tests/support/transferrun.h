#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Document;
class ITransfer;

// What a transfer job reported while it ran, in arrival order.
struct TransferRun
{
    bool finished = false;
    bool ok = false;
    QStringList steps;  // Message2 texts, a repeated text (start and end line) kept once
    QStringList lines;  // Message1 texts
    QStringList progress; // Message1 as "<text> <current>/<total>"
    // "<level> <name>: <message>", followed by " [<status>]" for a transport failure.
    QStringList errors;
    int highestLevel = 0;

    // The errors of one level.
    QStringList errorsAt(int level) const;
};

// Starts the job and serves this (GUI) thread's events, so that the network access point
// and the job's blocking calls onto the document's thread keep going, until the job's
// thread has ended or timeoutMs has passed (then an error line says so). whileRunning, when
// given, runs once the job has started.
TransferRun runTransfer(ITransfer *job, int timeoutMs = 60000, const std::function<void()> &whileRunning = {});

// Saves the document to a new project file at path, as "Save as" does; true when it did.
bool saveToFile(Document *document, const QString &path);
