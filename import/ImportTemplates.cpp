/*
 * Makes the blank template workbooks from the InputFields keys, stopping at the first failure and
 * leaving those already saved.
 */
#include "import/ImportTemplates.h"

#include "import/InputFields.h"
#include "platform/xls/XlsWriter.h"

#include <QDir>

bool ImportTemplates::writeAll(const QString &folder, QString *error)
{
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("无法创建文件夹：%1").arg(folder);
        return false;
    }
    // GoodsUpsert is left out because it shares the file and keys of GoodsInsert.
    for (const int type : {InputFields::GoodsInsert, InputFields::Customers, InputFields::BillsGoods,
                           InputFields::BillsItems}) {
        XlsWriter writer;
        const QStringList keys = InputFields::keys(type);
        for (int c = 0; c < keys.size(); ++c) {
            writer.writeText(0, c, keys.at(c), keys.at(c).startsWith(u'*'));
            // Two units a character plus 2, at least 10: five characters give 12, two give 10.
            writer.setColumnWidth(c, qMax(10, int(keys.at(c).size()) * 2 + 2));
        }
        if (!writer.save(folder + u'/' + InputFields::templateFile(type), error))
            return false;
    }
    return true;
}
