#pragma once

#include "importexport/importthread.h"
#include "views/csvimportrun.h"

#include <QString>

#include <atomic>
#include <functional>

class NodesModel;

// How a fake import job behaves, and what it saw; shared with the test while the job runs.
struct JobScript
{
    int errors = 0;            // rows in error: prepare lists as many errors and returns their number
    int toAdd = 0;             // forecast by prepare
    int toUpdate = 0;
    bool ask = false;          // asks one association question
    int rows = 0;              // rows the job steps through, testing for a stop before each
    bool gated = false;        // waits before each row until the test lets it pass (or it is stopped)
    bool waitForBreak = false; // after its rows, runs until it is asked to stop
    std::atomic<bool> holdCheck{false}; // prepare waits while set, unless it is asked to stop
    std::atomic<bool> checkedOnGuiThread{false}; // where prepare ran last
    // Run on the GUI thread while the job runs, as a real job writes the models.
    std::function<void()> write;
    std::atomic<int> answer{-1};
    std::atomic<bool> blockedWhileRunning{false};
    std::atomic<bool> started{false};
    std::atomic<int> passes{0};   // rows the gate has let pass
    std::atomic<int> rowsDone{0}; // rows stepped through
    QString areaUid;
    QString path;

    // Lets count more rows pass the gate.
    void letPass(int count = 1) { passes += count; }
};

// An import job of the panels' kind that imports nothing: it reports its title "Importing
// Fakes", label "Fakes", the counters a test sets, and runs as its script says.
class FakeImport : public ImportThread
{
public:
    // nodes: the model whose signal blocking the job records while it runs (may be null).
    FakeImport(QObject *parent, const QString &fileName, JobScript *script, NodesModel *nodes = nullptr);

    void setCounters(int added, int updated, int deleted, int nodesAdded, int opened, int closed);

    QString getTitle() const override;
    QString getLabel(bool plural) const override;
    QPair<int, int> getRange() const override;
    int prepare(int &toAdd, int &toUpdate) override;

protected:
    void run() override;

private:
    JobScript *m_script = nullptr;
    NodesModel *m_nodes = nullptr;
};

// While it exists the panels' CSV wizard answers wizardResult with the file
// "/data/anchors.csv", and their jobs are FakeImports run by the script.
struct ImportSeams
{
    ImportSeams(int wizardResult, JobScript *script, NodesModel *nodes);
    ~ImportSeams();

    CsvImportRun::Fields fields; // as the last wizard got them
    int wizardRuns = 0;
    int jobs = 0;
};
