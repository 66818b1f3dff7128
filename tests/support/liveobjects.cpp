/*
 * Puts its own callbacks into QtCore's object hooks for as long as an instance lives, keeps the
 * objects seen in a mutex-guarded set and passes each call on to the hook installed before.
 */
#include "support/liveobjects.h"

#include <QCoreApplication>
#include <QEvent>

// QtCore's hook table (qhooks_p.h), read by debugging tools: slot 3 is called from every
// QObject constructor, slot 4 from every destructor.
extern quintptr Q_CORE_EXPORT qtHookData[];

namespace {
constexpr int kAddQObject = 3;
constexpr int kRemoveQObject = 4;
using Callback = void (*)(QObject *);
}

LiveObjects *LiveObjects::s_current = nullptr;

LiveObjects::LiveObjects()
{
    Q_ASSERT(!s_current);
    s_current = this;
    m_previousAdd = qtHookData[kAddQObject];
    m_previousRemove = qtHookData[kRemoveQObject];
    qtHookData[kAddQObject] = reinterpret_cast<quintptr>(&LiveObjects::onAdd);
    qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(&LiveObjects::onRemove);
}

LiveObjects::~LiveObjects()
{
    qtHookData[kAddQObject] = m_previousAdd;
    qtHookData[kRemoveQObject] = m_previousRemove;
    s_current = nullptr;
}

QList<QObject *> LiveObjects::alive()
{
    // Pending deletions run before the lock is taken, because they end in onRemove, which locks
    // the same mutex.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QMutexLocker lock(&m_mutex);
    return m_objects.values();
}

void LiveObjects::onAdd(QObject *object)
{
    LiveObjects *self = s_current;
    if (!self)
        return;
    {
        QMutexLocker lock(&self->m_mutex);
        // Only the pointer is stored: the derived class is not constructed yet, so its type is
        // tested later, in count.
        self->m_objects.insert(object);
    }
    if (self->m_previousAdd)
        reinterpret_cast<Callback>(self->m_previousAdd)(object);
}

void LiveObjects::onRemove(QObject *object)
{
    LiveObjects *self = s_current;
    if (!self)
        return;
    {
        QMutexLocker lock(&self->m_mutex);
        // Objects older than the hooks are not in the set, and removing them changes nothing.
        self->m_objects.remove(object);
    }
    if (self->m_previousRemove)
        reinterpret_cast<Callback>(self->m_previousRemove)(object);
}
