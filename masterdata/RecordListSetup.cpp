#include "masterdata/RecordListSetup.h"

MasterListWindow::Setup RecordListSetup::Make(const QString &windowClass, const QString &caption,
                                              const QString &record, const QString &rightModule,
                                              bool sendFields)
{
    MasterListWindow::Setup s;
    s.windowClass = windowClass;
    s.caption = caption;
    s.treeTable = QStringLiteral("aa_") + record + QStringLiteral("type");
    s.treeKeyField = record + QStringLiteral("typeid");
    s.view = QStringLiteral("v_aa_") + record + QStringLiteral("list a");
    s.keyField = record + QStringLiteral("id");
    s.sort = s.keyField + QStringLiteral(" asc");
    s.sendFields = sendFields;
    s.table = QStringLiteral("aa_") + record;
    s.updateView = QStringLiteral("v_aa_") + record + QStringLiteral("list");
    s.addRight = rightModule + QStringLiteral("03");
    s.editRight = rightModule + QStringLiteral("04");
    s.deleteRight = rightModule + QStringLiteral("05");
    s.exportRight = rightModule + QStringLiteral("10");
    return s;
}

QString RecordListSetup::Like(const char *field, const QString &text)
{
    return QStringLiteral(" a.") + QLatin1String(field) + QStringLiteral(" like '%") + text +
           QStringLiteral("%'");
}

QString RecordListSetup::NameLike(const QString &text)
{
    return QStringLiteral(" (a.name like '%") + text + QStringLiteral("%' or a.namecode like '%") + text +
           QStringLiteral("%')");
}

MasterSearchMode RecordListSetup::Mode(const char16_t *caption,
                                       std::function<QString(const QString &)> fragment)
{
    return {QString::fromUtf16(caption), std::move(fragment)};
}
