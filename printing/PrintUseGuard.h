#pragma once

#include "shell/TClt_DM1.h"

// Holds the data module's print objects for one print, export or style sync on this thread
// while it lives; held() is false when another thread has them.
class PrintUseGuard
{
public:
    PrintUseGuard() : m_held(TClt_DM1::tryBeginPrintUse()) {}
    ~PrintUseGuard()
    {
        if (m_held)
            TClt_DM1::endPrintUse();
    }
    PrintUseGuard(const PrintUseGuard &) = delete;
    PrintUseGuard &operator=(const PrintUseGuard &) = delete;

    bool held() const { return m_held; }

private:
    bool m_held;
};
