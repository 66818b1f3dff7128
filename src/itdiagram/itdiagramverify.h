#pragma once

// The phases of the IT network check, the states of its rows and the rows themselves.
namespace ITDiagramVerify {

enum ePhase {
    Ready = 0,    // settings editable, no results shown
    Running = 1,
    Passed = 2,   // the run ended and no row ended with Error
    Failed = 3,   // the run ended and at least one row ended with Error
};

enum eState {
    NotRun = 0,
    InProgress = 1,
    Success = 2,
    Error = 3,
    Warning = 4,
};

enum eItem {
    NetworkLink = 0,
    Dhcp = 1,
    DnsServer = 2,
    DnsQuery = 3,
    ServerPort = 4,
    Http = 5,
    Https = 6,
    Internet = 7,
    ItemCount = 8,
};

} // namespace ITDiagramVerify
