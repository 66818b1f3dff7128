#pragma once

// Registers the document's value types for queued signals under their own names
// ("eNotify", "IProperties", "DataNode"). Call once at start-up, before any queued connection uses them.
void registerDocumentMetaTypes();
