#pragma once

class QWidget;

// The client's address and machine texts a login sends (session().LoginClt, LoginMachine).
// Learning the outside address asks the lookup site, which may take a round trip to the
// internet; the search runs beside the login dialog so that the dialog does not wait for it,
// and finish() waits for the answer before anything reads the texts.
class LoginIdentity
{
public:
    // Starts finding the texts for the session's server port once the dialog has been painted
    // (beside its first paint it would slow it); a search already running stays, and a
    // finish() before the paint starts it itself.
    static void startAfterFirstPaint(QWidget *dialog);
    // Waits for a started search (starting one still waiting for its dialog's paint) and
    // writes its texts into the session; does nothing without one. Any thread.
    static void finish();
};
