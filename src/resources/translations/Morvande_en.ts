<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About...</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>EULA</source>
        <translation>EULA</translation>
    </message>
    <message>
        <source>Server Details:</source>
        <translation>Server Details:</translation>
    </message>
    <message>
        <source>Host name:</source>
        <translation>Host name:</translation>
    </message>
    <message>
        <source>Copy &apos;Server Details&apos; to clipboard</source>
        <translation>Copy &apos;Server Details&apos; to clipboard</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Information is not available...</source>
        <translation>Information is not available...</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Installed</source>
        <translation>Installed</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Available</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Refresh list of components</source>
        <translation>Refresh list of components</translation>
    </message>
    <message>
        <source>Copyright © %1. All rights reserved.</source>
        <translation>Copyright © %1. All rights reserved.</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>About %1</translation>
    </message>
    <message>
        <source>The server ended the session: log in again to read its packages.</source>
        <translation>The server ended the session: log in again to read its packages.</translation>
    </message>
</context>
<context>
    <name>AnalyticsDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Report types:</source>
        <translation>Report types:</translation>
    </message>
    <message>
        <source>Anchor BOM</source>
        <translation>Anchor BOM</translation>
    </message>
    <message>
        <source>IT network BOM</source>
        <translation>IT network BOM</translation>
    </message>
    <message>
        <source>View BOM</source>
        <translation>View BOM</translation>
    </message>
    <message>
        <source>Export BOM</source>
        <translation>Export BOM</translation>
    </message>
</context>
<context>
    <name>AnalyticsManager</name>
    <message>
        <source>Site</source>
        <translation>Site</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Z</source>
        <translation>Z</translation>
    </message>
    <message>
        <source>Yaw</source>
        <translation>Yaw</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Project total</source>
        <translation>Project total</translation>
    </message>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>	Total number of switches:</source>
        <translation>	Total number of switches:</translation>
    </message>
    <message>
        <source>	Total number of ethernet ports:</source>
        <translation>	Total number of ethernet ports:</translation>
    </message>
    <message>
        <source>	Total number of POE injectors:</source>
        <translation>	Total number of POE injectors:</translation>
    </message>
    <message>
        <source>	Total number of splitters:</source>
        <translation>	Total number of splitters:</translation>
    </message>
    <message>
        <source>	Minimum length of the cabling estimated (m):</source>
        <translation>	Minimum length of the cabling estimated (m):</translation>
    </message>
    <message>
        <source>	Total number of segments of cables:</source>
        <translation>	Total number of segments of cables:</translation>
    </message>
    <message>
        <source>	Total number of connectors:</source>
        <translation>	Total number of connectors:</translation>
    </message>
    <message>
        <source>Anchor BOM</source>
        <translation>Anchor BOM</translation>
    </message>
    <message>
        <source>IT network BOM</source>
        <translation>IT network BOM</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>Company</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Project</translation>
    </message>
    <message>
        <source>Creation date:</source>
        <translation>Creation date:</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>CSV (*.csv);;All files (*.*)</source>
        <translation>CSV (*.csv);;All files (*.*)</translation>
    </message>
    <message>
        <source>Error, unable to open file for exporting:
&apos;%1&apos;</source>
        <translation>Error, unable to open file for exporting:
&apos;%1&apos;</translation>
    </message>
    <message>
        <source>The bill of materials is written as CSV, to:
&apos;%1&apos;</source>
        <translation>The bill of materials is written as CSV, to:
&apos;%1&apos;</translation>
    </message>
    <message>
        <source>That file already exists. Do you want to replace it?</source>
        <translation>That file already exists. Do you want to replace it?</translation>
    </message>
</context>
<context>
    <name>AnchorEditDialog</name>
    <message>
        <source>Edit Anchor</source>
        <translation>Edit Anchor</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>Locked:</source>
        <translation>Locked:</translation>
    </message>
    <message>
        <source>X (m):</source>
        <translation>X (m):</translation>
    </message>
    <message>
        <source>Y (m):</source>
        <translation>Y (m):</translation>
    </message>
    <message>
        <source>Z (m):</source>
        <translation>Z (m):</translation>
    </message>
    <message>
        <source>Use Z value as default</source>
        <translation>Use Z value as default</translation>
    </message>
    <message>
        <source>Association:</source>
        <translation>Association:</translation>
    </message>
    <message>
        <source>HW MAC:</source>
        <translation>HW MAC:</translation>
    </message>
    <message>
        <source>FW Version:</source>
        <translation>FW Version:</translation>
    </message>
    <message>
        <source>HW Version:</source>
        <translation>HW Version:</translation>
    </message>
    <message>
        <source>New Anchor</source>
        <translation>New Anchor</translation>
    </message>
    <message>
        <source>Anchor Name</source>
        <translation>Anchor Name</translation>
    </message>
    <message>
        <source>The name of anchor is empty!</source>
        <translation>The name of anchor is empty!</translation>
    </message>
    <message>
        <source>The anchor already has association with node (&apos;%1&apos;).
Do you want to change it to node (&apos;%2&apos;)?</source>
        <translation>The anchor already has association with node (&apos;%1&apos;).
Do you want to change it to node (&apos;%2&apos;)?</translation>
    </message>
    <message>
        <source>Do you want to remove association (MAC: %1)?</source>
        <translation>Do you want to remove association (MAC: %1)?</translation>
    </message>
    <message>
        <source>Association</source>
        <translation>Association</translation>
    </message>
</context>
<context>
    <name>AnchorImport</name>
    <message>
        <source>Importing Anchors</source>
        <translation>Importing Anchors</translation>
    </message>
    <message>
        <source>Anchors</source>
        <translation>Anchors</translation>
    </message>
    <message>
        <source>Anchor</source>
        <translation>Anchor</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Z</source>
        <translation>Z</translation>
    </message>
    <message>
        <source>Unknown type, allowed values are: ANCHOR, BRIDGE</source>
        <translation>Unknown type, allowed values are: ANCHOR, BRIDGE</translation>
    </message>
    <message>
        <source>Unknown type, allowed values are: 1, 4</source>
        <translation>Unknown type, allowed values are: 1, 4</translation>
    </message>
    <message>
        <source>[anchor added]</source>
        <translation>[anchor added]</translation>
    </message>
    <message>
        <source>[anchor updated]</source>
        <translation>[anchor updated]</translation>
    </message>
    <message>
        <source>[anchor skipped]</source>
        <translation>[anchor skipped]</translation>
    </message>
    <message>
        <source>Anchor name changed from</source>
        <translation>Anchor name changed from</translation>
    </message>
    <message numerus="yes">
        <source>%Ln anchors</source>
        <translation>
            <numerusform>%Ln anchor</numerusform>
            <numerusform>%Ln anchors</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AnchorTableModel</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Router</source>
        <translation>Router</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
</context>
<context>
    <name>AnchorsViewModel</name>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>The selected anchor (&apos;%1&apos;) already has association with node (&apos;%2&apos;).
Do you want to change association?</source>
        <translation>The selected anchor (&apos;%1&apos;) already has association with node (&apos;%2&apos;).
Do you want to change association?</translation>
    </message>
    <message>
        <source>Association...</source>
        <translation>Association...</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Z</source>
        <translation>Z</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>HW MAC</source>
        <translation>HW MAC</translation>
    </message>
    <message>
        <source>SW Version</source>
        <translation>SW Version</translation>
    </message>
    <message>
        <source>HW Version</source>
        <translation>HW Version</translation>
    </message>
    <message>
        <source>Sync</source>
        <translation>Sync</translation>
    </message>
    <message>
        <source>Router</source>
        <translation>Router</translation>
    </message>
</context>
<context>
    <name>AnchorsViewWidget</name>
    <message>
        <source>Show all anchors</source>
        <translation>Show all anchors</translation>
    </message>
    <message>
        <source>Importing Anchors</source>
        <translation>Importing Anchors</translation>
    </message>
    <message>
        <source>Currnet area is not selected.</source>
        <translation>Current area is not selected.</translation>
    </message>
    <message>
        <source>X (mm)</source>
        <translation>X (mm)</translation>
    </message>
    <message>
        <source>Y (mm)</source>
        <translation>Y (mm)</translation>
    </message>
    <message>
        <source>Z (mm)</source>
        <translation>Z (mm)</translation>
    </message>
    <message>
        <source>&amp;Close association</source>
        <translation>&amp;Close association</translation>
    </message>
    <message>
        <source>&amp;Delete (Del)</source>
        <translation>&amp;Delete (Del)</translation>
    </message>
    <message>
        <source>&amp;Lock</source>
        <translation>&amp;Lock</translation>
    </message>
    <message>
        <source>&amp;Unlock</source>
        <translation>&amp;Unlock</translation>
    </message>
    <message>
        <source>&amp;Refresh (F5)</source>
        <translation>&amp;Refresh (F5)</translation>
    </message>
    <message>
        <source>&amp;Import CSV</source>
        <translation>&amp;Import CSV</translation>
    </message>
    <message>
        <source>The current area &apos;%1&apos; is deleted: restore it to import anchors into it.</source>
        <translation>The current area &apos;%1&apos; is deleted: restore it to import anchors into it.</translation>
    </message>
    <message>
        <source>Rename selected anchors</source>
        <translation>Rename selected anchors</translation>
    </message>
    <message>
        <source>&amp;Show selected items</source>
        <translation>&amp;Show selected items</translation>
    </message>
    <message>
        <source>&amp;Hide selected items</source>
        <translation>&amp;Hide selected items</translation>
    </message>
</context>
<context>
    <name>ApiBase</name>
    <message>
        <source>Operation Canceled</source>
        <translation>Operation Canceled</translation>
    </message>
    <message>
        <source>Request Timeout</source>
        <translation>Request Timeout</translation>
    </message>
    <message>
        <source>Refresh user token: no document</source>
        <translation>Refresh user token: no document</translation>
    </message>
    <message>
        <source>Refresh user token: success is false</source>
        <translation>Refresh user token: success is false</translation>
    </message>
    <message>
        <source>Refresh user token: token is empty</source>
        <translation>Refresh user token: token is empty</translation>
    </message>
    <message>
        <source>%1 refused: %2</source>
        <translation>%1 refused: %2</translation>
    </message>
    <message>
        <source>The server refused the request: %1. It no longer accepts this session&apos;s log-in. Log in again (&quot;Login&quot; in the &quot;File&quot; menu) and try again.</source>
        <translation>The server refused the request: %1. It no longer accepts this session&apos;s log-in. Log in again (&quot;Login&quot; in the &quot;File&quot; menu) and try again.</translation>
    </message>
</context>
<context>
    <name>ApiEndPointsDialog</name>
    <message>
        <source>API Endpoints</source>
        <translation>API Endpoints</translation>
    </message>
    <message>
        <source>Endpoint</source>
        <translation>Endpoint</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>* - Signed items can be used to request single item by UID (api/.../{uid})</source>
        <translation>* - Signed items can be used to request single item by UID (api/.../{uid})</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Select</translation>
    </message>
</context>
<context>
    <name>ApiProject</name>
    <message>
        <source>Authorization</source>
        <translation>Authorization</translation>
    </message>
    <message>
        <source>Authorization: success is false...</source>
        <translation>Authorization: success is false...</translation>
    </message>
    <message>
        <source>Read companies</source>
        <translation>Read companies</translation>
    </message>
    <message>
        <source>Read projects</source>
        <translation>Read projects</translation>
    </message>
    <message>
        <source>Read access company</source>
        <translation>Read access company</translation>
    </message>
    <message>
        <source>WebSocket</source>
        <translation>WebSocket</translation>
    </message>
    <message>
        <source>Server host = %1</source>
        <translation>Server host = %1</translation>
    </message>
    <message>
        <source>Websocket url = %1</source>
        <translation>Websocket url = %1</translation>
    </message>
    <message>
        <source>Websocket host and server host have difference</source>
        <translation>Websocket host and server host have difference</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Read Sites</source>
        <translation>Read Sites</translation>
    </message>
    <message>
        <source>Read Areas</source>
        <translation>Read Areas</translation>
    </message>
    <message>
        <source>Read Floorplans</source>
        <translation>Read Floorplans</translation>
    </message>
    <message>
        <source>Read Anchors</source>
        <translation>Read Anchors</translation>
    </message>
    <message>
        <source>Read Trackables</source>
        <translation>Read Trackables</translation>
    </message>
    <message>
        <source>Read Nodes</source>
        <translation>Read Nodes</translation>
    </message>
    <message>
        <source>Read zones</source>
        <translation>Read zones</translation>
    </message>
    <message>
        <source>Read TDOA schedules</source>
        <translation>Read TDOA schedules</translation>
    </message>
    <message>
        <source>Read Coverage</source>
        <translation>Read Coverage</translation>
    </message>
    <message>
        <source>Read IT Diagram</source>
        <translation>Read IT Diagram</translation>
    </message>
    <message>
        <source>Read Anchor Associations</source>
        <translation>Read Anchor Associations</translation>
    </message>
    <message>
        <source>Read Trackable Associations</source>
        <translation>Read Trackable Associations</translation>
    </message>
    <message>
        <source>Open Anchor Association</source>
        <translation>Open Anchor Association</translation>
    </message>
    <message>
        <source>Open Trackable Association</source>
        <translation>Open Trackable Association</translation>
    </message>
    <message>
        <source>Close Anchor Association</source>
        <translation>Close Anchor Association</translation>
    </message>
    <message>
        <source>Close Trackable Association</source>
        <translation>Close Trackable Association</translation>
    </message>
    <message>
        <source>Read TDOA settings</source>
        <translation>Read TDOA settings</translation>
    </message>
    <message>
        <source>Parse error</source>
        <translation>Parse error</translation>
    </message>
    <message>
        <source>Write TDOA settings</source>
        <translation>Write TDOA settings</translation>
    </message>
    <message>
        <source>The server does not support the IT infrastructure feature.</source>
        <translation>The server does not support the IT infrastructure feature.</translation>
    </message>
    <message>
        <source>Please use the local file if you would like to save the changes.</source>
        <translation>Please use the local file if you would like to save the changes.</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>Support</translation>
    </message>
    <message>
        <source>Neighbors</source>
        <translation>Neighbors</translation>
    </message>
    <message>
        <source>Read Neighbors</source>
        <translation>Read Neighbors</translation>
    </message>
    <message>
        <source>Duplicate key &quot;%1&quot;: an earlier element was dropped</source>
        <translation>Duplicate key &quot;%1&quot;: an earlier element was dropped</translation>
    </message>
</context>
<context>
    <name>ApiWidget</name>
    <message>
        <source>API Widget</source>
        <translation>API Widget</translation>
    </message>
    <message>
        <source>GET:</source>
        <translation>GET:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Execution time:</source>
        <translation>Execution time:</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Data size:</source>
        <translation>Data size:</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Error: </translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>The answer is not JSON (%1 at character %2):</source>
        <translation>The answer is not JSON (%1 at character %2):</translation>
    </message>
    <message>
        <source>API request</source>
        <translation>API request</translation>
    </message>
</context>
<context>
    <name>AssociationSync</name>
    <message>
        <source>Radio node %1 is associated on the server with %2 &quot;%3&quot;, not with %4 &quot;%5&quot; as in this project. This project did not make that association, so nothing was closed and the node was not associated with &quot;%5&quot;. Update the project from the server to see the change, or move the node deliberately: free it from &quot;%3&quot; on the server, then save again.</source>
        <translation>Radio node %1 is associated on the server with %2 &quot;%3&quot;, not with %4 &quot;%5&quot; as in this project. This project did not make that association, so nothing was closed and the node was not associated with &quot;%5&quot;. Update the project from the server to see the change, or move the node deliberately: free it from &quot;%3&quot; on the server, then save again.</translation>
    </message>
    <message>
        <source>%1 &quot;%2&quot; carries radio node %3 on the server, which this project did not give it, so radio node %4 was not associated with it and nothing was closed. Update the project from the server to see the change, or move the node deliberately: free &quot;%2&quot; on the server, then save again.</source>
        <translation>%1 &quot;%2&quot; carries radio node %3 on the server, which this project did not give it, so radio node %4 was not associated with it and nothing was closed. Update the project from the server to see the change, or move the node deliberately: free &quot;%2&quot; on the server, then save again.</translation>
    </message>
</context>
<context>
    <name>AutoSaveService</name>
    <message>
        <source>The previous session ended abnormally.</source>
        <translation>The previous session ended abnormally.</translation>
    </message>
    <message>
        <source>Do you want to view the saved data with the possibility of recovering it later?</source>
        <translation>Do you want to view the saved data with the possibility of recovering it later?</translation>
    </message>
    <message>
        <source>Auto-save</source>
        <translation>Auto-save</translation>
    </message>
    <message numerus="yes">
        <source>%n sessions ended abnormally; this question is about the one saved on %1.</source>
        <translation>
            <numerusform>%n session ended abnormally; this question is about the one saved on %1.</numerusform>
            <numerusform>%n sessions ended abnormally; this question is about the one saved on %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>If you answer No, the saved data is deleted when you open a project or quit the application.</source>
        <translation>If you answer No, the saved data is deleted when you open a project or quit the application.</translation>
    </message>
    <message>
        <source>every auto-save file is held by another running copy of the application</source>
        <translation>every auto-save file is held by another running copy of the application</translation>
    </message>
    <message>
        <source>Auto-save is off: %1. Unsaved work is not kept for recovery after a crash until then; the application tries again every few seconds.</source>
        <translation>Auto-save is off: %1. Unsaved work is not kept for recovery after a crash until then; the application tries again every few seconds.</translation>
    </message>
    <message>
        <source>Auto-save works again: the unsaved work is kept in %1</source>
        <translation>Auto-save works again: the unsaved work is kept in %1</translation>
    </message>
    <message>
        <source>Recovered work, not saved yet</source>
        <translation>Recovered work, not saved yet</translation>
    </message>
    <message>
        <source>The auto-save file %1 could not be written: %2. The unsaved work is not kept for recovery after a crash until it can be; it is tried again at the next save time.</source>
        <translation>The auto-save file %1 could not be written: %2. The unsaved work is not kept for recovery after a crash until it can be; it is tried again at the next save time.</translation>
    </message>
    <message>
        <source>The auto-save lock %1 was removed while this copy ran; it is taken again.</source>
        <translation>The auto-save lock %1 was removed while this copy ran; it is taken again.</translation>
    </message>
    <message>
        <source>The auto-save lock %1 was taken by another copy while this copy ran; this copy moves to another auto-save file.</source>
        <translation>The auto-save lock %1 was taken by another copy while this copy ran; this copy moves to another auto-save file.</translation>
    </message>
</context>
<context>
    <name>AutoScheduleDialog</name>
    <message>
        <source>Auto-schedule</source>
        <translation>Auto-schedule</translation>
    </message>
    <message>
        <source>Maximum length of 1D connector (m):</source>
        <translation>Maximum length of 1D connector (m):</translation>
    </message>
    <message>
        <source>Maximum length of 2D connector (m):</source>
        <translation>Maximum length of 2D connector (m):</translation>
    </message>
    <message>
        <source>Minimum radius (m):</source>
        <translation>Minimum radius (m):</translation>
    </message>
    <message>
        <source>Slot Adjustments</source>
        <translation>Slot Adjustments</translation>
    </message>
    <message>
        <source>  Calculate slots  </source>
        <translation>  Calculate slots  </translation>
    </message>
    <message>
        <source>Maximum slot number:</source>
        <translation>Maximum slot number:</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>AutoScheduleGenerateModule</name>
    <message>
        <source>Generate</source>
        <translation>Generate</translation>
    </message>
    <message>
        <source>0D zones</source>
        <translation>0D zones</translation>
    </message>
    <message>
        <source>1D zones</source>
        <translation>1D zones</translation>
    </message>
    <message>
        <source>Renumbering</source>
        <translation>Renumbering</translation>
    </message>
</context>
<context>
    <name>AutoScheduleHandler</name>
    <message>
        <source>Previous operations have not yet been completed.</source>
        <translation>Previous operations have not yet been completed.</translation>
    </message>
    <message>
        <source>A project is selected!</source>
        <translation>A project is selected!</translation>
    </message>
    <message>
        <source>Auto-schedule</source>
        <translation>Auto-schedule</translation>
    </message>
    <message>
        <source>Connectors are generated from circle (0D) and corridor (1D) coverage layers, and the areas of this site have none. Draw a circle or a corridor layer first.</source>
        <translation>Connectors are generated from circle (0D) and corridor (1D) coverage layers, and the areas of this site have none. Draw a circle or a corridor layer first.</translation>
    </message>
    <message>
        <source>Connectors are generated from circle (0D) and corridor (1D) coverage layers, and the area has none. Draw a circle or a corridor layer first.</source>
        <translation>Connectors are generated from circle (0D) and corridor (1D) coverage layers, and the area has none. Draw a circle or a corridor layer first.</translation>
    </message>
</context>
<context>
    <name>AutoScheduleReport</name>
    <message>
        <source>No errors</source>
        <translation>No errors</translation>
    </message>
    <message>
        <source>The selected coverage segment can only be shown in the coverage editing mode. Do you want to enable this mode?</source>
        <translation>The selected coverage segment can only be shown in the coverage editing mode. Do you want to enable this mode?</translation>
    </message>
    <message>
        <source>Save report</source>
        <translation>Save report</translation>
    </message>
    <message>
        <source>PDF (*.pdf);;HTML (*.html)</source>
        <translation>PDF (*.pdf);;HTML (*.html)</translation>
    </message>
    <message>
        <source>Error, unable to open file for exporting</source>
        <translation>Error, unable to open file for exporting</translation>
    </message>
    <message numerus="yes">
        <source>%Ln Errors</source>
        <translation>
            <numerusform>%Ln Error</numerusform>
            <numerusform>%Ln Errors</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln Warnings</source>
        <translation>
            <numerusform>%Ln Warning</numerusform>
            <numerusform>%Ln Warnings</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AutoScheduleReportClass</name>
    <message>
        <source>AutoSchedule: Verification Report</source>
        <translation>Auto-schedule: verification report</translation>
    </message>
</context>
<context>
    <name>AutoSyncDialog</name>
    <message>
        <source>Generate</source>
        <translation>Generate</translation>
    </message>
    <message>
        <source>Terminate</source>
        <translation>Terminate</translation>
    </message>
    <message>
        <source>Do you want to terminate?</source>
        <translation>Do you want to terminate?</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>Finished</translation>
    </message>
    <message>
        <source>
The log is saved in the file: </source>
        <translation>
The log is saved in the file: </translation>
    </message>
    <message>
        <source>Terminated</source>
        <translation>Terminated</translation>
    </message>
    <message>
        <source>Auto Configuration</source>
        <translation>Auto Configuration</translation>
    </message>
    <message>
        <source>Would you like to identify the masters and distributors?</source>
        <translation>Would you like to identify the masters and distributors?</translation>
    </message>
    <message>
        <source>Logs</source>
        <translation>Logs</translation>
    </message>
</context>
<context>
    <name>AutoUploadTransfer</name>
    <message>
        <source>Upload auto-saved project</source>
        <translation>Upload auto-saved project</translation>
    </message>
    <message>
        <source>Upload sites...</source>
        <translation>Upload sites...</translation>
    </message>
    <message>
        <source>Upload areas...</source>
        <translation>Upload areas...</translation>
    </message>
    <message>
        <source>Upload floor plans...</source>
        <translation>Upload floor plans...</translation>
    </message>
    <message>
        <source>Upload zones</source>
        <translation>Upload zones</translation>
    </message>
    <message>
        <source>Upload anchors...</source>
        <translation>Upload anchors...</translation>
    </message>
    <message>
        <source>Upload trackables...</source>
        <translation>Upload trackables...</translation>
    </message>
    <message>
        <source>Upload nodes...</source>
        <translation>Upload nodes...</translation>
    </message>
    <message>
        <source>Upload associations...</source>
        <translation>Upload associations...</translation>
    </message>
    <message>
        <source>Upload coverage...</source>
        <translation>Upload coverage...</translation>
    </message>
    <message>
        <source>Upload IT diagram...</source>
        <translation>Upload IT diagram...</translation>
    </message>
    <message>
        <source>Upload TDOA schedules...</source>
        <translation>Upload TDOA schedules...</translation>
    </message>
    <message>
        <source>Upload TDOA settings...</source>
        <translation>Upload TDOA settings...</translation>
    </message>
    <message>
        <source>complited</source>
        <translation>completed</translation>
    </message>
    <message>
        <source>Upload zones...</source>
        <translation>Upload zones...</translation>
    </message>
    <message numerus="yes">
        <source>The changes of %Ln zones were not uploaded</source>
        <translation>
            <numerusform>The changes of %Ln zone were not uploaded</numerusform>
            <numerusform>The changes of %Ln zones were not uploaded</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BoundedTextFeed</name>
    <message numerus="yes">
        <source>(%Ln lines not shown here: they came faster than they could be shown)</source>
        <translation>
            <numerusform>(%Ln line not shown here: it came faster than it could be shown)</numerusform>
            <numerusform>(%Ln lines not shown here: they came faster than they could be shown)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>(%Ln more lines not shown here: the text is longer than this view shows at once)</source>
        <translation>
            <numerusform>(%Ln more line not shown here: the text is longer than this view shows at once)</numerusform>
            <numerusform>(%Ln more lines not shown here: the text is longer than this view shows at once)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> … [%Ln more characters]</source>
        <translation>
            <numerusform> … [%Ln more character]</numerusform>
            <numerusform> … [%Ln more characters]</numerusform>
        </translation>
    </message>
    <message>
        <source>(repeated %1 times)</source>
        <translation>(repeated %1 times)</translation>
    </message>
</context>
<context>
    <name>ClustersViewModel</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Z</source>
        <translation>Z</translation>
    </message>
    <message>
        <source>Org.Pos</source>
        <translation>Org.Pos</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Estimated</source>
        <translation>Estimated</translation>
    </message>
    <message>
        <source>Bias</source>
        <translation>Bias</translation>
    </message>
    <message>
        <source>Ranges</source>
        <translation>Ranges</translation>
    </message>
    <message>
        <source>Cluster # %1</source>
        <translation>Cluster # %1</translation>
    </message>
    <message>
        <source>%1:%2/%3:%4 (%5:%6/%7:%8)</source>
        <translation>%1:%2/%3:%4 (%5:%6/%7:%8)</translation>
    </message>
    <message>
        <source>wrong</source>
        <translation>wrong</translation>
    </message>
    <message>
        <source>used</source>
        <translation>used</translation>
    </message>
    <message>
        <source>total</source>
        <translation>total</translation>
    </message>
    <message>
        <source>neighbors</source>
        <translation>neighbors</translation>
    </message>
</context>
<context>
    <name>ClustersWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Positioning errors</source>
        <translation>Positioning errors</translation>
    </message>
    <message>
        <source>	No errors!		</source>
        <translation>	No errors!		</translation>
    </message>
</context>
<context>
    <name>CommitTransfer</name>
    <message>
        <source>Commit project: </source>
        <translation>Commit project: </translation>
    </message>
    <message>
        <source>Check projects...</source>
        <translation>Check projects...</translation>
    </message>
    <message>
        <source>Read projects</source>
        <translation>Read projects</translation>
    </message>
    <message>
        <source>Project &apos;%1&apos; no longer exists, use &apos;Save offline&apos; action if you want keep loaded project.</source>
        <translation>Project &apos;%1&apos; no longer exists, use &apos;Save offline&apos; action if you want keep loaded project.</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Project</translation>
    </message>
    <message>
        <source>Commit sites...</source>
        <translation>Commit sites...</translation>
    </message>
    <message>
        <source>Commit areas...</source>
        <translation>Commit areas...</translation>
    </message>
    <message>
        <source>Skip floorplan</source>
        <translation>Skip floorplan</translation>
    </message>
    <message>
        <source>Commit floorplans...</source>
        <translation>Commit floorplans...</translation>
    </message>
    <message>
        <source>Skip deleted area / personal: </source>
        <translation>Skip deleted area / personal: </translation>
    </message>
    <message>
        <source>Commit zones...</source>
        <translation>Commit zones...</translation>
    </message>
    <message>
        <source>Commit nodes...</source>
        <translation>Commit nodes...</translation>
    </message>
    <message>
        <source>Commit schedules...</source>
        <translation>Commit schedules...</translation>
    </message>
    <message>
        <source>Commit coverage...</source>
        <translation>Commit coverage...</translation>
    </message>
    <message>
        <source>Commit IT Infrastructure...</source>
        <translation>Commit IT Infrastructure...</translation>
    </message>
    <message>
        <source>Read associations...</source>
        <translation>Read associations...</translation>
    </message>
    <message>
        <source>Read: </source>
        <translation>Read: </translation>
    </message>
    <message>
        <source>Commit win anchors...</source>
        <translation>Commit win anchors...</translation>
    </message>
    <message>
        <source>Commit trackables...</source>
        <translation>Commit trackables...</translation>
    </message>
    <message>
        <source>Open associations...</source>
        <translation>Open associations...</translation>
    </message>
    <message>
        <source>Open WIN association: </source>
        <translation>Open WIN association: </translation>
    </message>
    <message>
        <source>Open TO association: </source>
        <translation>Open TO association: </translation>
    </message>
    <message>
        <source>Commit TDOA settings...</source>
        <translation>Commit TDOA settings...</translation>
    </message>
    <message>
        <source>Write TDOA settings</source>
        <translation>Write TDOA settings</translation>
    </message>
    <message>
        <source>Delete: </source>
        <translation>Delete: </translation>
    </message>
    <message>
        <source>Insert: </source>
        <translation>Insert: </translation>
    </message>
    <message>
        <source>Skip: </source>
        <translation>Skip: </translation>
    </message>
    <message>
        <source>Update: </source>
        <translation>Update: </translation>
    </message>
    <message>
        <source>Close association: </source>
        <translation>Close association: </translation>
    </message>
    <message>
        <source>Skip (its place is not on the server): </source>
        <translation>Skip (its place is not on the server): </translation>
    </message>
</context>
<context>
    <name>CoverageDialog</name>
    <message>
        <source>Coverage layer</source>
        <translation>Coverage layer</translation>
    </message>
    <message>
        <source>Choose a coverage dimension to begin drawing:</source>
        <translation>Choose a coverage dimension to begin drawing:</translation>
    </message>
    <message>
        <source>2D</source>
        <translation>2D</translation>
    </message>
    <message>
        <source>1D</source>
        <translation>1D</translation>
    </message>
    <message>
        <source>0D</source>
        <translation>0D</translation>
    </message>
    <message>
        <source>Exclusion</source>
        <translation>Exclusion</translation>
    </message>
    <message>
        <source>Coverage section properties:</source>
        <translation>Coverage section properties:</translation>
    </message>
    <message>
        <source>Select one shape to display properties</source>
        <translation>Select one shape to display properties</translation>
    </message>
    <message>
        <source>Dimension:</source>
        <translation>Dimension:</translation>
    </message>
    <message>
        <source>Radius:</source>
        <translation>Radius:</translation>
    </message>
    <message>
        <source>The radius for your 0D coverage</source>
        <translation>The radius for your 0D coverage</translation>
    </message>
    <message>
        <source>Connector preview</source>
        <translation>Connector preview</translation>
    </message>
    <message>
        <source>Margin (m):</source>
        <translation>Margin (m):</translation>
    </message>
    <message>
        <source>The margin (half-width) of your 1D coverage</source>
        <translation>The margin (half-width) of your 1D coverage</translation>
    </message>
    <message>
        <source>Angle (degrees):</source>
        <translation>Angle (degrees):</translation>
    </message>
    <message>
        <source>Common properties:</source>
        <translation>Common properties:</translation>
    </message>
    <message>
        <source>Max connector length (m):</source>
        <translation>Max connector length (m):</translation>
    </message>
    <message>
        <source>1D:</source>
        <translation>1D:</translation>
    </message>
    <message>
        <source>2D:</source>
        <translation>2D:</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Finish drawing</source>
        <translation>Finish drawing</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Would you like to keep the changes?</source>
        <translation>Would you like to keep the changes?</translation>
    </message>
    <message>
        <source>A coverage shape is still being drawn. Do you want to discard it?</source>
        <translation>A coverage shape is still being drawn. Do you want to discard it?</translation>
    </message>
    <message>
        <source>Connectors preview</source>
        <translation>Connectors preview</translation>
    </message>
    <message>
        <source>Delete selected layouts</source>
        <translation>Delete selected layouts</translation>
    </message>
</context>
<context>
    <name>CoverageManager</name>
    <message>
        <source>&amp;Add new shape</source>
        <translation>&amp;Add new shape</translation>
    </message>
    <message>
        <source>Delete shape</source>
        <translation>Delete shape</translation>
    </message>
    <message>
        <source>No shape selected!</source>
        <translation>No shape selected!</translation>
    </message>
    <message>
        <source>Delete vertices</source>
        <translation>Delete vertices</translation>
    </message>
    <message>
        <source>No vertex selected!</source>
        <translation>No vertex selected!</translation>
    </message>
    <message>
        <source>You cannot delete vertices of multiple shapes. Please select only one shape to proceed.</source>
        <translation>You cannot delete vertices of multiple shapes. Please select only one shape to proceed.</translation>
    </message>
    <message>
        <source>You cannot delete selected vertex!</source>
        <translation>You cannot delete selected vertex!</translation>
    </message>
    <message>
        <source>You cannot delete selected vertices!</source>
        <translation>You cannot delete selected vertices!</translation>
    </message>
    <message>
        <source>Selected coverage shape (%1) cannot have fewer than %2 vertices.</source>
        <translation>Selected coverage shape (%1) cannot have fewer than %2 vertices.</translation>
    </message>
    <message>
        <source>Would you like to remove selected vertex?</source>
        <translation>Would you like to remove selected vertex?</translation>
    </message>
    <message>
        <source>Would you like to remove %1 selected vertices?</source>
        <translation>Would you like to remove %1 selected vertices?</translation>
    </message>
    <message>
        <source>No shape is copied!</source>
        <translation>No shape is copied!</translation>
    </message>
    <message>
        <source>Error joining layers</source>
        <translation>Error joining layers</translation>
    </message>
    <message>
        <source>Add new shape</source>
        <translation>Add new shape</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the selected coverage shapes?</source>
        <translation>Are you sure you want to delete the selected coverage shapes?</translation>
    </message>
    <message>
        <source>Cut shapes</source>
        <translation>Cut shapes</translation>
    </message>
    <message>
        <source>Copy shapes</source>
        <translation>Copy shapes</translation>
    </message>
    <message>
        <source>Paste shapes</source>
        <translation>Paste shapes</translation>
    </message>
</context>
<context>
    <name>CoverageModel</name>
    <message>
        <source>Select two or more layers</source>
        <translation>Select two or more layers</translation>
    </message>
    <message>
        <source>0D layers cannot be combined</source>
        <translation>0D layers cannot be combined</translation>
    </message>
    <message>
        <source>Unknown layer type used when joining</source>
        <translation>Unknown layer type used when joining</translation>
    </message>
    <message>
        <source>1D and 2D layers cannot be combined</source>
        <translation>1D and 2D layers cannot be combined</translation>
    </message>
    <message>
        <source>1D and Exclusion layers cannot be combined</source>
        <translation>1D and Exclusion layers cannot be combined</translation>
    </message>
    <message>
        <source>No layer to join selected</source>
        <translation>No layer to join selected</translation>
    </message>
    <message>
        <source>The layers cannot be joined because they do not intersect</source>
        <translation>The layers cannot be joined because they do not intersect</translation>
    </message>
    <message>
        <source>Unable to join layers</source>
        <translation>Unable to join layers</translation>
    </message>
    <message>
        <source>Unable to join the layers</source>
        <translation>Unable to join the layers</translation>
    </message>
</context>
<context>
    <name>CoverageVertexDialog</name>
    <message>
        <source>Edit Coverage Shape Vertex</source>
        <translation>Edit Coverage Shape Vertex</translation>
    </message>
    <message>
        <source>Coordinates of the circle center (0D):</source>
        <translation>Coordinates of the circle center (0D):</translation>
    </message>
    <message>
        <source>Coordinates of the selected vertex (#%1):</source>
        <translation>Coordinates of the selected vertex (#%1):</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X:</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
</context>
<context>
    <name>DataNode</name>
    <message numerus="yes">
        <source>%Ln seconds</source>
        <translation>
            <numerusform>%Ln second</numerusform>
            <numerusform>%Ln seconds</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln minutes</source>
        <translation>
            <numerusform>%Ln minute</numerusform>
            <numerusform>%Ln minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln hours</source>
        <translation>
            <numerusform>%Ln hour</numerusform>
            <numerusform>%Ln hours</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln days</source>
        <translation>
            <numerusform>%Ln day</numerusform>
            <numerusform>%Ln days</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DeletedArea</name>
    <message>
        <source>The current area &apos;%1&apos; is deleted: restore it to add anything to it.</source>
        <translation>The current area &apos;%1&apos; is deleted: restore it to add anything to it.</translation>
    </message>
</context>
<context>
    <name>DocWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Site/Area:</source>
        <translation>Site/Area:</translation>
    </message>
</context>
<context>
    <name>Document</name>
    <message>
        <source>Floor plan image %1 not received: %2</source>
        <translation>Floor plan image %1 not received: %2</translation>
    </message>
    <message>
        <source>empty reply</source>
        <translation>empty reply</translation>
    </message>
    <message>
        <source>The server ended the session of project &quot;%1&quot;: %2</source>
        <translation>The server ended the session of project &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>The session of project &quot;%1&quot; is open again</source>
        <translation>The session of project &quot;%1&quot; is open again</translation>
    </message>
    <message>
        <source>the stream refused its credentials (%1)</source>
        <translation>the stream refused its credentials (%1)</translation>
    </message>
    <message>
        <source>the stream refused its credentials (%1), and the token refresh failed: %2</source>
        <translation>the stream refused its credentials (%1), and the token refresh failed: %2</translation>
    </message>
</context>
<context>
    <name>DownloadTransfer</name>
    <message>
        <source>Downloading project: </source>
        <translation>Downloading project: </translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Downloading</translation>
    </message>
    <message>
        <source>Sites</source>
        <translation>Sites</translation>
    </message>
    <message>
        <source>Areas</source>
        <translation>Areas</translation>
    </message>
    <message>
        <source>Parent (location) is not found</source>
        <translation>Parent (location) is not found</translation>
    </message>
    <message>
        <source>Floorplans</source>
        <translation>Floorplans</translation>
    </message>
    <message>
        <source>Anchors</source>
        <translation>Anchors</translation>
    </message>
    <message>
        <source>Trackables</source>
        <translation>Trackables</translation>
    </message>
    <message>
        <source>Associations</source>
        <translation>Associations</translation>
    </message>
    <message>
        <source>Nodes</source>
        <translation>Nodes</translation>
    </message>
    <message>
        <source>Association: Node (MAC: %1) is not found</source>
        <translation>Association: Node (MAC: %1) is not found</translation>
    </message>
    <message>
        <source>Zones</source>
        <translation>Zones</translation>
    </message>
    <message>
        <source>Coverage</source>
        <translation>Coverage</translation>
    </message>
    <message>
        <source>Parent (area) is not found</source>
        <translation>Parent (area) is not found</translation>
    </message>
    <message>
        <source>IT Infrastructure</source>
        <translation>IT Infrastructure</translation>
    </message>
    <message>
        <source>TDOA Schedules</source>
        <translation>TDOA Schedules</translation>
    </message>
    <message>
        <source>TDOA Settings</source>
        <translation>TDOA Settings</translation>
    </message>
    <message>
        <source>Read TDOA settings</source>
        <translation>Read TDOA settings</translation>
    </message>
    <message>
        <source>Parameters Configuration</source>
        <translation>Parameters Configuration</translation>
    </message>
</context>
<context>
    <name>EulaDialog</name>
    <message>
        <source>Morvande</source>
        <translation>Morvande</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>FileConnector</name>
    <message>
        <source>member &apos;%1&apos; is not JSON (%2 at byte %3)</source>
        <translation>member &apos;%1&apos; is not JSON (%2 at byte %3)</translation>
    </message>
    <message>
        <source>the file cannot be opened (%1)</source>
        <translation>the file cannot be opened (%1)</translation>
    </message>
    <message>
        <source>the file cannot be read (%1)</source>
        <translation>the file cannot be read (%1)</translation>
    </message>
    <message>
        <source>not a project file (no zip archive)</source>
        <translation>not a project file (no zip archive)</translation>
    </message>
    <message>
        <source>member &apos;%1&apos; is missing</source>
        <translation>member &apos;%1&apos; is missing</translation>
    </message>
    <message>
        <source>member &apos;%1&apos; is a folder</source>
        <translation>member &apos;%1&apos; is a folder</translation>
    </message>
    <message>
        <source>member &apos;%1&apos; is encrypted</source>
        <translation>member &apos;%1&apos; is encrypted</translation>
    </message>
    <message>
        <source>member &apos;%1&apos; is larger than this application reads (%2 bytes)</source>
        <translation>member &apos;%1&apos; is larger than this application reads (%2 bytes)</translation>
    </message>
    <message>
        <source>compressed size above the limit</source>
        <translation>compressed size above the limit</translation>
    </message>
    <message>
        <source>local header outside the file</source>
        <translation>local header outside the file</translation>
    </message>
    <message>
        <source>damaged local header</source>
        <translation>damaged local header</translation>
    </message>
    <message>
        <source>truncated</source>
        <translation>truncated</translation>
    </message>
    <message>
        <source>cannot be inflated</source>
        <translation>cannot be inflated</translation>
    </message>
    <message>
        <source>damaged deflate data</source>
        <translation>damaged deflate data</translation>
    </message>
    <message>
        <source>size does not match the directory</source>
        <translation>size does not match the directory</translation>
    </message>
    <message>
        <source>checksum mismatch</source>
        <translation>checksum mismatch</translation>
    </message>
    <message>
        <source>the file is damaged or incomplete (its zip directory cannot be read)</source>
        <translation>the file is damaged or incomplete (its zip directory cannot be read)</translation>
    </message>
    <message>
        <source>member &apos;%1&apos; uses a compression method this application does not read: %2</source>
        <translation>member &apos;%1&apos; uses a compression method this application does not read: %2</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>the file is empty</translation>
    </message>
</context>
<context>
    <name>FloorplanUploadImageHandler</name>
    <message>
        <source>Open File</source>
        <translation>Open File</translation>
    </message>
    <message>
        <source>All images</source>
        <translation>All images</translation>
    </message>
    <message>
        <source>JPEG image</source>
        <translation>JPEG image</translation>
    </message>
    <message>
        <source>PNG image</source>
        <translation>PNG image</translation>
    </message>
    <message>
        <source>BMP image</source>
        <translation>BMP image</translation>
    </message>
    <message>
        <source>GIF image</source>
        <translation>GIF image</translation>
    </message>
    <message>
        <source>Cannot open file</source>
        <translation>Cannot open file</translation>
    </message>
    <message>
        <source>Cannot load image</source>
        <translation>Cannot load image</translation>
    </message>
    <message>
        <source>Error: file is larger than 512 MB</source>
        <translation>Error: file is larger than 512 MB</translation>
    </message>
    <message>
        <source>Error: file is empty</source>
        <translation>Error: file is empty</translation>
    </message>
</context>
<context>
    <name>GraphicsAnchorItem</name>
    <message>
        <source>LQI</source>
        <translation>LQI</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Idle</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Inactivity</source>
        <translation>Inactivity</translation>
    </message>
    <message>
        <source>Locked</source>
        <translation>Locked</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Sync Config</source>
        <translation>Sync Config</translation>
    </message>
    <message>
        <source>Router</source>
        <translation>Router</translation>
    </message>
    <message>
        <source>Rx</source>
        <translation>Rx</translation>
    </message>
    <message>
        <source>Tx</source>
        <translation>Tx</translation>
    </message>
    <message>
        <source> </source>
        <translation> </translation>
    </message>
    <message>
        <source>The selected anchor (&apos;%1&apos;) already has association with node (&apos;%2&apos;).
Do you want to change association?</source>
        <translation>The selected anchor (&apos;%1&apos;) already has association with node (&apos;%2&apos;).
Do you want to change association?</translation>
    </message>
    <message>
        <source>Association...</source>
        <translation>Association...</translation>
    </message>
</context>
<context>
    <name>GraphicsClusterNodeItem</name>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
</context>
<context>
    <name>GraphicsClusterRangeItem</name>
    <message>
        <source>Node 1</source>
        <translation>Node 1</translation>
    </message>
    <message>
        <source>Node 2</source>
        <translation>Node 2</translation>
    </message>
    <message>
        <source>Range (m)</source>
        <translation>Range (m)</translation>
    </message>
    <message>
        <source>Bias (m)</source>
        <translation>Bias (m)</translation>
    </message>
</context>
<context>
    <name>GraphicsCommunicateItem</name>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>LQI</source>
        <translation>LQI</translation>
    </message>
    <message>
        <source>Mean</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>Elapse</source>
        <translation>Elapse</translation>
    </message>
</context>
<context>
    <name>GraphicsGhostNode</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Not associated</source>
        <translation>Not associated</translation>
    </message>
    <message>
        <source>Pos (x,y,z)</source>
        <translation>Pos (x,y,z)</translation>
    </message>
</context>
<context>
    <name>GraphicsITDiagramCableItem</name>
    <message>
        <source>Select link point 2: anchor, switch or injector</source>
        <translation>Select link point 2: anchor, switch or injector</translation>
    </message>
    <message>
        <source>Select link point 1: anchor, switch or injector</source>
        <translation>Select link point 1: anchor, switch or injector</translation>
    </message>
</context>
<context>
    <name>GraphicsITDiagramItem</name>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Errors</source>
        <translation>Errors</translation>
    </message>
</context>
<context>
    <name>GraphicsNodeBaseItem</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Not associated</source>
        <translation>Not associated</translation>
    </message>
    <message>
        <source>Pos (x,y,z)</source>
        <translation>Pos (x,y,z)</translation>
    </message>
</context>
<context>
    <name>GraphicsNodesGroupItem</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
</context>
<context>
    <name>GraphicsPotentialNode</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Estimated position</source>
        <translation>Estimated position</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Pos (x,y,z)</source>
        <translation>Pos (x,y,z)</translation>
    </message>
</context>
<context>
    <name>GraphicsScene</name>
    <message>
        <source>Anchor&apos;s position changed</source>
        <translation>Anchor&apos;s position changed</translation>
    </message>
    <message>
        <source>Do you want to change name of anchor 
&apos;%1&apos; 
to 
&apos;%2&apos;?</source>
        <translation>Do you want to change name of anchor 
&apos;%1&apos; 
to 
&apos;%2&apos;?</translation>
    </message>
    <message>
        <source>Do you want to delete selected item</source>
        <translation>Do you want to delete selected item</translation>
    </message>
    <message>
        <source>Deleting...</source>
        <translation>Deleting...</translation>
    </message>
    <message>
        <source>New anchor</source>
        <translation>New anchor</translation>
    </message>
    <message>
        <source>Anchor </source>
        <translation>Anchor </translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Refresh</translation>
    </message>
    <message>
        <source>Drop Pin</source>
        <translation>Drop Pin</translation>
    </message>
    <message>
        <source>Delete pin</source>
        <translation>Delete pin</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>other...</source>
        <translation>other...</translation>
    </message>
    <message>
        <source>Anchor</source>
        <translation>Anchor</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>Unselect</source>
        <translation>Unselect</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Lock</source>
        <translation>Lock</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>Unlock</translation>
    </message>
    <message>
        <source>Add connector</source>
        <translation>Add connector</translation>
    </message>
    <message>
        <source>&amp;Router: </source>
        <translation>&amp;Router: </translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Disabled</translation>
    </message>
    <message>
        <source>Router: Enabled</source>
        <translation>Router: Enabled</translation>
    </message>
    <message>
        <source>Router: Disabled</source>
        <translation>Router: Disabled</translation>
    </message>
    <message>
        <source>This menu item is enable when the Location Services (LSB) widget is open</source>
        <translation>This menu item is enable when the Location Services (LSB) widget is open</translation>
    </message>
    <message>
        <source>Sync role</source>
        <translation>Sync role</translation>
    </message>
    <message>
        <source>&amp;%1: %2</source>
        <translation>&amp;%1: %2</translation>
    </message>
    <message>
        <source>Sync slot:</source>
        <translation>Sync slot:</translation>
    </message>
    <message>
        <source>Sync slot</source>
        <translation>Sync slot</translation>
    </message>
    <message>
        <source>Trackable</source>
        <translation>Trackable</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>Set as installer badge</source>
        <translation>Set as installer badge</translation>
    </message>
    <message>
        <source>Unset installer badge</source>
        <translation>Unset installer badge</translation>
    </message>
    <message>
        <source>Connector</source>
        <translation>Connector</translation>
    </message>
    <message>
        <source>Swap</source>
        <translation>Swap</translation>
    </message>
    <message>
        <source>Export Floor Plan</source>
        <translation>Export Floor Plan</translation>
    </message>
    <message>
        <source>PNG (*.png);;</source>
        <translation>PNG (*.png);;</translation>
    </message>
    <message>
        <source>Cannot save the floor plan to &apos;%1&apos;.</source>
        <translation>Cannot save the floor plan to &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>Schedule status...</source>
        <translation>Schedule status...</translation>
    </message>
    <message>
        <source>Schedule is not selected!</source>
        <translation>Schedule is not selected!</translation>
    </message>
    <message>
        <source>Do you want to delete selected connector (slot: %1)?</source>
        <translation>Do you want to delete selected connector (slot: %1)?</translation>
    </message>
    <message>
        <source>New zone</source>
        <translation>New zone</translation>
    </message>
    <message>
        <source>Floor plan</source>
        <translation>Floor plan</translation>
    </message>
    <message numerus="yes">
        <source>Do you want to delete %Ln selected connectors?</source>
        <translation>
            <numerusform>Do you want to delete %Ln selected connector?</numerusform>
            <numerusform>Do you want to delete %Ln selected connectors?</numerusform>
        </translation>
    </message>
    <message>
        <source>Selected items</source>
        <translation>Selected items</translation>
    </message>
    <message>
        <source>Delete trackables</source>
        <translation>Delete trackables</translation>
    </message>
    <message>
        <source>Lock anchors</source>
        <translation>Lock anchors</translation>
    </message>
    <message>
        <source>Unlock anchors</source>
        <translation>Unlock anchors</translation>
    </message>
    <message>
        <source>Hide anchors</source>
        <translation>Hide anchors</translation>
    </message>
    <message>
        <source>Hide trackables</source>
        <translation>Hide trackables</translation>
    </message>
    <message>
        <source>Swap connectors</source>
        <translation>Swap connectors</translation>
    </message>
    <message numerus="yes">
        <source>Do you want to delete %Ln selected trackables?</source>
        <translation>
            <numerusform>Do you want to delete %Ln selected trackable?</numerusform>
            <numerusform>Do you want to delete %Ln selected trackables?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>GraphicsScheduleItem</name>
    <message>
        <source>Source</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>Destination</source>
        <translation>Destination</translation>
    </message>
    <message>
        <source>Slot</source>
        <translation>Slot</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Dimension</source>
        <translation>Dimension</translation>
    </message>
    <message>
        <source>Boundary</source>
        <translation>Boundary</translation>
    </message>
    <message>
        <source>Margin</source>
        <translation>Margin</translation>
    </message>
</context>
<context>
    <name>GraphicsTrackItem</name>
    <message>
        <source>Inactivity</source>
        <translation>Inactivity</translation>
    </message>
    <message>
        <source>Charge</source>
        <translation>Charge</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>The selected trackable (&apos;%1&apos;) already has association with node (&apos;%2&apos;).</source>
        <translation>The selected trackable (&apos;%1&apos;) already has association with node (&apos;%2&apos;).</translation>
    </message>
    <message>
        <source>Do you want to change association?</source>
        <translation>Do you want to change association?</translation>
    </message>
    <message>
        <source>Association...</source>
        <translation>Association...</translation>
    </message>
</context>
<context>
    <name>GraphicsView</name>
    <message>
        <source>Fit</source>
        <translation>Fit</translation>
    </message>
    <message>
        <source>Scroll drag mode</source>
        <translation>Scroll drag mode</translation>
    </message>
    <message>
        <source>Selection drag mode</source>
        <translation>Selection drag mode</translation>
    </message>
    <message>
        <source>X,Y (m):</source>
        <translation>X,Y (m):</translation>
    </message>
    <message>
        <source>OVERLAPPED</source>
        <translation>OVERLAPPED</translation>
    </message>
    <message>
        <source>TO/NAVIGATION: </source>
        <translation>TO/NAVIGATION: </translation>
    </message>
    <message>
        <source>WIN/ANCHOR: </source>
        <translation>WIN/ANCHOR: </translation>
    </message>
    <message>
        <source>WIN/BRIDGE: </source>
        <translation>WIN/BRIDGE: </translation>
    </message>
</context>
<context>
    <name>GridProperties</name>
    <message>
        <source>Grid properties</source>
        <translation>Grid properties</translation>
    </message>
    <message>
        <source>Grid step (m):</source>
        <translation>Grid step (m):</translation>
    </message>
    <message>
        <source>Line color:</source>
        <translation>Line color:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Line width (px):</source>
        <translation>Line width (px):</translation>
    </message>
</context>
<context>
    <name>HomeDialog</name>
    <message>
        <source>Home</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>Create a &amp;New
project file</source>
        <translation>Create a &amp;New
project file</translation>
    </message>
    <message>
        <source>Load project
from &amp;File</source>
        <translation>Load project
from &amp;File</translation>
    </message>
    <message>
        <source>Load project
from &amp;Server</source>
        <translation>Load project
from &amp;Server</translation>
    </message>
    <message>
        <source>  Recent:</source>
        <translation>  Recent:</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Clearing...</source>
        <translation>Clearing...</translation>
    </message>
    <message>
        <source>Do you want to clear recents list?</source>
        <translation>Do you want to clear recents list?</translation>
    </message>
    <message>
        <source>Open selected project</source>
        <translation>Open selected project</translation>
    </message>
    <message>
        <source>Load selected project</source>
        <translation>Load selected project</translation>
    </message>
    <message>
        <source>Create new project</source>
        <translation>Create new project</translation>
    </message>
    <message>
        <source>Open new project</source>
        <translation>Open new project</translation>
    </message>
    <message>
        <source>Load new Project</source>
        <translation>Load new Project</translation>
    </message>
    <message>
        <source>Delete selected item</source>
        <translation>Delete selected item</translation>
    </message>
    <message>
        <source>Clear recent list</source>
        <translation>Clear recent list</translation>
    </message>
</context>
<context>
    <name>IAutoScheduleModule</name>
    <message>
        <source>Auto-schedule</source>
        <translation>Auto-schedule</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source> (default)</source>
        <translation> (default)</translation>
    </message>
    <message>
        <source>Schedule:</source>
        <translation>Schedule:</translation>
    </message>
    <message>
        <source>Site:</source>
        <translation>Site:</translation>
    </message>
    <message>
        <source>Coverage segments:</source>
        <translation>Coverage segments:</translation>
    </message>
    <message>
        <source>Anchors:</source>
        <translation>Anchors:</translation>
    </message>
    <message>
        <source>Connectors:</source>
        <translation>Connectors:</translation>
    </message>
    <message>
        <source>Original max. slot number:</source>
        <translation>Original max. slot number:</translation>
    </message>
    <message>
        <source>, 0D - %1</source>
        <translation>, 0D - %1</translation>
    </message>
    <message>
        <source>, 1D - %1</source>
        <translation>, 1D - %1</translation>
    </message>
    <message>
        <source>, 2D - %1</source>
        <translation>, 2D - %1</translation>
    </message>
    <message>
        <source>Calculate slot numbers</source>
        <translation>Calculate slot numbers</translation>
    </message>
    <message>
        <source>1. Schedule item properties validation</source>
        <translation>1. Schedule item properties validation</translation>
    </message>
    <message>
        <source>2. Anchors are not included in any coverage segments</source>
        <translation>2. Anchors are not included in any coverage segments</translation>
    </message>
    <message>
        <source>3. The coverage area does not have a minimum number of anchors</source>
        <translation>3. The coverage area does not have a minimum number of anchors</translation>
    </message>
    <message>
        <source>4. Anchors are not part of any connectors</source>
        <translation>4. Anchors are not part of any connectors</translation>
    </message>
    <message>
        <source>5. Duplicates of schedule items</source>
        <translation>5. Duplicates of schedule items</translation>
    </message>
    <message>
        <source>6. The break in sequential slot numbering</source>
        <translation>6. The break in sequential slot numbering</translation>
    </message>
    <message>
        <source>7. Duplicate slot numbers</source>
        <translation>7. Duplicate slot numbers</translation>
    </message>
    <message>
        <source>Verify</source>
        <translation>Verify</translation>
    </message>
    <message>
        <source>Connector length exceeds maximum length for 1D (%1m)</source>
        <translation>Connector length exceeds maximum length for 1D (%1m)</translation>
    </message>
    <message>
        <source>Connector length exceeds maximum length for 2D (%1m)</source>
        <translation>Connector length exceeds maximum length for 2D (%1m)</translation>
    </message>
    <message>
        <source>The Source refers to a non-existent anchor</source>
        <translation>The Source refers to a non-existent anchor</translation>
    </message>
    <message>
        <source>The Source refers to a non-associated anchor</source>
        <translation>The Source refers to a non-associated anchor</translation>
    </message>
    <message>
        <source>The Source refers to an inactive anchor</source>
        <translation>The Source refers to an inactive anchor</translation>
    </message>
    <message>
        <source>The Destination refers to a non-existent anchor</source>
        <translation>The Destination refers to a non-existent anchor</translation>
    </message>
    <message>
        <source>The Destination refers to a non-associated anchor</source>
        <translation>The Destination refers to a non-associated anchor</translation>
    </message>
    <message>
        <source>The Destination refers to an inactive anchor</source>
        <translation>The Destination refers to an inactive anchor</translation>
    </message>
    <message>
        <source>The Source and Destination are the same if the Dimension is not zero</source>
        <translation>The Source and Destination are the same if the Dimension is not zero</translation>
    </message>
    <message>
        <source>The Source and Destination are not the same if the Dimension is zero</source>
        <translation>The Source and Destination are not the same if the Dimension is zero</translation>
    </message>
    <message>
        <source>Source and Destination in different areas</source>
        <translation>Source and Destination in different areas</translation>
    </message>
    <message>
        <source>The Source is used in more than 10 connectors</source>
        <translation>The Source is used in more than 10 connectors</translation>
    </message>
    <message>
        <source>The Destination is used in more than 10 connectors</source>
        <translation>The Destination is used in more than 10 connectors</translation>
    </message>
    <message>
        <source>Margin exceeds the permissible value (30m)</source>
        <translation>Margin exceeds the permissible value (30m)</translation>
    </message>
    <message>
        <source>Margin exceeds the permissible value (15m)</source>
        <translation>Margin exceeds the permissible value (15m)</translation>
    </message>
    <message>
        <source>Margin exceeds the permissible value (50m)</source>
        <translation>Margin exceeds the permissible value (50m)</translation>
    </message>
    <message>
        <source>Margin is unacceptably low(1m)</source>
        <translation>Margin is unacceptably low(1m)</translation>
    </message>
    <message>
        <source>The Margin is not proportional to 25cm</source>
        <translation>The Margin is not proportional to 25cm</translation>
    </message>
    <message>
        <source>Unused slot number: %1</source>
        <translation>Unused slot number: %1</translation>
    </message>
    <message>
        <source>Unused slot numbers in the range: %1 - %2 (%3)</source>
        <translation>Unused slot numbers in the range: %1 - %2 (%3)</translation>
    </message>
    <message>
        <source>Maximum length of 1D connector (m):</source>
        <translation>Maximum length of 1D connector (m):</translation>
    </message>
    <message>
        <source>Maximum length of 2D connector (m):</source>
        <translation>Maximum length of 2D connector (m):</translation>
    </message>
    <message>
        <source>Minimum radius (m):</source>
        <translation>Minimum radius (m):</translation>
    </message>
    <message>
        <source>Areas:</source>
        <translation>Areas:</translation>
    </message>
</context>
<context>
    <name>ITDiagramManager</name>
    <message>
        <source>Cancel (Esc)</source>
        <translation>Cancel (Esc)</translation>
    </message>
    <message>
        <source>Undo (Backspace)</source>
        <translation>Undo (Backspace)</translation>
    </message>
    <message>
        <source>&amp;Add new item</source>
        <translation>&amp;Add new item</translation>
    </message>
    <message>
        <source>No IT item selected!</source>
        <translation>No IT item selected!</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the selected IT item?</source>
        <translation>Are you sure you want to delete the selected IT item?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete %1 selected IT items?</source>
        <translation>Are you sure you want to delete %1 selected IT items?</translation>
    </message>
    <message>
        <source>Delete vertices</source>
        <translation>Delete vertices</translation>
    </message>
    <message>
        <source>No vertex selected!</source>
        <translation>No vertex selected!</translation>
    </message>
    <message>
        <source>You cannot delete vertices of multiple cable segments. Please select only one segment to proceed.</source>
        <translation>You cannot delete vertices of multiple cable segments. Please select only one segment to proceed.</translation>
    </message>
    <message>
        <source>Would you like to remove selected vertex?</source>
        <translation>Would you like to remove selected vertex?</translation>
    </message>
    <message>
        <source>Would you like to remove %1 selected vertices?</source>
        <translation>Would you like to remove %1 selected vertices?</translation>
    </message>
    <message>
        <source>Add new item</source>
        <translation>Add new item</translation>
    </message>
    <message>
        <source>Delete IT items</source>
        <translation>Delete IT items</translation>
    </message>
</context>
<context>
    <name>ITDiagramModel</name>
    <message>
        <source>Switch</source>
        <translation>Switch</translation>
    </message>
    <message>
        <source>Injector</source>
        <translation>Injector</translation>
    </message>
    <message>
        <source>Splitter</source>
        <translation>Splitter</translation>
    </message>
</context>
<context>
    <name>ITDiagramVerifyDialog</name>
    <message>
        <source>Verify IT Network</source>
        <translation>Verify IT Network</translation>
    </message>
    <message>
        <source>Before running this test, please ensure you have done the following:</source>
        <translation>Before running this test, please ensure you have done the following:</translation>
    </message>
    <message>
        <source>- Ensure you have physical access to the network that the RTLS devices will use to connect.</source>
        <translation>- Ensure you have physical access to the network that the RTLS devices will use to connect.</translation>
    </message>
    <message>
        <source>- Turn off WiFi and leave it disabled for the duration of the test.</source>
        <translation>- Turn off WiFi and leave it disabled for the duration of the test.</translation>
    </message>
    <message>
        <source>- Connect an Ethernet cable from your laptop directly to the network.</source>
        <translation>- Connect an Ethernet cable from your laptop directly to the network.</translation>
    </message>
    <message>
        <source>- Specify the RTLS server&apos;s settings.</source>
        <translation>- Specify the RTLS server&apos;s settings.</translation>
    </message>
    <message>
        <source>RTLS server connection settings:</source>
        <translation>RTLS server connection settings:</translation>
    </message>
    <message>
        <source>Server URL:</source>
        <translation>Server URL:</translation>
    </message>
    <message>
        <source>https://</source>
        <translation>https://</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Details:</source>
        <translation>Details:</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>6</source>
        <translation>6</translation>
    </message>
    <message>
        <source>7</source>
        <translation>7</translation>
    </message>
    <message>
        <source>8</source>
        <translation>8</translation>
    </message>
    <message>
        <source>Check</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>1. Check network link</source>
        <translation>1. Check network link</translation>
    </message>
    <message>
        <source>Your Ethernet cable seems to be disconnected from the network,&lt;br&gt;please check the physical wiring and re-run this test.</source>
        <translation>Your Ethernet cable seems to be disconnected from the network,&lt;br&gt;please check the physical wiring and re-run this test.</translation>
    </message>
    <message>
        <source>2. Check DHCP address assigned</source>
        <translation>2. Check DHCP address assigned</translation>
    </message>
    <message>
        <source>This network does not provide automatic IP assignment via DHCP.&lt;br&gt;Please configure a DHCP server on this subnet.&lt;br&gt;If network access control is enabled on this network, please ensure your laptop is authorized to connect to it.</source>
        <translation>This network does not provide automatic IP assignment via DHCP.&lt;br&gt;Please configure a DHCP server on this subnet.&lt;br&gt;If network access control is enabled on this network, please ensure your laptop is authorized to connect to it.</translation>
    </message>
    <message>
        <source>3. Check DNS server address is available</source>
        <translation>3. Check DNS server address is available</translation>
    </message>
    <message>
        <source>The DHCP server did not provide a DNS server address for hostname resolution.&lt;br&gt;Please configure a DNS server for this subnet.</source>
        <translation>The DHCP server did not provide a DNS server address for hostname resolution.&lt;br&gt;Please configure a DNS server for this subnet.</translation>
    </message>
    <message>
        <source>4. Check DNS responds to queries</source>
        <translation>4. Check DNS responds to queries</translation>
    </message>
    <message>
        <source>Queries to DNS server %1 are not being resolved. Please check that this server is configured to respond to clients on this subnet.&lt;br&gt;If the RTLS server was recently configured, please run this test again in 30 minutes to allow for hostname propagation.</source>
        <translation>Queries to DNS server %1 are not being resolved. Please check that this server is configured to respond to clients on this subnet.&lt;br&gt;If the RTLS server was recently configured, please run this test again in 30 minutes to allow for hostname propagation.</translation>
    </message>
    <message>
        <source>5. Check RTLS server is reachable</source>
        <translation>5. Check RTLS server is reachable</translation>
    </message>
    <message>
        <source>Port %1 on the RTLS server could not be reached,&lt;br&gt;please ensure firewall rules allow connections to the server on TCP port %1.</source>
        <translation>Port %1 on the RTLS server could not be reached,&lt;br&gt;please ensure firewall rules allow connections to the server on TCP port %1.</translation>
    </message>
    <message>
        <source>6. Check port 80 is reachable (http)</source>
        <translation>6. Check port 80 is reachable (http)</translation>
    </message>
    <message>
        <source>The Pellanor web interface could not be reached,&lt;br&gt;please ensure firewall rules allow web traffic on TCP port 80.</source>
        <translation>The Pellanor web interface could not be reached,&lt;br&gt;please ensure firewall rules allow web traffic on TCP port 80.</translation>
    </message>
    <message>
        <source>7. Check port 443 is reachable (https)</source>
        <translation>7. Check port 443 is reachable (https)</translation>
    </message>
    <message>
        <source>The Pellanor web interface could not be reached,&lt;br&gt;please ensure firewall rules allow web traffic on TCP port 443.</source>
        <translation>The Pellanor web interface could not be reached,&lt;br&gt;please ensure firewall rules allow web traffic on TCP port 443.</translation>
    </message>
    <message>
        <source>8. Check internet connectivity</source>
        <translation>8. Check internet connectivity</translation>
    </message>
    <message>
        <source>There is no internet connection</source>
        <translation>There is no internet connection</translation>
    </message>
    <message>
        <source>Successful connection</source>
        <translation>Successful connection</translation>
    </message>
    <message>
        <source>Connection failed</source>
        <translation>Connection failed</translation>
    </message>
    <message>
        <source>      Please note that this test does not guarantee that the RTLS bridge devices will successfully connect to the server. If network access control is enabled on this network, the RTLS devices will need to be whitelisted by your IT group, and there may be several other steps that must be taken to allow the devices to connect. Please work with your IT group to ensure proper access is enabled for the RTLS devices.</source>
        <translation>      Please note that this test does not guarantee that the RTLS bridge devices will successfully connect to the server. If network access control is enabled on this network, the RTLS devices will need to be whitelisted by your IT group, and there may be several other steps that must be taken to allow the devices to connect. Please work with your IT group to ensure proper access is enabled for the RTLS devices.</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>IP address or domain name not entered or entered incorrectly!</source>
        <translation>IP address or domain name not entered or entered incorrectly!</translation>
    </message>
    <message>
        <source>The system has %1 network interfaces: %2.</source>
        <translation>The system has %1 network interfaces: %2.</translation>
    </message>
    <message>
        <source>Further testing with this configuration is not possible!</source>
        <translation>Further testing with this configuration is not possible!</translation>
    </message>
</context>
<context>
    <name>ITDiagramVertexDialog</name>
    <message>
        <source>Cable segment vertex</source>
        <translation>Cable segment vertex</translation>
    </message>
    <message>
        <source>Coordinates of cable segment vertex #%1:
%2</source>
        <translation>Coordinates of cable segment vertex #%1:
%2</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X:</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
    <message>
        <source>Z:</source>
        <translation>Z:</translation>
    </message>
</context>
<context>
    <name>ITDiagramWidget</name>
    <message>
        <source>IT Infrastructure</source>
        <translation>IT Infrastructure</translation>
    </message>
    <message>
        <source>Choose an IT infrastructure item to begin drawing new item:</source>
        <translation>Choose an IT infrastructure item to begin drawing new item:</translation>
    </message>
    <message>
        <source>Switch</source>
        <translation>Switch</translation>
    </message>
    <message>
        <source>Injector</source>
        <translation>Injector</translation>
    </message>
    <message>
        <source>Splitter</source>
        <translation>Splitter</translation>
    </message>
    <message>
        <source>Cable</source>
        <translation>Cable</translation>
    </message>
    <message>
        <source>Properties:</source>
        <translation>Properties:</translation>
    </message>
    <message>
        <source>Select one item to display properties</source>
        <translation>Select one item to display properties</translation>
    </message>
    <message>
        <source>POE Switch</source>
        <translation>POE Switch</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X:</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
    <message>
        <source>Z:</source>
        <translation>Z:</translation>
    </message>
    <message>
        <source>POE Injector</source>
        <translation>POE Injector</translation>
    </message>
    <message>
        <source>Cable segment</source>
        <translation>Cable segment</translation>
    </message>
    <message>
        <source>Link point 1:</source>
        <translation>Link point 1:</translation>
    </message>
    <message>
        <source>Link point 2:</source>
        <translation>Link point 2:</translation>
    </message>
    <message>
        <source>Length (m):</source>
        <translation>Length (m):</translation>
    </message>
    <message>
        <source>Errors:</source>
        <translation>Errors:</translation>
    </message>
    <message>
        <source>color: rgb(255, 0, 0);</source>
        <translation>color: rgb(255, 0, 0);</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Save and exit</source>
        <translation>Save and exit</translation>
    </message>
</context>
<context>
    <name>ITransfer</name>
    <message>
        <source>Test duplications (%1):
</source>
        <translation>Test duplications (%1):
</translation>
    </message>
    <message>
        <source>The following sites have duplicate names</source>
        <translation>The following sites have duplicate names</translation>
    </message>
    <message>
        <source>The following areas have duplicate names</source>
        <translation>The following areas have duplicate names</translation>
    </message>
    <message>
        <source>The following floorplans have duplicate names</source>
        <translation>The following floorplans have duplicate names</translation>
    </message>
    <message>
        <source>The following anchors have duplicate names</source>
        <translation>The following anchors have duplicate names</translation>
    </message>
    <message>
        <source>The following trackables have duplicate names</source>
        <translation>The following trackables have duplicate names</translation>
    </message>
    <message>
        <source>Duplication</source>
        <translation>Duplication</translation>
    </message>
    <message>
        <source>Refresh token...</source>
        <translation>Refresh token...</translation>
    </message>
    <message>
        <source>No connection to the server</source>
        <translation>No connection to the server</translation>
    </message>
    <message>
        <source>Token</source>
        <translation>Token</translation>
    </message>
    <message>
        <source>Refresh token</source>
        <translation>Refresh token</translation>
    </message>
    <message>
        <source>Parent (area) is not found</source>
        <translation>Parent (area) is not found</translation>
    </message>
    <message>
        <source>Count of vertices less then 3</source>
        <translation>Count of vertices less then 3</translation>
    </message>
    <message>
        <source>Read nodes</source>
        <translation>Read nodes</translation>
    </message>
    <message>
        <source>The loaded nodes have errors in MAC addresses</source>
        <translation>The loaded nodes have errors in MAC addresses</translation>
    </message>
    <message>
        <source>MAC addresses</source>
        <translation>MAC addresses</translation>
    </message>
    <message>
        <source>Node (%1)</source>
        <translation>Node (%1)</translation>
    </message>
    <message>
        <source>Association: Node (MAC: %1) is not found</source>
        <translation>Association: Node (MAC: %1) is not found</translation>
    </message>
    <message>
        <source>Parent (Trackable) for node (mac: %1) is not found</source>
        <translation>Parent (Trackable) for node (mac: %1) is not found</translation>
    </message>
    <message numerus="yes">
        <source>%Ln nodes without Node ID</source>
        <translation>
            <numerusform>%Ln node without Node ID</numerusform>
            <numerusform>%Ln nodes without Node ID</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 stops: %2</source>
        <translation>%1 stops: %2</translation>
    </message>
</context>
<context>
    <name>ImageEditor</name>
    <message>
        <source>Select image</source>
        <translation>Select image</translation>
    </message>
    <message>
        <source>Images (*.png *.jpg *.jpeg *.bmp *.gif *.svg);;All files (*.*)</source>
        <translation>Images (*.png *.jpg *.jpeg *.bmp *.gif *.svg);;All files (*.*)</translation>
    </message>
</context>
<context>
    <name>ImportAssociationDialog</name>
    <message>
        <source>anchor</source>
        <translation>anchor</translation>
    </message>
    <message>
        <source>trackable</source>
        <translation>trackable</translation>
    </message>
    <message>
        <source>Importing</source>
        <translation>Importing</translation>
    </message>
    <message>
        <source>Nodes</source>
        <translation>Nodes</translation>
    </message>
    <message>
        <source>The MAC address %1 of the item &quot;%2&quot; in row %3 of the CSV is already associated with the %4 &quot;%5&quot;. Changing the node type will remove this association:</source>
        <translation>The MAC address %1 of the item &quot;%2&quot; in row %3 of the CSV is already associated with the %4 &quot;%5&quot;. Changing the node type will remove this association:</translation>
    </message>
    <message>
        <source>Keep the current type and maintain the association</source>
        <translation>Keep the current type and maintain the association</translation>
    </message>
    <message>
        <source>Remove the association and change the type</source>
        <translation>Remove the association and change the type</translation>
    </message>
    <message>
        <source>Anchors</source>
        <translation>Anchors</translation>
    </message>
    <message>
        <source>Trackables</source>
        <translation>Trackables</translation>
    </message>
    <message>
        <source>The MAC address %1 of the item &quot;%2&quot; in row %3 of the CSV is already associated with the existing %4 &quot;%5&quot;:</source>
        <translation>The MAC address %1 of the item &quot;%2&quot; in row %3 of the CSV is already associated with the existing %4 &quot;%5&quot;:</translation>
    </message>
    <message>
        <source>Keep the association with the existing %1 &quot;%2&quot;</source>
        <translation>Keep the association with the existing %1 &quot;%2&quot;</translation>
    </message>
    <message>
        <source>Move the association to the new %1 &quot;%2&quot;</source>
        <translation>Move the association to the new %1 &quot;%2&quot;</translation>
    </message>
    <message>
        <source>Delete the existing %1</source>
        <translation>Delete the existing %1</translation>
    </message>
</context>
<context>
    <name>ImportErrorsDialog</name>
    <message>
        <source>Import</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>Errors have been detected in the CSV file that prevent the data import process from continuing:</source>
        <translation>Errors have been detected in the CSV file that prevent the data import process from continuing:</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>Column</source>
        <translation>Column</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
</context>
<context>
    <name>ImportThread</name>
    <message>
        <source>Importing %1 from CSV (&apos;%2&apos;):</source>
        <translation>Importing %1 from CSV (&apos;%2&apos;):</translation>
    </message>
    <message>
        <source>Imported data from</source>
        <translation>Imported data from</translation>
    </message>
    <message>
        <source>Added</source>
        <translation>Added</translation>
    </message>
    <message>
        <source>Updated</source>
        <translation>Updated</translation>
    </message>
    <message>
        <source>Deleted</source>
        <translation>Deleted</translation>
    </message>
    <message>
        <source>Nodes:</source>
        <translation>Nodes:</translation>
    </message>
    <message>
        <source>Opened associations</source>
        <translation>Opened associations</translation>
    </message>
    <message>
        <source>Closed associations</source>
        <translation>Closed associations</translation>
    </message>
    <message>
        <source>More detailed information in the log.</source>
        <translation>More detailed information in the log.</translation>
    </message>
    <message>
        <source>Reminder: To finalize your import, please save the project to the server. Use &quot;File -&gt; Save to Server&quot; from the main menu.</source>
        <translation>Reminder: To finalize your import, please save the project to the server. Use &quot;File -&gt; Save to Server&quot; from the main menu.</translation>
    </message>
    <message>
        <source>Empty name</source>
        <translation>Empty name</translation>
    </message>
    <message>
        <source>Long name (max 255)</source>
        <translation>Long name (max 255)</translation>
    </message>
    <message>
        <source>Incorrect numeric value</source>
        <translation>Incorrect numeric value</translation>
    </message>
    <message>
        <source>Empty MAC</source>
        <translation>Empty MAC</translation>
    </message>
    <message>
        <source>MAC cannot end with &apos;0000&apos;, &apos;FFFF&apos;, &apos;FFFD&apos;</source>
        <translation>MAC cannot end with &apos;0000&apos;, &apos;FFFF&apos;, &apos;FFFD&apos;</translation>
    </message>
    <message>
        <source>MAC must be 12 or 16 characters long</source>
        <translation>MAC must be 12 or 16 characters long</translation>
    </message>
    <message>
        <source>A MAC of 16 characters must have &apos;FFFE&apos; as its characters 7 to 10</source>
        <translation>A MAC of 16 characters must have &apos;FFFE&apos; as its characters 7 to 10</translation>
    </message>
    <message>
        <source>Renamed, as the name was taken:</source>
        <translation>Renamed, as the name was taken:</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>and %1 more</translation>
    </message>
    <message numerus="yes">
        <source>    %1: %2, in %Ln rows: %3</source>
        <translation>
            <numerusform>    %1: %2, in %Ln row: %3</numerusform>
            <numerusform>    %1: %2, in %Ln rows: %3</numerusform>
        </translation>
    </message>
    <message>
        <source>The MAC has duplicates in the CSV file</source>
        <translation>The MAC has duplicates in the CSV file</translation>
    </message>
    <message>
        <source>Wrong symbols</source>
        <translation>Wrong symbols</translation>
    </message>
    <message>
        <source>&quot;%1&quot; in %2 rows</source>
        <translation>&quot;%1&quot; in %2 rows</translation>
    </message>
    <message numerus="yes">
        <source> and %Ln more names</source>
        <translation>
            <numerusform> and %Ln more name</numerusform>
            <numerusform> and %Ln more names</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln rows repeat the name of an earlier row: %1. A name is given once in the project: a repeated one is numbered, as &quot;%2 (2)&quot;, &quot;%2 (3)&quot; and so on.</source>
        <translation>
            <numerusform>%Ln row repeats the name of an earlier row: %1. A name is given once in the project: a repeated one is numbered, as &quot;%2 (2)&quot;, &quot;%2 (3)&quot; and so on.</numerusform>
            <numerusform>%Ln rows repeat the name of an earlier row: %1. A name is given once in the project: a repeated one is numbered, as &quot;%2 (2)&quot;, &quot;%2 (3)&quot; and so on.</numerusform>
        </translation>
    </message>
    <message>
        <source>No row fits: the network has no node id left for the radio node that row 1 would add.</source>
        <translation>No row fits: the network has no node id left for the radio node that row 1 would add.</translation>
    </message>
    <message numerus="yes">
        <source>Only the first %1 of the %2 rows fit: the network has node ids for %Ln more radio nodes, and row %3 would add one more. The import stops before row %3.</source>
        <translation>
            <numerusform>Only the first %1 of the %2 rows fit: the network has a node id for %Ln more radio node, and row %3 would add one more. The import stops before row %3.</numerusform>
            <numerusform>Only the first %1 of the %2 rows fit: the network has node ids for %Ln more radio nodes, and row %3 would add one more. The import stops before row %3.</numerusform>
        </translation>
    </message>
    <message>
        <source>The import stopped before row %1: no node id is left for its radio node.</source>
        <translation>The import stopped before row %1: no node id is left for its radio node.</translation>
    </message>
    <message>
        <source>The import stopped before row %1 of %2: the network has no node id left for its radio node.</source>
        <translation>The import stopped before row %1 of %2: the network has no node id left for its radio node.</translation>
    </message>
</context>
<context>
    <name>InactiveAnchorsDialog</name>
    <message>
        <source>Unreplied anchors</source>
        <translation>Unreplied anchors</translation>
    </message>
    <message>
        <source>Request</source>
        <translation>Request</translation>
    </message>
    <message>
        <source>Request all items</source>
        <translation>Request all items</translation>
    </message>
    <message>
        <source>Request selected items</source>
        <translation>Request selected items</translation>
    </message>
    <message>
        <source>Send request to only selected items</source>
        <translation>Send request to only selected items</translation>
    </message>
    <message>
        <source>Send request to all items</source>
        <translation>Send request to all items</translation>
    </message>
</context>
<context>
    <name>InactiveAnchorsModel</name>
    <message>
        <source>Last Heard</source>
        <translation>Last Heard</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Unresponsive</source>
        <translation>Unresponsive</translation>
    </message>
</context>
<context>
    <name>JobWaitDialog</name>
    <message>
        <source>Reading &quot;%1&quot;…</source>
        <translation>Reading &quot;%1&quot;…</translation>
    </message>
    <message>
        <source>Stopping…</source>
        <translation>Stopping…</translation>
    </message>
</context>
<context>
    <name>LineFileWriter</name>
    <message numerus="yes">
        <source>(%Ln lines missing here: they came faster than the disk took them)</source>
        <translation>
            <numerusform>(%Ln line missing here: it came faster than the disk took it)</numerusform>
            <numerusform>(%Ln lines missing here: they came faster than the disk took them)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>(%Ln lines missing here: the disk did not take them)</source>
        <translation>
            <numerusform>(%Ln line missing here: the disk did not take it)</numerusform>
            <numerusform>(%Ln lines missing here: the disk did not take them)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LoadFileTransfer</name>
    <message>
        <source>Loading project: </source>
        <translation>Loading project: </translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Loading</translation>
    </message>
    <message>
        <source>Sites</source>
        <translation>Sites</translation>
    </message>
    <message>
        <source>Areas</source>
        <translation>Areas</translation>
    </message>
    <message>
        <source>Parent (site) is not found</source>
        <translation>Parent (site) is not found</translation>
    </message>
    <message>
        <source>Floorplans</source>
        <translation>Floorplans</translation>
    </message>
    <message>
        <source>Loading Images...</source>
        <translation>Loading Images...</translation>
    </message>
    <message>
        <source>Image: </source>
        <translation>Image: </translation>
    </message>
    <message>
        <source>WIN Anchors</source>
        <translation>WIN Anchors</translation>
    </message>
    <message>
        <source>Trackables</source>
        <translation>Trackables</translation>
    </message>
    <message>
        <source>Associations</source>
        <translation>Associations</translation>
    </message>
    <message>
        <source>Nodes</source>
        <translation>Nodes</translation>
    </message>
    <message>
        <source>Parameters</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>Neighbors</source>
        <translation>Neighbors</translation>
    </message>
    <message>
        <source>Parent (win anchor) for node (mac: %1) is not found</source>
        <translation>Parent (win anchor) for node (mac: %1) is not found</translation>
    </message>
    <message>
        <source>Zones</source>
        <translation>Zones</translation>
    </message>
    <message>
        <source>Coverage</source>
        <translation>Coverage</translation>
    </message>
    <message>
        <source>Parent (area) is not found</source>
        <translation>Parent (area) is not found</translation>
    </message>
    <message>
        <source>IT Infrastructure</source>
        <translation>IT Infrastructure</translation>
    </message>
    <message>
        <source>TDOA Schedules</source>
        <translation>TDOA Schedules</translation>
    </message>
    <message>
        <source>TDOA Settings</source>
        <translation>TDOA Settings</translation>
    </message>
    <message>
        <source>Read TDOA settings</source>
        <translation>Read TDOA settings</translation>
    </message>
</context>
<context>
    <name>LocationTreeModel</name>
    <message>
        <source>undefined</source>
        <translation>undefined</translation>
    </message>
    <message>
        <source>Site Name</source>
        <translation>Site Name</translation>
    </message>
    <message>
        <source>The name of site is empty!</source>
        <translation>The name of site is empty!</translation>
    </message>
    <message>
        <source>Area Name</source>
        <translation>Area Name</translation>
    </message>
    <message>
        <source>The name of area is empty!</source>
        <translation>The name of area is empty!</translation>
    </message>
</context>
<context>
    <name>LocationTreeView</name>
    <message>
        <source>Do you want to delete selected item (&apos;%1&apos;)?</source>
        <translation>Do you want to delete selected item (&apos;%1&apos;)?</translation>
    </message>
    <message>
        <source>Deleting...</source>
        <translation>Deleting...</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Refresh</translation>
    </message>
    <message>
        <source>Deleted with it: %1.</source>
        <translation>Deleted with it: %1.</translation>
    </message>
    <message numerus="yes">
        <source>%Ln areas</source>
        <translation>
            <numerusform>%Ln area</numerusform>
            <numerusform>%Ln areas</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln anchors</source>
        <translation>
            <numerusform>%Ln anchor</numerusform>
            <numerusform>%Ln anchors</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln floor plans</source>
        <translation>
            <numerusform>%Ln floor plan</numerusform>
            <numerusform>%Ln floor plans</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln zones</source>
        <translation>
            <numerusform>%Ln zone</numerusform>
            <numerusform>%Ln zones</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln coverage shapes</source>
        <translation>
            <numerusform>%Ln coverage shape</numerusform>
            <numerusform>%Ln coverage shapes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln IT diagram items</source>
        <translation>
            <numerusform>%Ln IT diagram item</numerusform>
            <numerusform>%Ln IT diagram items</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LocationView</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Site: </source>
        <translation>Site: </translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Scale:</source>
        <translation>Scale:</translation>
    </message>
    <message>
        <source>No site is selected</source>
        <translation>No site is selected</translation>
    </message>
</context>
<context>
    <name>LogFileWidget</name>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>Debug</translation>
    </message>
    <message>
        <source>Can&apos;t open Log file. Path is: %1</source>
        <translation>Can&apos;t open Log file. Path is: %1</translation>
    </message>
    <message>
        <source>The log file %1 could not be written (%2): its lines are left out until the disk takes them again, and the file will say how many are missing.</source>
        <translation>The log file %1 could not be written (%2): its lines are left out until the disk takes them again, and the file will say how many are missing.</translation>
    </message>
    <message numerus="yes">
        <source>The log file %1 is written again; %Ln lines could not be written to it.</source>
        <translation>
            <numerusform>The log file %1 is written again; %Ln line could not be written to it.</numerusform>
            <numerusform>The log file %1 is written again; %Ln lines could not be written to it.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LogSummary</name>
    <message numerus="yes">
        <source> and %Ln more</source>
        <translation>
            <numerusform> and %Ln more</numerusform>
            <numerusform> and %Ln more</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LogTextEditWidget</name>
    <message numerus="yes">
        <source>(%Ln lines not shown here: they came faster than the log could show them)</source>
        <translation>
            <numerusform>(%Ln line not shown here: it came faster than the log could show it)</numerusform>
            <numerusform>(%Ln lines not shown here: they came faster than the log could show them)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LsbActions</name>
    <message>
        <source>stopped, the server ended the session: %1</source>
        <translation>stopped, the server ended the session: %1</translation>
    </message>
</context>
<context>
    <name>LsbAnchorsModel</name>
    <message>
        <source>Master</source>
        <translation>Master</translation>
    </message>
    <message>
        <source>Sync Role</source>
        <translation>Sync Role</translation>
    </message>
    <message>
        <source>Sync Slot</source>
        <translation>Sync Slot</translation>
    </message>
    <message>
        <source>SFD</source>
        <translation>SFD</translation>
    </message>
    <message>
        <source>State</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>First unused number - %1</source>
        <translation>First unused number - %1</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>started</source>
        <translation>started</translation>
    </message>
    <message>
        <source>sync</source>
        <translation>sync</translation>
    </message>
</context>
<context>
    <name>LsbDialog</name>
    <message>
        <source>Location Service</source>
        <translation>Location Service</translation>
    </message>
    <message>
        <source>Current state:</source>
        <translation>Current state:</translation>
    </message>
    <message>
        <source>ON/OFF</source>
        <translation>ON/OFF</translation>
    </message>
    <message>
        <source>TDOA version %1</source>
        <translation>TDOA version %1</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Location service rate:</source>
        <translation>Location service rate:</translation>
    </message>
    <message>
        <source>Schedule:</source>
        <translation>Schedule:</translation>
    </message>
    <message>
        <source>Autostart:</source>
        <translation>Autostart:</translation>
    </message>
    <message>
        <source>Clear
schedule</source>
        <translation>Clear
schedule</translation>
    </message>
    <message>
        <source>Devices:</source>
        <translation>Devices:</translation>
    </message>
    <message>
        <source>All sites/areas</source>
        <translation>All sites/areas</translation>
    </message>
    <message>
        <source>Only &apos;Current area&apos;</source>
        <translation>Only &apos;Current area&apos;</translation>
    </message>
    <message>
        <source>Show unused:</source>
        <translation>Show unused:</translation>
    </message>
    <message>
        <source>Bridges</source>
        <translation>Bridges</translation>
    </message>
    <message>
        <source>Routers</source>
        <translation>Routers</translation>
    </message>
    <message>
        <source>WIN anchors</source>
        <translation>WIN anchors</translation>
    </message>
    <message>
        <source>Unassociated</source>
        <translation>Unassociated</translation>
    </message>
    <message>
        <source>Max.Sync Slot:</source>
        <translation>Max.Sync Slot:</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Calculate Sync Slots - All</source>
        <translation>Calculate Sync Slots - All</translation>
    </message>
    <message>
        <source>Calculate all sync slot numbers</source>
        <translation>Calculate all sync slot numbers</translation>
    </message>
    <message>
        <source>Calculate Sync Slots - Selected</source>
        <translation>Calculate Sync Slots - Selected</translation>
    </message>
    <message>
        <source>Calculate numbers for selected sync slots</source>
        <translation>Calculate numbers for selected sync slots</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>Auto Configuration </source>
        <translation>Auto Configuration </translation>
    </message>
    <message>
        <source>Automatic generation of static sync configuration</source>
        <translation>Automatic generation of static sync configuration</translation>
    </message>
    <message>
        <source>Location service rate (SFD) is not selected!</source>
        <translation>Location service rate (SFD) is not selected!</translation>
    </message>
    <message>
        <source>Active schedule is not selected!</source>
        <translation>Active schedule is not selected!</translation>
    </message>
    <message>
        <source>Masters are not defined or defined masters do not have associations!</source>
        <translation>Masters are not defined or defined masters do not have associations!</translation>
    </message>
    <message>
        <source>All anchors defined as masters have no association!</source>
        <translation>All anchors defined as masters have no association!</translation>
    </message>
    <message>
        <source>Some selected anchors have errors in LSB configuration:</source>
        <translation>Some selected anchors have errors in LSB configuration:</translation>
    </message>
    <message>
        <source>Would you like to continue operation?</source>
        <translation>Would you like to continue operation?</translation>
    </message>
    <message>
        <source>This configuration can only be used after the project has been completely saved to the server.</source>
        <translation>This configuration can only be used after the project has been completely saved to the server.</translation>
    </message>
    <message>
        <source>It is not possible to start LSB with the current configuration.</source>
        <translation>It is not possible to start LSB with the current configuration.</translation>
    </message>
    <message>
        <source>Reduce the &apos;Location service rate&apos; or the number of TDOA slots or beacon slots in use by at least %1.</source>
        <translation>Reduce the &apos;Location service rate&apos; or the number of TDOA slots or beacon slots in use by at least %1.</translation>
    </message>
    <message>
        <source>The saved changes will enter into force after the LSB restart. Would you like to quit without restarting LSB?</source>
        <translation>The saved changes will enter into force after the LSB restart. Would you like to quit without restarting LSB?</translation>
    </message>
    <message>
        <source>Devices are not responding. Please check the following items:</source>
        <translation>Devices are not responding. Please check the following items:</translation>
    </message>
    <message>
        <source>Anchors are powered on.</source>
        <translation>Anchors are powered on.</translation>
    </message>
    <message>
        <source>Network is connected.</source>
        <translation>Network is connected.</translation>
    </message>
    <message>
        <source>Schedule has no errors.</source>
        <translation>Schedule has no errors.</translation>
    </message>
    <message>
        <source>Would you like to quit without saving the changes?</source>
        <translation>Would you like to quit without saving the changes?</translation>
    </message>
    <message>
        <source>1 Hz</source>
        <translation>1 Hz</translation>
    </message>
    <message>
        <source>2 Hz</source>
        <translation>2 Hz</translation>
    </message>
    <message>
        <source>4 Hz</source>
        <translation>4 Hz</translation>
    </message>
    <message>
        <source>N/A (local file)</source>
        <translation>N/A (local file)</translation>
    </message>
    <message>
        <source>N/A</source>
        <translation>N/A</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>ON</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>OFF</translation>
    </message>
    <message>
        <source>ON / OFF (%1 / %2)</source>
        <translation>ON / OFF (%1 / %2)</translation>
    </message>
    <message>
        <source>Only site: </source>
        <translation>Only site: </translation>
    </message>
    <message>
        <source>Only area: </source>
        <translation>Only area: </translation>
    </message>
    <message>
        <source>Only current site/area</source>
        <translation>Only current site/area</translation>
    </message>
    <message>
        <source>No anchor of the project is on a radio node: there is no schedule to clear.</source>
        <translation>No anchor of the project is on a radio node: there is no schedule to clear.</translation>
    </message>
    <message numerus="yes">
        <source>- %Ln masters without association</source>
        <translation>
            <numerusform>- %Ln master without association</numerusform>
            <numerusform>- %Ln masters without association</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>- %Ln distributors without association</source>
        <translation>
            <numerusform>- %Ln distributor without association</numerusform>
            <numerusform>- %Ln distributors without association</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>- %Ln wrong slot numbers</source>
        <translation>
            <numerusform>- %Ln wrong slot number</numerusform>
            <numerusform>- %Ln wrong slot numbers</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>- %Ln wrong SFD values</source>
        <translation>
            <numerusform>- %Ln wrong SFD value</numerusform>
            <numerusform>- %Ln wrong SFD values</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Clear the TDOA schedule running on %Ln anchors of the project, in %1?
Every anchor is cleared, including those the table does not show.</source>
        <translation>
            <numerusform>Clear the TDOA schedule running on %Ln anchor of the project, in %1?
Every anchor is cleared, including those the table does not show.</numerusform>
            <numerusform>Clear the TDOA schedule running on %Ln anchors of the project, in %1?
Every anchor is cleared, including those the table does not show.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln areas</source>
        <translation>
            <numerusform>%Ln area</numerusform>
            <numerusform>%Ln areas</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The TDOA schedule of %Ln anchors is cleared.</source>
        <translation>
            <numerusform>The TDOA schedule of %Ln anchor is cleared.</numerusform>
            <numerusform>The TDOA schedule of %Ln anchors is cleared.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln anchors did not report the cleared schedule:</source>
        <translation>
            <numerusform>%Ln anchor did not report the cleared schedule:</numerusform>
            <numerusform>%Ln anchors did not report the cleared schedule:</numerusform>
        </translation>
    </message>
    <message>
        <source>No anchor is selected!</source>
        <translation>No anchor is selected!</translation>
    </message>
    <message>
        <source>Errors</source>
        <translation>Errors</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;View</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>Save  to server</source>
        <translation>Save to server</translation>
    </message>
    <message>
        <source>&amp;Debug info</source>
        <translation>&amp;Debug info</translation>
    </message>
    <message>
        <source>&amp;Export log</source>
        <translation>Log to &amp;file</translation>
    </message>
    <message>
        <source>Save log into file</source>
        <translation>Also write the log to hourly files (on or off)</translation>
    </message>
    <message>
        <source>Start Morvande %1</source>
        <translation>Start Morvande %1</translation>
    </message>
    <message>
        <source>  &amp;File  </source>
        <translation>  &amp;File  </translation>
    </message>
    <message>
        <source>  &amp;Setup  </source>
        <translation>  &amp;Setup  </translation>
    </message>
    <message>
        <source>  &amp;Network  </source>
        <translation>  &amp;Network  </translation>
    </message>
    <message>
        <source>  Position anchors  </source>
        <translation>  Position anchors  </translation>
    </message>
    <message>
        <source> &amp;View </source>
        <translation> &amp;View </translation>
    </message>
    <message>
        <source>  &amp;Widgets  </source>
        <translation>  &amp;Widgets  </translation>
    </message>
    <message>
        <source>  &amp;Help  </source>
        <translation>  &amp;Help  </translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Setup</source>
        <translation>&amp;Setup</translation>
    </message>
    <message>
        <source>&amp;Network</source>
        <translation>&amp;Network</translation>
    </message>
    <message>
        <source>&amp;Position anchors</source>
        <translation>&amp;Position anchors</translation>
    </message>
    <message>
        <source>&amp;Style</source>
        <translation>&amp;Style</translation>
    </message>
    <message>
        <source>&amp;Widgets</source>
        <translation>&amp;Widgets</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>Anchors</source>
        <translation>Anchors</translation>
    </message>
    <message>
        <source>Clusters (localization)</source>
        <translation>Clusters (localization)</translation>
    </message>
    <message>
        <source>Nodes</source>
        <translation>Nodes</translation>
    </message>
    <message>
        <source>Node Parameters</source>
        <translation>Node Parameters</translation>
    </message>
    <message>
        <source>Ranges (localization)</source>
        <translation>Ranges (localization)</translation>
    </message>
    <message>
        <source>Schedules</source>
        <translation>Schedules</translation>
    </message>
    <message>
        <source>Serial Port</source>
        <translation>Serial Port</translation>
    </message>
    <message>
        <source>Trackables</source>
        <translation>Trackables</translation>
    </message>
    <message>
        <source>Web Socket</source>
        <translation>Web Socket</translation>
    </message>
    <message>
        <source>API</source>
        <translation>API</translation>
    </message>
    <message>
        <source>&amp;New project</source>
        <translation>&amp;New project</translation>
    </message>
    <message>
        <source>Create new project</source>
        <translation>Create new project</translation>
    </message>
    <message>
        <source>Open project from file</source>
        <translation>Open project from file</translation>
    </message>
    <message>
        <source>Open project offline</source>
        <translation>Open project offline</translation>
    </message>
    <message>
        <source>&amp;Save offline</source>
        <translation>&amp;Save offline</translation>
    </message>
    <message>
        <source>Save project offline</source>
        <translation>Save project offline</translation>
    </message>
    <message>
        <source>Save &amp;as...</source>
        <translation>Save &amp;as...</translation>
    </message>
    <message>
        <source>Save project as ...</source>
        <translation>Save project as ...</translation>
    </message>
    <message>
        <source>&amp;Home</source>
        <translation>&amp;Home</translation>
    </message>
    <message>
        <source>Home dialog</source>
        <translation>Home dialog</translation>
    </message>
    <message>
        <source>New &amp;Site</source>
        <translation>New &amp;Site</translation>
    </message>
    <message>
        <source>Add new site</source>
        <translation>Add new site</translation>
    </message>
    <message>
        <source>Download project from server</source>
        <translation>Download project from server</translation>
    </message>
    <message>
        <source>Connect to server and download project</source>
        <translation>Connect to server and download project</translation>
    </message>
    <message>
        <source>New &amp;Area</source>
        <translation>New &amp;Area</translation>
    </message>
    <message>
        <source>Add new area</source>
        <translation>Add new area</translation>
    </message>
    <message>
        <source>New &amp;Floorplan</source>
        <translation>New &amp;Floorplan</translation>
    </message>
    <message>
        <source>Add new floorplan</source>
        <translation>Add new floorplan</translation>
    </message>
    <message>
        <source>&amp;Delete structure item</source>
        <translation>&amp;Delete structure item</translation>
    </message>
    <message>
        <source>Remove selected item</source>
        <translation>Remove selected item</translation>
    </message>
    <message>
        <source>Move floorplan image</source>
        <translation>Move floorplan image</translation>
    </message>
    <message>
        <source>Scaling tool</source>
        <translation>Scaling tool</translation>
    </message>
    <message>
        <source>&amp;New anchor</source>
        <translation>&amp;New anchor</translation>
    </message>
    <message>
        <source>Show grid</source>
        <translation>Show grid</translation>
    </message>
    <message>
        <source>Grid properties</source>
        <translation>Grid properties</translation>
    </message>
    <message>
        <source>Show zones</source>
        <translation>Show zones</translation>
    </message>
    <message>
        <source>Show connectors</source>
        <translation>Show connectors</translation>
    </message>
    <message>
        <source>Show schedule</source>
        <translation>Show schedule</translation>
    </message>
    <message>
        <source>Lock schedule edges</source>
        <translation>Lock schedule edges</translation>
    </message>
    <message>
        <source>Add &amp;New Schedule</source>
        <translation>Add &amp;New Schedule</translation>
    </message>
    <message>
        <source>&amp;Clone</source>
        <translation>&amp;Clone</translation>
    </message>
    <message>
        <source>Clone selected schedule</source>
        <translation>Clone selected schedule</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>Delete selected schedule</source>
        <translation>Delete selected schedule</translation>
    </message>
    <message>
        <source>Set as &amp;Default</source>
        <translation>Set as &amp;Default</translation>
    </message>
    <message>
        <source>Set selected schedule as default</source>
        <translation>Set selected schedule as default</translation>
    </message>
    <message>
        <source>&amp;Update from server</source>
        <translation>&amp;Update from server</translation>
    </message>
    <message>
        <source>LSB</source>
        <translation>LSB</translation>
    </message>
    <message>
        <source>LSB (start/stop)</source>
        <translation>LSB (start/stop)</translation>
    </message>
    <message>
        <source>Show neighbors</source>
        <translation>Show neighbors</translation>
    </message>
    <message>
        <source>Show live schedule</source>
        <translation>Show live schedule</translation>
    </message>
    <message>
        <source>Compare live schedule</source>
        <translation>Compare live schedule</translation>
    </message>
    <message>
        <source>Enables connector addition mode</source>
        <translation>Enables connector addition mode</translation>
    </message>
    <message>
        <source>&amp;Log</source>
        <translation>&amp;Log</translation>
    </message>
    <message>
        <source>Show/Hide log dock window</source>
        <translation>Show/Hide log dock window</translation>
    </message>
    <message>
        <source>&amp;Anchors</source>
        <translation>&amp;Anchors</translation>
    </message>
    <message>
        <source>Show/Hide win anchors dock window</source>
        <translation>Show/Hide win anchors dock window</translation>
    </message>
    <message>
        <source>&amp;Trackables</source>
        <translation>&amp;Trackables</translation>
    </message>
    <message>
        <source>Show/Hide trackables dock window</source>
        <translation>Show/Hide trackables dock window</translation>
    </message>
    <message>
        <source>&amp;Nodes</source>
        <translation>&amp;Nodes</translation>
    </message>
    <message>
        <source>Show/Hide nodes dock window</source>
        <translation>Show/Hide nodes dock window</translation>
    </message>
    <message>
        <source>&amp;Schedule</source>
        <translation>&amp;Schedule</translation>
    </message>
    <message>
        <source>Show/Hide schedules dock window</source>
        <translation>Show/Hide schedules dock window</translation>
    </message>
    <message>
        <source>&amp;Parameters</source>
        <translation>&amp;Parameters</translation>
    </message>
    <message>
        <source>Show/Hide node parameters dock window</source>
        <translation>Show/Hide node parameters dock window</translation>
    </message>
    <message>
        <source>S&amp;erial port</source>
        <translation>S&amp;erial port</translation>
    </message>
    <message>
        <source>Show/Hide serial port dock window</source>
        <translation>Show/Hide serial port dock window</translation>
    </message>
    <message>
        <source>&amp;Default layout</source>
        <translation>&amp;Default layout</translation>
    </message>
    <message>
        <source>Set default geometry of all dock windows</source>
        <translation>Set default geometry of all dock windows</translation>
    </message>
    <message>
        <source>&amp;Export</source>
        <translation>&amp;Export</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>&amp;Firmware update</source>
        <translation>&amp;Firmware update</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>Upgrade</translation>
    </message>
    <message>
        <source>Project properties</source>
        <translation>Project properties</translation>
    </message>
    <message>
        <source>&amp;Clusters window</source>
        <translation>&amp;Clusters window</translation>
    </message>
    <message>
        <source>Show/Hide clusters of localisation dock window</source>
        <translation>Show/Hide clusters of localisation dock window</translation>
    </message>
    <message>
        <source>&amp;Ranges window</source>
        <translation>&amp;Ranges window</translation>
    </message>
    <message>
        <source>Show/Hide ranges of localisation dock window</source>
        <translation>Show/Hide ranges of localisation dock window</translation>
    </message>
    <message>
        <source>Self-localization</source>
        <translation>Self-localization</translation>
    </message>
    <message>
        <source>WIN localization mode</source>
        <translation>WIN localization mode</translation>
    </message>
    <message>
        <source>&amp;Save to server</source>
        <translation>&amp;Save to server</translation>
    </message>
    <message>
        <source>Save anchor&apos;s positions</source>
        <translation>Save anchor&apos;s positions</translation>
    </message>
    <message>
        <source>&amp;Reset</source>
        <translation>&amp;Reset</translation>
    </message>
    <message>
        <source>Clear loaded/calculated data</source>
        <translation>Clear loaded/calculated data</translation>
    </message>
    <message>
        <source>Positioning &amp;errors</source>
        <translation>Positioning &amp;errors</translation>
    </message>
    <message>
        <source>Show calc position errors</source>
        <translation>Show calc position errors</translation>
    </message>
    <message>
        <source>Show parents</source>
        <translation>Show parents</translation>
    </message>
    <message>
        <source>We&amp;b socket</source>
        <translation>We&amp;b socket</translation>
    </message>
    <message>
        <source>Show/Hide web socket dock window</source>
        <translation>Show/Hide web socket dock window</translation>
    </message>
    <message>
        <source>&amp;Auto-schedule</source>
        <translation>&amp;Auto-schedule</translation>
    </message>
    <message>
        <source>Request range reports for selected items</source>
        <translation>Request range reports for selected items</translation>
    </message>
    <message>
        <source>&amp;Horizontal flip cluster</source>
        <translation>&amp;Horizontal flip cluster</translation>
    </message>
    <message>
        <source>FFlip cluster</source>
        <translation>Flip cluster</translation>
    </message>
    <message>
        <source>vertical flip cluster</source>
        <translation>vertical flip cluster</translation>
    </message>
    <message>
        <source>&amp;Lock anchor</source>
        <translation>&amp;Lock anchor</translation>
    </message>
    <message>
        <source>Lock/unlock anchor</source>
        <translation>Lock/unlock anchor</translation>
    </message>
    <message>
        <source>&amp;Original</source>
        <translation>&amp;Original</translation>
    </message>
    <message>
        <source>Show/Hide original position</source>
        <translation>Show/Hide original position</translation>
    </message>
    <message>
        <source>Save &amp;offline</source>
        <translation>Save &amp;offline</translation>
    </message>
    <message>
        <source> Exit mode </source>
        <translation> Exit mode </translation>
    </message>
    <message>
        <source>Minimize the Ribbon</source>
        <translation>Minimize the Ribbon</translation>
    </message>
    <message>
        <source>&amp;Show</source>
        <translation>&amp;Show</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>Edit coverage mode</source>
        <translation>Edit coverage mode</translation>
    </message>
    <message>
        <source>&amp;0D shape</source>
        <translation>&amp;0D shape</translation>
    </message>
    <message>
        <source>&amp;1D shape</source>
        <translation>&amp;1D shape</translation>
    </message>
    <message>
        <source>&amp;2D shape</source>
        <translation>&amp;2D shape</translation>
    </message>
    <message>
        <source>Add new 2D shape</source>
        <translation>Add new 2D shape</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Add coverage vertex</source>
        <translation>Add coverage vertex</translation>
    </message>
    <message>
        <source>Delete selected vertex(es)</source>
        <translation>Delete selected vertex(es)</translation>
    </message>
    <message>
        <source>Delete coverage vertex(es)</source>
        <translation>Delete coverage vertex(es)</translation>
    </message>
    <message>
        <source>Edit vertex coordinates</source>
        <translation>Edit vertex coordinates</translation>
    </message>
    <message>
        <source>Edit coverage vertex</source>
        <translation>Edit coverage vertex</translation>
    </message>
    <message>
        <source>Edit shape position</source>
        <translation>Edit shape position</translation>
    </message>
    <message>
        <source>Edit shape geometry</source>
        <translation>Edit shape geometry</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Ctrl+C</source>
        <translation>Ctrl+C</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>Ctrl+X</source>
        <translation>Ctrl+X</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Ctrl+V</source>
        <translation>Ctrl+V</translation>
    </message>
    <message>
        <source>Ribbon</source>
        <translation>Ribbon</translation>
    </message>
    <message>
        <source>Ribbon style</source>
        <translation>Ribbon style</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Standard style</source>
        <translation>Standard style</translation>
    </message>
    <message>
        <source>&amp;New item</source>
        <translation>&amp;New item</translation>
    </message>
    <message>
        <source>Add new item</source>
        <translation>Add new item</translation>
    </message>
    <message>
        <source>AP&amp;I</source>
        <translation>AP&amp;I</translation>
    </message>
    <message>
        <source>Show/Hide API dock window</source>
        <translation>Show/Hide API dock window</translation>
    </message>
    <message>
        <source>Show IT infrastructure</source>
        <translation>Show IT infrastructure</translation>
    </message>
    <message>
        <source>Edit IT infrastructure</source>
        <translation>Edit IT infrastructure</translation>
    </message>
    <message>
        <source>POE &amp;switch</source>
        <translation>POE &amp;switch</translation>
    </message>
    <message>
        <source>POE switch</source>
        <translation>POE switch</translation>
    </message>
    <message>
        <source>POE &amp;injector</source>
        <translation>POE &amp;injector</translation>
    </message>
    <message>
        <source>POE injector</source>
        <translation>POE injector</translation>
    </message>
    <message>
        <source>&amp;Cable segment</source>
        <translation>&amp;Cable segment</translation>
    </message>
    <message>
        <source>Cable segment</source>
        <translation>Cable segment</translation>
    </message>
    <message>
        <source>Add vertex</source>
        <translation>Add vertex</translation>
    </message>
    <message>
        <source>Add vertex of cable segment</source>
        <translation>Add vertex of cable segment</translation>
    </message>
    <message>
        <source>Delete selected vertices</source>
        <translation>Delete selected vertices</translation>
    </message>
    <message>
        <source>Edit vertex of cable segment</source>
        <translation>Edit vertex of cable segment</translation>
    </message>
    <message>
        <source>Add new item of IT ifrastructure</source>
        <translation>Add new item of IT infrastructure</translation>
    </message>
    <message>
        <source>&amp;Exclusion</source>
        <translation>&amp;Exclusion</translation>
    </message>
    <message>
        <source>Add new exclusion 2D shape</source>
        <translation>Add new exclusion 2D shape</translation>
    </message>
    <message>
        <source>&amp;Check</source>
        <translation>&amp;Check</translation>
    </message>
    <message>
        <source>Verify IT network</source>
        <translation>Verify IT network</translation>
    </message>
    <message>
        <source>&amp;Splitter</source>
        <translation>&amp;Splitter</translation>
    </message>
    <message>
        <source>Splitter</source>
        <translation>Splitter</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Esc</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Backspace</source>
        <translation>Backspace</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>Enter</source>
        <translation>Enter</translation>
    </message>
    <message>
        <source>Show trackables</source>
        <translation>Show trackables</translation>
    </message>
    <message>
        <source>&amp;Structure</source>
        <translation>&amp;Structure</translation>
    </message>
    <message>
        <source>&amp;Firmware</source>
        <translation>&amp;Firmware</translation>
    </message>
    <message>
        <source>Testin&amp;g</source>
        <translation>Testin&amp;g</translation>
    </message>
    <message>
        <source>&amp;User guide</source>
        <translation>&amp;User guide</translation>
    </message>
    <message>
        <source>User Guide</source>
        <translation>User Guide</translation>
    </message>
    <message>
        <source>F1</source>
        <translation>F1</translation>
    </message>
    <message>
        <source>&amp;Neighbor statistics</source>
        <translation>&amp;Neighbor statistics</translation>
    </message>
    <message>
        <source>Neighbor Statistics</source>
        <translation>Neighbor Statistics</translation>
    </message>
    <message>
        <source>&amp;Instant neighbors (max 50)</source>
        <translation>&amp;Instant neighbors (max 50)</translation>
    </message>
    <message>
        <source>Instant neighbors</source>
        <translation>Instant neighbors</translation>
    </message>
    <message>
        <source>Synchronization &amp;hop map</source>
        <translation>Synchronization &amp;hop map</translation>
    </message>
    <message>
        <source>Show neighbors on hop map</source>
        <translation>Show neighbors on hop map</translation>
    </message>
    <message>
        <source>&amp;Export floor plan</source>
        <translation>&amp;Export floor plan</translation>
    </message>
    <message>
        <source>Export floor plan</source>
        <translation>Export floor plan</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>&amp;Estimated coordinates</source>
        <translation>&amp;Estimated coordinates</translation>
    </message>
    <message>
        <source>&amp;Estimated</source>
        <translation>&amp;Estimated</translation>
    </message>
    <message>
        <source>Show/Hide estimated position</source>
        <translation>Show/Hide estimated position</translation>
    </message>
    <message>
        <source>Join</source>
        <translation>Join</translation>
    </message>
    <message>
        <source>Join selected layers</source>
        <translation>Join selected layers</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Local file:</source>
        <translation>Local file:</translation>
    </message>
    <message>
        <source>Server connection:</source>
        <translation>Server connection:</translation>
    </message>
    <message>
        <source>DISCONNECTED</source>
        <translation>DISCONNECTED</translation>
    </message>
    <message>
        <source>account: </source>
        <translation>account: </translation>
    </message>
    <message>
        <source>New
    site    </source>
        <translation>New
    site    </translation>
    </message>
    <message>
        <source>New
   area   </source>
        <translation>New
   area   </translation>
    </message>
    <message>
        <source>New
floor plan</source>
        <translation>New
floor plan</translation>
    </message>
    <message>
        <source>Delete/Restore
structure item</source>
        <translation>Delete/Restore
structure item</translation>
    </message>
    <message>
        <source>Structure</source>
        <translation>Structure</translation>
    </message>
    <message>
        <source>Move
floor plan</source>
        <translation>Move
floor plan</translation>
    </message>
    <message>
        <source>Scaling
tool</source>
        <translation>Scaling
tool</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>New
anchor</source>
        <translation>New
anchor</translation>
    </message>
    <message>
        <source>Anchor</source>
        <translation>Anchor</translation>
    </message>
    <message>
        <source>Show
</source>
        <translation>Show
</translation>
    </message>
    <message>
        <source>Edit
        </source>
        <translation>Edit
        </translation>
    </message>
    <message>
        <source>Check
        </source>
        <translation>Check
        </translation>
    </message>
    <message>
        <source>IT Infrastructure</source>
        <translation>IT Infrastructure</translation>
    </message>
    <message>
        <source> View 
</source>
        <translation> View 
</translation>
    </message>
    <message>
        <source>Export
</source>
        <translation>Export
</translation>
    </message>
    <message>
        <source>Bill of Materials</source>
        <translation>Bill of Materials</translation>
    </message>
    <message>
        <source>Self
localization</source>
        <translation>Self
localization</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Show parents, or the anchors that gather information from nodes to send to the server.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Show parents, or the anchors that gather information from nodes to send to the server.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Show
parents</source>
        <translation>Show
parents</translation>
    </message>
    <message>
        <source>Neighbors
</source>
        <translation>Neighbors
</translation>
    </message>
    <message>
        <source>Coverage</source>
        <translation>Coverage</translation>
    </message>
    <message>
        <source>New
schedule</source>
        <translation>New
schedule</translation>
    </message>
    <message>
        <source>Auto-
schedule</source>
        <translation>Auto-
schedule</translation>
    </message>
    <message>
        <source>Clone
schedule</source>
        <translation>Clone
schedule</translation>
    </message>
    <message>
        <source>Delete
schedule</source>
        <translation>Delete
schedule</translation>
    </message>
    <message>
        <source>Location
Service</source>
        <translation>Location
Service</translation>
    </message>
    <message>
        <source>Schedule</source>
        <translation>Schedule</translation>
    </message>
    <message>
        <source>Show
connectors</source>
        <translation>Show
connectors</translation>
    </message>
    <message>
        <source>Lock
connectors</source>
        <translation>Lock
connectors</translation>
    </message>
    <message>
        <source>Connectors</source>
        <translation>Connectors</translation>
    </message>
    <message>
        <source>Show live
schedule</source>
        <translation>Show live
schedule</translation>
    </message>
    <message>
        <source>Compare live
schedule</source>
        <translation>Compare live
schedule</translation>
    </message>
    <message>
        <source>Live schedule</source>
        <translation>Live schedule</translation>
    </message>
    <message>
        <source>Firmware
update</source>
        <translation>Firmware
update</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>Position
</source>
        <translation>Position
</translation>
    </message>
    <message>
        <source>Positioning
errors</source>
        <translation>Positioning
errors</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Flip
cluster </source>
        <translation>Flip
cluster </translation>
    </message>
    <message>
        <source> Reset 
</source>
        <translation> Reset 
</translation>
    </message>
    <message>
        <source>Edit positions</source>
        <translation>Edit positions</translation>
    </message>
    <message>
        <source>  Original  
</source>
        <translation>  Original  
</translation>
    </message>
    <message>
        <source>Estimated
</source>
        <translation>Estimated
</translation>
    </message>
    <message>
        <source>Clusters
window</source>
        <translation>Clusters
window</translation>
    </message>
    <message>
        <source>Ranges
window</source>
        <translation>Ranges
window</translation>
    </message>
    <message>
        <source>  Log    
</source>
        <translation>  Log    
</translation>
    </message>
    <message>
        <source>Show labels</source>
        <translation>Show labels</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>MAC address</source>
        <translation>MAC address</translation>
    </message>
    <message>
        <source>Show anchors</source>
        <translation>Show anchors</translation>
    </message>
    <message>
        <source>Unresponsive</source>
        <translation>Unresponsive</translation>
    </message>
    <message>
        <source>Unassociated</source>
        <translation>Unassociated</translation>
    </message>
    <message>
        <source>View</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Save to
Server</source>
        <translation>Save to
Server</translation>
    </message>
    <message>
        <source>Save
Offline </source>
        <translation>Save
Offline </translation>
    </message>
    <message>
        <source>  Save  
as ...  </source>
        <translation>  Save  
as ...  </translation>
    </message>
    <message>
        <source> Exit 
  mode </source>
        <translation> Exit 
  mode </translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Show
grid </source>
        <translation>Show
grid </translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>Opacity</translation>
    </message>
    <message>
        <source>Floor plan:</source>
        <translation>Floor plan:</translation>
    </message>
    <message>
        <source>Zones:</source>
        <translation>Zones:</translation>
    </message>
    <message>
        <source>Floorplan</source>
        <translation>Floorplan</translation>
    </message>
    <message>
        <source>Show
zones</source>
        <translation>Show
zones</translation>
    </message>
    <message>
        <source>Zones</source>
        <translation>Zones</translation>
    </message>
    <message>
        <source>Trackables
-</source>
        <translation>Trackables
-</translation>
    </message>
    <message>
        <source>Anchor labels</source>
        <translation>Anchor labels</translation>
    </message>
    <message>
        <source>Trackable labels</source>
        <translation>Trackable labels</translation>
    </message>
    <message>
        <source>Tracing</source>
        <translation>Tracing</translation>
    </message>
    <message>
        <source>No tracing</source>
        <translation>No tracing</translation>
    </message>
    <message>
        <source> 1 step</source>
        <translation> 1 step</translation>
    </message>
    <message>
        <source> 2 steps</source>
        <translation> 2 steps</translation>
    </message>
    <message>
        <source> 3 steps</source>
        <translation> 3 steps</translation>
    </message>
    <message>
        <source>Filter unresponsive trackables</source>
        <translation>Filter unresponsive trackables</translation>
    </message>
    <message>
        <source>Options
</source>
        <translation>Options
</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Debug
info</source>
        <translation>Debug
info</translation>
    </message>
    <message>
        <source>Export
log</source>
        <translation>Export
log</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>Debug</translation>
    </message>
    <message>
        <source>Ribbon
</source>
        <translation>Ribbon
</translation>
    </message>
    <message>
        <source>Standard
</source>
        <translation>Standard
</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>Style</translation>
    </message>
    <message>
        <source>&amp;Image</source>
        <translation>&amp;Image</translation>
    </message>
    <message>
        <source>&amp;Anchor</source>
        <translation>&amp;Anchor</translation>
    </message>
    <message>
        <source>I&amp;T Ifrastructure</source>
        <translation>I&amp;T Infrastructure</translation>
    </message>
    <message>
        <source>&amp;Bill of Materials</source>
        <translation>&amp;Bill of Materials</translation>
    </message>
    <message>
        <source>&amp;Neighbors</source>
        <translation>&amp;Neighbors</translation>
    </message>
    <message>
        <source>Co&amp;verage</source>
        <translation>Co&amp;verage</translation>
    </message>
    <message>
        <source>&amp;Connectors</source>
        <translation>&amp;Connectors</translation>
    </message>
    <message>
        <source>&amp;Live Schedule</source>
        <translation>&amp;Live Schedule</translation>
    </message>
    <message>
        <source>&amp;Position</source>
        <translation>&amp;Position</translation>
    </message>
    <message>
        <source>&amp;Edit positions</source>
        <translation>&amp;Edit positions</translation>
    </message>
    <message>
        <source>&amp;Floorplan</source>
        <translation>&amp;Floorplan</translation>
    </message>
    <message>
        <source>&amp;Zones</source>
        <translation>&amp;Zones</translation>
    </message>
    <message>
        <source>&amp;Debug</source>
        <translation>&amp;Debug</translation>
    </message>
    <message>
        <source>Tool bar</source>
        <translation>Tool bar</translation>
    </message>
    <message>
        <source>We recommend the standard toolbar view for your display resolution.</source>
        <translation>We recommend the standard toolbar view for your display resolution.</translation>
    </message>
    <message>
        <source>Low display resolution</source>
        <translation>Low display resolution</translation>
    </message>
    <message>
        <source>Close Confirmation</source>
        <translation>Close Confirmation</translation>
    </message>
    <message>
        <source>Current project has unsaved changes. Continue anyway?</source>
        <translation>The current project has unsaved changes. Yes discards them; No keeps the project open.</translation>
    </message>
    <message>
        <source>Data Project (*.ktv);;All files (*.*)</source>
        <translation>Data Project (*.ktv);;All files (*.*)</translation>
    </message>
    <message>
        <source>Opening project...</source>
        <translation>Opening project...</translation>
    </message>
    <message>
        <source>The selected item 
(&apos;%1&apos;)
 does not exist!</source>
        <translation>The selected item 
(&apos;%1&apos;)
 does not exist!</translation>
    </message>
    <message>
        <source>Save file</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>Anchor labels:</source>
        <translation>Anchor labels:</translation>
    </message>
    <message>
        <source>Trackable labels:</source>
        <translation>Trackable labels:</translation>
    </message>
    <message>
        <source>Show labels:</source>
        <translation>Show labels:</translation>
    </message>
    <message>
        <source>Show anchors:</source>
        <translation>Show anchors:</translation>
    </message>
    <message>
        <source>Opacity:</source>
        <translation>Opacity:</translation>
    </message>
    <message>
        <source>Tracing:</source>
        <translation>Tracing:</translation>
    </message>
    <message>
        <source>Filter unresponsive trackables:</source>
        <translation>Filter unresponsive trackables:</translation>
    </message>
    <message>
        <source>%1 steps</source>
        <translation>%1 steps</translation>
    </message>
    <message>
        <source>Open project</source>
        <translation>Open project</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>Show/Hide zones dock window</source>
        <translation>Show/Hide zones dock window</translation>
    </message>
    <message>
        <source>Recovered project</source>
        <translation>Recovered project</translation>
    </message>
    <message>
        <source>The recovered project is kept only in the auto-save file, which is removed when the project or the application is closed. To keep the work, save it to a file with &quot;Save as&quot; or send it to a server project with &quot;Save to server&quot; (both in the &quot;File&quot; menu). Until then, closing the project or the application asks first.</source>
        <translation>The recovered project is kept only in the auto-save file, which is removed when the project or the application is closed. To keep the work, save it to a file with &quot;Save as&quot; or send it to a server project with &quot;Save to server&quot; (both in the &quot;File&quot; menu). Until then, closing the project or the application asks first.</translation>
    </message>
    <message>
        <source>Would you like to switch to the standard toolbar view?</source>
        <translation>Would you like to switch to the standard toolbar view?</translation>
    </message>
    <message>
        <source>SESSION EXPIRED</source>
        <translation>SESSION EXPIRED</translation>
    </message>
    <message>
        <source>Server session ended</source>
        <translation>Server session ended</translation>
    </message>
    <message>
        <source>The server %1 has ended the session of project &quot;%2&quot;: the live data of its windows have stopped, and the server refuses the project&apos;s commands.

Log in again? Yes opens the login with the server and your login filled in. No leaves the project offline; &quot;Login&quot; in the &quot;File&quot; menu logs in later. Either way the project and its unsaved changes stay as they are.</source>
        <translation>The server %1 has ended the session of project &quot;%2&quot;: the live data of its windows have stopped, and the server refuses the project&apos;s commands.

Log in again? Yes opens the login with the server and your login filled in. No leaves the project offline; &quot;Login&quot; in the &quot;File&quot; menu logs in later. Either way the project and its unsaved changes stay as they are.</translation>
    </message>
    <message>
        <source>Project &quot;%1&quot; stays offline: &quot;Login&quot; in the &quot;File&quot; menu logs in to the server again.</source>
        <translation>Project &quot;%1&quot; stays offline: &quot;Login&quot; in the &quot;File&quot; menu logs in to the server again.</translation>
    </message>
    <message>
        <source>User guide</source>
        <translation>User guide</translation>
    </message>
    <message>
        <source>The user guide &apos;%1&apos; could not be opened: no program to show PDF files was found.</source>
        <translation>The user guide &apos;%1&apos; could not be opened: no program to show PDF files was found.</translation>
    </message>
    <message>
        <source>The user guide &quot;UserGuide.pdf&quot; was not found. Morvande looked for it here:
%1</source>
        <translation>The user guide &quot;UserGuide.pdf&quot; was not found. Morvande looked for it here:
%1</translation>
    </message>
    <message>
        <source>another running copy of %1 (process %2)</source>
        <translation>another running copy of %1 (process %2)</translation>
    </message>
    <message>
        <source>another running copy of %1</source>
        <translation>another running copy of %1</translation>
    </message>
    <message>
        <source>%1 is open in %2.

If you open it here as well, each copy keeps its own changes; a copy that saves over the other&apos;s work is asked first whether to keep its own, reload the file or save as another file.

Open it here as well?</source>
        <translation>%1 is open in %2.

If you open it here as well, each copy keeps its own changes; a copy that saves over the other&apos;s work is asked first whether to keep its own, reload the file or save as another file.

Open it here as well?</translation>
    </message>
    <message>
        <source>%1 has been changed on disk since this project was opened or last saved here (by another copy of %2 or another program).

&quot;Keep mine&quot; replaces the file with this project: what was written there is lost.
&quot;Reload&quot; opens the file as it is now: the changes made here are lost.
&quot;Save as&quot; keeps both: this project goes to another file.</source>
        <translation>%1 has been changed on disk since this project was opened or last saved here (by another copy of %2 or another program).

&quot;Keep mine&quot; replaces the file with this project: what was written there is lost.
&quot;Reload&quot; opens the file as it is now: the changes made here are lost.
&quot;Save as&quot; keeps both: this project goes to another file.</translation>
    </message>
    <message>
        <source>Keep mine</source>
        <translation>Keep mine</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>Save as...</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>Lock
anchors</source>
        <translation>Lock
anchors</translation>
    </message>
    <message>
        <source>Delete
anchors</source>
        <translation>Delete
anchors</translation>
    </message>
    <message>
        <source>Add
connectors</source>
        <translation>Add
connectors</translation>
    </message>
    <message>
        <source>Delete
connectors</source>
        <translation>Delete
connectors</translation>
    </message>
    <message>
        <source>Range
reports</source>
        <translation>Range
reports</translation>
    </message>
    <message>
        <source> Lock 
 anchors </source>
        <translation> Lock 
 anchors </translation>
    </message>
    <message>
        <source>&amp;Delete anchors</source>
        <translation>&amp;Delete anchors</translation>
    </message>
    <message>
        <source>Delete selected anchors</source>
        <translation>Delete selected anchors</translation>
    </message>
    <message>
        <source>Lock connectors</source>
        <translation>Lock connectors</translation>
    </message>
    <message>
        <source>Add connectors</source>
        <translation>Add connectors</translation>
    </message>
    <message>
        <source>Delete connectors</source>
        <translation>Delete connectors</translation>
    </message>
    <message>
        <source>Delete selected connectors</source>
        <translation>Delete selected connectors</translation>
    </message>
    <message>
        <source>New &amp;positions</source>
        <translation>New &amp;positions</translation>
    </message>
    <message>
        <source>Calculate new positions of checked anchors</source>
        <translation>Calculate new positions of checked anchors</translation>
    </message>
    <message>
        <source>&amp;Range reports</source>
        <translation>&amp;Range reports</translation>
    </message>
    <message>
        <source>&amp;Lock anchors</source>
        <translation>&amp;Lock anchors</translation>
    </message>
    <message>
        <source>Lock/Unlock anchors</source>
        <translation>Lock/Unlock anchors</translation>
    </message>
    <message>
        <source>Lock selected anchors/clusters</source>
        <translation>Lock selected anchors/clusters</translation>
    </message>
    <message>
        <source>Unlock selected anchors/clusters</source>
        <translation>Unlock selected anchors/clusters</translation>
    </message>
    <message>
        <source>Delete selected items</source>
        <translation>Delete selected items</translation>
    </message>
    <message>
        <source>Copy selected shapes</source>
        <translation>Copy selected shapes</translation>
    </message>
    <message>
        <source>Cut selected shapes</source>
        <translation>Cut selected shapes</translation>
    </message>
    <message>
        <source>Paste copied shapes</source>
        <translation>Paste copied shapes</translation>
    </message>
    <message>
        <source>Copy anchors</source>
        <translation>Copy anchors</translation>
    </message>
    <message>
        <source>Copy selected anchors</source>
        <translation>Copy selected anchors</translation>
    </message>
    <message>
        <source>Cut anchors</source>
        <translation>Cut anchors</translation>
    </message>
    <message>
        <source>Cut selected anchors</source>
        <translation>Cut selected anchors</translation>
    </message>
    <message>
        <source>Paste anchors</source>
        <translation>Paste anchors</translation>
    </message>
    <message>
        <source>Paste selected anchors</source>
        <translation>Paste selected anchors</translation>
    </message>
    <message>
        <source>Calculate estimated coordinates of selected anchors</source>
        <translation>Calculate estimated coordinates of selected anchors</translation>
    </message>
    <message>
        <source>%1 has been changed on disk since this project was opened or last saved here (by another copy of %2 or another program): the project shown here is no longer what the file holds.</source>
        <translation>%1 has been changed on disk since this project was opened or last saved here (by another copy of %2 or another program): the project shown here is no longer what the file holds.</translation>
    </message>
    <message>
        <source>It also has unsaved changes.</source>
        <translation>It also has unsaved changes.</translation>
    </message>
    <message>
        <source>&quot;Save as&quot; keeps it in another file; &quot;Close anyway&quot; lets it go.</source>
        <translation>&quot;Save as&quot; keeps it in another file; &quot;Close anyway&quot; lets it go.</translation>
    </message>
    <message>
        <source>Close anyway</source>
        <translation>Close anyway</translation>
    </message>
    <message>
        <source>another running copy of %1 on the computer %2</source>
        <translation>another running copy of %1 on the computer %2</translation>
    </message>
    <message>
        <source>%1 is open in %2.

If you save this project over it, the file holds this project from then on; the project it holds now is kept as its backup, and the other copy is told at its next save or close.

Save over it?</source>
        <translation>%1 is open in %2.

If you save this project over it, the file holds this project from then on; the project it holds now is kept as its backup, and the other copy is told at its next save or close.

Save over it?</translation>
    </message>
    <message>
        <source>The project is written as a project file (.ktv), to:
&apos;%1&apos;</source>
        <translation>The project is written as a project file (.ktv), to:
&apos;%1&apos;</translation>
    </message>
    <message>
        <source>%1 is read-only.

If you save this project over it, a new file holding this project takes its place, read-only as well; the project it holds now is kept as its backup.

Save over the read-only file?</source>
        <translation>%1 is read-only.

If you save this project over it, a new file holding this project takes its place, read-only as well; the project it holds now is kept as its backup.

Save over the read-only file?</translation>
    </message>
    <message>
        <source>That file already exists. Do you want to replace it?</source>
        <translation>That file already exists. Do you want to replace it?</translation>
    </message>
</context>
<context>
    <name>MaskedHistory</name>
    <message>
        <source>The text still holds &quot;***&quot; where a secret was: the history never keeps secrets. Type the secret in place of &quot;***&quot; and send again.</source>
        <translation>The text still holds &quot;***&quot; where a secret was: the history never keeps secrets. Type the secret in place of &quot;***&quot; and send again.</translation>
    </message>
</context>
<context>
    <name>MergeSchedulesDialog</name>
    <message>
        <source>Merge Schedules</source>
        <translation>Merge Schedules</translation>
    </message>
    <message>
        <source>Base schedule:</source>
        <translation>Base schedule:</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Merge</source>
        <translation>Merge</translation>
    </message>
    <message>
        <source>Base schedule for merge not selected!</source>
        <translation>Base schedule for merge not selected!</translation>
    </message>
    <message>
        <source>Please select at least one additional schedule!</source>
        <translation>Please select at least one additional schedule!</translation>
    </message>
    <message>
        <source>Additional schedules:</source>
        <translation>Additional schedules:</translation>
    </message>
</context>
<context>
    <name>MessageDialog</name>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Do not show this message again</source>
        <translation>Do not show this message again</translation>
    </message>
</context>
<context>
    <name>ModelReport</name>
    <message>
        <source>Copy to Clipboard</source>
        <translation>Copy to Clipboard</translation>
    </message>
    <message>
        <source>Export All as CSV</source>
        <translation>Export All as CSV</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>CSV (*.csv);;All files (*.*)</source>
        <translation>CSV (*.csv);;All files (*.*)</translation>
    </message>
    <message>
        <source>Error, unable to open file for exporting</source>
        <translation>Error, unable to open file for exporting</translation>
    </message>
    <message>
        <source>Import CSV</source>
        <translation>Import CSV</translation>
    </message>
    <message>
        <source>Error, unable to open file for importing</source>
        <translation>Error, unable to open file for importing</translation>
    </message>
    <message>
        <source>The file &apos;%1&apos; is not UTF-8 text; it is read as Windows-1252.</source>
        <translation>The file &apos;%1&apos; is not UTF-8 text; it is read as Windows-1252.</translation>
    </message>
    <message>
        <source>True</source>
        <translation>True</translation>
    </message>
    <message>
        <source>False</source>
        <translation>False</translation>
    </message>
    <message>
        <source>Partially</source>
        <translation>Partially</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; ends inside a quoted field that begins on line %2.</source>
        <translation>The file &quot;%1&quot; ends inside a quoted field that begins on line %2.</translation>
    </message>
    <message>
        <source>Table</source>
        <translation>Table</translation>
    </message>
    <message>
        <source>The selected file does not have the required columns: </source>
        <translation>The selected file does not have the required columns: </translation>
    </message>
    <message>
        <source>The file &apos;%1&apos; is UTF-8 text but line %2 is not: the bytes that are not UTF-8 are read as Windows-1252.</source>
        <translation>The file &apos;%1&apos; is UTF-8 text but line %2 is not: the bytes that are not UTF-8 are read as Windows-1252.</translation>
    </message>
</context>
<context>
    <name>MyStatusBar</name>
    <message>
        <source>Auto-save</source>
        <translation>Auto-save</translation>
    </message>
    <message>
        <source>There is only an auto-save file backup</source>
        <translation>There is only an auto-save file backup</translation>
    </message>
    <message>
        <source>Auto-save file does not exist</source>
        <translation>Auto-save file does not exist</translation>
    </message>
    <message>
        <source>Label:</source>
        <translation>Label:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>The last auto-save failed: %1</source>
        <translation>The last auto-save failed: %1</translation>
    </message>
    <message numerus="yes">
        <source>%Ln errors</source>
        <translation>
            <numerusform>%Ln error</numerusform>
            <numerusform>%Ln errors</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>NeighborsCollector</name>
    <message>
        <source>Neighbor collection:</source>
        <translation>Neighbor collection:</translation>
    </message>
</context>
<context>
    <name>NeighborsDataDialogClass</name>
    <message>
        <source>Download Neighbors Data</source>
        <translation>Download Neighbors Data</translation>
    </message>
</context>
<context>
    <name>NeighborsDataThread</name>
    <message>
        <source>Neighbors data:</source>
        <translation>Neighbors data:</translation>
    </message>
    <message>
        <source>%1 of %2 loaded</source>
        <translation>%1 of %2 loaded</translation>
    </message>
    <message>
        <source>(%1 wrong)</source>
        <translation>(%1 wrong)</translation>
    </message>
</context>
<context>
    <name>NeighborsHandler</name>
    <message>
        <source>Neighbors</source>
        <translation>Neighbors</translation>
    </message>
    <message>
        <source>(instant)</source>
        <translation>(instant)</translation>
    </message>
    <message>
        <source>(statistic)</source>
        <translation>(statistic)</translation>
    </message>
    <message>
        <source>(hop map)</source>
        <translation>(hop map)</translation>
    </message>
</context>
<context>
    <name>NeighborsLoader</name>
    <message>
        <source>The live neighbour lists stop: the server ended the session.</source>
        <translation>The live neighbour lists stop: the server ended the session.</translation>
    </message>
</context>
<context>
    <name>NetworkManager</name>
    <message>
        <source>status %1</source>
        <translation>status %1</translation>
    </message>
    <message>
        <source>%1 (status %2)</source>
        <translation>%1 (status %2)</translation>
    </message>
    <message>
        <source>no answer from the server</source>
        <translation>no answer from the server</translation>
    </message>
    <message>
        <source>no answer came within the time limit</source>
        <translation>no answer came within the time limit</translation>
    </message>
    <message>
        <source>the server showed another certificate (SHA-256 %1): nothing was sent</source>
        <translation>the server showed another certificate (SHA-256 %1): nothing was sent</translation>
    </message>
</context>
<context>
    <name>NewProjectWizard</name>
    <message>
        <source>New Project</source>
        <translation>New Project</translation>
    </message>
    <message>
        <source>Company:</source>
        <translation>Company:</translation>
    </message>
    <message>
        <source>Project name:</source>
        <translation>Project name:</translation>
    </message>
    <message>
        <source>User (e-mail):</source>
        <translation>User (e-mail):</translation>
    </message>
    <message>
        <source>TDOA version:</source>
        <translation>TDOA version:</translation>
    </message>
    <message>
        <source>LSB version:</source>
        <translation>LSB version:</translation>
    </message>
    <message>
        <source>File:</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>File name:</translation>
    </message>
    <message>
        <source>Dir:</source>
        <translation>Dir:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>The project file name is empty!</source>
        <translation>The project file name is empty!</translation>
    </message>
    <message>
        <source>&apos;%1&apos; already exists.
(%2)
Do you want to replace it?</source>
        <translation>&apos;%1&apos; already exists.
(%2)
Do you want to replace it?</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Select Directory</translation>
    </message>
</context>
<context>
    <name>NodeEnumeratorTable</name>
    <message>
        <source>Select node</source>
        <translation>Select node</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Last update</source>
        <translation>Last update</translation>
    </message>
</context>
<context>
    <name>NodeImport</name>
    <message>
        <source>Importing Nodes</source>
        <translation>Importing Nodes</translation>
    </message>
    <message>
        <source>Nodes</source>
        <translation>Nodes</translation>
    </message>
    <message>
        <source>Node</source>
        <translation>Node</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Unknown type, allowed values are: WIN, TO, CP</source>
        <translation>Unknown type, allowed values are: WIN, TO, CP</translation>
    </message>
    <message>
        <source>[node added]</source>
        <translation>[node added]</translation>
    </message>
    <message>
        <source>[node skipped]</source>
        <translation>[node skipped]</translation>
    </message>
    <message>
        <source>[node updated]</source>
        <translation>[node updated]</translation>
    </message>
    <message>
        <source>Imported data from</source>
        <translation>Imported data from</translation>
    </message>
    <message>
        <source>Added</source>
        <translation>Added</translation>
    </message>
    <message>
        <source>Updated</source>
        <translation>Updated</translation>
    </message>
    <message>
        <source>Anchors:</source>
        <translation>Anchors:</translation>
    </message>
    <message>
        <source>Deleted</source>
        <translation>Deleted</translation>
    </message>
    <message>
        <source>Closed Associations</source>
        <translation>Closed Associations</translation>
    </message>
    <message>
        <source>Trackables:</source>
        <translation>Trackables:</translation>
    </message>
    <message>
        <source>More detailed information in the log.</source>
        <translation>More detailed information in the log.</translation>
    </message>
    <message>
        <source>Reminder: To finalize your import, please save the project to the server. Use &quot;File -&gt; Save to Server&quot; from the main menu.</source>
        <translation>Reminder: To finalize your import, please save the project to the server. Use &quot;File -&gt; Save to Server&quot; from the main menu.</translation>
    </message>
    <message numerus="yes">
        <source>%Ln nodes</source>
        <translation>
            <numerusform>%Ln node</numerusform>
            <numerusform>%Ln nodes</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>NodeManager</name>
    <message>
        <source>You cannot delete all selected items because some of them are used in the current (saved) sync configuration.</source>
        <translation>You cannot delete all selected items because some of them are used in the current (saved) sync configuration.</translation>
    </message>
    <message>
        <source>Deleting...</source>
        <translation>Deleting...</translation>
    </message>
    <message>
        <source>No item selected.</source>
        <translation>No item selected.</translation>
    </message>
    <message>
        <source>You cannot close association for all selected items, as some of them are included in the list of autorun devices (LSB).</source>
        <translation>You cannot close association for all selected items, as some of them are included in the list of autorun devices (LSB).</translation>
    </message>
    <message>
        <source>One or more of the selected items is used in the synchronization configuration (as master or distributor).</source>
        <translation>One or more of the selected items is used in the synchronization configuration (as master or distributor).</translation>
    </message>
    <message>
        <source>No anchor selected!</source>
        <translation>No anchor selected!</translation>
    </message>
    <message>
        <source>No anchor is copied!</source>
        <translation>No anchor is copied!</translation>
    </message>
    <message>
        <source>No area is selected!</source>
        <translation>No area is selected!</translation>
    </message>
    <message>
        <source>Would you like to delete the anchor &apos;%1&apos;?</source>
        <translation>Would you like to delete the anchor &apos;%1&apos;?</translation>
    </message>
    <message>
        <source>You cannot cut the anchor &apos;%1&apos; because it is used in the current (saved) sync configuration.</source>
        <translation>You cannot cut the anchor &apos;%1&apos; because it is used in the current (saved) sync configuration.</translation>
    </message>
    <message>
        <source>You cannot delete the anchor &apos;%1&apos; because it is used in the current (saved) sync configuration.</source>
        <translation>You cannot delete the anchor &apos;%1&apos; because it is used in the current (saved) sync configuration.</translation>
    </message>
    <message numerus="yes">
        <source>Would you like to delete %Ln selected items?</source>
        <translation>
            <numerusform>Would you like to delete %Ln selected item?</numerusform>
            <numerusform>Would you like to delete %Ln selected items?</numerusform>
        </translation>
    </message>
    <message>
        <source>Closing associations...</source>
        <translation>Closing associations...</translation>
    </message>
    <message numerus="yes">
        <source>Would you like to close association for %Ln selected items?</source>
        <translation>
            <numerusform>Would you like to close association for %Ln selected item?</numerusform>
            <numerusform>Would you like to close association for %Ln selected items?</numerusform>
        </translation>
    </message>
    <message>
        <source>Cut anchors</source>
        <translation>Cut anchors</translation>
    </message>
    <message>
        <source>Copy anchors</source>
        <translation>Copy anchors</translation>
    </message>
    <message>
        <source>Paste anchors</source>
        <translation>Paste anchors</translation>
    </message>
</context>
<context>
    <name>NodeParamsDialog</name>
    <message>
        <source>Parameter</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Current value</source>
        <translation>Current value</translation>
    </message>
    <message>
        <source>New value</source>
        <translation>New value</translation>
    </message>
    <message>
        <source>Show unchecked parameters</source>
        <translation>Show unchecked parameters</translation>
    </message>
    <message>
        <source>Request</source>
        <translation>Request</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Parameters of Node &apos;%1&apos;</source>
        <translation>Parameters of Node &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Parameters of %1 Nodes: </source>
        <translation>Parameters of %1 Nodes: </translation>
    </message>
    <message>
        <source>Item [%1]</source>
        <translation>Item [%1]</translation>
    </message>
    <message>
        <source>%1: the number of IP partitions should be %2</source>
        <translation>%1: the number of IP partitions should be %2</translation>
    </message>
    <message>
        <source>%1: the value of each IP section cannot be empty</source>
        <translation>%1: the value of each IP section cannot be empty</translation>
    </message>
    <message>
        <source>%1: the value of each IP section must be an integer in the format 10</source>
        <translation>%1: the value of each IP section must be an integer in the format 10</translation>
    </message>
    <message>
        <source>%1: the value of each section should not be more than 255</source>
        <translation>%1: the value of each section should not be more than 255</translation>
    </message>
    <message>
        <source>%1: the value of each section should not start from zero</source>
        <translation>%1: the value of each section should not start from zero</translation>
    </message>
    <message>
        <source>The project is loaded from the local file. The parameters cannot be changed or updated. To update the parameters, connect to the server with this project online.</source>
        <translation>The project is loaded from the local file. The parameters cannot be changed or updated. To update the parameters, connect to the server with this project online.</translation>
    </message>
    <message>
        <source>Sending...</source>
        <translation>Sending...</translation>
    </message>
    <message>
        <source>There are errors in the sending data:</source>
        <translation>There are errors in the sending data:</translation>
    </message>
    <message>
        <source>Re&amp;quest</source>
        <translation>Re&amp;quest</translation>
    </message>
    <message>
        <source>&amp;Send</source>
        <translation>&amp;Send</translation>
    </message>
    <message>
        <source>Set &amp;checked</source>
        <translation>Set &amp;checked</translation>
    </message>
    <message>
        <source>Set &amp;unchecked</source>
        <translation>Set &amp;unchecked</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Refresh</translation>
    </message>
    <message>
        <source>Parameters of Nodes</source>
        <translation>Parameters of Nodes</translation>
    </message>
</context>
<context>
    <name>NodeParamsModel</name>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Node name</source>
        <translation>Node name</translation>
    </message>
    <message>
        <source>Associated object name</source>
        <translation>Associated object name</translation>
    </message>
</context>
<context>
    <name>NodeRangesDialog</name>
    <message>
        <source>Load parameters</source>
        <translation>Load parameters</translation>
    </message>
    <message>
        <source>Neighbors:</source>
        <translation>Neighbors:</translation>
    </message>
    <message>
        <source>Ranges:</source>
        <translation>Ranges:</translation>
    </message>
    <message>
        <source>Do you want to break this process?</source>
        <translation>Do you want to break this process?</translation>
    </message>
    <message>
        <source>Stopping…</source>
        <translation>Stopping…</translation>
    </message>
    <message>
        <source>Self-localization</source>
        <translation>Self-localization</translation>
    </message>
</context>
<context>
    <name>NodeRangesLoader</name>
    <message>
        <source>The server ended the session: the nodes can no longer be asked. Log in again (&quot;Login&quot; in the &quot;File&quot; menu) and try again.</source>
        <translation>The server ended the session: the nodes can no longer be asked. Log in again (&quot;Login&quot; in the &quot;File&quot; menu) and try again.</translation>
    </message>
</context>
<context>
    <name>NodesModel</name>
    <message>
        <source>Node %1 (%2) skipped: its MAC address belongs to node %3</source>
        <translation>Node %1 (%2) skipped: its MAC address belongs to node %3</translation>
    </message>
</context>
<context>
    <name>NodesViewModel</name>
    <message>
        <source>Internal Use Only</source>
        <translation>Internal Use Only</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Last Heard</source>
        <translation>Last Heard</translation>
    </message>
    <message>
        <source>SW Version</source>
        <translation>SW Version</translation>
    </message>
    <message>
        <source>HW Version</source>
        <translation>HW Version</translation>
    </message>
    <message>
        <source>Association</source>
        <translation>Association</translation>
    </message>
    <message>
        <source>Device Type</source>
        <translation>Device Type</translation>
    </message>
    <message>
        <source>Node ID</source>
        <translation>Node ID</translation>
    </message>
    <message>
        <source>Errors:</source>
        <translation>Errors:</translation>
    </message>
</context>
<context>
    <name>NodesViewWidget</name>
    <message>
        <source>NodesViewWidget</source>
        <translation>NodesViewWidget</translation>
    </message>
    <message>
        <source>Max inactivity: </source>
        <translation>Max inactivity: </translation>
    </message>
    <message>
        <source>All</source>
        <translation>All</translation>
    </message>
    <message>
        <source>WIN</source>
        <translation>WIN</translation>
    </message>
    <message>
        <source>Tag (TO)</source>
        <translation>Tag (TO)</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Undef (CP)</source>
        <translation>PC (CP)</translation>
    </message>
    <message>
        <source>Associated</source>
        <translation>Associated</translation>
    </message>
    <message>
        <source>Show/Hide associated nodes</source>
        <translation>Show/Hide associated nodes</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>Check MAC</source>
        <translation>Check MAC</translation>
    </message>
    <message>
        <source>Check MAC addresses</source>
        <translation>Check MAC addresses</translation>
    </message>
    <message>
        <source>TO</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>All nodes: </source>
        <translation>All nodes: </translation>
    </message>
    <message>
        <source>Free nodes: </source>
        <translation>Free nodes: </translation>
    </message>
    <message>
        <source>Deleting...</source>
        <translation>Deleting...</translation>
    </message>
    <message>
        <source>No items selected!</source>
        <translation>No items selected!</translation>
    </message>
    <message>
        <source>Check MAC addresses...</source>
        <translation>Check MAC addresses...</translation>
    </message>
    <message>
        <source>No errors found!</source>
        <translation>No errors found!</translation>
    </message>
    <message>
        <source>&amp;Close association</source>
        <translation>&amp;Close association</translation>
    </message>
    <message>
        <source>&amp;Delete (Del)</source>
        <translation>&amp;Delete (Del)</translation>
    </message>
    <message>
        <source>&amp;Import CSV</source>
        <translation>&amp;Import CSV</translation>
    </message>
    <message>
        <source>&amp;Refresh (F5)</source>
        <translation>&amp;Refresh (F5)</translation>
    </message>
    <message>
        <source>Associated items cannot be deleted!</source>
        <translation>Associated items cannot be deleted!</translation>
    </message>
    <message numerus="yes">
        <source>Do you want to delete %Ln selected items?</source>
        <translation>
            <numerusform>Do you want to delete %Ln selected item?</numerusform>
            <numerusform>Do you want to delete %Ln selected items?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Do you want to delete %Ln not associated items?</source>
        <translation>
            <numerusform>Do you want to delete %Ln not associated item?</numerusform>
            <numerusform>Do you want to delete %Ln not associated items?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>(%Ln items are associated and cannot be deleted)</source>
        <translation>
            <numerusform>(%Ln item is associated and cannot be deleted)</numerusform>
            <numerusform>(%Ln items are associated and cannot be deleted)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>OTAActiveDialog</name>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Parent MAC</source>
        <translation>Parent MAC</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Percent</source>
        <translation>Percent</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Set active OTA mode</source>
        <translation>Set active OTA mode</translation>
    </message>
    <message>
        <source>The neighbor is not selected!</source>
        <translation>The neighbor is not selected!</translation>
    </message>
    <message>
        <source>Neighbors of selected nodes</source>
        <translation>Neighbors of selected nodes</translation>
    </message>
</context>
<context>
    <name>OTAAutoForm</name>
    <message>
        <source>Firmware Update</source>
        <translation>Firmware Update</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Theme</translation>
    </message>
    <message>
        <source>Total:</source>
        <translation>Total:</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>Unresponsive:</source>
        <translation>Unresponsive:</translation>
    </message>
    <message>
        <source>Updated:</source>
        <translation>Updated:</translation>
    </message>
    <message>
        <source>Canceled:</source>
        <translation>Canceled:</translation>
    </message>
    <message>
        <source>Continue auto OTA process</source>
        <translation>Continue auto OTA process</translation>
    </message>
    <message>
        <source>Continue update</source>
        <translation>Continue update</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Cancel OTA and return all nodes to normal state</source>
        <translation>Cancel OTA and return all nodes to normal state</translation>
    </message>
    <message>
        <source>Abort update</source>
        <translation>Abort update</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Start auto OTA process</source>
        <translation>Start auto OTA process</translation>
    </message>
    <message>
        <source>The automatic firmware update was aborted.</source>
        <translation>The automatic firmware update was aborted.</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %Ln nodes had been updated before it stopped.</source>
        <translation>
            <numerusform>%1 of %Ln node had been updated before it stopped.</numerusform>
            <numerusform>%1 of %Ln nodes had been updated before it stopped.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>OTAAutoProcess</name>
    <message>
        <source>Initializing update</source>
        <translation>Initializing update</translation>
    </message>
    <message>
        <source>Downloading firmware</source>
        <translation>Downloading firmware</translation>
    </message>
    <message>
        <source>Updating devices</source>
        <translation>Updating devices</translation>
    </message>
    <message>
        <source>Canceling OTA</source>
        <translation>Canceling OTA</translation>
    </message>
    <message>
        <source>Finish auto OTA process</source>
        <translation>Finish auto OTA process</translation>
    </message>
    <message>
        <source>The server ended the session of the project, and the firmware update stopped. Log in again (&quot;Login&quot; in the &quot;File&quot; menu), then press Retry.</source>
        <translation>The server ended the session of the project, and the firmware update stopped. Log in again (&quot;Login&quot; in the &quot;File&quot; menu), then press Retry.</translation>
    </message>
</context>
<context>
    <name>OTAAutoResultForm</name>
    <message>
        <source>Firmware Update</source>
        <translation>Firmware Update</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>HW</source>
        <translation>HW</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>Before</translation>
    </message>
    <message>
        <source>After</source>
        <translation>After</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Total:</source>
        <translation>Total:</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>Failed:</source>
        <translation>Failed:</translation>
    </message>
    <message>
        <source>Updated:</source>
        <translation>Updated:</translation>
    </message>
    <message>
        <source>Canceled:</source>
        <translation>Canceled:</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Save report in csv format</source>
        <translation>Save report in csv format</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>To retry firmware update</source>
        <translation>To retry firmware update</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Updated by:   </source>
        <translation>Updated by:   </translation>
    </message>
    <message>
        <source>Started at:   %1 (UTC)</source>
        <translation>Started at:   %1 (UTC)</translation>
    </message>
    <message>
        <source>Completed at: %1 (UTC)</source>
        <translation>Completed at: %1 (UTC)</translation>
    </message>
    <message>
        <source>Firmware:     </source>
        <translation>Firmware:     </translation>
    </message>
    <message>
        <source>Site:         </source>
        <translation>Site:         </translation>
    </message>
    <message>
        <source>Sites:        </source>
        <translation>Sites:        </translation>
    </message>
    <message>
        <source>CBID: %1</source>
        <translation>CBID: %1</translation>
    </message>
    <message>
        <source>HW: %1.%2</source>
        <translation>HW: %1.%2</translation>
    </message>
    <message>
        <source>Board</source>
        <translation>Board</translation>
    </message>
    <message>
        <source>Package</source>
        <translation>Package</translation>
    </message>
    <message>
        <source>Components:</source>
        <translation>Components:</translation>
    </message>
    <message>
        <source>Updated</source>
        <translation>Updated</translation>
    </message>
    <message>
        <source>Canceled</source>
        <translation>Canceled</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>Automatic firmware update process completed.</source>
        <translation>Automatic firmware update process completed.</translation>
    </message>
    <message>
        <source>The firmware has been successfully updated.</source>
        <translation>The firmware has been successfully updated.</translation>
    </message>
    <message>
        <source>The firmware update was interrupted.</source>
        <translation>The firmware update was interrupted.</translation>
    </message>
    <message>
        <source>&amp;Export into CSV</source>
        <translation>&amp;Export into CSV</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Refresh</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Nodes that a stopped update did not finish: they run the firmware they ran before</source>
        <translation>Nodes that a stopped update did not finish: they run the firmware they ran before</translation>
    </message>
    <message>
        <source>Not updated:</source>
        <translation>Not updated:</translation>
    </message>
    <message>
        <source>Not updated</source>
        <translation>Not updated</translation>
    </message>
    <message numerus="yes">
        <source>%Ln nodes were not updated: they keep the firmware they ran.</source>
        <translation>
            <numerusform>%Ln node was not updated: it keeps the firmware it ran.</numerusform>
            <numerusform>%Ln nodes were not updated: they keep the firmware they ran.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>OTANodesModel</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Parent MAC</source>
        <translation>Parent MAC</translation>
    </message>
    <message>
        <source>Router</source>
        <translation>Router</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>Match</source>
        <translation>Match</translation>
    </message>
    <message>
        <source>Hardware</source>
        <translation>Hardware</translation>
    </message>
    <message>
        <source>Inactivity</source>
        <translation>Inactivity</translation>
    </message>
    <message>
        <source>Load (%)</source>
        <translation>Load (%)</translation>
    </message>
    <message>
        <source>OTA State</source>
        <translation>OTA State</translation>
    </message>
    <message>
        <source>OTA Elapsed</source>
        <translation>OTA Elapsed</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Downloaded: %1
%2</source>
        <translation>Downloaded: %1
%2</translation>
    </message>
    <message>
        <source>%1 days</source>
        <translation>%1 days</translation>
    </message>
    <message>
        <source>Passive</source>
        <translation>Passive</translation>
    </message>
    <message>
        <source>Active, downloading from gateway</source>
        <translation>Active, downloading from gateway</translation>
    </message>
    <message>
        <source>GW</source>
        <translation>GW</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>Active, downloading from neighbor</source>
        <translation>Active, downloading from neighbor</translation>
    </message>
    <message>
        <source>NB</source>
        <translation>NB</translation>
    </message>
    <message>
        <source>(firmware is not selected)</source>
        <translation>(firmware is not selected)</translation>
    </message>
    <message>
        <source>(another, not selected firmware is loading)</source>
        <translation>(another, not selected firmware is loading)</translation>
    </message>
</context>
<context>
    <name>OTAWindow</name>
    <message>
        <source>Firmware Update</source>
        <translation>Firmware Update</translation>
    </message>
    <message>
        <source>The firmware package cannot be read!</source>
        <translation>The firmware package cannot be read!</translation>
    </message>
    <message>
        <source>Loading file: %1</source>
        <translation>Loading file: %1</translation>
    </message>
    <message>
        <source>Load file...</source>
        <translation>Load file...</translation>
    </message>
    <message>
        <source>Error of reading file (%1)!</source>
        <translation>Error of reading file (%1)!</translation>
    </message>
    <message>
        <source>File &apos;%1&apos; is empty!</source>
        <translation>File &apos;%1&apos; is empty!</translation>
    </message>
    <message>
        <source>The type of firmware from the bin file (%1) does not match the value from the descriptor (%2)!</source>
        <translation>The type of firmware from the bin file (%1) does not match the value from the descriptor (%2)!</translation>
    </message>
    <message>
        <source>The chip ID from the bin file (%1) does not match the value from the descriptor (%2)!</source>
        <translation>The chip ID from the bin file (%1) does not match the value from the descriptor (%2)!</translation>
    </message>
    <message>
        <source>The checksum of the component (%1) does not match the FIS value (%2)!</source>
        <translation>The checksum of the component (%1) does not match the FIS value (%2)!</translation>
    </message>
    <message>
        <source>File does not have information &apos;%1&apos;!</source>
        <translation>File does not have information &apos;%1&apos;!</translation>
    </message>
    <message>
        <source>CBID: %1</source>
        <translation>CBID: %1</translation>
    </message>
    <message>
        <source>HW: %1.%2</source>
        <translation>HW: %1.%2</translation>
    </message>
    <message>
        <source>Board</source>
        <translation>Board</translation>
    </message>
    <message>
        <source>Package</source>
        <translation>Package</translation>
    </message>
    <message>
        <source>Components:</source>
        <translation>Components:</translation>
    </message>
    <message>
        <source>Tags:</source>
        <translation>Tags:</translation>
    </message>
    <message>
        <source>Filter unresponsive tags:</source>
        <translation>Filter unresponsive tags:</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>  Start Update</source>
        <translation>  Start Update</translation>
    </message>
    <message>
        <source>Anchor:</source>
        <translation>Anchor:</translation>
    </message>
    <message>
        <source>padding-left: 20;</source>
        <translation>padding-left: 20;</translation>
    </message>
    <message>
        <source>0 / 0</source>
        <translation>0 / 0</translation>
    </message>
    <message>
        <source>Bridge:</source>
        <translation>Bridge:</translation>
    </message>
    <message>
        <source>Navigation:</source>
        <translation>Navigation:</translation>
    </message>
    <message>
        <source>Mobile:</source>
        <translation>Mobile:</translation>
    </message>
    <message>
        <source>Changing firmware of asset tags can be started no later than 30 seconds after a physical reboot</source>
        <translation>Changing firmware of asset tags can be started no later than 30 seconds after a physical reboot</translation>
    </message>
    <message>
        <source>Asset:</source>
        <translation>Asset:</translation>
    </message>
    <message>
        <source>padding-left: 20; color: #008000;</source>
        <translation>padding-left: 20; color: #008000;</translation>
    </message>
    <message>
        <source>Unassociated:</source>
        <translation>Unassociated:</translation>
    </message>
    <message>
        <source>padding-top: 12px;</source>
        <translation>padding-top: 12px;</translation>
    </message>
    <message>
        <source>Total:</source>
        <translation>Total:</translation>
    </message>
    <message>
        <source>padding-left: 20; padding-top: 12px;</source>
        <translation>padding-left: 20; padding-top: 12px;</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Action:</source>
        <translation>Action:</translation>
    </message>
    <message>
        <source>Set passive OTA mode</source>
        <translation>Set passive OTA mode</translation>
    </message>
    <message>
        <source>Cancel OTA</source>
        <translation>Cancel OTA</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>Reboot</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Get FW from gateway</source>
        <translation>Get FW from gateway</translation>
    </message>
    <message>
        <source>Download firmware from gateway</source>
        <translation>Download firmware from gateway</translation>
    </message>
    <message>
        <source>Get FW from parent</source>
        <translation>Get FW from parent</translation>
    </message>
    <message>
        <source>Download firmware from parent</source>
        <translation>Download firmware from parent</translation>
    </message>
    <message>
        <source>Request parameters</source>
        <translation>Request parameters</translation>
    </message>
    <message>
        <source>Select a firmware file to continue.</source>
        <translation>Select a firmware file to continue.</translation>
    </message>
    <message>
        <source>Firmware binary file</source>
        <translation>Firmware binary file</translation>
    </message>
    <message>
        <source>Firmware package (*.fw);;Single firmware (*.bin);;All files (*.*)</source>
        <translation>Firmware package (*.fw);;Single firmware (*.bin);;All files (*.*)</translation>
    </message>
    <message>
        <source>Get FW from &amp;Neighbor</source>
        <translation>Get FW from &amp;Neighbor</translation>
    </message>
    <message>
        <source>Set passive OTA mode:</source>
        <translation>Set passive OTA mode:</translation>
    </message>
    <message>
        <source>Load from gateway:</source>
        <translation>Load from gateway:</translation>
    </message>
    <message>
        <source>Load from parent:</source>
        <translation>Load from parent:</translation>
    </message>
    <message>
        <source>Load from neighbor:</source>
        <translation>Load from neighbor:</translation>
    </message>
    <message>
        <source>Request parameters:</source>
        <translation>Request parameters:</translation>
    </message>
    <message>
        <source>Apply:</source>
        <translation>Apply:</translation>
    </message>
    <message>
        <source>Cancel OTA:</source>
        <translation>Cancel OTA:</translation>
    </message>
    <message>
        <source>Reboot:</source>
        <translation>Reboot:</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>A process is already running!</source>
        <translation>A process is already running!</translation>
    </message>
    <message>
        <source>Would you like to continue?</source>
        <translation>Would you like to continue?</translation>
    </message>
    <message>
        <source>All selected devices are not connected to external power. Firmware can&apos;t be updated for battery-powered devices.</source>
        <translation>All selected devices are not connected to external power. Firmware can&apos;t be updated for battery-powered devices.</translation>
    </message>
    <message>
        <source>Do you want to proceed with the automatic OTA?</source>
        <translation>Do you want to proceed with the automatic OTA?</translation>
    </message>
    <message>
        <source>LSB is partially or completely stopped, this may lead to difficulties when updating the firmware.
Do you want to continue?</source>
        <translation>LSB is partially or completely stopped, this may lead to difficulties when updating the firmware.
Do you want to continue?</translation>
    </message>
    <message>
        <source>Auto OTA</source>
        <translation>Auto OTA</translation>
    </message>
    <message>
        <source>The application cannot be closed because automatic firmware is currently being executed!</source>
        <translation>The application cannot be closed because automatic firmware is currently being executed!</translation>
    </message>
    <message>
        <source>Details of the firmware file</source>
        <translation>Details of the firmware file</translation>
    </message>
    <message>
        <source>color: #8B0000; padding: 4px;</source>
        <translation>color: #8B0000; padding: 4px;</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a firmware image or package: it holds neither a firmware information block nor firmware tags.</source>
        <translation>&apos;%1&apos; is not a firmware image or package: it holds neither a firmware information block nor firmware tags.</translation>
    </message>
    <message>
        <source>Hardware</source>
        <translation>Hardware</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>No node of the project matches the firmware %1: it is not made for the hardware of any of them. Turn &quot;Filter&quot; off to list every node.</source>
        <translation>No node of the project matches the firmware %1: it is not made for the hardware of any of them. Turn &quot;Filter&quot; off to list every node.</translation>
    </message>
    <message>
        <source>QToolButton:checked { background-color: #cfe3fb; border: 1px solid #3399ff; border-radius: 3px; }</source>
        <translation>QToolButton:checked { background-color: #cfe3fb; border: 1px solid #3399ff; border-radius: 3px; }</translation>
    </message>
    <message>
        <source>The file %1 is larger than %2 MiB and cannot be a firmware file.</source>
        <translation>The file %1 is larger than %2 MiB and cannot be a firmware file.</translation>
    </message>
    <message>
        <source>Reading &quot;%1&quot;…</source>
        <translation>Reading &quot;%1&quot;…</translation>
    </message>
    <message>
        <source>Reboot selected nodes</source>
        <translation>Reboot selected nodes</translation>
    </message>
    <message>
        <source>Apply selected nodes</source>
        <translation>Apply selected nodes</translation>
    </message>
    <message>
        <source>All neighbors</source>
        <translation>All neighbors</translation>
    </message>
    <message>
        <source>Show all neighbors of selected nodes</source>
        <translation>Show all neighbors of selected nodes</translation>
    </message>
    <message>
        <source>Request parameters of selected nodes</source>
        <translation>Request parameters of selected nodes</translation>
    </message>
    <message>
        <source>Errors</source>
        <translation>Errors</translation>
    </message>
    <message numerus="yes">
        <source>Not in OTA mode - %Ln devices.</source>
        <translation>
            <numerusform>Not in OTA mode - %Ln device.</numerusform>
            <numerusform>Not in OTA mode - %Ln devices.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Firmware did not finish loading - %Ln devices.</source>
        <translation>
            <numerusform>Firmware did not finish loading - %Ln device.</numerusform>
            <numerusform>Firmware did not finish loading - %Ln devices.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Incompatible firmware - %Ln devices.</source>
        <translation>
            <numerusform>Incompatible firmware - %Ln device.</numerusform>
            <numerusform>Incompatible firmware - %Ln devices.</numerusform>
        </translation>
    </message>
    <message>
        <source>Select one or more nodes to continue the automatic OTA process.</source>
        <translation>Select one or more nodes to continue the automatic OTA process.</translation>
    </message>
    <message numerus="yes">
        <source>The selected firmware will not be applied to %Ln devices.
Do you want to continue?</source>
        <translation>
            <numerusform>The selected firmware will not be applied to %Ln device.
Do you want to continue?</numerusform>
            <numerusform>The selected firmware will not be applied to %Ln devices.
Do you want to continue?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The firmware update will not be applied to %1 out of %Ln devices.</source>
        <translation>
            <numerusform>The firmware update will not be applied to %1 out of %Ln device.</numerusform>
            <numerusform>The firmware update will not be applied to %1 out of %Ln devices.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Not connected to external power: %1 out of %Ln devices; auto-OTA will not be applied to:</source>
        <translation>
            <numerusform>Not connected to external power: %1 out of %Ln device; auto-OTA will not be applied to:</numerusform>
            <numerusform>Not connected to external power: %1 out of %Ln devices; auto-OTA will not be applied to:</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ObjectImport</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>[association opened] (item had no assaciation)</source>
        <translation>[association opened] (item had no association)</translation>
    </message>
</context>
<context>
    <name>OptionsDialogClass</name>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Common</source>
        <translation>Common</translation>
    </message>
    <message>
        <source>Parameters</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>Configuration:</source>
        <translation>Configuration:</translation>
    </message>
</context>
<context>
    <name>ParameterDelegate</name>
    <message>
        <source>True</source>
        <translation>True</translation>
    </message>
    <message>
        <source>False</source>
        <translation>False</translation>
    </message>
</context>
<context>
    <name>ParametersViewWidget</name>
    <message>
        <source>Node Parameters</source>
        <translation>Node Parameters</translation>
    </message>
    <message>
        <source>Show/Hide unchecked nodes</source>
        <translation>Show/Hide unchecked nodes</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Update node information and mark parameter values as obsolete</source>
        <translation>Update node information and mark parameter values as obsolete</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Close all individual child windows</source>
        <translation>Close all individual child windows</translation>
    </message>
    <message>
        <source>Close children</source>
        <translation>Close children</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>F6</source>
        <translation>F6</translation>
    </message>
    <message>
        <source>Read selected cells</source>
        <translation>Read selected cells</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>Show checked nodes only</source>
        <translation>Show checked nodes only</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>&amp;Filter</source>
        <translation>&amp;Filter</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Refresh</translation>
    </message>
    <message>
        <source>Close all sub windows</source>
        <translation>Close all sub windows</translation>
    </message>
    <message>
        <source>&amp;Read parameters</source>
        <translation>&amp;Read parameters</translation>
    </message>
    <message>
        <source>Load selected parameters</source>
        <translation>Load selected parameters</translation>
    </message>
    <message>
        <source>&amp;Hide columns</source>
        <translation>&amp;Hide columns</translation>
    </message>
    <message>
        <source>Open parameters dialog of selected nodes</source>
        <translation>Open parameters dialog of selected nodes</translation>
    </message>
    <message>
        <source>Hide/Show unchecked nodes</source>
        <translation>Hide/Show unchecked nodes</translation>
    </message>
    <message>
        <source>Hide columns of selected parameters</source>
        <translation>Hide columns of selected parameters</translation>
    </message>
    <message>
        <source>Open the nodes&apos; parameters</source>
        <translation>Open the nodes&apos; parameters</translation>
    </message>
</context>
<context>
    <name>ParamsConfigManager</name>
    <message>
        <source>Loading configuration file: list of recent files is empty</source>
        <translation>Loading configuration file: list of recent files is empty</translation>
    </message>
    <message>
        <source>Error opening the file (&apos;%1&apos;): %2</source>
        <translation>Error opening the file (&apos;%1&apos;): %2</translation>
    </message>
    <message>
        <source>the text holds a NUL character</source>
        <translation>the text holds a NUL character</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>line %1: %2</translation>
    </message>
    <message>
        <source>Error parsing the file (&apos;%1&apos;)</source>
        <translation>Error parsing the file (&apos;%1&apos;)</translation>
    </message>
    <message>
        <source>Error parsing the file (&apos;%1&apos;): %2</source>
        <translation>Error parsing the file (&apos;%1&apos;): %2</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>Load from file</source>
        <translation>Load from file</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>The file (&apos;%1&apos;) is larger than %2 KiB and cannot be a parameter configuration.</source>
        <translation>The file (&apos;%1&apos;) is larger than %2 KiB and cannot be a parameter configuration.</translation>
    </message>
</context>
<context>
    <name>ParamsLoader</name>
    <message>
        <source>&quot;%1&quot; was not answered by 1 node: %2</source>
        <translation>&quot;%1&quot; was not answered by 1 node: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not answered by %2 nodes: %3</source>
        <translation>&quot;%1&quot; was not answered by %2 nodes: %3</translation>
    </message>
</context>
<context>
    <name>ParamsSourceWidget</name>
    <message>
        <source>Parameter Configuration</source>
        <translation>Parameter Configuration</translation>
    </message>
    <message>
        <source>Default, ver. 1.1.0</source>
        <translation>Default, ver. 1.1.0</translation>
    </message>
    <message>
        <source>Load from file, ver. 1.1.0</source>
        <translation>Load from file, ver. 1.1.0</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>%1, ver. %2</source>
        <translation>%1, ver. %2</translation>
    </message>
    <message>
        <source>Error loading configuration (&apos;%1&apos;)</source>
        <translation>Error loading configuration (&apos;%1&apos;)</translation>
    </message>
    <message>
        <source>Configurations</source>
        <translation>Configurations</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>All files</translation>
    </message>
</context>
<context>
    <name>ParamsViewWidget</name>
    <message>
        <source>Version: %1</source>
        <translation>Version: %1</translation>
    </message>
    <message>
        <source>The project is loaded from the local file. The parameters cannot be updated. To update the parameters, connect to the server with this project online.</source>
        <translation>The project is loaded from the local file. The parameters cannot be updated. To update the parameters, connect to the server with this project online.</translation>
    </message>
    <message>
        <source>items</source>
        <translation>items</translation>
    </message>
    <message>
        <source>&amp;Hide column</source>
        <translation>&amp;Hide column</translation>
    </message>
    <message>
        <source>Select the cells of the parameters to read, or the nodes whose parameters to read.</source>
        <translation>Select the cells of the parameters to read, or the nodes whose parameters to read.</translation>
    </message>
    <message>
        <source>No parameter is shown for the selected nodes. Tick the parameters to read in the list of parameters.</source>
        <translation>No parameter is shown for the selected nodes. Tick the parameters to read in the list of parameters.</translation>
    </message>
</context>
<context>
    <name>PlaceModel</name>
    <message>
        <source>N/A</source>
        <translation>N/A</translation>
    </message>
    <message>
        <source>&quot;%1&quot; (%2 items)</source>
        <translation>&quot;%1&quot; (%2 items)</translation>
    </message>
    <message>
        <source>New site</source>
        <translation>New site</translation>
    </message>
</context>
<context>
    <name>ProcessLock</name>
    <message>
        <source>the folder %1 does not exist</source>
        <translation>the folder %1 does not exist</translation>
    </message>
    <message>
        <source>the folder %1 cannot be written</source>
        <translation>the folder %1 cannot be written</translation>
    </message>
    <message>
        <source>the lock file %1 cannot be made</source>
        <translation>the lock file %1 cannot be made</translation>
    </message>
</context>
<context>
    <name>ProgressDialog</name>
    <message>
        <source>&amp;Confirm</source>
        <translation>&amp;Confirm</translation>
    </message>
    <message>
        <source>&amp;Abort</source>
        <translation>&amp;Abort</translation>
    </message>
    <message>
        <source>&amp;Continue</source>
        <translation>&amp;Continue</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>Stop the import after the row at hand? The rows imported so far stay in the project.</source>
        <translation>Stop the import after the row at hand? The rows imported so far stay in the project.</translation>
    </message>
    <message>
        <source>Stopping the import after the row at hand…</source>
        <translation>Stopping the import after the row at hand…</translation>
    </message>
    <message>
        <source>The import was cancelled: nothing was changed.</source>
        <translation>The import was cancelled: nothing was changed.</translation>
    </message>
    <message>
        <source>The import will add %1 and update %2.</source>
        <translation>The import will add %1 and update %2.</translation>
    </message>
    <message>
        <source>Checking the rows…</source>
        <translation>Checking the rows…</translation>
    </message>
</context>
<context>
    <name>ProjectPropertiesDialog</name>
    <message>
        <source>Project Properties</source>
        <translation>Project Properties</translation>
    </message>
    <message>
        <source>Server IP or hostname:</source>
        <translation>Server IP or hostname:</translation>
    </message>
    <message>
        <source>Company:</source>
        <translation>Company:</translation>
    </message>
    <message>
        <source>Project name:</source>
        <translation>Project name:</translation>
    </message>
    <message>
        <source>User (e-mail):</source>
        <translation>User (e-mail):</translation>
    </message>
    <message>
        <source>TDOA version:</source>
        <translation>TDOA version:</translation>
    </message>
    <message>
        <source>LSB version:</source>
        <translation>LSB version:</translation>
    </message>
    <message>
        <source>[created as a local file]</source>
        <translation>[created as a local file]</translation>
    </message>
    <message>
        <source>The LSB version cannot be changed when the Location Service dialog is open.</source>
        <translation>The LSB version cannot be changed when the Location Service dialog is open.</translation>
    </message>
</context>
<context>
    <name>ProjectTokenDialog</name>
    <message>
        <source>Synchronize Project</source>
        <translation>Synchronize Project</translation>
    </message>
    <message>
        <source>Server URL:</source>
        <translation>Server URL:</translation>
    </message>
    <message>
        <source>Company:</source>
        <translation>Company:</translation>
    </message>
    <message>
        <source>Project:</source>
        <translation>Project:</translation>
    </message>
    <message>
        <source>Login (e-mail):</source>
        <translation>Login (e-mail):</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Authorization: the server gave no access token...</source>
        <translation>Authorization: the server gave no access token...</translation>
    </message>
    <message>
        <source>Authorization</source>
        <translation>Authorization</translation>
    </message>
    <message>
        <source>User login (e-mail) is empty...</source>
        <translation>User login (e-mail) is empty...</translation>
    </message>
    <message>
        <source>Password is empty...</source>
        <translation>Password is empty...</translation>
    </message>
    <message>
        <source>Log in again</source>
        <translation>Log in again</translation>
    </message>
    <message>
        <source>Server session ended</source>
        <translation>Server session ended</translation>
    </message>
    <message>
        <source>You are logged in again, but the server %1 no longer has the project &quot;%2&quot; for this account. The project stays open here as it is, without live data; &quot;Save as&quot; keeps it in a file.</source>
        <translation>You are logged in again, but the server %1 no longer has the project &quot;%2&quot; for this account. The project stays open here as it is, without live data; &quot;Save as&quot; keeps it in a file.</translation>
    </message>
    <message>
        <source>Renewing the session on %1...</source>
        <translation>Renewing the session on %1...</translation>
    </message>
    <message>
        <source>Logging in to %1 as %2...</source>
        <translation>Logging in to %1 as %2...</translation>
    </message>
    <message>
        <source>the log-in</source>
        <translation>the log-in</translation>
    </message>
    <message>
        <source>Asking %1 for the access of %2...</source>
        <translation>Asking %1 for the access of %2...</translation>
    </message>
    <message>
        <source>the company&apos;s access</source>
        <translation>the company&apos;s access</translation>
    </message>
    <message>
        <source>Connecting to %1...</source>
        <translation>Connecting to %1...</translation>
    </message>
    <message>
        <source>the connection</source>
        <translation>the connection</translation>
    </message>
    <message>
        <source>Not logged in: the certificate of %1 is not the one your password was saved with, and the password was not sent.</source>
        <translation>Not logged in: the certificate of %1 is not the one your password was saved with, and the password was not sent.</translation>
    </message>
    <message>
        <source>You are logged in.</source>
        <translation>You are logged in.</translation>
    </message>
    <message>
        <source>%1 did not answer %2 within %3 seconds.</source>
        <translation>%1 did not answer %2 within %3 seconds.</translation>
    </message>
</context>
<context>
    <name>ProjectTokenWizard</name>
    <message>
        <source>Download project</source>
        <translation>Download project</translation>
    </message>
    <message>
        <source>Server URL:</source>
        <translation>Server URL:</translation>
    </message>
    <message>
        <source>Local server discovery</source>
        <translation>Local server discovery</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Login (e-mail):</source>
        <translation>Login (e-mail):</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>Server:</translation>
    </message>
    <message>
        <source>Company:</source>
        <translation>Company:</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Project</translation>
    </message>
    <message>
        <source>Project:</source>
        <translation>Project:</translation>
    </message>
    <message>
        <source>Download Project</source>
        <translation>Download Project</translation>
    </message>
    <message>
        <source>Upload Project</source>
        <translation>Upload Project</translation>
    </message>
    <message>
        <source>Synchronize Project</source>
        <translation>Synchronize Project</translation>
    </message>
    <message>
        <source>The server %1 does not answer over HTTPS.
Do you want to send your login and password unencrypted over HTTP?</source>
        <translation>The server %1 does not answer over HTTPS.
Do you want to send your login and password unencrypted over HTTP?</translation>
    </message>
    <message>
        <source>You do not have access Morvande for your project. Please see your project administrator for more information.</source>
        <translation>You do not have access Morvande for your project. Please see your project administrator for more information.</translation>
    </message>
    <message>
        <source>Authorization: the server gave no access token...</source>
        <translation>Authorization: the server gave no access token...</translation>
    </message>
    <message>
        <source>Host name is empty...</source>
        <translation>Host name is empty...</translation>
    </message>
    <message>
        <source>User login (e-mail) is empty...</source>
        <translation>User login (e-mail) is empty...</translation>
    </message>
    <message>
        <source>Password is empty...</source>
        <translation>Password is empty...</translation>
    </message>
    <message>
        <source>Company is not selected...</source>
        <translation>Company is not selected...</translation>
    </message>
    <message>
        <source>Project is not selected...</source>
        <translation>Project is not selected...</translation>
    </message>
    <message>
        <source>Uknown project token...</source>
        <translation>Unknown project token...</translation>
    </message>
    <message>
        <source>Access login or token is not initial...</source>
        <translation>Access login or token is not initial...</translation>
    </message>
    <message>
        <source>The address &quot;%1&quot; begins with &quot;%2://&quot;: a server is reached with &quot;https://&quot; or &quot;http://&quot;.</source>
        <translation>The address &quot;%1&quot; begins with &quot;%2://&quot;: a server is reached with &quot;https://&quot; or &quot;http://&quot;.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a server&apos;s address: write it as &quot;https://host:port&quot; or &quot;http://host:port&quot;.</source>
        <translation>&quot;%1&quot; is not a server&apos;s address: write it as &quot;https://host:port&quot; or &quot;http://host:port&quot;.</translation>
    </message>
    <message>
        <source>Connecting to %1...</source>
        <translation>Connecting to %1...</translation>
    </message>
    <message>
        <source>%1 answers only over HTTP. The password saved for it over HTTPS is not sent unencrypted: type the password to log in over HTTP.</source>
        <translation>%1 answers only over HTTP. The password saved for it over HTTPS is not sent unencrypted: type the password to log in over HTTP.</translation>
    </message>
    <message>
        <source>Not logged in: %1 answers only over HTTP, and your login and password were not sent unencrypted. Type the server&apos;s HTTPS address, or answer Yes to send them over HTTP.</source>
        <translation>Not logged in: %1 answers only over HTTP, and your login and password were not sent unencrypted. Type the server&apos;s HTTPS address, or answer Yes to send them over HTTP.</translation>
    </message>
    <message>
        <source>%1 did not answer within %2 seconds, neither over HTTPS nor over HTTP.</source>
        <translation>%1 did not answer within %2 seconds, neither over HTTPS nor over HTTP.</translation>
    </message>
    <message>
        <source>no answer within %1 seconds</source>
        <translation>no answer within %1 seconds</translation>
    </message>
    <message>
        <source>Not logged in: the certificate of %1 is not the one your password was saved with, and the password was not sent.</source>
        <translation>Not logged in: the certificate of %1 is not the one your password was saved with, and the password was not sent.</translation>
    </message>
    <message>
        <source>Logging in to %1 as %2...</source>
        <translation>Logging in to %1 as %2...</translation>
    </message>
    <message>
        <source>the log-in</source>
        <translation>the log-in</translation>
    </message>
    <message>
        <source>Reading the projects of %1...</source>
        <translation>Reading the projects of %1...</translation>
    </message>
    <message>
        <source>the list of companies</source>
        <translation>the list of companies</translation>
    </message>
    <message>
        <source>the list of projects</source>
        <translation>the list of projects</translation>
    </message>
    <message>
        <source>Asking %1 for the access of %2...</source>
        <translation>Asking %1 for the access of %2...</translation>
    </message>
    <message>
        <source>the company&apos;s access</source>
        <translation>the company&apos;s access</translation>
    </message>
    <message>
        <source>The login and the password written in the address are taken out of it: the address is %1, and the fields that were empty hold them now. Press Next to log in.</source>
        <translation>The login and the password written in the address are taken out of it: the address is %1, and the fields that were empty hold them now. Press Next to log in.</translation>
    </message>
    <message>
        <source>The password written in the address is taken out of it: the address is %1, and the password field holds it now if it was empty. Press Next to log in.</source>
        <translation>The password written in the address is taken out of it: the address is %1, and the password field holds it now if it was empty. Press Next to log in.</translation>
    </message>
    <message>
        <source>The login written in the address is taken out of it: the address is %1, and the login field holds it now if it was empty. Press Next to log in.</source>
        <translation>The login written in the address is taken out of it: the address is %1, and the login field holds it now if it was empty. Press Next to log in.</translation>
    </message>
    <message>
        <source>%1 did not answer %2 within %3 seconds.</source>
        <translation>%1 did not answer %2 within %3 seconds.</translation>
    </message>
</context>
<context>
    <name>PromptService</name>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 already exists.
Do you want to replace it?</translation>
    </message>
</context>
<context>
    <name>PropertiesViewModel</name>
    <message>
        <source>Property</source>
        <translation>Property</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>true</source>
        <translation>true</translation>
    </message>
    <message>
        <source>false</source>
        <translation>false</translation>
    </message>
</context>
<context>
    <name>PropertiesWidget</name>
    <message>
        <source>PropertiesWidget</source>
        <translation>PropertiesWidget</translation>
    </message>
    <message>
        <source>Properties: Site</source>
        <translation>Properties: Site</translation>
    </message>
    <message>
        <source>Properties:</source>
        <translation>Properties:</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Pin (x, y)</source>
        <translation>Pin (x, y)</translation>
    </message>
    <message>
        <source>Badge</source>
        <translation>Badge</translation>
    </message>
    <message>
        <source>Delta</source>
        <translation>Delta</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>Distance</translation>
    </message>
    <message>
        <source>Please select installer</source>
        <translation>Please select installer</translation>
    </message>
    <message>
        <source>badge from Trackables list</source>
        <translation>badge from Trackables list</translation>
    </message>
    <message>
        <source>Client</source>
        <translation>Client</translation>
    </message>
    <message>
        <source>Distributor</source>
        <translation>Distributor</translation>
    </message>
    <message>
        <source>Master</source>
        <translation>Master</translation>
    </message>
    <message>
        <source>4 Hz</source>
        <translation>4 Hz</translation>
    </message>
    <message>
        <source>2 Hz</source>
        <translation>2 Hz</translation>
    </message>
    <message>
        <source>1 Hz</source>
        <translation>1 Hz</translation>
    </message>
    <message>
        <source>Anchor (name: %1) configured as master but has no association</source>
        <translation>Anchor (name: %1) configured as master but has no association</translation>
    </message>
    <message>
        <source>Synchronization master role (MAC: %1) does not match configuration</source>
        <translation>Synchronization master role (MAC: %1) does not match configuration</translation>
    </message>
    <message>
        <source>Synchronization master (MAC: %1) has a difference between the actual SFD value (%2) and the configuration value (%3)</source>
        <translation>Synchronization master (MAC: %1) has a difference between the actual SFD value (%2) and the configuration value (%3)</translation>
    </message>
    <message>
        <source>Synchronization master (MAC: %1) has a difference between the actual slot number (%2) and the configuration value (%3)</source>
        <translation>Synchronization master (MAC: %1) has a difference between the actual slot number (%2) and the configuration value (%3)</translation>
    </message>
    <message>
        <source>Unlimited</source>
        <translation>Unlimited</translation>
    </message>
    <message>
        <source> 1 Minute</source>
        <translation> 1 Minute</translation>
    </message>
    <message>
        <source> 3 Minutes</source>
        <translation> 3 Minutes</translation>
    </message>
    <message>
        <source>10 Minutes</source>
        <translation>10 Minutes</translation>
    </message>
    <message>
        <source>30 Minutes</source>
        <translation>30 Minutes</translation>
    </message>
    <message>
        <source> 1 Hour</source>
        <translation> 1 Hour</translation>
    </message>
    <message>
        <source> 2 Hours</source>
        <translation> 2 Hours</translation>
    </message>
    <message>
        <source> 4 Hours</source>
        <translation> 4 Hours</translation>
    </message>
    <message>
        <source> 8 Hours</source>
        <translation> 8 Hours</translation>
    </message>
    <message>
        <source>12 Hours</source>
        <translation>12 Hours</translation>
    </message>
    <message>
        <source>16 Hours</source>
        <translation>16 Hours</translation>
    </message>
    <message>
        <source> 1 Day</source>
        <translation> 1 Day</translation>
    </message>
    <message>
        <source> 2 Days</source>
        <translation> 2 Days</translation>
    </message>
    <message>
        <source> 3 Days</source>
        <translation> 3 Days</translation>
    </message>
    <message>
        <source> 4 Days</source>
        <translation> 4 Days</translation>
    </message>
    <message>
        <source> 5 Days</source>
        <translation> 5 Days</translation>
    </message>
    <message>
        <source> 6 Days</source>
        <translation> 6 Days</translation>
    </message>
    <message>
        <source> 1 Week</source>
        <translation> 1 Week</translation>
    </message>
    <message>
        <source> 2 Weeks</source>
        <translation> 2 Weeks</translation>
    </message>
    <message>
        <source> 3 Weeks</source>
        <translation> 3 Weeks</translation>
    </message>
    <message>
        <source> 1 Month</source>
        <translation> 1 Month</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>Anchor</source>
        <translation>Anchor</translation>
    </message>
    <message>
        <source>Bridge</source>
        <translation>Bridge</translation>
    </message>
    <message>
        <source>WIN</source>
        <translation>WIN</translation>
    </message>
    <message>
        <source>Undef</source>
        <translation>PC</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Display name</source>
        <translation>Display name</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Offset X (pixels)</source>
        <translation>Offset X (pixels)</translation>
    </message>
    <message>
        <source>Offset Y (pixels)</source>
        <translation>Offset Y (pixels)</translation>
    </message>
    <message>
        <source>Rotation (degrees)</source>
        <translation>Rotation (degrees)</translation>
    </message>
    <message>
        <source>Wrong MAC address length (should be 12 or 16)</source>
        <translation>Wrong MAC address length (should be 12 or 16)</translation>
    </message>
    <message>
        <source>Duplicate MAC address (last 4 symbols)</source>
        <translation>Duplicate MAC address (last 4 symbols)</translation>
    </message>
    <message>
        <source>Duplicate MAC address</source>
        <translation>Duplicate MAC address</translation>
    </message>
    <message>
        <source>Excluding the last 4 symbols (0000, FFFF, FFFD)</source>
        <translation>Excluding the last 4 symbols (0000, FFFF, FFFD)</translation>
    </message>
    <message>
        <source>Wrong MAC value ......FFFE....... (length 16 symbols)</source>
        <translation>Wrong MAC value ......FFFE....... (length 16 symbols)</translation>
    </message>
    <message>
        <source>Wrong node ID (can be more 0000 and less FFF0)</source>
        <translation>Wrong node ID (can be more 0000 and less FFF0)</translation>
    </message>
    <message>
        <source>Duplicate Node ID</source>
        <translation>Duplicate Node ID</translation>
    </message>
    <message>
        <source>Association</source>
        <translation>Association</translation>
    </message>
    <message>
        <source>Floorplan</source>
        <translation>Floorplan</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>Site</translation>
    </message>
    <message>
        <source>Node</source>
        <translation>Node</translation>
    </message>
    <message>
        <source>TDOA Parameters</source>
        <translation>TDOA Parameters</translation>
    </message>
    <message>
        <source>TDOA Schedule</source>
        <translation>TDOA Schedule</translation>
    </message>
    <message>
        <source>TDOA Schedule Item</source>
        <translation>TDOA Schedule Item</translation>
    </message>
    <message>
        <source>Trackable</source>
        <translation>Trackable</translation>
    </message>
    <message>
        <source>Zone</source>
        <translation>Zone</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>WS Stream</source>
        <translation>WS Stream</translation>
    </message>
    <message>
        <source>Coverage</source>
        <translation>Coverage</translation>
    </message>
    <message>
        <source>Coverage Layer</source>
        <translation>Coverage Layer</translation>
    </message>
    <message>
        <source>Company</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Project</translation>
    </message>
    <message>
        <source>IT Diagram Item</source>
        <translation>IT Diagram Item</translation>
    </message>
    <message>
        <source>An anchor cannot have more than 1 connection to a switch or an injector.</source>
        <translation>An anchor cannot have more than 1 connection to a switch or an injector.</translation>
    </message>
    <message>
        <source>An anchor cannot have more than 2 connections.</source>
        <translation>An anchor cannot have more than 2 connections.</translation>
    </message>
    <message>
        <source>An injector cannot have more than 1 connection to an anchor.</source>
        <translation>An injector cannot have more than 1 connection to an anchor.</translation>
    </message>
    <message>
        <source>An injector cannot have more than 1 connection to a switch.</source>
        <translation>An injector cannot have more than 1 connection to a switch.</translation>
    </message>
    <message>
        <source>An injector cannot connect to another injector.</source>
        <translation>An injector cannot connect to another injector.</translation>
    </message>
    <message>
        <source>An injector cannot have more than 1 connection to a splitter.</source>
        <translation>An injector cannot have more than 1 connection to a splitter.</translation>
    </message>
    <message>
        <source>An injector cannot have more than 2 connections.</source>
        <translation>An injector cannot have more than 2 connections.</translation>
    </message>
    <message>
        <source>A splitter cannot have more than 1 connection to a switch or an injector.</source>
        <translation>A splitter cannot have more than 1 connection to a switch or an injector.</translation>
    </message>
    <message>
        <source>A splitter cannot have more than 3 connections.</source>
        <translation>A splitter cannot have more than 3 connections.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Geolocation</source>
        <translation>Geolocation</translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation>Latitude</translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation>Longitude</translation>
    </message>
    <message>
        <source>Elevation</source>
        <translation>Elevation</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>Street 1</source>
        <translation>Street 1</translation>
    </message>
    <message>
        <source>Street 2</source>
        <translation>Street 2</translation>
    </message>
    <message>
        <source>City</source>
        <translation>City</translation>
    </message>
    <message>
        <source>State</source>
        <translation>State</translation>
    </message>
    <message>
        <source>ZIP Code</source>
        <translation>ZIP Code</translation>
    </message>
    <message>
        <source>ZIP + 4</source>
        <translation>ZIP + 4</translation>
    </message>
    <message>
        <source>Model Name</source>
        <translation>Model Name</translation>
    </message>
    <message>
        <source>RPL Prefix</source>
        <translation>RPL Prefix</translation>
    </message>
    <message>
        <source>New area</source>
        <translation>New area</translation>
    </message>
    <message>
        <source>null</source>
        <translation>null</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Z</source>
        <translation>Z</translation>
    </message>
    <message>
        <source>Move content</source>
        <translation>Move content</translation>
    </message>
    <message>
        <source>Objects offset in this area</source>
        <translation>Objects offset in this area</translation>
    </message>
    <message>
        <source>Mobile</source>
        <translation>Mobile</translation>
    </message>
    <message>
        <source>Navigation</source>
        <translation>Navigation</translation>
    </message>
    <message>
        <source>Asset tag</source>
        <translation>Asset tag</translation>
    </message>
    <message>
        <source>Unspecified</source>
        <translation>Unspecified</translation>
    </message>
    <message>
        <source>Person</source>
        <translation>Person</translation>
    </message>
    <message>
        <source>Vehicle</source>
        <translation>Vehicle</translation>
    </message>
    <message>
        <source>Asset</source>
        <translation>Asset</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
    <message>
        <source>d</source>
        <translation>d</translation>
    </message>
    <message>
        <source>h</source>
        <translation>h</translation>
    </message>
    <message>
        <source>m</source>
        <translation>m</translation>
    </message>
    <message>
        <source>Keep In</source>
        <translation>Keep In</translation>
    </message>
    <message>
        <source>Keep Out</source>
        <translation>Keep Out</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>Critical</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>Read one</source>
        <translation>Read one</translation>
    </message>
    <message>
        <source>Insert</source>
        <translation>Insert</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Request</source>
        <translation>Request</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>Distance between %1 and %2 are less than entered (%3m)</source>
        <translation>Distance between %1 and %2 are less than entered (%3m)</translation>
    </message>
    <message>
        <source>New Document (%1)</source>
        <translation>New Document (%1)</translation>
    </message>
    <message>
        <source>N/A</source>
        <translation>N/A</translation>
    </message>
    <message>
        <source>&quot;%1&quot; (%2 items): </source>
        <translation>&quot;%1&quot; (%2 items): </translation>
    </message>
    <message>
        <source>Connector: &apos;%1&apos; -&gt; &apos;%2&apos;</source>
        <translation>Connector: &apos;%1&apos; -&gt; &apos;%2&apos;</translation>
    </message>
    <message>
        <source>Message to node</source>
        <translation>Message to node</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Customer</source>
        <translation>Customer</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Location</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Error: %1</translation>
    </message>
    <message>
        <source>Document is not array</source>
        <translation>Document is not array</translation>
    </message>
    <message>
        <source>Parse error</source>
        <translation>Parse error</translation>
    </message>
    <message>
        <source>Duplicate key &quot;%1&quot;: the earlier element is dropped</source>
        <translation>Duplicate key &quot;%1&quot;: the earlier element is dropped</translation>
    </message>
    <message>
        <source>Read Sites</source>
        <translation>Read Sites</translation>
    </message>
    <message>
        <source>Read areas</source>
        <translation>Read areas</translation>
    </message>
    <message>
        <source>Read Floorplans</source>
        <translation>Read Floorplans</translation>
    </message>
    <message>
        <source>Image is invalid</source>
        <translation>Image is invalid</translation>
    </message>
    <message>
        <source>Read Anchors</source>
        <translation>Read Anchors</translation>
    </message>
    <message>
        <source>Read Trackables</source>
        <translation>Read Trackables</translation>
    </message>
    <message>
        <source>Read Nodes</source>
        <translation>Read Nodes</translation>
    </message>
    <message>
        <source>Node parameters</source>
        <translation>Node parameters</translation>
    </message>
    <message>
        <source>Read node parameters</source>
        <translation>Read node parameters</translation>
    </message>
    <message>
        <source>File does not exist</source>
        <translation>File does not exist</translation>
    </message>
    <message>
        <source>Neighbors</source>
        <translation>Neighbors</translation>
    </message>
    <message>
        <source>Read neighbors</source>
        <translation>Read neighbors</translation>
    </message>
    <message>
        <source>Read Associations</source>
        <translation>Read Associations</translation>
    </message>
    <message>
        <source>Read Zones</source>
        <translation>Read Zones</translation>
    </message>
    <message>
        <source>Read TDOA Schedules</source>
        <translation>Read TDOA Schedules</translation>
    </message>
    <message>
        <source>Wrong structure</source>
        <translation>Wrong structure</translation>
    </message>
    <message>
        <source>Read TDOA Settings</source>
        <translation>Read TDOA Settings</translation>
    </message>
    <message>
        <source>Read Coverage</source>
        <translation>Read Coverage</translation>
    </message>
    <message>
        <source>Read IT Infrastructure</source>
        <translation>Read IT Infrastructure</translation>
    </message>
    <message>
        <source>Write Sites</source>
        <translation>Write Sites</translation>
    </message>
    <message>
        <source>Write areas</source>
        <translation>Write areas</translation>
    </message>
    <message>
        <source>Write Floorplans</source>
        <translation>Write Floorplans</translation>
    </message>
    <message>
        <source>Write WIN Anchors</source>
        <translation>Write WIN Anchors</translation>
    </message>
    <message>
        <source>Write trackables</source>
        <translation>Write trackables</translation>
    </message>
    <message>
        <source>Write Nodes</source>
        <translation>Write Nodes</translation>
    </message>
    <message>
        <source>Write Associations</source>
        <translation>Write Associations</translation>
    </message>
    <message>
        <source>Write Zones</source>
        <translation>Write Zones</translation>
    </message>
    <message>
        <source>Write TDOA Schedules</source>
        <translation>Write TDOA Schedules</translation>
    </message>
    <message>
        <source>Write TDOA Settings</source>
        <translation>Write TDOA Settings</translation>
    </message>
    <message>
        <source>Write Coverage</source>
        <translation>Write Coverage</translation>
    </message>
    <message>
        <source>Write IT Infrastructure</source>
        <translation>Write IT Infrastructure</translation>
    </message>
    <message>
        <source>Error: Writer is not init...</source>
        <translation>Error: Writer is not init...</translation>
    </message>
    <message>
        <source>Error: Reader is not init...</source>
        <translation>Error: Reader is not init...</translation>
    </message>
    <message>
        <source>Autosync: Can&apos;t open Log file: %1</source>
        <translation>Autosync: Can&apos;t open Log file: %1</translation>
    </message>
    <message>
        <source>Not Available</source>
        <translation>Not Available</translation>
    </message>
    <message>
        <source>Not Available (%1)</source>
        <translation>Not Available (%1)</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>the written file does not read back whole</source>
        <translation>the written file does not read back whole</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>Could not write %1: %2</translation>
    </message>
    <message>
        <source>Get websocket url.</source>
        <translation>Get websocket url.</translation>
    </message>
    <message>
        <source>Get installed packages.</source>
        <translation>Get installed packages.</translation>
    </message>
    <message>
        <source>Get all companies.</source>
        <translation>Get all companies.</translation>
    </message>
    <message>
        <source>Get all projects accessible to the user that is currently logged in.</source>
        <translation>Get all projects accessible to the user that is currently logged in.</translation>
    </message>
    <message>
        <source>Gets all sites. *</source>
        <translation>Gets all sites. *</translation>
    </message>
    <message>
        <source>Get all areas. *</source>
        <translation>Get all areas. *</translation>
    </message>
    <message>
        <source>Get all floor plans. *</source>
        <translation>Get all floor plans. *</translation>
    </message>
    <message>
        <source>Get all nodes for your project. *</source>
        <translation>Get all nodes for your project. *</translation>
    </message>
    <message>
        <source>Get filtered nodes: uid, mac/mac_address, fields, interval.</source>
        <translation>Get filtered nodes: uid, mac/mac_address, fields, interval.</translation>
    </message>
    <message>
        <source>Get all anchors. *</source>
        <translation>Get all anchors. *</translation>
    </message>
    <message>
        <source>Get all trackables for the project. *</source>
        <translation>Get all trackables for the project. *</translation>
    </message>
    <message>
        <source>Get list of associated trackables.</source>
        <translation>Get list of associated trackables.</translation>
    </message>
    <message>
        <source>Get list of associated anchors.</source>
        <translation>Get list of associated anchors.</translation>
    </message>
    <message>
        <source>Get all existing zones in your project. *</source>
        <translation>Get all existing zones in your project. *</translation>
    </message>
    <message>
        <source>Get current project settings.</source>
        <translation>Get current project settings.</translation>
    </message>
    <message>
        <source>Get all schedules of current project. *</source>
        <translation>Get all schedules of current project. *</translation>
    </message>
    <message>
        <source>Get measurements of all source and destinations.</source>
        <translation>Get measurements of all source and destinations.</translation>
    </message>
    <message>
        <source>Get filtered ranges: source[] , sl_uid[].</source>
        <translation>Get filtered ranges: source[] , sl_uid[].</translation>
    </message>
    <message>
        <source>Get neighbors of all anchors.</source>
        <translation>Get neighbors of all anchors.</translation>
    </message>
    <message>
        <source>Get neighbors of filtered anchors: sl_uid[], mac[].</source>
        <translation>Get neighbors of filtered anchors: sl_uid[], mac[].</translation>
    </message>
    <message>
        <source>Get all existing groups the projects to which you have access.*</source>
        <translation>Get all existing groups the projects to which you have access.*</translation>
    </message>
    <message>
        <source>Get all alarms. Returns all current alarms that have not been cleared.</source>
        <translation>Get all alarms. Returns all current alarms that have not been cleared.</translation>
    </message>
    <message>
        <source>Get all active alarms. Returns all current alarms that have not been cleared.</source>
        <translation>Get all active alarms. Returns all current alarms that have not been cleared.</translation>
    </message>
    <message>
        <source>Get all messages that have been sent for your project. *</source>
        <translation>Get all messages that have been sent for your project. *</translation>
    </message>
    <message>
        <source>Request parameter values</source>
        <translation>Request parameter values</translation>
    </message>
    <message>
        <source>Get coverage of current project</source>
        <translation>Get coverage of current project</translation>
    </message>
    <message>
        <source>Get IT diargam of current project</source>
        <translation>Get IT diagram of current project</translation>
    </message>
    <message>
        <source>%1 cannot be read back (Error: %2)</source>
        <translation>%1 cannot be read back (Error: %2)</translation>
    </message>
    <message>
        <source>entry &apos;%1&apos; missing or of the wrong size in %2</source>
        <translation>entry &apos;%1&apos; missing or of the wrong size in %2</translation>
    </message>
    <message>
        <source>unexpected entry &apos;%1&apos; in %2</source>
        <translation>unexpected entry &apos;%1&apos; in %2</translation>
    </message>
    <message>
        <source>Hidden</source>
        <translation>Hidden</translation>
    </message>
    <message>
        <source>an unknown method (%1)</source>
        <translation>an unknown method (%1)</translation>
    </message>
    <message>
        <source>the disk took no more data (is it full?)</source>
        <translation>the disk took no more data (is it full?)</translation>
    </message>
    <message>
        <source>the file cannot be created in its folder</source>
        <translation>the file cannot be created in its folder</translation>
    </message>
    <message>
        <source>there is no permission to write the file</source>
        <translation>there is no permission to write the file</translation>
    </message>
    <message>
        <source>the file cannot be written (error %1)</source>
        <translation>the file cannot be written (error %1)</translation>
    </message>
    <message>
        <source>Wrong symbols (can be 0..9, A..F)</source>
        <translation>Wrong symbols (can be 0..9, A..F)</translation>
    </message>
    <message>
        <source>The remembered data &quot;%1&quot; in %2 cannot be read; it is kept as &quot;%3&quot; beside it, and what the program remembers from now on starts anew.</source>
        <translation>The remembered data &quot;%1&quot; in %2 cannot be read; it is kept as &quot;%3&quot; beside it, and what the program remembers from now on starts anew.</translation>
    </message>
</context>
<context>
    <name>RangesViewModel</name>
    <message>
        <source>Name / Anchor A (MAC)</source>
        <translation>Name / Anchor A (MAC)</translation>
    </message>
    <message>
        <source>Anchor B (MAC)</source>
        <translation>Anchor B (MAC)</translation>
    </message>
    <message>
        <source>Range: A -&gt; B</source>
        <translation>Range: A -&gt; B</translation>
    </message>
    <message>
        <source>Range: A &lt;- B</source>
        <translation>Range: A &lt;- B</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>Delta</source>
        <translation>Delta</translation>
    </message>
    <message>
        <source>Bias</source>
        <translation>Bias</translation>
    </message>
    <message>
        <source>Last updated A</source>
        <translation>Last updated A</translation>
    </message>
    <message>
        <source>Last updated B</source>
        <translation>Last updated B</translation>
    </message>
    <message>
        <source>Last updated</source>
        <translation>Last updated</translation>
    </message>
    <message>
        <source>%1 (%2%3)</source>
        <translation>%1 (%2%3)</translation>
    </message>
    <message>
        <source>Cluster # %1</source>
        <translation>Cluster # %1</translation>
    </message>
</context>
<context>
    <name>RangesWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Update range measurements from nodes</source>
        <translation>Update range measurements from nodes</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Show ranges:</source>
        <translation>Show ranges:</translation>
    </message>
    <message>
        <source>Only selected nodes</source>
        <translation>Only selected nodes</translation>
    </message>
    <message>
        <source>Only wrong ones</source>
        <translation>Only wrong ones</translation>
    </message>
</context>
<context>
    <name>RecentDataManager</name>
    <message>
        <source>The saved passwords could not be read (%1): they are kept in %2, and the password field stays empty until you type the password again.</source>
        <translation>The saved passwords could not be read (%1): they are kept in %2, and the password field stays empty until you type the password again.</translation>
    </message>
    <message>
        <source>The saved passwords in %1 cannot be read (%2): no password can be saved until the file is mended or removed.</source>
        <translation>The saved passwords in %1 cannot be read (%2): no password can be saved until the file is mended or removed.</translation>
    </message>
    <message>
        <source>Passwords cannot be saved: %1 is a folder, not a file.</source>
        <translation>Passwords cannot be saved: %1 is a folder, not a file.</translation>
    </message>
    <message>
        <source>The password could not be saved in %1 (%2).</source>
        <translation>The password could not be saved in %1 (%2).</translation>
    </message>
</context>
<context>
    <name>RenameDialog</name>
    <message>
        <source>Rename</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Template:</source>
        <translation>Template:</translation>
    </message>
    <message>
        <source>Special inserts:</source>
        <translation>Special inserts:</translation>
    </message>
    <message>
        <source>{NUM[:start[:length]]} - number</source>
        <translation>{NUM[:start[:length]]} - number</translation>
    </message>
    <message>
        <source>Insert</source>
        <translation>Insert</translation>
    </message>
    <message>
        <source>{NAME[:pos[:length]]} - current name</source>
        <translation>{NAME[:pos[:length]]} - current name</translation>
    </message>
    <message>
        <source>Current Name</source>
        <translation>Current Name</translation>
    </message>
    <message>
        <source>New Name</source>
        <translation>New Name</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Renaming failed due to a template error. Please check the template and try again.</source>
        <translation>Renaming failed due to a template error. Please check the template and try again.</translation>
    </message>
    <message>
        <source>Duplication</source>
        <translation>Duplication</translation>
    </message>
    <message>
        <source>Duplicate anchor names detected. A unique suffix will be automatically added to ensure uniqueness.</source>
        <translation>Duplicate anchor names detected. A unique suffix will be automatically added to ensure uniqueness.</translation>
    </message>
</context>
<context>
    <name>SaveFileTransfer</name>
    <message>
        <source>Saving project: </source>
        <translation>Saving project: </translation>
    </message>
    <message>
        <source>Saving</source>
        <translation>Saving</translation>
    </message>
    <message>
        <source>sites</source>
        <translation>sites</translation>
    </message>
    <message>
        <source>areas</source>
        <translation>areas</translation>
    </message>
    <message>
        <source>floorplans</source>
        <translation>floorplans</translation>
    </message>
    <message>
        <source>win anchors</source>
        <translation>win anchors</translation>
    </message>
    <message>
        <source>trackables</source>
        <translation>trackables</translation>
    </message>
    <message>
        <source>nodes</source>
        <translation>nodes</translation>
    </message>
    <message>
        <source>parameters</source>
        <translation>parameters</translation>
    </message>
    <message>
        <source>neighbors</source>
        <translation>neighbors</translation>
    </message>
    <message>
        <source>associations</source>
        <translation>associations</translation>
    </message>
    <message>
        <source>zones</source>
        <translation>zones</translation>
    </message>
    <message>
        <source>TDOA schedules</source>
        <translation>TDOA schedules</translation>
    </message>
    <message>
        <source>TDOA settings</source>
        <translation>TDOA settings</translation>
    </message>
    <message>
        <source>Write TDOA settings</source>
        <translation>Write TDOA settings</translation>
    </message>
    <message>
        <source>coverage</source>
        <translation>coverage</translation>
    </message>
    <message>
        <source>IT infrastructure</source>
        <translation>IT infrastructure</translation>
    </message>
    <message>
        <source>The previous project file could not be kept as %1: %2</source>
        <translation>The previous project file could not be kept as %1: %2</translation>
    </message>
    <message>
        <source>The project file %1 could not be replaced: %2</source>
        <translation>The project file %1 could not be replaced: %2</translation>
    </message>
    <message>
        <source>The previous project file could not be kept as %1 (%2); it is %3</source>
        <translation>The previous project file could not be kept as %1 (%2); it is %3</translation>
    </message>
</context>
<context>
    <name>SaveScheduleDialog</name>
    <message>
        <source>Save current schedule</source>
        <translation>Save current schedule</translation>
    </message>
    <message>
        <source>The copy of current schdule will be saved as:</source>
        <translation>The copy of the current schedule will be saved as:</translation>
    </message>
    <message>
        <source>Existing schedules:</source>
        <translation>Existing schedules:</translation>
    </message>
    <message>
        <source>New schedule:</source>
        <translation>New schedule:</translation>
    </message>
    <message>
        <source>Saving...</source>
        <translation>Saving...</translation>
    </message>
    <message>
        <source>Project has not been loaded!</source>
        <translation>Project has not been loaded!</translation>
    </message>
    <message>
        <source>The name of new schedule is empty!</source>
        <translation>The name of new schedule is empty!</translation>
    </message>
    <message>
        <source>Existing schedule is not selected!</source>
        <translation>Existing schedule is not selected!</translation>
    </message>
    <message>
        <source>Do you really want to change data of selected schedule?</source>
        <translation>Do you really want to change data of selected schedule?</translation>
    </message>
</context>
<context>
    <name>SavedPassword</name>
    <message>
        <source>The server %1 shows another certificate than when the password of %2 was saved.

Then: SHA-256 %3
Now: SHA-256 %4

A server may get a new certificate; someone in between the server and you shows one of their own. Send the password to the server with the new certificate?</source>
        <translation>The server %1 shows another certificate than when the password of %2 was saved.

Then: SHA-256 %3
Now: SHA-256 %4

A server may get a new certificate; someone in between the server and you shows one of their own. Send the password to the server with the new certificate?</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(none)</translation>
    </message>
</context>
<context>
    <name>ScheduleItemTableModel</name>
    <message>
        <source>Source</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>Destination</source>
        <translation>Destination</translation>
    </message>
    <message>
        <source>Slot</source>
        <translation>Slot</translation>
    </message>
    <message>
        <source>Bias</source>
        <translation>Bias</translation>
    </message>
    <message>
        <source>Dimension</source>
        <translation>Dimension</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>Distance</translation>
    </message>
    <message>
        <source>Boundary</source>
        <translation>Boundary</translation>
    </message>
    <message>
        <source>Margin</source>
        <translation>Margin</translation>
    </message>
    <message>
        <source>(unassociated)</source>
        <translation>(unassociated)</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Source does not exist</source>
        <translation>Source does not exist</translation>
    </message>
    <message>
        <source>Source and Destination are the same</source>
        <translation>Source and Destination are the same</translation>
    </message>
    <message>
        <source>Source and Destination are not the same</source>
        <translation>Source and Destination are not the same</translation>
    </message>
    <message>
        <source>Source and Destination in different areas</source>
        <translation>Source and Destination in different areas</translation>
    </message>
    <message>
        <source>Source is used in more than 10 connectors</source>
        <translation>Source is used in more than 10 connectors</translation>
    </message>
    <message>
        <source>Destination does not exist</source>
        <translation>Destination does not exist</translation>
    </message>
    <message>
        <source>Destination is used in more than 10 connectors</source>
        <translation>Destination is used in more than 10 connectors</translation>
    </message>
    <message>
        <source>different arguments</source>
        <translation>different arguments</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Distance is longer than 80m</source>
        <translation>Distance is longer than 80m</translation>
    </message>
    <message>
        <source>Distance is longer than 50m</source>
        <translation>Distance is longer than 50m</translation>
    </message>
    <message>
        <source>value must be equal to or less than 50m</source>
        <translation>value must be equal to or less than 50m</translation>
    </message>
    <message>
        <source>value must be equal to or more than 1m</source>
        <translation>value must be equal to or more than 1m</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>ScheduleItemTableView</name>
    <message>
        <source>&amp;Export into CSV</source>
        <translation>&amp;Export into CSV</translation>
    </message>
    <message>
        <source>&amp;Import from CSV</source>
        <translation>&amp;Import from CSV</translation>
    </message>
    <message>
        <source>    &gt;&gt; Anchor is not found (name: &apos;%1&apos;)</source>
        <translation>    &gt;&gt; Anchor is not found (name: &apos;%1&apos;)</translation>
    </message>
    <message>
        <source>slot</source>
        <translation>slot</translation>
    </message>
    <message>
        <source>dimension</source>
        <translation>dimension</translation>
    </message>
    <message>
        <source>margin</source>
        <translation>margin</translation>
    </message>
    <message>
        <source>Import from CSV</source>
        <translation>Import from CSV</translation>
    </message>
    <message>
        <source>    &gt;&gt; %1 anchors have duplicate name (name: &apos;%2&apos;)</source>
        <translation>    &gt;&gt; %1 anchors have duplicate name (name: &apos;%2&apos;)</translation>
    </message>
    <message>
        <source>The schedule items with the anchor names:</source>
        <translation>The schedule items with the anchor names:</translation>
    </message>
    <message>
        <source>will not be used in the import process.</source>
        <translation>will not be used in the import process.</translation>
    </message>
    <message>
        <source>Would you like to continue import?</source>
        <translation>Would you like to continue import?</translation>
    </message>
    <message>
        <source>    &gt;&gt; Item skipped, wrong %1: &apos;%2&apos; (source: &apos;%3&apos;, destination: &apos;%4&apos;)</source>
        <translation>    &gt;&gt; Item skipped, wrong %1: &apos;%2&apos; (source: &apos;%3&apos;, destination: &apos;%4&apos;)</translation>
    </message>
    <message>
        <source>Checking the rows…</source>
        <translation>Checking the rows…</translation>
    </message>
    <message>
        <source>The import was cancelled: nothing was changed.</source>
        <translation>The import was cancelled: nothing was changed.</translation>
    </message>
    <message numerus="yes">
        <source>    &gt;&gt; %Ln anchors are not found (names: %1)</source>
        <translation>
            <numerusform>    &gt;&gt; %Ln anchor is not found (name: %1)</numerusform>
            <numerusform>    &gt;&gt; %Ln anchors are not found (names: %1)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>    &gt;&gt; %Ln names are each borne by several anchors (names: %1)</source>
        <translation>
            <numerusform>    &gt;&gt; %Ln name is borne by several anchors (name: %1)</numerusform>
            <numerusform>    &gt;&gt; %Ln names are each borne by several anchors (names: %1)</numerusform>
        </translation>
    </message>
    <message>
        <source>&apos;%1&apos; (source: &apos;%2&apos;, destination: &apos;%3&apos;)</source>
        <translation>&apos;%1&apos; (source: &apos;%2&apos;, destination: &apos;%3&apos;)</translation>
    </message>
    <message>
        <source>Importing the rows…</source>
        <translation>Importing the rows…</translation>
    </message>
    <message numerus="yes">
        <source>    &gt;&gt; %Ln items skipped, wrong %1: %2</source>
        <translation>
            <numerusform>    &gt;&gt; %Ln item skipped, wrong %1: %2</numerusform>
            <numerusform>    &gt;&gt; %Ln items skipped, wrong %1: %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>
The import was stopped: the last %Ln rows of the file were not imported.</source>
        <translation>
            <numerusform>
The import was stopped: the last %Ln row of the file was not imported.</numerusform>
            <numerusform>
The import was stopped: the last %Ln rows of the file were not imported.</numerusform>
        </translation>
    </message>
    <message>
        <source>The selected file has %1 (see log) in %2. All items are wrong.</source>
        <translation>The selected file has %1 (see log) in %2. All items are wrong.</translation>
    </message>
    <message numerus="yes">
        <source>%Ln unknown anchors</source>
        <translation>
            <numerusform>%Ln unknown anchor</numerusform>
            <numerusform>%Ln unknown anchors</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln items</source>
        <translation>
            <numerusform>%Ln item</numerusform>
            <numerusform>%Ln items</numerusform>
        </translation>
    </message>
    <message>
        <source>The selected file has %1 (see log) in %2 (these items will be skipped). Do you want to continue import (%3 of %4)?</source>
        <translation>The selected file has %1 (see log) in %2 (these items will be skipped). Do you want to continue import (%3 of %4)?</translation>
    </message>
    <message numerus="yes">
        <source>The project has %Ln anchors with names that are not unique.</source>
        <translation>
            <numerusform>The project has %Ln anchor with a name that is not unique.</numerusform>
            <numerusform>The project has %Ln anchors with names that are not unique.</numerusform>
        </translation>
    </message>
    <message>
        <source>As a result of importing the selected file:
%1 inserted and %2 updated.</source>
        <translation>As a result of importing the selected file:
%1 inserted and %2 updated.</translation>
    </message>
    <message numerus="yes">
        <source>
%Ln rows repeated the source and destination of an earlier row: each pair has one connector, with the values of its last row.</source>
        <translation>
            <numerusform>
%Ln row repeated the source and destination of an earlier row: each pair has one connector, with the values of its last row.</numerusform>
            <numerusform>
%Ln rows repeated the source and destination of an earlier row: each pair has one connector, with the values of its last row.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>
%Ln items skipped because of wrong values (see log).</source>
        <translation>
            <numerusform>
%Ln item skipped because of wrong values (see log).</numerusform>
            <numerusform>
%Ln items skipped because of wrong values (see log).</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ScheduleSend</name>
    <message>
        <source>%1 refused: %2</source>
        <translation>%1 refused: %2</translation>
    </message>
</context>
<context>
    <name>ScheduleTableWidget</name>
    <message>
        <source>New schedule</source>
        <translation>New schedule</translation>
    </message>
    <message>
        <source>Deleting...</source>
        <translation>Deleting...</translation>
    </message>
    <message>
        <source>The selected item (&apos;%1&apos;) is the default schedule and cannot be deleted.</source>
        <translation>The selected item (&apos;%1&apos;) is the default schedule and cannot be deleted.</translation>
    </message>
    <message>
        <source>Do you want to delete selected item (&apos;</source>
        <translation>Do you want to delete selected item (&apos;</translation>
    </message>
    <message>
        <source>Set as default...</source>
        <translation>Set as default...</translation>
    </message>
    <message>
        <source>Do you want to set selected item (&apos;%1&apos;) as default schedule?</source>
        <translation>Do you want to set selected item (&apos;%1&apos;) as default schedule?</translation>
    </message>
    <message>
        <source>&amp;Clone</source>
        <translation>&amp;Clone</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>&amp;Merge</source>
        <translation>&amp;Merge</translation>
    </message>
    <message>
        <source>Calculate &amp;Slots</source>
        <translation>Calculate &amp;Slots</translation>
    </message>
    <message>
        <source>&amp;Verify</source>
        <translation>&amp;Verify</translation>
    </message>
    <message>
        <source>Set as &amp;Default</source>
        <translation>Set as &amp;Default</translation>
    </message>
</context>
<context>
    <name>ScheduleViewWidget</name>
    <message>
        <source>ScheduleViewWidget</source>
        <translation>ScheduleViewWidget</translation>
    </message>
    <message>
        <source>Refresh live schedule</source>
        <translation>Refresh live schedule</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Save copy of current schedule as ...</source>
        <translation>Save copy of current schedule as ...</translation>
    </message>
    <message>
        <source>Send current schedule to nodes</source>
        <translation>Send current schedule to nodes</translation>
    </message>
    <message>
        <source>Lock edit schedule</source>
        <translation>Lock edit schedule</translation>
    </message>
    <message>
        <source>Filter schedule items by current site/area</source>
        <translation>Filter schedule items by current site/area</translation>
    </message>
    <message>
        <source>Place</source>
        <translation>Place</translation>
    </message>
    <message>
        <source>TDOA version 2</source>
        <translation>TDOA version 2</translation>
    </message>
    <message>
        <source>Schedules:</source>
        <translation>Schedules:</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>Live</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>Schedule items:</source>
        <translation>Schedule items:</translation>
    </message>
    <message>
        <source>Legend</source>
        <translation>Legend</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Manual schedule values</source>
        <translation>Manual schedule values</translation>
    </message>
    <message>
        <source>Live schedule values</source>
        <translation>Live schedule values</translation>
    </message>
    <message>
        <source>Differences in attributes</source>
        <translation>Differences in attributes</translation>
    </message>
    <message>
        <source>Normal values</source>
        <translation>Normal values</translation>
    </message>
    <message>
        <source>Received information from 10 out of 20 anchors</source>
        <translation>Received information from 10 out of 20 anchors</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>TDOA version %1</source>
        <translation>TDOA version %1</translation>
    </message>
    <message>
        <source>Schedule items: </source>
        <translation>Schedule items: </translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Would you like to send the schedule to the nodes?</source>
        <translation>Would you like to send the schedule to the nodes?</translation>
    </message>
    <message>
        <source>Open a project to see its TDOA schedules.</source>
        <translation>Open a project to see its TDOA schedules.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>SearchBox</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Find Next (F3)</source>
        <translation>Find Next (F3)</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Find previous (Shift+F3)</source>
        <translation>Find previous (Shift+F3)</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Prev</source>
        <translation>Prev</translation>
    </message>
</context>
<context>
    <name>SearchDialog</name>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Search text:</source>
        <translation>Search text:</translation>
    </message>
    <message>
        <source>Match whole &amp;words only</source>
        <translation>Match whole &amp;words only</translation>
    </message>
    <message>
        <source>Match &amp;case sensitive</source>
        <translation>Match &amp;case sensitive</translation>
    </message>
    <message>
        <source>Search &amp;backwards</source>
        <translation>Search &amp;backwards</translation>
    </message>
</context>
<context>
    <name>SearchManager</name>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>The following specified text was not found:</source>
        <translation>The following specified text was not found:</translation>
    </message>
</context>
<context>
    <name>SerialPortDialog</name>
    <message>
        <source>Serial port connection</source>
        <translation>Serial port connection</translation>
    </message>
    <message>
        <source>Serial port:</source>
        <translation>Serial port:</translation>
    </message>
    <message>
        <source>Display sniffer serial ports only</source>
        <translation>Display sniffer serial ports only</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Refresh list of serial ports</source>
        <translation>Refresh list of serial ports</translation>
    </message>
    <message>
        <source>Port settings</source>
        <translation>Port settings</translation>
    </message>
    <message>
        <source>Bit per second:</source>
        <translation>Bits per second:</translation>
    </message>
    <message>
        <source>Data bits:</source>
        <translation>Data bits:</translation>
    </message>
    <message>
        <source>Parity:</source>
        <translation>Parity:</translation>
    </message>
    <message>
        <source>Stop bits:</source>
        <translation>Stop bits:</translation>
    </message>
    <message>
        <source>Flow control:</source>
        <translation>Flow control:</translation>
    </message>
    <message>
        <source>Save log into the file:</source>
        <translation>Save log into the file:</translation>
    </message>
    <message>
        <source>No Parity</source>
        <translation>No Parity</translation>
    </message>
    <message>
        <source>Even Parity</source>
        <translation>Even Parity</translation>
    </message>
    <message>
        <source>Odd Parity</source>
        <translation>Odd Parity</translation>
    </message>
    <message>
        <source>Space Parity</source>
        <translation>Space Parity</translation>
    </message>
    <message>
        <source>Mark Parity</source>
        <translation>Mark Parity</translation>
    </message>
    <message>
        <source>No Flow  Control</source>
        <translation>No flow control</translation>
    </message>
    <message>
        <source>Hardware Control</source>
        <translation>Hardware Control</translation>
    </message>
    <message>
        <source>Software Control</source>
        <translation>Software Control</translation>
    </message>
    <message>
        <source>Save a log into the file</source>
        <translation>Save a log into the file</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*.*)</source>
        <translation>Text files (*.txt);;All files (*.*)</translation>
    </message>
    <message>
        <source>A listed port, or the path of a port typed in (a pseudo-terminal is never listed)</source>
        <translation>A listed port, or the path of a port typed in (a pseudo-terminal is never listed)</translation>
    </message>
    <message>
        <source>a port, or the path of one</source>
        <translation>a port, or the path of one</translation>
    </message>
</context>
<context>
    <name>SerialPortWidget</name>
    <message>
        <source>SerialPortWidget</source>
        <translation>SerialPortWidget</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>  File</source>
        <translation>  File</translation>
    </message>
    <message>
        <source>Show raw sniffer data</source>
        <translation>Show raw sniffer data</translation>
    </message>
    <message>
        <source>Command:</source>
        <translation>Command:</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Show information</source>
        <translation>Show information</translation>
    </message>
    <message>
        <source>The current project is not loaded.
Do you want to create a new project?</source>
        <translation>The current project is not loaded.
Do you want to create a new project?</translation>
    </message>
    <message>
        <source>New project</source>
        <translation>New project</translation>
    </message>
    <message>
        <source>Log file</source>
        <translation>Log file</translation>
    </message>
    <message>
        <source>The log file (&apos;%1&apos;) could not be opened. 
 Error: %2 
 Would you like to continue the session without saving a log into the file?</source>
        <translation>The log file (&apos;%1&apos;) could not be opened. 
 Error: %2 
 Would you like to continue the session without saving a log into the file?</translation>
    </message>
    <message>
        <source>Save a log into the file</source>
        <translation>Save a log into the file</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*.*)</source>
        <translation>Text files (*.txt);;All files (*.*)</translation>
    </message>
    <message>
        <source>The log file (&apos;%1&apos;) could not be opened.
Error: %2</source>
        <translation>The log file (&apos;%1&apos;) could not be opened.
Error: %2</translation>
    </message>
    <message>
        <source>No error occurred</source>
        <translation>No error occurred</translation>
    </message>
    <message>
        <source>An error occurred while attempting to open an non-existing device</source>
        <translation>An error occurred while attempting to open an non-existing device</translation>
    </message>
    <message>
        <source>An error occurred while attempting to open an already opened device by another process or a user not having enough permission and credentials to open</source>
        <translation>An error occurred while attempting to open an already opened device by another process or a user not having enough permission and credentials to open</translation>
    </message>
    <message>
        <source>An error occurred while attempting to open an already opened device in this object</source>
        <translation>An error occurred while attempting to open an already opened device in this object</translation>
    </message>
    <message>
        <source>An I/O error occurred while writing the data</source>
        <translation>An I/O error occurred while writing the data</translation>
    </message>
    <message>
        <source>An I/O error occurred while reading the data</source>
        <translation>An I/O error occurred while reading the data</translation>
    </message>
    <message>
        <source>An I/O error occurred when a resource becomes unavailable, e.g.when the device is unexpectedly removed from the system</source>
        <translation>An I/O error occurred when a resource becomes unavailable, e.g.when the device is unexpectedly removed from the system</translation>
    </message>
    <message>
        <source>The requested device operation is not supported or prohibited by the running operating system</source>
        <translation>The requested device operation is not supported or prohibited by the running operating system</translation>
    </message>
    <message>
        <source>An unidentified error occurred</source>
        <translation>An unidentified error occurred</translation>
    </message>
    <message>
        <source>A timeout error occurred</source>
        <translation>A timeout error occurred</translation>
    </message>
    <message>
        <source>This error occurs when an operation is executed that can only be successfully performed if the device is open</source>
        <translation>This error occurs when an operation is executed that can only be successfully performed if the device is open</translation>
    </message>
    <message>
        <source>Serial port error %1: </source>
        <translation>Serial port error %1: </translation>
    </message>
    <message>
        <source>Limit:</source>
        <translation>Limit:</translation>
    </message>
    <message>
        <source> 000</source>
        <translation> 000</translation>
    </message>
    <message>
        <source>No serial port was chosen.</source>
        <translation>No serial port was chosen.</translation>
    </message>
    <message>
        <source>The port %1 was not found: the device is not connected, or it went away.</source>
        <translation>The port %1 was not found: the device is not connected, or it went away.</translation>
    </message>
    <message>
        <source>The port %1 is busy: another program has it open, or this user may not open it.</source>
        <translation>The port %1 is busy: another program has it open, or this user may not open it.</translation>
    </message>
    <message>
        <source>The port %1 could not be opened.</source>
        <translation>The port %1 could not be opened.</translation>
    </message>
    <message>
        <source>The port %1 went away: the device was unplugged or switched off. The capture has stopped.</source>
        <translation>The port %1 went away: the device was unplugged or switched off. The capture has stopped.</translation>
    </message>
    <message numerus="yes">
        <source>(%Ln lines not shown here: they came faster than the console could show them)</source>
        <translation>
            <numerusform>(%Ln line not shown here: it came faster than the console could show it)</numerusform>
            <numerusform>(%Ln lines not shown here: they came faster than the console could show them)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The capture log %1 misses %Ln lines: the disk did not take them.</source>
        <translation>
            <numerusform>The capture log %1 misses %Ln line: the disk did not take it.</numerusform>
            <numerusform>The capture log %1 misses %Ln lines: the disk did not take them.</numerusform>
        </translation>
    </message>
    <message>
        <source>The capture log %1 could not be written (%2): lines are left out of it until the disk takes them again, and the log will say how many are missing.</source>
        <translation>The capture log %1 could not be written (%2): lines are left out of it until the disk takes them again, and the log will say how many are missing.</translation>
    </message>
    <message numerus="yes">
        <source>The capture log %1 is written again; %Ln lines could not be written to it.</source>
        <translation>
            <numerusform>The capture log %1 is written again; %Ln line could not be written to it.</numerusform>
            <numerusform>The capture log %1 is written again; %Ln lines could not be written to it.</numerusform>
        </translation>
    </message>
    <message>
        <source>Lines the view keeps, from 1 000 to 99 000 (fewer of long lines); the log file keeps every line</source>
        <translation>Lines the view keeps, from 1 000 to 99 000 (fewer of long lines); the log file keeps every line</translation>
    </message>
    <message>
        <source>Send command</source>
        <translation>Send command</translation>
    </message>
</context>
<context>
    <name>ServerDiscoveryDialog</name>
    <message>
        <source>Server discovery</source>
        <translation>Server discovery</translation>
    </message>
    <message>
        <source>No found server selected!</source>
        <translation>No found server selected!</translation>
    </message>
    <message>
        <source>Found servers:</source>
        <translation>Found servers:</translation>
    </message>
</context>
<context>
    <name>ServerProbe</name>
    <message>
        <source>Operation Canceled</source>
        <translation>Operation Canceled</translation>
    </message>
    <message>
        <source>Request Timeout</source>
        <translation>Request Timeout</translation>
    </message>
</context>
<context>
    <name>SessionBanner</name>
    <message>
        <source>Live data have stopped: the server has ended the session of this project.</source>
        <translation>Live data have stopped: the server has ended the session of this project.</translation>
    </message>
    <message>
        <source>Log in again</source>
        <translation>Log in again</translation>
    </message>
</context>
<context>
    <name>StartUp</name>
    <message>
        <source>morvande: unknown option &quot;%1&quot;</source>
        <translation>morvande: unknown option &quot;%1&quot;</translation>
    </message>
    <message>
        <source>morvande: unknown argument &quot;%1&quot;: the program opens no file named on its command line; open a project from its home screen or its &quot;File&quot; menu</source>
        <translation>morvande: unknown argument &quot;%1&quot;: the program opens no file named on its command line; open a project from its home screen or its &quot;File&quot; menu</translation>
    </message>
    <message>
        <source>morvande: &quot;-log&quot; writes the log to files only as the first argument (morvande -log -test): this run writes none</source>
        <translation>morvande: &quot;-log&quot; writes the log to files only as the first argument (morvande -log -test): this run writes none</translation>
    </message>
    <message>
        <source>Usage: morvande [-log] [-test]

  -log     as the first argument: writes the log to a file per hour under
           %1
  -test    offers the Testing window (&quot;Widgets&quot;, &quot;Testing&quot;), which tests the
           server&apos;s endpoints
  --help   prints these options and exits
  --version  prints the program&apos;s version and exits

Qt&apos;s own options (-platform, -style, ...) are taken as well.
</source>
        <translation>Usage: morvande [-log] [-test]

  -log     as the first argument: writes the log to a file per hour under
           %1
  -test    offers the Testing window (&quot;Widgets&quot;, &quot;Testing&quot;), which tests the
           server&apos;s endpoints
  --help   prints these options and exits
  --version  prints the program&apos;s version and exits

Qt&apos;s own options (-platform, -style, ...) are taken as well.
</translation>
    </message>
</context>
<context>
    <name>SyncSlotsDialog</name>
    <message>
        <source>&lt;b&gt;%1 of %2&lt;/b&gt;</source>
        <translation>&lt;b&gt;%1 of %2&lt;/b&gt;</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message>
        <source>Would you like to recalculate slot numbers for all distributors using this information?</source>
        <translation>Would you like to recalculate slot numbers for all distributors using this information?</translation>
    </message>
    <message>
        <source>Would you like to recalculate slot numbers for all distributors?</source>
        <translation>Would you like to recalculate slot numbers for all distributors?</translation>
    </message>
    <message>
        <source>At the moment, the numbering with the maximum value %1 was found, do you want to use it?</source>
        <translation>At the moment, the numbering with the maximum value %1 was found, do you want to use it?</translation>
    </message>
    <message>
        <source>The calculation needs more than 254 sync slots; no slot was changed.</source>
        <translation>The calculation needs more than 254 sync slots; no slot was changed.</translation>
    </message>
    <message numerus="yes">
        <source>Would you like to calculate slot numbers for %Ln selected distributors using this information?</source>
        <translation>
            <numerusform>Would you like to calculate slot numbers for %Ln selected distributor using this information?</numerusform>
            <numerusform>Would you like to calculate slot numbers for %Ln selected distributors using this information?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Would you like to calculate slot numbers for %Ln selected distributors?</source>
        <translation>
            <numerusform>Would you like to calculate slot numbers for %Ln selected distributor?</numerusform>
            <numerusform>Would you like to calculate slot numbers for %Ln selected distributors?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SyncSlotsDialogClass</name>
    <message>
        <source>Sync Slots Calculation</source>
        <translation>Sync Slots Calculation</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Received data about neighbors:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Received data about neighbors:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;80%&lt;/b&gt;</source>
        <translation>&lt;b&gt;80%&lt;/b&gt;</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Masters:</source>
        <translation>Masters:</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Distributors:</source>
        <translation>Distributors:</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>Clients:</source>
        <translation>Clients:</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>Options:</translation>
    </message>
    <message>
        <source>Calculation method:</source>
        <translation>Calculation method:</translation>
    </message>
    <message>
        <source>No sync slot reuse</source>
        <translation>No sync slot reuse</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>Distance</translation>
    </message>
    <message>
        <source>Neighbor list + Distance (Recomended)</source>
        <translation>Neighbor list + Distance (Recommended)</translation>
    </message>
    <message>
        <source>Sync distributors interference check (Recommended)</source>
        <translation>Sync distributors interference check (Recommended)</translation>
    </message>
    <message>
        <source>All anchors interference check</source>
        <translation>All anchors interference check</translation>
    </message>
    <message>
        <source>Minimal distance (m):</source>
        <translation>Minimal distance (m):</translation>
    </message>
    <message>
        <source>Maximum allowable LQI:</source>
        <translation>Maximum allowable LQI:</translation>
    </message>
    <message>
        <source>Would you like calculate slot numbers for all distributors using this information?</source>
        <translation>Would you like calculate slot numbers for all distributors using this information?</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Calculate</source>
        <translation>Calculate</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TDOAModel</name>
    <message>
        <source>backup</source>
        <translation>backup</translation>
    </message>
</context>
<context>
    <name>TestDialog</name>
    <message>
        <source>Testing</source>
        <translation>Testing</translation>
    </message>
    <message>
        <source>Name / Type</source>
        <translation>Name / Type</translation>
    </message>
    <message>
        <source>Request:</source>
        <translation>Request:</translation>
    </message>
    <message>
        <source>Response:</source>
        <translation>Response:</translation>
    </message>
    <message>
        <source>Floorplan Image:</source>
        <translation>Floorplan Image:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>All images</source>
        <translation>All images</translation>
    </message>
    <message>
        <source>JPEG image</source>
        <translation>JPEG image</translation>
    </message>
    <message>
        <source>PNG image</source>
        <translation>PNG image</translation>
    </message>
    <message>
        <source>Windows BMP image</source>
        <translation>Windows BMP image</translation>
    </message>
    <message>
        <source>GIF image</source>
        <translation>GIF image</translation>
    </message>
    <message>
        <source>Open Image File</source>
        <translation>Open Image File</translation>
    </message>
    <message>
        <source>Read WS stream</source>
        <translation>Read WS stream</translation>
    </message>
    <message>
        <source>Read companies</source>
        <translation>Read companies</translation>
    </message>
    <message>
        <source>Read projects</source>
        <translation>Read projects</translation>
    </message>
    <message>
        <source>Read all sites (locations)</source>
        <translation>Read all sites (locations)</translation>
    </message>
    <message>
        <source>Insert new site</source>
        <translation>Insert new site</translation>
    </message>
    <message>
        <source>Update site (change name)</source>
        <translation>Update site (change name)</translation>
    </message>
    <message>
        <source>Read all areas (sublocations)</source>
        <translation>Read all areas (sublocations)</translation>
    </message>
    <message>
        <source>Insert new area</source>
        <translation>Insert new area</translation>
    </message>
    <message>
        <source>Update area</source>
        <translation>Update area</translation>
    </message>
    <message>
        <source>Read all floorplans</source>
        <translation>Read all floorplans</translation>
    </message>
    <message>
        <source>Insert new floorplan</source>
        <translation>Insert new floorplan</translation>
    </message>
    <message>
        <source>Update florplan</source>
        <translation>Update floorplan</translation>
    </message>
    <message>
        <source>Async read image</source>
        <translation>Async read image</translation>
    </message>
    <message>
        <source>Read all WIN anchors</source>
        <translation>Read all WIN anchors</translation>
    </message>
    <message>
        <source>Insert new bridge</source>
        <translation>Insert new bridge</translation>
    </message>
    <message>
        <source>Update bridge</source>
        <translation>Update bridge</translation>
    </message>
    <message>
        <source>Insert new anchor</source>
        <translation>Insert new anchor</translation>
    </message>
    <message>
        <source>Update anchor</source>
        <translation>Update anchor</translation>
    </message>
    <message>
        <source>Read all trackables</source>
        <translation>Read all trackables</translation>
    </message>
    <message>
        <source>Insert new trackable</source>
        <translation>Insert new trackable</translation>
    </message>
    <message>
        <source>Update trackable</source>
        <translation>Update trackable</translation>
    </message>
    <message>
        <source>Read all nodes</source>
        <translation>Read all nodes</translation>
    </message>
    <message>
        <source>Insert node WIN</source>
        <translation>Insert node WIN</translation>
    </message>
    <message>
        <source>Update node WIN</source>
        <translation>Update node WIN</translation>
    </message>
    <message>
        <source>Insert node TO</source>
        <translation>Insert node TO</translation>
    </message>
    <message>
        <source>Update node TO</source>
        <translation>Update node TO</translation>
    </message>
    <message>
        <source>Read  WIN associations</source>
        <translation>Read WIN associations</translation>
    </message>
    <message>
        <source>Read  TO  associations</source>
        <translation>Read TO associations</translation>
    </message>
    <message>
        <source>Open  WIN association</source>
        <translation>Open WIN association</translation>
    </message>
    <message>
        <source>Open  TO  association</source>
        <translation>Open TO association</translation>
    </message>
    <message>
        <source>Close WIN association</source>
        <translation>Close WIN association</translation>
    </message>
    <message>
        <source>Close TO  association</source>
        <translation>Close TO association</translation>
    </message>
    <message>
        <source>Read all zones</source>
        <translation>Read all zones</translation>
    </message>
    <message>
        <source>Insert new zone</source>
        <translation>Insert new zone</translation>
    </message>
    <message>
        <source>Update Zone</source>
        <translation>Update Zone</translation>
    </message>
    <message>
        <source>Delete zone</source>
        <translation>Delete zone</translation>
    </message>
    <message>
        <source>Read TDOA settings</source>
        <translation>Read TDOA settings</translation>
    </message>
    <message>
        <source>Write TDOA settings</source>
        <translation>Write TDOA settings</translation>
    </message>
    <message>
        <source>Read all schedules</source>
        <translation>Read all schedules</translation>
    </message>
    <message>
        <source>Insert new schedule</source>
        <translation>Insert new schedule</translation>
    </message>
    <message>
        <source>Update schedule</source>
        <translation>Update schedule</translation>
    </message>
    <message>
        <source>Delete schedule</source>
        <translation>Delete schedule</translation>
    </message>
    <message>
        <source>Read coverage</source>
        <translation>Read coverage</translation>
    </message>
    <message>
        <source>Insert coverage layout</source>
        <translation>Insert coverage layout</translation>
    </message>
    <message>
        <source>Update coverage layout</source>
        <translation>Update coverage layout</translation>
    </message>
    <message>
        <source>Delete coverage layout</source>
        <translation>Delete coverage layout</translation>
    </message>
    <message>
        <source>Read IT diagram</source>
        <translation>Read IT diagram</translation>
    </message>
    <message>
        <source>Insert IT diagram item</source>
        <translation>Insert IT diagram item</translation>
    </message>
    <message>
        <source>Update IT diagram item</source>
        <translation>Update IT diagram item</translation>
    </message>
    <message>
        <source>Delete IT diagram item</source>
        <translation>Delete IT diagram item</translation>
    </message>
    <message>
        <source>Delete node 1</source>
        <translation>Delete node 1</translation>
    </message>
    <message>
        <source>Delete node 2</source>
        <translation>Delete node 2</translation>
    </message>
    <message>
        <source>Delete trackable</source>
        <translation>Delete trackable</translation>
    </message>
    <message>
        <source>Delete anchor</source>
        <translation>Delete anchor</translation>
    </message>
    <message>
        <source>Delete bridge</source>
        <translation>Delete bridge</translation>
    </message>
    <message>
        <source>Delete floorplan</source>
        <translation>Delete floorplan</translation>
    </message>
    <message>
        <source>Delete area</source>
        <translation>Delete area</translation>
    </message>
    <message>
        <source>Delete site</source>
        <translation>Delete site</translation>
    </message>
    <message>
        <source>The image &apos;%1&apos; is larger than %2 MB and is not read.</source>
        <translation>The image &apos;%1&apos; is larger than %2 MB and is not read.</translation>
    </message>
</context>
<context>
    <name>TrackableEditDialog</name>
    <message>
        <source>Edit Trackable</source>
        <translation>Edit Trackable</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>Category:</source>
        <translation>Category:</translation>
    </message>
    <message>
        <source>Stationary:</source>
        <translation>Stationary:</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Interval:</source>
        <translation>Interval:</translation>
    </message>
    <message>
        <source>Default Height:</source>
        <translation>Default Height:</translation>
    </message>
    <message>
        <source>Association:</source>
        <translation>Association:</translation>
    </message>
    <message>
        <source>HW MAC:</source>
        <translation>HW MAC:</translation>
    </message>
    <message>
        <source>Area:</source>
        <translation>Area:</translation>
    </message>
    <message>
        <source>X (m):</source>
        <translation>X (m):</translation>
    </message>
    <message>
        <source>Y (m):</source>
        <translation>Y (m):</translation>
    </message>
    <message>
        <source>Z (m):</source>
        <translation>Z (m):</translation>
    </message>
    <message>
        <source> FW Version:</source>
        <translation> FW Version:</translation>
    </message>
    <message>
        <source> HW Version:</source>
        <translation> HW Version:</translation>
    </message>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>New Trackable</source>
        <translation>New Trackable</translation>
    </message>
    <message>
        <source>New trackable</source>
        <translation>New trackable</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Trackable Name</source>
        <translation>Trackable Name</translation>
    </message>
    <message>
        <source>The name of trackable is empty!</source>
        <translation>The name of trackable is empty!</translation>
    </message>
    <message>
        <source>A trackable with the name &apos;%1&apos; already exists. Would you like to continue?</source>
        <translation>A trackable with the name &apos;%1&apos; already exists. Would you like to continue?</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Selected trackable already has association (MAC: %1)! Do you want to change association (MAC: %2)?</source>
        <translation>Selected trackable already has association (MAC: %1)! Do you want to change association (MAC: %2)?</translation>
    </message>
    <message>
        <source>Do you want to remove association (MAC: %1)?</source>
        <translation>Do you want to remove association (MAC: %1)?</translation>
    </message>
    <message>
        <source>Association</source>
        <translation>Association</translation>
    </message>
</context>
<context>
    <name>TrackableImport</name>
    <message>
        <source>Importing Trackables</source>
        <translation>Importing Trackables</translation>
    </message>
    <message>
        <source>Trackables</source>
        <translation>Trackables</translation>
    </message>
    <message>
        <source>Trackable</source>
        <translation>Trackable</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Interval</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>Def.Height</source>
        <translation>Def.Height</translation>
    </message>
    <message>
        <source>Unknown type, allowed values are: MOBILE, NAV, ASSET</source>
        <translation>Unknown type, allowed values are: MOBILE, NAV, ASSET</translation>
    </message>
    <message>
        <source>Unknown type, allowed values are: 2, 5</source>
        <translation>Unknown type, allowed values are: 2, 5</translation>
    </message>
    <message>
        <source>Invalid interval format</source>
        <translation>Invalid interval format</translation>
    </message>
    <message>
        <source>[trackable added]</source>
        <translation>[trackable added]</translation>
    </message>
    <message>
        <source>[trackable updated]</source>
        <translation>[trackable updated]</translation>
    </message>
    <message>
        <source>[trackable skipped]</source>
        <translation>[trackable skipped]</translation>
    </message>
    <message>
        <source>Trackable name changed from</source>
        <translation>Trackable name changed from</translation>
    </message>
    <message numerus="yes">
        <source>%Ln trackables</source>
        <translation>
            <numerusform>%Ln trackable</numerusform>
            <numerusform>%Ln trackables</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TracksViewModel</name>
    <message>
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>Category</translation>
    </message>
    <message>
        <source>Stationary</source>
        <translation>Stationary</translation>
    </message>
    <message>
        <source>Interval</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Z</source>
        <translation>Z</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>Def.Height</source>
        <translation>Def.Height</translation>
    </message>
    <message>
        <source>HW MAC</source>
        <translation>HW MAC</translation>
    </message>
    <message>
        <source>SW Version</source>
        <translation>SW Version</translation>
    </message>
    <message>
        <source>HW Version</source>
        <translation>HW Version</translation>
    </message>
    <message>
        <source>Show trackable in graphics view</source>
        <translation>Show trackable in graphics view</translation>
    </message>
    <message>
        <source>Name of trackable</source>
        <translation>Name of trackable</translation>
    </message>
    <message>
        <source>Type of trackable</source>
        <translation>Type of trackable</translation>
    </message>
    <message>
        <source>Update interval</source>
        <translation>Update interval</translation>
    </message>
    <message>
        <source>X coordinate</source>
        <translation>X coordinate</translation>
    </message>
    <message>
        <source>Y coordinate</source>
        <translation>Y coordinate</translation>
    </message>
    <message>
        <source>Z coordinate</source>
        <translation>Z coordinate</translation>
    </message>
    <message>
        <source>Default height</source>
        <translation>Default height</translation>
    </message>
    <message>
        <source>MAC of associeted node</source>
        <translation>MAC of associated node</translation>
    </message>
    <message>
        <source>Sofware version</source>
        <translation>Software version</translation>
    </message>
    <message>
        <source>Harware version</source>
        <translation>Hardware version</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>The selected trackable (&apos;%1&apos;) already has association with node (&apos;%2&apos;).</source>
        <translation>The selected trackable (&apos;%1&apos;) already has association with node (&apos;%2&apos;).</translation>
    </message>
    <message>
        <source>Do you want to change association?</source>
        <translation>Do you want to change association?</translation>
    </message>
    <message>
        <source>Association...</source>
        <translation>Association...</translation>
    </message>
</context>
<context>
    <name>TracksViewWidget</name>
    <message>
        <source>TOKs</source>
        <translation>TOKs</translation>
    </message>
    <message>
        <source>Show all associated trackables</source>
        <translation>Show all associated trackables</translation>
    </message>
    <message>
        <source>&amp;Add new trackable</source>
        <translation>&amp;Add new trackable</translation>
    </message>
    <message>
        <source>Ctrl+N</source>
        <translation>Ctrl+N</translation>
    </message>
    <message>
        <source>&amp;Edit current trackable</source>
        <translation>&amp;Edit current trackable</translation>
    </message>
    <message>
        <source>Del</source>
        <translation>Del</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Refresh</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>Trackables</source>
        <translation>Trackables</translation>
    </message>
    <message>
        <source>Deleting...</source>
        <translation>Deleting...</translation>
    </message>
    <message>
        <source>Def.height (mm)</source>
        <translation>Def.height (mm)</translation>
    </message>
    <message>
        <source>&amp;Import CSV</source>
        <translation>&amp;Import CSV</translation>
    </message>
    <message>
        <source>Set &amp;as installer badge</source>
        <translation>Set &amp;as installer badge</translation>
    </message>
    <message>
        <source>Unset installer &amp;badge</source>
        <translation>Unset installer &amp;badge</translation>
    </message>
    <message>
        <source>&amp;Delete selected trackables</source>
        <translation>&amp;Delete selected trackables</translation>
    </message>
    <message>
        <source>&amp;Close associations</source>
        <translation>&amp;Close associations</translation>
    </message>
    <message>
        <source>Close associations</source>
        <translation>Close associations</translation>
    </message>
    <message numerus="yes">
        <source>Do you want to delete %Ln selected items?</source>
        <translation>
            <numerusform>Do you want to delete %Ln selected item?</numerusform>
            <numerusform>Do you want to delete %Ln selected items?</numerusform>
        </translation>
    </message>
    <message>
        <source>Closing associations...</source>
        <translation>Closing associations...</translation>
    </message>
    <message numerus="yes">
        <source>Do you want to close association for %Ln selected items?</source>
        <translation>
            <numerusform>Do you want to close association for %Ln selected item?</numerusform>
            <numerusform>Do you want to close association for %Ln selected items?</numerusform>
        </translation>
    </message>
    <message>
        <source>&amp;Show selected items</source>
        <translation>&amp;Show selected items</translation>
    </message>
    <message>
        <source>&amp;Hide selected items</source>
        <translation>&amp;Hide selected items</translation>
    </message>
</context>
<context>
    <name>TransferCSV</name>
    <message>
        <source>Import CSV</source>
        <translation>Import CSV</translation>
    </message>
    <message>
        <source>File:</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>,</source>
        <translation>,</translation>
    </message>
    <message>
        <source>;</source>
        <translation>;</translation>
    </message>
    <message>
        <source>TAB</source>
        <translation>TAB</translation>
    </message>
    <message>
        <source>Comments:</source>
        <translation>Comments:</translation>
    </message>
    <message>
        <source>//</source>
        <translation>//</translation>
    </message>
    <message>
        <source>Header row:</source>
        <translation>Header row:</translation>
    </message>
    <message>
        <source>Imported as:</source>
        <translation>Imported as:</translation>
    </message>
    <message>
        <source>CSV name:</source>
        <translation>CSV name:</translation>
    </message>
    <message>
        <source>Import from CSV, Data preview</source>
        <translation>Import from CSV, Data preview</translation>
    </message>
    <message>
        <source>Import from CSV, Column selection</source>
        <translation>Import from CSV, Column selection</translation>
    </message>
    <message>
        <source>Import from CSV, Preview result of import</source>
        <translation>Import from CSV, Preview result of import</translation>
    </message>
    <message>
        <source>Import from CSV</source>
        <translation>Import from CSV</translation>
    </message>
    <message>
        <source>The required field &quot;%1&quot; is not assigned!</source>
        <translation>The required field &quot;%1&quot; is not assigned!</translation>
    </message>
    <message>
        <source>In the row (&quot;Imported as&quot;), duplicate values of &quot;%1&quot; are selected.</source>
        <translation>In the row (&quot;Imported as&quot;), duplicate values of &quot;%1&quot; are selected.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; cannot be read: %2</source>
        <translation>The file &quot;%1&quot; cannot be read: %2</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; holds no lines to import: every line is a comment.</source>
        <translation>The file &quot;%1&quot; holds no lines to import: every line is a comment.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; holds no lines.</source>
        <translation>The file &quot;%1&quot; holds no lines.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; holds only its header row. Switch off &quot;Header row:&quot; to import that row as data.</source>
        <translation>The file &quot;%1&quot; holds only its header row. Switch off &quot;Header row:&quot; to import that row as data.</translation>
    </message>
    <message>
        <source>Reading the file…</source>
        <translation>Reading the file…</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Stopping…</source>
        <translation>Stopping…</translation>
    </message>
    <message>
        <source>Reading the file &quot;%1&quot; was stopped: choose it again, or change how it is split, to read it again.</source>
        <translation>Reading the file &quot;%1&quot; was stopped: choose it again, or change how it is split, to read it again.</translation>
    </message>
    <message>
        <source>Preparing the rows…</source>
        <translation>Preparing the rows…</translation>
    </message>
    <message>
        <source>Delimiter:</source>
        <translation>Delimiter:</translation>
    </message>
    <message>
        <source>The file is not UTF-8 text: it is read as Windows-1252, from line %1 on the characters may differ from what the file&apos;s program showed.</source>
        <translation>The file is not UTF-8 text: it is read as Windows-1252, from line %1 on the characters may differ from what the file&apos;s program showed.</translation>
    </message>
    <message>
        <source>Line %1 is not UTF-8 text like the rest of the file: its bytes that are not UTF-8 (and those of any later such line) are read as Windows-1252.</source>
        <translation>Line %1 is not UTF-8 text like the rest of the file: its bytes that are not UTF-8 (and those of any later such line) are read as Windows-1252.</translation>
    </message>
    <message>
        <source>Line %1 holds a NUL character, which no text holds: %2 NUL characters are left out.</source>
        <translation>Line %1 holds a NUL character, which no text holds: %2 NUL characters are left out.</translation>
    </message>
    <message>
        <source>Line %1 has a quote that opens a cell no later quote closes: the quote is read as a character of its cell.</source>
        <translation>Line %1 has a quote that opens a cell no later quote closes: the quote is read as a character of its cell.</translation>
    </message>
    <message>
        <source>Line %1 has more than %2 fields: only the first %2 fields of a line are read, %3 fields are left out.</source>
        <translation>Line %1 has more than %2 fields: only the first %2 fields of a line are read, %3 fields are left out.</translation>
    </message>
    <message>
        <source>%1 rows span several lines (a quoted cell with line breaks), the first from line %2.</source>
        <translation>%1 rows span several lines (a quoted cell with line breaks), the first from line %2.</translation>
    </message>
    <message>
        <source>%1 rows</source>
        <translation>%1 rows</translation>
    </message>
    <message>
        <source>%1 comment lines are skipped.</source>
        <translation>%1 comment lines are skipped.</translation>
    </message>
    <message>
        <source>%1 rows will be imported.</source>
        <translation>%1 rows will be imported.</translation>
    </message>
    <message>
        <source>%1 rows are left out: none of their assigned columns has a cell (the first on line %2).</source>
        <translation>%1 rows are left out: none of their assigned columns has a cell (the first on line %2).</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is empty.</source>
        <translation>The file &quot;%1&quot; is empty.</translation>
    </message>
    <message>
        <source>Preparing the rows… %1 of %2</source>
        <translation>Preparing the rows… %1 of %2</translation>
    </message>
</context>
<context>
    <name>TransferDialog</name>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Errors:</source>
        <translation>Errors:</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Warnings:</source>
        <translation>Warnings:</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Do you want to break this process?</source>
        <translation>Do you want to break this process?</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>Complete</translation>
    </message>
    <message>
        <source>Process aborted...</source>
        <translation>Process aborted...</translation>
    </message>
    <message>
        <source>Some errors or warnings occurred during the process.</source>
        <translation>Some errors or warnings occurred during the process.</translation>
    </message>
    <message>
        <source>Process aborted due to a critical error!</source>
        <translation>Process aborted due to a critical error!</translation>
    </message>
    <message>
        <source>Do you want to see the details?</source>
        <translation>Do you want to see the details?</translation>
    </message>
    <message>
        <source>Transferring...</source>
        <translation>Transferring...</translation>
    </message>
</context>
<context>
    <name>TransferReportWidget</name>
    <message>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Object</source>
        <translation>Object</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
</context>
<context>
    <name>UnansweredInserts</name>
    <message>
        <source>The server refused %1 &quot;%2&quot;: it conflicts with what the server holds (%3). &quot;%2&quot; was not saved; rename it, or update the project from the server to work on the server&apos;s copy, then save again.</source>
        <translation>The server refused %1 &quot;%2&quot;: it conflicts with what the server holds (%3). &quot;%2&quot; was not saved; rename it, or update the project from the server to work on the server&apos;s copy, then save again.</translation>
    </message>
    <message>
        <source>The server refused %1 &quot;%2&quot;: it holds %1 &quot;%3&quot;, which this project does not hold, and the two conflict (%4). &quot;%2&quot; was not saved and &quot;%3&quot; was left as it is; rename &quot;%2&quot;, or update the project from the server to work on the server&apos;s copy, then save again.</source>
        <translation>The server refused %1 &quot;%2&quot;: it holds %1 &quot;%3&quot;, which this project does not hold, and the two conflict (%4). &quot;%2&quot; was not saved and &quot;%3&quot; was left as it is; rename &quot;%2&quot;, or update the project from the server to work on the server&apos;s copy, then save again.</translation>
    </message>
    <message>
        <source>%1 &quot;%2&quot; was deleted in the project after an earlier save of it got no answer. The server holds %3 items of this kind that each hold what that save sent, and which of them it made cannot be told, so none was deleted. Delete the one that is not wanted on the server (update the project from the server to see them), then save again.</source>
        <translation>%1 &quot;%2&quot; was deleted in the project after an earlier save of it got no answer. The server holds %3 items of this kind that each hold what that save sent, and which of them it made cannot be told, so none was deleted. Delete the one that is not wanted on the server (update the project from the server to see them), then save again.</translation>
    </message>
    <message>
        <source>An earlier save of %1 &quot;%2&quot; got no answer. The server holds %3 items of this kind that each hold what that save sent, and which of them it made cannot be told, so &quot;%2&quot; was neither taken over nor sent again. Update the project from the server to work on the server&apos;s copies, then save again.</source>
        <translation>An earlier save of %1 &quot;%2&quot; got no answer. The server holds %3 items of this kind that each hold what that save sent, and which of them it made cannot be told, so &quot;%2&quot; was neither taken over nor sent again. Update the project from the server to work on the server&apos;s copies, then save again.</translation>
    </message>
    <message>
        <source>%1 &quot;%2&quot;: an earlier save of it got no answer, and the server holds the copy that save made (it holds what was sent). That copy is taken over; &quot;%2&quot; was not sent again.</source>
        <translation>%1 &quot;%2&quot;: an earlier save of it got no answer, and the server holds the copy that save made (it holds what was sent). That copy is taken over; &quot;%2&quot; was not sent again.</translation>
    </message>
    <message>
        <source>%1. No answer said what became of it: &quot;%2&quot; may already be on the server. The next save looks for it there before sending it again.</source>
        <translation>%1. No answer said what became of it: &quot;%2&quot; may already be on the server. The next save looks for it there before sending it again.</translation>
    </message>
</context>
<context>
    <name>UploadTransfer</name>
    <message>
        <source>Upload project: </source>
        <translation>Upload project: </translation>
    </message>
    <message>
        <source>Upload sites...</source>
        <translation>Upload sites...</translation>
    </message>
    <message>
        <source>Read sites...</source>
        <translation>Read sites...</translation>
    </message>
    <message>
        <source>Skip site: </source>
        <translation>Skip site: </translation>
    </message>
    <message>
        <source>Save site (post): </source>
        <translation>Save site (post): </translation>
    </message>
    <message>
        <source>Save site (put): </source>
        <translation>Save site (put): </translation>
    </message>
    <message>
        <source>Upload sites comlete...</source>
        <translation>Upload sites complete...</translation>
    </message>
    <message>
        <source>Upload areas...</source>
        <translation>Upload areas...</translation>
    </message>
    <message>
        <source>Read areas...</source>
        <translation>Read areas...</translation>
    </message>
    <message>
        <source>Skip area: </source>
        <translation>Skip area: </translation>
    </message>
    <message>
        <source>Save area (post): </source>
        <translation>Save area (post): </translation>
    </message>
    <message>
        <source>Save area (put): </source>
        <translation>Save area (put): </translation>
    </message>
    <message>
        <source>Upload areas comlete...</source>
        <translation>Upload areas complete...</translation>
    </message>
    <message>
        <source>Upload floorplans...</source>
        <translation>Upload floorplans...</translation>
    </message>
    <message>
        <source>Read floorplans...</source>
        <translation>Read floorplans...</translation>
    </message>
    <message>
        <source>Skip floorplan: </source>
        <translation>Skip floorplan: </translation>
    </message>
    <message>
        <source>Save floorplan (post): </source>
        <translation>Save floorplan (post): </translation>
    </message>
    <message>
        <source>Save floorplan (put): </source>
        <translation>Save floorplan (put): </translation>
    </message>
    <message>
        <source>Upload floorplans comlete...</source>
        <translation>Upload floorplans complete...</translation>
    </message>
    <message>
        <source>Upload anchors...</source>
        <translation>Upload anchors...</translation>
    </message>
    <message>
        <source>Read anchors...</source>
        <translation>Read anchors...</translation>
    </message>
    <message>
        <source>Skip anchor: </source>
        <translation>Skip anchor: </translation>
    </message>
    <message>
        <source>Save anchor (post): </source>
        <translation>Save anchor (post): </translation>
    </message>
    <message>
        <source>Save anchor (put): </source>
        <translation>Save anchor (put): </translation>
    </message>
    <message>
        <source>Upload anchors comlete...</source>
        <translation>Upload anchors complete...</translation>
    </message>
    <message>
        <source>Upload trackables...</source>
        <translation>Upload trackables...</translation>
    </message>
    <message>
        <source>Read trackables...</source>
        <translation>Read trackables...</translation>
    </message>
    <message>
        <source>Skip trackable: </source>
        <translation>Skip trackable: </translation>
    </message>
    <message>
        <source>Save trackable (post): </source>
        <translation>Save trackable (post): </translation>
    </message>
    <message>
        <source>Save trackable (put): </source>
        <translation>Save trackable (put): </translation>
    </message>
    <message>
        <source>Upload trackables comlete...</source>
        <translation>Upload trackables complete...</translation>
    </message>
    <message>
        <source>Upload nodes...</source>
        <translation>Upload nodes...</translation>
    </message>
    <message>
        <source>Read nodes...</source>
        <translation>Read nodes...</translation>
    </message>
    <message>
        <source>Skip node: </source>
        <translation>Skip node: </translation>
    </message>
    <message>
        <source>Save node (post): </source>
        <translation>Save node (post): </translation>
    </message>
    <message>
        <source>Save node (put): </source>
        <translation>Save node (put): </translation>
    </message>
    <message>
        <source>Upload nodes comlete...</source>
        <translation>Upload nodes complete...</translation>
    </message>
    <message>
        <source>Upload associations...</source>
        <translation>Upload associations...</translation>
    </message>
    <message>
        <source>Upload associations comlete...</source>
        <translation>Upload associations complete...</translation>
    </message>
    <message>
        <source>Read associations...</source>
        <translation>Read associations...</translation>
    </message>
    <message>
        <source>Skip association: </source>
        <translation>Skip association: </translation>
    </message>
    <message>
        <source>Association already opened</source>
        <translation>Association already opened</translation>
    </message>
    <message>
        <source>Upload zones...</source>
        <translation>Upload zones...</translation>
    </message>
    <message>
        <source>Read zones...</source>
        <translation>Read zones...</translation>
    </message>
    <message>
        <source>Skip zone: </source>
        <translation>Skip zone: </translation>
    </message>
    <message>
        <source>Save zone (post): </source>
        <translation>Save zone (post): </translation>
    </message>
    <message>
        <source>Save zone (put): </source>
        <translation>Save zone (put): </translation>
    </message>
    <message>
        <source>Upload zones comlete...</source>
        <translation>Upload zones complete...</translation>
    </message>
    <message>
        <source>Upload TDOA schedules...</source>
        <translation>Upload TDOA schedules...</translation>
    </message>
    <message>
        <source>Read TDOA schedules...</source>
        <translation>Read TDOA schedules...</translation>
    </message>
    <message>
        <source>Skip TDOA schedule: </source>
        <translation>Skip TDOA schedule: </translation>
    </message>
    <message>
        <source>Save TDOA schedule (post): </source>
        <translation>Save TDOA schedule (post): </translation>
    </message>
    <message>
        <source>Save TDOA schedule (put): </source>
        <translation>Save TDOA schedule (put): </translation>
    </message>
    <message>
        <source>Upload TDOA schedules comlete...</source>
        <translation>Upload TDOA schedules complete...</translation>
    </message>
    <message>
        <source>Read TDOA settings...</source>
        <translation>Read TDOA settings...</translation>
    </message>
    <message>
        <source>Upload TDOA settings...</source>
        <translation>Upload TDOA settings...</translation>
    </message>
    <message>
        <source>Upload TDOA settings comlete...</source>
        <translation>Upload TDOA settings complete...</translation>
    </message>
    <message>
        <source>Compare with the server project...</source>
        <translation>Compare with the server project...</translation>
    </message>
</context>
<context>
    <name>VerifyNodesDialog</name>
    <message>
        <source>Verify Nodes</source>
        <translation>Verify Nodes</translation>
    </message>
    <message>
        <source>Node ID</source>
        <translation>Node ID</translation>
    </message>
    <message>
        <source>Node ID (Internal Use Only)</source>
        <translation>Node ID (Internal Use Only)</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Errors/MAC</source>
        <translation>Errors/MAC</translation>
    </message>
</context>
<context>
    <name>WaitDialog</name>
    <message>
        <source>Loading data from server...</source>
        <translation>Loading data from server...</translation>
    </message>
</context>
<context>
    <name>WebSocket</name>
    <message>
        <source>Open websocket: %1</source>
        <translation>Open websocket: %1</translation>
    </message>
    <message>
        <source>Socket error: %1</source>
        <translation>Socket error: %1</translation>
    </message>
</context>
<context>
    <name>WebSocketFileWriter</name>
    <message>
        <source>The stream file %1 could not be written (%2): rows are left out of it until the disk takes them again, and the file will say how many are missing.</source>
        <translation>The stream file %1 could not be written (%2): rows are left out of it until the disk takes them again, and the file will say how many are missing.</translation>
    </message>
    <message numerus="yes">
        <source>The stream file %1 is written again; %Ln rows could not be written to it.</source>
        <translation>
            <numerusform>The stream file %1 is written again; %Ln row could not be written to it.</numerusform>
            <numerusform>The stream file %1 is written again; %Ln rows could not be written to it.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>WebSocketModel</name>
    <message>
        <source>Time (UTC)</source>
        <translation>Time (UTC)</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
</context>
<context>
    <name>WebSocketWidget</name>
    <message>
        <source>Web socket</source>
        <translation>Web socket</translation>
    </message>
    <message>
        <source>Channels:</source>
        <translation>Channels:</translation>
    </message>
    <message>
        <source>Filter:</source>
        <translation>Filter:</translation>
    </message>
    <message>
        <source>filter string</source>
        <translation>filter string</translation>
    </message>
    <message>
        <source>Switch ON/OFF filter</source>
        <translation>Switch ON/OFF filter</translation>
    </message>
    <message>
        <source>Delete all items (clear)</source>
        <translation>Delete all items (clear)</translation>
    </message>
    <message>
        <source>Auto scrolling</source>
        <translation>Auto scrolling</translation>
    </message>
    <message>
        <source>Save into file</source>
        <translation>Save into file</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Limit:</source>
        <translation>Limit:</translation>
    </message>
    <message>
        <source> 000</source>
        <translation> 000</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>Copy selected items</source>
        <translation>Copy selected items</translation>
    </message>
    <message>
        <source>F2</source>
        <translation>F2</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>Delete selected items</source>
        <translation>Delete selected items</translation>
    </message>
    <message>
        <source>Del</source>
        <translation>Del</translation>
    </message>
    <message>
        <source>C&amp;lear</source>
        <translation>C&amp;lear</translation>
    </message>
    <message>
        <source>Delete all items</source>
        <translation>Delete all items</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Refresh</translation>
    </message>
    <message>
        <source>Update table</source>
        <translation>Update table</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>Save data into file</source>
        <translation>Save data into file</translation>
    </message>
    <message>
        <source>Save stream</source>
        <translation>Save stream</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*.*)</source>
        <translation>Text files (*.txt);;All files (*.*)</translation>
    </message>
    <message>
        <source>Save data into file: </source>
        <translation>Save data into file: </translation>
    </message>
    <message>
        <source>Rows the table keeps, from 1 000 to 99 000</source>
        <translation>Rows the table keeps, from 1 000 to 99 000</translation>
    </message>
    <message>
        <source>Stream %1.txt</source>
        <translation>Stream %1.txt</translation>
    </message>
    <message numerus="yes">
        <source>The stream file %1 misses %Ln rows: the disk did not take them.</source>
        <translation>
            <numerusform>The stream file %1 misses %Ln row: the disk did not take it.</numerusform>
            <numerusform>The stream file %1 misses %Ln rows: the disk did not take them.</numerusform>
        </translation>
    </message>
    <message>
        <source>Selected channels: </source>
        <translation>Selected channels: </translation>
    </message>
</context>
<context>
    <name>WinLocCalculatorBase</name>
    <message>
        <source>Suggestions</source>
        <translation>Suggestions</translation>
    </message>
    <message>
        <source>Error %1: </source>
        <translation>Error %1: </translation>
    </message>
    <message>
        <source>Localization successful</source>
        <translation>Localization successful</translation>
    </message>
    <message>
        <source>Device information missing</source>
        <translation>Device information missing</translation>
    </message>
    <message>
        <source>No ranges detected</source>
        <translation>No ranges detected</translation>
    </message>
    <message>
        <source>No anchor selected</source>
        <translation>No anchor selected</translation>
    </message>
    <message>
        <source>The following anchors did not return enough range measurements to position:</source>
        <translation>The following anchors did not return enough range measurements to position:</translation>
    </message>
    <message>
        <source>Request range information for the anchor by right-clicking on the anchor and clicking &apos;Range reports&apos;.</source>
        <translation>Request range information for the anchor by right-clicking on the anchor and clicking &apos;Range reports&apos;.</translation>
    </message>
    <message>
        <source>Check the anchor&apos;s connectivity.</source>
        <translation>Check the anchor&apos;s connectivity.</translation>
    </message>
    <message>
        <source>Deselect the anchor and click &apos;Position&apos; again to determine anchor positions without the anchor.</source>
        <translation>Deselect the anchor and click &apos;Position&apos; again to determine anchor positions without the anchor.</translation>
    </message>
    <message>
        <source>Insufficient valid range data to calculate shape</source>
        <translation>Insufficient valid range data to calculate shape</translation>
    </message>
    <message>
        <source>There are not enough range measurements between your locked and selected anchors to position the anchors.</source>
        <translation>There are not enough range measurements between your locked and selected anchors to position the anchors.</translation>
    </message>
    <message>
        <source>Request range information for these anchors by right-clicking on the anchors and clicking &apos;Range reports&apos;.</source>
        <translation>Request range information for these anchors by right-clicking on the anchors and clicking &apos;Range reports&apos;.</translation>
    </message>
    <message>
        <source>Lock more anchors before positioning this anchor.</source>
        <translation>Lock more anchors before positioning this anchor.</translation>
    </message>
    <message>
        <source>Unable to calculate shape</source>
        <translation>Unable to calculate shape</translation>
    </message>
    <message>
        <source>Unable to calculate positions</source>
        <translation>Unable to calculate positions</translation>
    </message>
    <message>
        <source>WIN-localization Failed</source>
        <translation>WIN-localization Failed</translation>
    </message>
</context>
<context>
    <name>WinLocListWidget</name>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Refresh</translation>
    </message>
</context>
<context>
    <name>WinLocModule</name>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Do you want to exit without saving your changes?</source>
        <translation>Do you want to exit without saving your changes?</translation>
    </message>
    <message>
        <source>Self-localization</source>
        <translation>Self-localization</translation>
    </message>
    <message>
        <source>Please select an area to open WIN localization!</source>
        <translation>Please select an area to open WIN localization!</translation>
    </message>
    <message>
        <source>You don&apos;t have an active connection to the server.</source>
        <translation>You don&apos;t have an active connection to the server.</translation>
    </message>
    <message>
        <source>You cannot use self-localization without a connection.</source>
        <translation>You cannot use self-localization without a connection.</translation>
    </message>
    <message>
        <source>You can still manually move anchors in WIN localization mode.</source>
        <translation>You can still manually move anchors in WIN localization mode.</translation>
    </message>
    <message>
        <source>Would you like to continue?</source>
        <translation>Would you like to continue?</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>Open LSB</source>
        <translation>Open LSB</translation>
    </message>
    <message>
        <source>Range reports</source>
        <translation>Range reports</translation>
    </message>
    <message>
        <source>The following anchors have an outdated firmware version. Fetching range information may take some time.</source>
        <translation>The following anchors have an outdated firmware version. Fetching range information may take some time.</translation>
    </message>
    <message>
        <source>Range Reports:</source>
        <translation>Range Reports:</translation>
    </message>
    <message>
        <source>Rotate cluster counterclockwise (90)</source>
        <translation>Rotate cluster counterclockwise (90)</translation>
    </message>
    <message>
        <source>Rotate cluster clockwise (90)</source>
        <translation>Rotate cluster clockwise (90)</translation>
    </message>
    <message>
        <source>Not ranges found to dismiss.</source>
        <translation>Not ranges found to dismiss.</translation>
    </message>
    <message>
        <source>You have selected ranges from two different clusters. Please work with only one cluster at a time.</source>
        <translation>You have selected ranges from two different clusters. Please work with only one cluster at a time.</translation>
    </message>
    <message>
        <source>WIN localization</source>
        <translation>WIN localization</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Please select a cluster to proceed.</source>
        <translation>Please select a cluster to proceed.</translation>
    </message>
    <message>
        <source>Action could not be performed. You have selected items from more than one cluster.</source>
        <translation>Action could not be performed. You have selected items from more than one cluster.</translation>
    </message>
    <message>
        <source>Please select at least one anchor to use self-localization.</source>
        <translation>Please select at least one anchor to use self-localization.</translation>
    </message>
    <message>
        <source>At least three anchors total must be selected or locked to use self-localization.</source>
        <translation>At least three anchors total must be selected or locked to use self-localization.</translation>
    </message>
    <message>
        <source>Do you want to proceed?</source>
        <translation>Do you want to proceed?</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Are you sure you want to reset your anchor positions?</source>
        <translation>Are you sure you want to reset your anchor positions?</translation>
    </message>
    <message>
        <source>You cannot undo this action.</source>
        <translation>You cannot undo this action.</translation>
    </message>
    <message>
        <source>Request ranges</source>
        <translation>Request ranges</translation>
    </message>
    <message>
        <source>Please, select the range measurements you would like to update.</source>
        <translation>Please, select the range measurements you would like to update.</translation>
    </message>
    <message>
        <source>Flip cluster</source>
        <translation>Flip cluster</translation>
    </message>
    <message>
        <source>Please select a cluster to flip.</source>
        <translation>Please select a cluster to flip.</translation>
    </message>
    <message>
        <source>The cluster cannot be flipped if there are more than two locked anchors.</source>
        <translation>The cluster cannot be flipped if there are more than two locked anchors.</translation>
    </message>
    <message>
        <source>Unused items are checked but cannot be calculated.</source>
        <translation>Unused items are checked but cannot be calculated.</translation>
    </message>
    <message>
        <source>Self-localization will begin with %1 from cluster #%2, including %3.</source>
        <translation>Self-localization will begin with %1 from cluster #%2, including %3.</translation>
    </message>
    <message numerus="yes">
        <source>%Ln selected anchors</source>
        <translation>
            <numerusform>%Ln selected anchor</numerusform>
            <numerusform>%Ln selected anchors</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln locked anchors</source>
        <translation>
            <numerusform>%Ln locked anchor</numerusform>
            <numerusform>%Ln locked anchors</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>You have requested ranges for %Ln anchors. This may take several minutes.</source>
        <translation>
            <numerusform>You have requested ranges for %Ln anchor. This may take several minutes.</numerusform>
            <numerusform>You have requested ranges for %Ln anchors. This may take several minutes.</numerusform>
        </translation>
    </message>
    <message>
        <source>Check selected anchors/cluster</source>
        <translation>Check selected anchors/cluster</translation>
    </message>
    <message>
        <source>Uncheck selected anchors/cluster</source>
        <translation>Uncheck selected anchors/cluster</translation>
    </message>
    <message>
        <source>Hide selected clusters</source>
        <translation>Hide selected clusters</translation>
    </message>
    <message>
        <source>Dismiss selected ranges</source>
        <translation>Dismiss selected ranges</translation>
    </message>
    <message>
        <source>Dismiss range measurements</source>
        <translation>Dismiss range measurements</translation>
    </message>
</context>
<context>
    <name>ZoneEditDialog</name>
    <message>
        <source>Zone properties</source>
        <translation>Zone properties</translation>
    </message>
    <message>
        <source>Area:</source>
        <translation>Area:</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>Severity Level:</source>
        <translation>Severity Level:</translation>
    </message>
    <message>
        <source>Status (active):</source>
        <translation>Status (active):</translation>
    </message>
    <message>
        <source>Zone trackable configuration:</source>
        <translation>Zone trackable configuration:</translation>
    </message>
    <message>
        <source>Trackable special cases:</source>
        <translation>Trackable special cases:</translation>
    </message>
    <message>
        <source>Allowed out</source>
        <translation>Allowed out</translation>
    </message>
    <message>
        <source>Keep out</source>
        <translation>Keep out</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>New zone</source>
        <translation>New zone</translation>
    </message>
    <message>
        <source>Keep in</source>
        <translation>Keep in</translation>
    </message>
    <message>
        <source>Allowed in</source>
        <translation>Allowed in</translation>
    </message>
    <message>
        <source>Allowed</source>
        <translation>Allowed</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>Keep</translation>
    </message>
</context>
<context>
    <name>ZoneModel</name>
    <message>
        <source>New zone</source>
        <translation>New zone</translation>
    </message>
</context>
<context>
    <name>ZoneViewModel</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Severity</source>
        <translation>Severity</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>True</source>
        <translation>True</translation>
    </message>
    <message>
        <source>False</source>
        <translation>False</translation>
    </message>
</context>
<context>
    <name>ZonesViewWidget</name>
    <message>
        <source>ZonesWidget</source>
        <translation>ZonesWidget</translation>
    </message>
    <message>
        <source>Deleting...</source>
        <translation>Deleting...</translation>
    </message>
    <message>
        <source>Do you want to delete selected item (%1)?</source>
        <translation>Do you want to delete selected item (%1)?</translation>
    </message>
    <message>
        <source>&amp;Delete (Del)</source>
        <translation>&amp;Delete (Del)</translation>
    </message>
    <message>
        <source>&amp;Properties</source>
        <translation>&amp;Properties</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Refresh</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Failed to load application_translation %1%2</source>
        <translation>Failed to load application_translation %1%2</translation>
    </message>
</context>
</TS>
