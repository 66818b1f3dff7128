<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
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
        <translation>Save  to server</translation>
    </message>
    <message>
        <source>&amp;Debug info</source>
        <translation>&amp;Debug info</translation>
    </message>
    <message>
        <source>&amp;Export log</source>
        <translation>&amp;Export log</translation>
    </message>
    <message>
        <source>Save log into file</source>
        <translation>Save log into file</translation>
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
        <source>&amp;Delete anchor(s)</source>
        <translation>&amp;Delete anchor(s)</translation>
    </message>
    <message>
        <source>Delete selected anchor(s)</source>
        <translation>Delete selected anchor(s)</translation>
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
        <source>Lock connector(s)</source>
        <translation>Lock connector(s)</translation>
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
        <source>Add connector(s)</source>
        <translation>Add connector(s)</translation>
    </message>
    <message>
        <source>Enables connector addition mode</source>
        <translation>Enables connector addition mode</translation>
    </message>
    <message>
        <source>Delete connector(s)</source>
        <translation>Delete connector(s)</translation>
    </message>
    <message>
        <source>Delete selected connector(s)</source>
        <translation>Delete selected connector(s)</translation>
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
        <source>New &amp;position(s)</source>
        <translation>New &amp;position(s)</translation>
    </message>
    <message>
        <source>Calculate new positions of checked anchor(s)</source>
        <translation>Calculate new positions of checked anchor(s)</translation>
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
        <source>&amp;Range report(s)</source>
        <translation>&amp;Range report(s)</translation>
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
        <translation>FFlip cluster</translation>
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
        <source>&amp;Lock anchor(s)</source>
        <translation>&amp;Lock anchor(s)</translation>
    </message>
    <message>
        <source>Lock/Unlock anchor(s)</source>
        <translation>Lock/Unlock anchor(s)</translation>
    </message>
    <message>
        <source>Lock selected anchor(s)/cluster(s)</source>
        <translation>Lock selected anchor(s)/cluster(s)</translation>
    </message>
    <message>
        <source>Unlock selected anchor(s)/cluster(s)</source>
        <translation>Unlock selected anchor(s)/cluster(s)</translation>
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
        <source>Delete selected item(s)</source>
        <translation>Delete selected item(s)</translation>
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
        <source>Copy selected shape(s)</source>
        <translation>Copy selected shape(s)</translation>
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
        <source>Cut selected shape(s)</source>
        <translation>Cut selected shape(s)</translation>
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
        <source>Paste copied shape(s)</source>
        <translation>Paste copied shape(s)</translation>
    </message>
    <message>
        <source>Ctrl+V</source>
        <translation>Ctrl+V</translation>
    </message>
    <message>
        <source>Copy anchor(s)</source>
        <translation>Copy anchor(s)</translation>
    </message>
    <message>
        <source>Copy selected anchor(s)</source>
        <translation>Copy selected anchor(s)</translation>
    </message>
    <message>
        <source>Cut anchor(s)</source>
        <translation>Cut anchor(s)</translation>
    </message>
    <message>
        <source>Cut selected anchor(s)</source>
        <translation>Cut selected anchor(s)</translation>
    </message>
    <message>
        <source>Paste anchor(s)</source>
        <translation>Paste anchor(s)</translation>
    </message>
    <message>
        <source>Paste selected anchor(s)</source>
        <translation>Paste selected anchor(s)</translation>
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
        <translation>Add new item of IT ifrastructure</translation>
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
        <source>Calculate estimated coordinates of selected anchor(s)</source>
        <translation>Calculate estimated coordinates of selected anchor(s)</translation>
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
        <source>Lock
anchor(s)</source>
        <translation>Lock
anchor(s)</translation>
    </message>
    <message>
        <source>Delete
anchor(s)</source>
        <translation>Delete
anchor(s)</translation>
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
        <source>Add
connector(s)</source>
        <translation>Add
connector(s)</translation>
    </message>
    <message>
        <source>Delete
connector(s)</source>
        <translation>Delete
connector(s)</translation>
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
        <source>Range
report(s)</source>
        <translation>Range
report(s)</translation>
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
        <source> Lock 
 anchor(s) </source>
        <translation> Lock 
 anchor(s) </translation>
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
        <translation>I&amp;T Ifrastructure</translation>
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
        <source>Would you like change toolbar style to Ribbon?</source>
        <translation>Would you like change toolbar style to Ribbon?</translation>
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
        <translation>Current project has unsaved changes. Continue anyway?</translation>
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
        <source>Data Model (*.ktv);;All files (*.*)</source>
        <translation>Data Model (*.ktv);;All files (*.*)</translation>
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
</context>
<context>
    <name>NetworkManager</name>
    <message>
        <source>status</source>
        <translation>status</translation>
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
        <translation>Undef</translation>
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
        <source>Wrong symbol(s) (can be 0..9, A..F)</source>
        <translation>Wrong symbol(s) (can be 0..9, A..F)</translation>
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
</context>
<context>
    <name>ZoneModel</name>
    <message>
        <source>New zone</source>
        <translation>New zone</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Failed to load application_translation %1%2</source>
        <translation>Failed to load application_translation %1%2</translation>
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
        <source>Area(s):</source>
        <translation>Area(s):</translation>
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
    <name>AutoScheduleReport</name>
    <message>
        <source>No errors</source>
        <translation>No errors</translation>
    </message>
    <message>
        <source>%1 Error(s), %2 Warning(s)</source>
        <translation>%1 Error(s), %2 Warning(s)</translation>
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
</context>
<context>
    <name>AutoScheduleReportClass</name>
    <message>
        <source>AutoSchedule: Verification Report</source>
        <translation>AutoSchedule: Verification Report</translation>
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
    <name>LocationTreeModel</name>
    <message>
        <source>undefined</source>
        <translation>undefined</translation>
    </message>
</context>
<context>
    <name>LocationTreeView</name>
    <message>
        <source>Do you want to delete selected item ('%1')?</source>
        <translation>Do you want to delete selected item ('%1')?</translation>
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
    <name>GraphicsClusterRangeItem</name>
    <message>
        <source>Node 1</source>
        <translation>Node 1</translation>
    </message>
    <message>
        <source>Node 2</source>
        <translation>Node 2</translation>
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
        <source>- %1 master(s) without association</source>
        <translation>- %1 master(s) without association</translation>
    </message>
    <message>
        <source>- %1 distributor(s) without association</source>
        <translation>- %1 distributor(s) without association</translation>
    </message>
    <message>
        <source>- %1 wrong slot number(s)</source>
        <translation>- %1 wrong slot number(s)</translation>
    </message>
    <message>
        <source>- %1 wrong SFD value(s)</source>
        <translation>- %1 wrong SFD value(s)</translation>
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
        <source>Anchor(s) not selected!</source>
        <translation>Anchor(s) not selected!</translation>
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
        <source>Error(s)</source>
        <translation>Error(s)</translation>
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
        <source>Parameters of Node(s)</source>
        <translation>Parameters of Node(s)</translation>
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
    <name>LsbAnchorsModel</name>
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
</context>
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
    <name>ModelReport</name>
    <message>
        <source>Copy to Clipboard</source>
        <translation>Copy to Clipboard</translation>
    </message>
    <message>
        <source>Export All as CSV</source>
        <translation>Export All as CSV</translation>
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
        <source>%1 errors</source>
        <translation>%1 errors</translation>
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
        <source>Would you like to calculate slot numbers for %1 selected distributor(s) using this information?</source>
        <translation>Would you like to calculate slot numbers for %1 selected distributor(s) using this information?</translation>
    </message>
    <message>
        <source>Would you like to calculate slot numbers for %1 selected distributor(s)?</source>
        <translation>Would you like to calculate slot numbers for %1 selected distributor(s)?</translation>
    </message>
    <message>
        <source>At the moment, the numbering with the maximum value %1 was found, do you want to use it?</source>
        <translation>At the moment, the numbering with the maximum value %1 was found, do you want to use it?</translation>
    </message>
    <message>
        <source>The calculation needs more than 254 sync slots; no slot was changed.</source>
        <translation>The calculation needs more than 254 sync slots; no slot was changed.</translation>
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
    <name>NeighborsCollector</name>
    <message>
        <source>Neighbor collection:</source>
        <translation>Neighbor collection:</translation>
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
    <name>TestDialog</name>
    <message>
        <source>Testing</source>
        <translation>Testing</translation>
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
        <source>Hide/Show unchecked node(s)</source>
        <translation>Hide/Show unchecked node(s)</translation>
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
        <source>Hide column(s) of selected parameter(s)</source>
        <translation>Hide column(s) of selected parameter(s)</translation>
    </message>
    <message>
        <source>Open node(s) parameters</source>
        <translation>Open node(s) parameters</translation>
    </message>
    <message>
        <source>Open parameters dialog of selected nodes</source>
        <translation>Open parameters dialog of selected nodes</translation>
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
</context>
</TS>
