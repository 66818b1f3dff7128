#pragma once

#include <QMetaType>

// What a model tells its views about an item. Codes 1 to 3 are edits; 0, 4 and 5 only
// ask receivers to change what they show. The values travel in queued signals.
enum eNotify {
    Select = 0,  // current object or selection changed (the item, or null for none)
    Insert = 1,  // the item was added
    Remove = 2,  // the item was taken out or marked deleted; drop every pointer to it
    Update = 3,  // the item's properties changed; redraw it
    Clear = 4,   // every item was removed (sent before they are destroyed; item is null)
    Refresh = 5  // rebuild everything from the model (item is null)
};

Q_DECLARE_METATYPE(eNotify)

// Passes an edit, a clear or a refresh on to a table model that follows its items with
// insert, remove, update, clear and refresh; false for Select and unknown codes, which the
// receiver handles itself.
template <class Model, class Item>
bool forwardNotify(Model *model, eNotify code, Item *item)
{
    switch (code) {
    case Insert:
        model->insert(item);
        return true;
    case Remove:
        model->remove(item);
        return true;
    case Update:
        model->update(item);
        return true;
    case Clear:
        model->clear();
        return true;
    case Refresh:
        model->refresh();
        return true;
    default:
        return false;
    }
}
