#pragma once

class QWidget;

// The client's address and machine texts a login sends (session().LoginClt, LoginMachine).
// Learning the outside address asks the lookup site, which may take a round trip to the
// internet; start() does it beside the login dialog so that the dialog does not wait for it,
// and finish() waits for the answer before anything reads the texts.
class LoginIdentity
{
public:
    // Starts finding the texts for the session's server port; a start already running stays.
    static void start();
    // The start-up's: the search starts once the dialog has been painted (beside it, it would
    // slow the first paint); a finish() before then starts it itself.
    static void startAfterFirstPaint(QWidget *dialog);
    // Waits for a started search (starting one still waiting for its dialog's paint) and
    // writes its texts into the session; does nothing without one. Any thread.
    static void finish();
};
