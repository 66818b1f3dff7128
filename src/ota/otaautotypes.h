#pragma once

#include <initializer_list>

// Words shared by the automatic firmware update and its window.
namespace OTA {

// A node's OTA state against the image being loaded: one bit per state, so that a mask of
// OR-ed states selects several at once.
enum eNodeState {
    Idle = 1,          // no target: "ota_fw" missing, cancelled ("00000000") or incomplete
    OtherFirmware = 2, // targets another image
    Passive = 4,       // targets the image, loads from nowhere ("FFFF")
    FromGateway = 8,   // loads the image from the gateway ("0000")
    FromNeighbor = 16  // loads the image from the neighbour whose MAC is its "addr"
};

// Masks in use.
constexpr int NotPassiveMask = Idle | OtherFirmware | FromGateway | FromNeighbor;     // 27
constexpr int NotFromGatewayMask = Idle | OtherFirmware | Passive | FromNeighbor;     // 23
constexpr int NoTargetMask = Idle | OtherFirmware;                                   // 3
// A state at or above this holds or loads the image (Passive, FromGateway, FromNeighbor).
constexpr int HoldsImageState = Passive;

// What the automatic update may do; shared by the run and its window.
enum eAction {
    Load = 0,   // the loading loop may run
    Apply = 1,  // the apply and check steps may run
    Cancel = 2, // stop loading and applying, cancel the OTA state of every node
    Abort = 3   // stop as soon as possible, without a further cancel step
};

// The step a progress update comes from.
enum eTask {
    TaskNone = 0,
    TaskNeighbors = 1,
    TaskPassive = 2,
    TaskStatus = 3,
    TaskDownload = 4,
    TaskFromNeighbor = 5,
    TaskFromGateway = 6,
    TaskApply = 7,
    TaskCancel = 8,
    TaskCheck = 9,
    TaskFinish = 10
};

// The node counters of a run; they add up to the number of nodes of the run.
struct Statistic {
    int inProcess = 0; // still to load, loaded and waiting for the apply, or skipped for now
    int inactive = 0;
    int updated = 0;
    int canceled = 0;
};

// Every wait of the automatic update: periods in ms and counts. Tests shorten the periods
// (scaledPeriods); the counts stay as they are.
struct AutoTiming {
    int commandSpacingMs = 50; // between the commands to successive nodes

    int neighborPollMs = 100;
    int neighborPolls = 29;          // numbered 1..29
    int neighborFirstRequest = 10;   // requests at polls 10 and 20
    int neighborSecondRequest = 20;

    int passivePollMs = 500;
    int passivePolls = 180;          // numbered 0..179
    int passiveRepeat = 30;          // passive command every 30th poll

    int statusPollMs = 500;
    int statusPolls = 44;            // numbered 1..44
    int statusFirstRequest = 15;     // requests at polls 15 and 30
    int statusSecondRequest = 30;

    int gatewayStatePollMs = 500;
    int gatewayStatePolls = 30;      // numbered 0..29
    int gatewayStateRepeat = 10;

    int transferIdlePollMs = 1000;   // a transfer without a new page
    int transferIdlePolls = 60;

    int neighborStatePollMs = 2000;
    int neighborStatePolls = 30;     // numbered 0..29
    int neighborStateRepeat = 10;

    int applyPollMs = 500;
    int applyPolls = 180;
    int applyRepeat = 30;

    int checkSettleMs = 500;         // after the first firmware requests
    int checkPollMs = 500;
    int checkPolls = 180;
    int checkRepeat = 30;

    int cancelPollMs = 500;
    int cancelPolls = 180;
    int cancelRepeat = 30;

    int maxIterations = 100;         // loading iterations per component

    // Every period divided by divisor (at least 1 ms each); the counts unchanged.
    AutoTiming scaledPeriods(int divisor) const
    {
        AutoTiming t = *this;
        auto scale = [divisor](int &ms) { ms = ms / divisor > 0 ? ms / divisor : 1; };
        if (divisor > 1) {
            for (int *period : {&t.commandSpacingMs, &t.neighborPollMs, &t.passivePollMs, &t.statusPollMs,
                                &t.gatewayStatePollMs, &t.transferIdlePollMs, &t.neighborStatePollMs,
                                &t.applyPollMs, &t.checkSettleMs, &t.checkPollMs, &t.cancelPollMs})
                scale(*period);
        }
        return t;
    }
};

} // namespace OTA
