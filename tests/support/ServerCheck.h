#pragma once

#include "platform/net/HttpClient.h"

#include <QString>

class TestServer;

// What a test reads of the reference server's answers.
class ServerCheck
{
public:
    // The answer's "msg", or "<no msg>" when it carries none.
    static QString msgOf(const HttpClient::Result &r);
    // Whether the server still answers a link request (after an attack, say).
    static bool answers(const TestServer &server);
};
