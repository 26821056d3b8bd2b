#pragma once

#include "server/endpoints/EndpointContext.h"
#include "server/rules/EndpointOutcome.h"

#include <memory>

class BillEndpoints;
class FileEndpoints;
class FileThreadEndpoints;
class InputDataEndpoints;
class InputFileEndpoints;
class LinkEndpoints;
class LoginEndpoints;
class PackDataEndpoints;
class PrintEndpoints;
class RecordEndpoints;
class ReportEndpoints;
class YesNoDelBillEndpoints;
class SettingsEndpoints;
class StaffEndpoints;
class TreeEndpoints;

// Every endpoint of the server, by name, on one database connection: one set per
// worker thread. The dispatcher runs each handler inside the request's transaction,
// after the checks the handler's declaration asks for (EndpointHandler).
class ServerEndpoints
{
public:
    ServerEndpoints(ServerDatabase &db, const SqlTranslator &sql, SqlAuthorizer &authorizer,
                    const ServerSettings &settings);
    ~ServerEndpoints();
    ServerEndpoints(const ServerEndpoints &) = delete;
    ServerEndpoints &operator=(const ServerEndpoints &) = delete;

    // The handler of an endpoint ("XT_LoginUser"); null when there is none.
    const EndpointHandler *find(const QString &endpoint) const;
    QStringList names() const { return m_handlers.keys(); }
    EndpointContext &context() { return m_context; }

private:
    EndpointContext m_context;
    std::unique_ptr<LinkEndpoints> m_link;
    std::unique_ptr<PackDataEndpoints> m_packData;
    std::unique_ptr<LoginEndpoints> m_login;
    std::unique_ptr<RecordEndpoints> m_records;
    std::unique_ptr<TreeEndpoints> m_trees;
    std::unique_ptr<BillEndpoints> m_bills;
    std::unique_ptr<FileEndpoints> m_files;
    std::unique_ptr<FileThreadEndpoints> m_fileThreads;
    std::unique_ptr<SettingsEndpoints> m_settings;
    std::unique_ptr<PrintEndpoints> m_print;
    std::unique_ptr<InputDataEndpoints> m_inputData;
    std::unique_ptr<InputFileEndpoints> m_inputFile;
    std::unique_ptr<StaffEndpoints> m_staff;
    std::unique_ptr<ReportEndpoints> m_reports;
    std::unique_ptr<YesNoDelBillEndpoints> m_billStates;
    EndpointHandlers m_handlers;
};
