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
    <name>LsbDialog</name>
    <message>
        <source>Location Service</source>
        <translation>Location Service</translation>
    </message>
</context>
</TS>
