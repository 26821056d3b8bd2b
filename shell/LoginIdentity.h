#pragma once

// The client's address and machine texts a login sends (session().LoginClt, LoginMachine).
// Learning the outside address asks the lookup site, which may take a round trip to the
// internet; start() does it beside the login dialog so that the dialog does not wait for it,
// and finish() waits for the answer before anything reads the texts.
class LoginIdentity
{
public:
    // Starts finding the texts for the session's server port; a start already running stays.
    static void start();
    // Waits for a started search and writes its texts into the session; does nothing
    // without one. Any thread.
    static void finish();
};
