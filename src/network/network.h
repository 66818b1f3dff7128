#pragma once

// Kinds of request and their addressees, shared by the network access point and the REST clients.
namespace Network {

enum eSendType {
    Get = 0,
    Put = 1,
    Post = 2,
    Delete = 3,
    GetImage = 4, // a GET of a resource such as a floor-plan image, with the long time-out
};

// Who asked: listeners of the reply broadcast pick their replies by it.
enum eCustomer {
    General = 0,
    Parameters = 1,
    Project = 2,
    Console = 3,
    Image = 4,
    Nodes = 5,
};

} // namespace Network
