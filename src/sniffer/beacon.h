#pragma once

class MacMessage;

// The superframe timing a beacon of the location system's radio network announces. Times and
// lengths are in microseconds. The short form (first payload byte 32) carries a control byte
// from which the fixed timing of that network is derived; the long form carries blocks.
class Beacon
{
public:
    Beacon() = default;
    explicit Beacon(const MacMessage &message);

    void init() { *this = Beacon(); }

    // Start of the sync segment (after the slots of both counts) and end of the superframe, in
    // the receive clock; both stay in unsigned arithmetic as the nodes compute them.
    unsigned long long syncSegmentStartTime() const;
    unsigned long long superframeEndTime() const;

    int kind = 0;
    int sequence = 0;
    int slotIndex = 255;
    int hValue = 255;
    int control = 0;
    int rValue = -1;
    int slValue = -1;
    unsigned long long timeUs = 0;
    unsigned int offsetUs = 0;
    int shift = 0;
    unsigned int periodUs = 0;
    unsigned int slotLength = 0;
    unsigned int secondLength = 0;
    unsigned int thirdLength = 0;
    unsigned int fourthLength = 0;
    unsigned int firstCount = 0;
    unsigned int secondCount = 0;
    unsigned int groupValue = 0;
    unsigned short identifier = 0;
    unsigned short extraValue = 0;
};
