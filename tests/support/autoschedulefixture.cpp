/*
 * Sets up a current document whose node, place and TDOA models are filled through small helpers,
 * and records what a scheduling module signals during a run. The helpers work on the models of
 * that one document, so the objects they return should not be used once the fixture is gone. The
 * recorder is independent of the fixture: it connects to the module when constructed, and runOnce
 * then drives a run whose signals land in its lists in order of arrival.
 */
#include "support/autoschedulefixture.h"

#include "autoschedule/iautoschedulemodule.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "support/tdoafixture.h"

#include <QCoreApplication>

AutoScheduleFixture::AutoScheduleFixture()
    : m_document(new Document)
{
    DocumentsManager::Instance()->setCurrentDocument(m_document);
}

AutoScheduleFixture::~AutoScheduleFixture()
{
    // The manager lets go of the document before it is deleted, so it never holds a dangling
    // current document.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    delete m_document;
}

NodesModel *AutoScheduleFixture::nodes() const
{
    return m_document->getNodesModel();
}

PlaceModel *AutoScheduleFixture::places() const
{
    return m_document->getPlaceModel();
}

TDOAModel *AutoScheduleFixture::tdoa() const
{
    return m_document->getTDOAModel();
}

Anchor *AutoScheduleFixture::addAnchor(const QString &uid, double xMm, double yMm, const QString &areaUid)
{
    Anchor *anchor = TDOAFixture::addAnchor(*nodes(), uid);
    anchor->insert(QStringLiteral("loc_x"), xMm);
    anchor->insert(QStringLiteral("loc_y"), yMm);
    if (!areaUid.isEmpty())
        anchor->setSubLocationUID(areaUid);
    return anchor;
}

void AutoScheduleFixture::addAnchors(const QString &layout)
{
    for (const QString &entry : layout.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // For "A 0 0; B 50000 0" the second entry arrives as " B 50000 0"; without simplified()
        // its leading space would make the first field empty. Each entry needs all three fields,
        // since at() does not tolerate a missing one, and a coordinate that is not a number
        // becomes 0.
        const QStringList fields = entry.simplified().split(QLatin1Char(' '));
        addAnchor(fields.at(0), fields.at(1).toDouble(), fields.at(2).toDouble());
    }
}

Location *AutoScheduleFixture::addSite(const QString &name)
{
    Location *site = places()->insertLocation();
    site->insert(QStringLiteral("name"), name);
    return site;
}

SubLocation *AutoScheduleFixture::addArea(Location *site, const QString &name)
{
    SubLocation *area = places()->insertSubLocation(site);
    area->insert(QStringLiteral("name"), name);
    return area;
}

TDOASchedule *AutoScheduleFixture::addSchedule(const QString &name, bool select)
{
    auto *schedule = new TDOASchedule;
    schedule->setName(name);
    // The version is taken once, here, so a test that wants another TDOA version has to set it on
    // the model before adding the schedule.
    schedule->setTDOAVersion(tdoa()->getTDOAVersion());
    tdoa()->insertSchedule(schedule);
    if (select)
        tdoa()->selectSchedule(schedule);
    return schedule;
}

TDOAScheduleItem *AutoScheduleFixture::connect(TDOASchedule *schedule, const QString &src, const QString &dst,
                                               int dimension, const QString &slot)
{
    // The helper takes the slot before the dimension, the reverse of the order here.
    return TDOAFixture::addConnector(*schedule, src, dst, slot, dimension);
}

ModuleRecorder::ModuleRecorder(IAutoScheduleModule *module)
    : module(module)
{
    // Passing this as the context makes each lambda run in the recorder's thread, which is why the
    // lists need no lock, and drops the connections when the recorder is destroyed.
    QObject::connect(module, &IAutoScheduleModule::Started, this,
                     [this](int maximum) { events.append(QStringLiteral("Started %1").arg(maximum)); });
    QObject::connect(module, &IAutoScheduleModule::LabelChanged, this, [this](const QString &html) {
        // Only the marker goes into events; the text of the first "Label" is labels.at(0), that of
        // the second labels.at(1), and so on.
        events.append(QStringLiteral("Label"));
        labels.append(html);
    });
    QObject::connect(module, &IAutoScheduleModule::TopicChanged, this,
                     [this](const QString &text) { events.append(QStringLiteral("Topic ") + text); });
    QObject::connect(module, &IAutoScheduleModule::StepPassed, this, [this](int value) {
        events.append(QStringLiteral("Step %1").arg(value));
        steps.append(value);
    });
    QObject::connect(module, &IAutoScheduleModule::NumberChanged, this,
                     [this](int number) { events.append(QStringLiteral("Number %1").arg(number)); });
    QObject::connect(module, &IAutoScheduleModule::Finished, this,
                     [this] { events.append(QStringLiteral("Finished")); });
}

void ModuleRecorder::runOnce()
{
    module->startRun();
    module->waitForFinished();
    // The run being over does not mean its queued signals have been handled: they wait as posted
    // events for this thread, and delivering them here completes the lists before returning.
    QCoreApplication::sendPostedEvents();
}

QStringList ModuleRecorder::withoutSteps() const
{
    QStringList result;
    for (const QString &event : events) {
        // The trailing space limits the match to step events: "Step 5" is dropped, while "Started
        // 100" and "Topic Step 1" stay.
        if (!event.startsWith(QLatin1String("Step ")))
            result.append(event);
    }
    return result;
}
