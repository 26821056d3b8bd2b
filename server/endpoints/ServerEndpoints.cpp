/*
 * Builds the endpoint groups on one shared context and gathers their handlers in a single map,
 * which is then only searched by name. Each group adds its own handlers, and the two guards are
 * handed the map once it is full.
 */
#include "server/endpoints/ServerEndpoints.h"

#include "server/endpoints/BillEndpoints.h"
#include "server/endpoints/FileEndpoints.h"
#include "server/endpoints/FileThreadEndpoints.h"
#include "server/endpoints/InputDataEndpoints.h"
#include "server/endpoints/InputFileEndpoints.h"
#include "server/endpoints/LinkEndpoints.h"
#include "server/endpoints/LoginEndpoints.h"
#include "server/endpoints/PackDataEndpoints.h"
#include "server/endpoints/PrintEndpoints.h"
#include "server/endpoints/RecordEndpoints.h"
#include "server/endpoints/ReportEndpoints.h"
#include "server/endpoints/SettingsEndpoints.h"
#include "server/endpoints/StaffEndpoints.h"
#include "server/endpoints/TreeEndpoints.h"
#include "server/endpoints/YesNoDelBillEndpoints.h"
#include "server/rules/AttachmentGuard.h"
#include "server/rules/OfficeGuard.h"

// The groups are given a reference to m_context, so it has to be declared before them in the
// class: members are built in declaration order and destroyed in reverse, which keeps the context
// alive for as long as a group exists.
ServerEndpoints::ServerEndpoints(ServerDatabase &db, const SqlTranslator &sql, SqlAuthorizer &authorizer,
                                 const ServerSettings &settings)
    : m_context(db, sql, authorizer, settings), m_link(std::make_unique<LinkEndpoints>(m_context)),
      m_packData(std::make_unique<PackDataEndpoints>(m_context)),
      m_login(std::make_unique<LoginEndpoints>(m_context)),
      m_records(std::make_unique<RecordEndpoints>(m_context)),
      m_trees(std::make_unique<TreeEndpoints>(m_context)),
      m_bills(std::make_unique<BillEndpoints>(m_context)),
      m_files(std::make_unique<FileEndpoints>(m_context)),
      m_fileThreads(std::make_unique<FileThreadEndpoints>(m_context)),
      m_settings(std::make_unique<SettingsEndpoints>(m_context)),
      m_print(std::make_unique<PrintEndpoints>(m_context)),
      m_inputData(std::make_unique<InputDataEndpoints>(m_context)),
      m_inputFile(std::make_unique<InputFileEndpoints>(m_context)),
      m_staff(std::make_unique<StaffEndpoints>(m_context)),
      m_reports(std::make_unique<ReportEndpoints>(m_context)),
      m_billStates(std::make_unique<YesNoDelBillEndpoints>(m_context))
{
    // A new group needs its addTo call in this block, before the guards below; handlers added
    // later would be missing from the map the guards receive.
    m_link->addTo(m_handlers);
    m_packData->addTo(m_handlers);
    m_login->addTo(m_handlers);
    m_records->addTo(m_handlers);
    m_trees->addTo(m_handlers);
    m_bills->addTo(m_handlers);
    m_files->addTo(m_handlers);
    m_fileThreads->addTo(m_handlers);
    m_settings->addTo(m_handlers);
    m_print->addTo(m_handlers);
    m_inputData->addTo(m_handlers);
    m_inputFile->addTo(m_handlers);
    m_staff->addTo(m_handlers);
    m_reports->addTo(m_handlers);
    m_billStates->addTo(m_handlers);
    // Last: no fragment but a read of the notes names them. What may be written is the
    // write policy's, checked as each statement runs.
    OfficeGuard::guard(m_context, m_handlers);
    AttachmentGuard::guard(m_context, m_handlers);
}

// Defined here, where the group classes are complete: the header only forward-declares them, and
// unique_ptr cannot delete an incomplete type.
ServerEndpoints::~ServerEndpoints() = default;

// The pointer leads into m_handlers itself, so it is valid only while this object lives and the
// map is not changed.
const EndpointHandler *ServerEndpoints::find(const QString &endpoint) const
{
    const auto it = m_handlers.constFind(endpoint);
    return it == m_handlers.cend() ? nullptr : &it.value();
}
