#pragma once

// Result codes of the checks that items run on their own values.
namespace Errors {

// Outcome of DataNode::checkMac. The values are shared with the node check of the
// nodes model and the CSV import, which word their own messages from them.
enum MacError {
    MacNone = 0,       // a valid address
    MacEmpty = 1,      // no text at all
    MacLength = 2,     // neither 12 nor 16 characters
    MacEndPart = 3,    // ends in 0000, FFFF or FFFD (reserved node addresses)
    MacMiddlePart = 4, // a 16-character address without FFFE in characters 7 to 10
    MacSymbols = 5     // a character that is not a hexadecimal digit
};

} // namespace Errors
