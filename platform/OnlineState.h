#pragma once
// Whether the machine has a network connection. Never contacts an outside host.
namespace vr {

class OnlineState {
public:
    virtual ~OnlineState() = default;
    virtual bool isOnline() = 0;
};

}  // namespace vr
