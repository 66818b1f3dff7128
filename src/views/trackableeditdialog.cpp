/*
 * Edits one trackable, existing or new, together with the tag associated with it. initControls()
 * copies the values into the widgets, correcting combinations of type, category and stationary on
 * the way; the change handlers then keep dependent fields in step. Nothing is written to the
 * trackable before accept(), which first runs both checks, then stores the values, hands the
 * trackable to the nodes model and finally changes the association. A new trackable belongs to the
 * dialog until then, and reject() discards it.
 */
#include "views/trackableeditdialog.h"

#include "ui_trackableeditdialog.h"

#include "common/promptservice.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/position.h"
#include "document/sublocation.h"
#include "document/trackableobject.h"
#include "document/uniquename.h"
#include "views/tracktypedelegate.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kUid = QStringLiteral("uid");
const QString kName = QStringLiteral("name");
const QString kType = QStringLiteral("type");
const QString kCategory = QStringLiteral("category");
const QString kInterval = QStringLiteral("position_update_interval");
const QString kHeight = QStringLiteral("default_height");
const QString kSlId = QStringLiteral("sl_id");
const QString kNav = QStringLiteral("NAV");
const QString kAsset = QStringLiteral("ASSET");
const QString kPerson = QStringLiteral("PERSON");
const QString kUnspecified = QStringLiteral("UNSPECIFIED");
const QString kWinNode = QStringLiteral("WIN");

// The order here is the order in the category box. A category outside the list is shown as
// UNSPECIFIED.
const QStringList &categoryKeys()
{
    static const QStringList keys{kPerson, QStringLiteral("VEHICLE"), kAsset, kUnspecified};
    return keys;
}

// The update intervals offered, in seconds, with their texts.
struct IntervalStep
{
    const char *text;
    double seconds;
};
// Kept ascending with 0 first: updateInterval() selects index 0 for "None" and finds the place of
// a foreign value by the first larger step.
const IntervalStep kIntervals[] = {{QT_TRANSLATE_NOOP("TrackableEditDialog", "None"), 0.0},
                                   {"0.25s", 0.25},
                                   {"0.5s", 0.5},
                                   {"1s", 1.0},
                                   {"2s", 2.0},
                                   {"5s", 5.0},
                                   {"10s", 10.0}};

} // namespace

TrackableEditDialog::TrackableEditDialog(QWidget *parent, TrackableObject *trackable)
    : QDialog(parent)
    , ui(new Ui::TrackableEditDialog)
    , m_document(DocumentsManager::Instance()->getCurrentDocument())
    , m_trackable(trackable)
{
    ui->setupUi(this);
    // A null trackable asks for a new one. m_created owns it, while m_trackable points to the
    // edited object in both cases, so the rest of the code need not tell them apart.
    if (!m_trackable) {
        m_created = std::make_unique<TrackableObject>();
        m_trackable = m_created.get();
        setWindowTitle(tr("New Trackable"));
    }
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    initControls();
}

TrackableEditDialog::~TrackableEditDialog()
{
    delete ui;
}

void TrackableEditDialog::initControls()
{
    // Without a document the boxes stay empty, and accept() then ends as a reject().
    if (!m_document)
        return;
    NodesModel *nodes = m_document->getNodesModel();

    QString type = m_trackable->getType();
    if (!TrackTypeDelegate::typeKeys().contains(type))
        type = kNav;
    QString category = m_trackable->getCategory();
    if (!categoryKeys().contains(category))
        category = kUnspecified;
    bool stationary = m_trackable->isStationary();
    double interval = m_trackable->value(kInterval, TrackableObject::DefaultUpdateInterval).toDouble();

    // What the server accepts for the type and category; shown now, written on OK.
    if (type == kAsset) {
        category = kAsset;
        stationary = false;
        interval = 0.0;
    } else if (category == kAsset) {
        category = kUnspecified;
        stationary = false;
    } else if (category == kPerson) {
        stationary = false;
    }

    QString name = m_trackable->getName().trimmed();
    if (name.isEmpty())
        name = findUniqueName(nodes->getAllTracks(), m_trackable, kName, tr("New trackable"), true);
    ui->input_name->setText(name);

    for (const QString &key : TrackTypeDelegate::typeKeys())
        ui->input_type->addItem(TrackableObject::getTypes().value(key), key);
    ui->input_type->setCurrentIndex(ui->input_type->findData(type));
    m_currentType = type;
    // Connected only once the box is filled and set: the first item added becomes current and
    // emits the signal, which would run onTypeChanged() on a half-built dialog.
    connect(ui->input_type, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TrackableEditDialog::onTypeChanged);

    for (const QString &key : categoryKeys())
        ui->input_category->addItem(TrackableObject::getCategories().value(key), key);
    ui->input_category->setCurrentIndex(ui->input_category->findData(category));

    // Comes before updateInterval(), which reads the type box and this check box to decide whether
    // an interval may be chosen at all.
    updateStationary(stationary);

    for (const IntervalStep &step : kIntervals)
        ui->input_interval->addItem(tr(step.text), step.seconds);
    updateInterval(interval);

    // Stored in thousandths of the unit shown: 1500 appears as 1.5, and accept() multiplies back.
    ui->input_height->setValue(m_trackable->value(kHeight, TrackableObject::DefaultDefaultHeight).toDouble() / 1000.0);

    connect(ui->input_mac, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TrackableEditDialog::onMacChanged);
    // Tags that are free, and this trackable's own; a "WIN" node never sits on a trackable.
    DataNode *own = m_trackable->getChildNode();
    QList<DataNode *> offered;
    for (DataNode *node : nodes->getAllNodes()) {
        if (node->isDeleted() || node->getType() == kWinNode)
            continue;
        if (!node->parent() || node == own)
            offered.append(node);
    }
    std::stable_sort(offered.begin(), offered.end(),
                     [](const DataNode *a, const DataNode *b) { return a->getMac() < b->getMac(); });
    {
        // The first item added would become current and fill the tag's fields unasked. The index
        // goes back to -1 so that selecting the own tag below is a real change, even at index 0,
        // and runs onMacChanged().
        const QSignalBlocker quiet(ui->input_mac);
        for (const DataNode *node : qAsConst(offered))
            ui->input_mac->addItem(node->getMac(), node->getString(kUid));
        ui->input_mac->setCurrentIndex(-1);
    }
    ui->assoc_box->setChecked(own != nullptr);
    if (own)
        ui->input_mac->setCurrentIndex(ui->input_mac->findData(own->getString(kUid)));
}

// Does not touch the interval, so callers follow it with updateInterval().
void TrackableEditDialog::updateStationary(bool stationary)
{
    ui->input_stationary->setChecked(stationary);
    ui->input_stationary->setText(stationary ? tr("Yes") : tr("No"));
}

void TrackableEditDialog::updateInterval(double seconds)
{
    QComboBox *box = ui->input_interval;
    // An asset or a stationary trackable has no interval: the box is locked on "None", whatever
    // value was passed.
    if (ui->input_type->currentData().toString() == kAsset || ui->input_stationary->isChecked()) {
        box->setCurrentIndex(0);
        box->setEnabled(false);
        return;
    }
    box->setEnabled(true);
    // Becomes the index of the first larger step, or the end when there is none. 3 s goes in
    // before "5s" at index 5; 20 s is appended after "10s".
    int insertAt = box->count();
    for (int i = 0; i < box->count(); ++i) {
        const double step = box->itemData(i).toDouble();
        // Exact comparison works for the offered steps, since 0.25, 0.5 and the whole numbers have
        // exact binary values.
        if (step == seconds) {
            box->setCurrentIndex(i);
            return;
        }
        if (step > seconds && insertAt == box->count())
            insertAt = i;
    }
    // An interval from elsewhere (the server, a CSV file) is kept rather than rounded to a
    // step: OK must not change what the user did not touch.
    box->insertItem(insertAt, TrackableObject::getDisplayUpdateInterval(seconds), seconds);
    box->setCurrentIndex(insertAt);
}

// Only a switch into or out of ASSET changes other fields; m_currentType supplies the previous
// type, which the signal does not carry. NAV to ASSET sets the category to ASSET and locks the
// interval on "None". Going back gives UNSPECIFIED and the default interval, not the values held
// before.
void TrackableEditDialog::onTypeChanged(int)
{
    const QString type = ui->input_type->currentData().toString();
    if (type == m_currentType)
        return;
    if (type == kAsset) {
        ui->input_category->setCurrentIndex(ui->input_category->findData(kAsset));
        updateStationary(false);
        updateInterval(0.0);
    } else if (m_currentType == kAsset) {
        ui->input_category->setCurrentIndex(ui->input_category->findData(kUnspecified));
        updateStationary(false);
        updateInterval(TrackableObject::DefaultUpdateInterval);
    }
    m_currentType = type;
}

// Index -1 clears all the fields. A free tag has no parent to take a position from, so it shows
// its versions but an empty area and empty coordinates.
void TrackableEditDialog::onMacChanged(int index)
{
    DataNode *node = nullptr;
    if (m_document && index >= 0)
        node = m_document->getNodesModel()->findNodeByUID(ui->input_mac->itemData(index).toString());
    ui->input_sw->setText(node ? node->getParameters()->swVersion() : QString());
    ui->input_hw->setText(node ? node->getParameters()->hwVersion() : QString());
    const auto *holder = node ? dynamic_cast<const TrackableObject *>(node->parent()) : nullptr;
    updatePosition(holder ? holder->getPosition() : Position());
}

void TrackableEditDialog::updatePosition(const Position &position)
{
    const SubLocation *area = nullptr;
    if (m_document && position.contains(kSlId))
        area = m_document->getPlaceModel()->findSubLocationByUID(position.value(kSlId).toString());
    ui->input_area->setText(area ? area->getName() : QString());
    // Coordinates are shown relative to the area's origin. With no area found the offsets are 0
    // and they appear unshifted.
    const auto offset = [area](const char *key) {
        return area ? area->value(QString::fromLatin1(key), 0).toInt() : 0;
    };
    updateCoord(ui->input_x, position, "x", offset("offset_x"));
    updateCoord(ui->input_y, position, "y", offset("offset_y"));
    updateCoord(ui->input_z, position, "z", offset("offset_z"));
}

void TrackableEditDialog::updateCoord(QLineEdit *edit, const Position &position, const char *key, int offset)
{
    const QString name = QString::fromLatin1(key);
    // A missing coordinate leaves the field blank, so it cannot be taken for a real 0.000.
    if (!position.contains(name)) {
        edit->clear();
        return;
    }
    // Rounds to whole millimetres, halves upward, before converting to metres. With 12345.6 and an
    // offset of 2000: 12346, less 2000, gives "10.346".
    const double mm = std::floor(position.value(name).toDouble() + 0.5);
    edit->setText(QString::number((mm - offset) / 1000.0, 'f', 3));
}

// Null means that no association is wanted, either because the box is unchecked or because no tag
// is selected. verifyAssoc() and accept() both ask here, so the question put to the user matches
// what is then done.
DataNode *TrackableEditDialog::chosenNode() const
{
    if (!m_document || !ui->assoc_box->isChecked() || ui->input_mac->currentIndex() < 0)
        return nullptr;
    return m_document->getNodesModel()->findNodeByUID(ui->input_mac->currentData().toString());
}

// An empty name is refused outright; a duplicate is allowed once the user confirms it. Each
// refusal puts the focus back on the name field.
bool TrackableEditDialog::verifyName()
{
    const QString name = ui->input_name->text().trimmed();
    const QString title = tr("Trackable Name");
    if (name.isEmpty()) {
        ui->input_name->setFocus();
        PromptService::getInstance()->message(QMessageBox::Warning, this, title, tr("The name of trackable is empty!"),
                                              QMessageBox::Ok);
        return false;
    }
    if (m_document && !m_document->getNodesModel()->isTrackableNameUnique(m_trackable, name)) {
        const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
            QMessageBox::Warning, this, title,
            tr("A trackable with the name '%1' already exists. Would you like to continue?").arg(name),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, Qt::PlainText,
            {{QMessageBox::Yes, tr("Continue")}, {QMessageBox::No, tr("Rename")}});
        if (answer != QMessageBox::Yes) {
            ui->input_name->setFocus();
            return false;
        }
    }
    return true;
}

bool TrackableEditDialog::verifyAssoc()
{
    const DataNode *current = m_trackable->getChildNode();
    const DataNode *chosen = chosenNode();
    // A first association needs no question; only replacing or removing an existing one does.
    if (chosen == current || !current)
        return true;
    const QString text =
        chosen ? tr("Selected trackable already has association (MAC: %1)! Do you want to change association (MAC: %2)?")
                     .arg(current->getMac(), chosen->getMac())
               : tr("Do you want to remove association (MAC: %1)?").arg(current->getMac());
    return PromptService::getInstance()->message(QMessageBox::Warning, this, tr("Association"), text,
                                                 QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::NoButton,
                                                 Qt::PlainText)
           == QMessageBox::Yes;
}

void TrackableEditDialog::accept()
{
    if (!m_document) {
        reject();
        return;
    }
    // Both checks precede the first write, so a refusal leaves the trackable untouched and the
    // dialog open.
    if (!verifyName() || !verifyAssoc())
        return;
    NodesModel *nodes = m_document->getNodesModel();

    m_trackable->insert(kName, ui->input_name->text().trimmed());
    m_trackable->insert(kType, ui->input_type->currentData().toString());
    m_trackable->insert(kCategory, ui->input_category->currentData().toString());
    m_trackable->setStationary(ui->input_stationary->isChecked());
    m_trackable->insert(kInterval, ui->input_interval->currentData().toDouble());
    // Halves toward positive infinity.
    m_trackable->insert(kHeight, static_cast<int>(std::floor(ui->input_height->value() * 1000.0 + 0.5)));

    // release() ends the dialog's ownership, so neither the destructor nor reject() deletes the
    // trackable any more, while m_trackable goes on pointing to it for the steps below.
    if (m_created)
        nodes->insertTrack(m_created.release(), true);
    else
        nodes->updateTrack(m_trackable, true);
    nodes->setSelectedTrackables(this, {m_trackable});

    DataNode *current = m_trackable->getChildNode();
    DataNode *chosen = chosenNode();
    // The old tag is taken off before the new one goes on. From tag A to B both calls run, from A
    // to none only the deletion, from none to B only the creation, and an unchanged tag causes
    // neither.
    if (chosen != current) {
        if (current)
            nodes->deleteAssociation(m_trackable);
        if (chosen)
            nodes->createAssociation(m_trackable, chosen);
    }
    QDialog::accept();
}

void TrackableEditDialog::reject()
{
    // Escape and the window's close button end here as well. The pointer is cleared along with the
    // object it refers to; an existing trackable needs no undoing, since only accept() writes to
    // it.
    if (m_created) {
        m_trackable = nullptr;
        m_created.reset();
    }
    QDialog::reject();
}
