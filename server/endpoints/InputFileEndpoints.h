#pragma once

#include "server/rules/EndpointOutcome.h"

#include <QString>

#include <optional>

class EndpointContext;

// The batch picture import (AA_InputFile/): one file a request, attached to the goods
// record whose code, name, model or barcode equals the key the client cut from the file's
// name, or to a new goods record made for it (addflag 0: the key is its code, 1: its
// name). The key is only ever bound as a value; checkcontent may name no other column.
class InputFileEndpoints
{
public:
    explicit InputFileEndpoints(const EndpointContext &context) : m_context(context) {}
    void addTo(EndpointHandlers &handlers);

    EndpointOutcome inputFile(const JsonValue &request);

    // The goods column checkcontent names ("tablecode='A1001'"), if it is one of the four
    // and its quoted value is the key; nothing otherwise.
    static std::optional<QString> matchColumn(const QString &checkcontent, const QString &key);

private:
    std::optional<qint64> goodsFor(const QString &column, const QString &key, int addFlag, qint64 opId,
                                   QString *why) const;

    const EndpointContext &m_context;
};
