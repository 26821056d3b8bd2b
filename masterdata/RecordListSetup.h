#pragma once

#include "core/frames/MasterListWindow.h"

#include <QString>

// What the goods and customer lists set up alike: a record kind's tree, list view, table
// and rights, and the condition pieces of their search modes.
class RecordListSetup
{
public:
    // The list of the records of aa_<record>: the category tree aa_<record>type, the read of
    // v_aa_<record>list a by <record>id, and the rights module's add (03), change (04),
    // delete (05) and export (10) codes. record is "goods" or "company", rightModule
    // "01009" or "01006".
    static MasterListWindow::Setup Make(const QString &windowClass, const QString &caption,
                                        const QString &record, const QString &rightModule, bool sendFields);

    // " a.field like '%" + the text + "%'".
    static QString Like(const char *field, const QString &text);
    // The name or its name code like the text, in brackets.
    static QString NameLike(const QString &text);
    // A search mode of that caption; without a fragment it reads every row ("显示全部").
    static MasterSearchMode Mode(const char16_t *caption,
                                 std::function<QString(const QString &)> fragment = {});
};
