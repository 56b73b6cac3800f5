// What the windows and the terminal show of the transfers; every call comes
// on the GUI thread.
#pragma once

#include <string>

class TTransfer;

class IFileTransfersView {
public:
    virtual ~IFileTransfersView() = default;
    // A transfer appeared, was offered to us, started, or ended.
    virtual void TransferChanged(const TTransfer& transfer) = 0;
    // A peer shows another key than the one pinned for it: nothing goes to
    // or comes from it until the user accepts the new key.
    virtual void KeyChanged(const std::string& address, const std::string& nick,
                            const std::string& pinned, const std::string& presented) = 0;
};
