#pragma once
// Lets a test run as root see folder permissions the way a user does: while
// the guard lives, the process has no capability that overrides file modes.
// The capabilities stay permitted, so the guard gives them back at the end.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class TFilePermissionGuard {
public:
    TFilePermissionGuard() {
        if (::geteuid() != 0 || !Get(saved_))
            return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        active_ = Set(reduced);
    }
    ~TFilePermissionGuard() {
        if (active_)
            Set(saved_);
    }
    TFilePermissionGuard(const TFilePermissionGuard&) = delete;
    TFilePermissionGuard& operator=(const TFilePermissionGuard&) = delete;

    // True when permissions now apply to this process (always for a user).
    bool Effective() const { return ::geteuid() != 0 || active_; }

private:
    static bool Get(__user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, data) == 0;
    }
    static bool Set(__user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};
