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
