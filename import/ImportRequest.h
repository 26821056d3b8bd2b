#pragma once

#include <QString>

class HttpClient;
class ServerRequest;

// Posts one write request of the import and gives the text its result line takes: the
// reply's msg (empty on success), the transport's error text, or "导入失败！" for a reply
// of another shape.
class ImportRequest
{
public:
    static QString post(HttpClient &client, const ServerRequest &request);
    static QString failedText() { return QStringLiteral("导入失败！"); }
};
