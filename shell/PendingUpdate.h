#pragma once

// The update program downloaded in this run, as the main window's stop sees it.
class PendingUpdate
{
public:
    // True when an update program was downloaded and verified in this run and waits to be
    // started: the stop then asks no question.
    static bool isWaiting();
    // The stop's very last step: starts the waiting program when its signature still
    // verifies against the configured public key; a program that fails the check is
    // deleted, the user told, and nothing runs. Does nothing when none waits.
    static void startIfVerified();
};
