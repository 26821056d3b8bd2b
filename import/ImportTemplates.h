#pragma once

#include <QString>

// The spreadsheet templates of the import: one workbook per template file of InputFields,
// its first row the type's keys as column names, so a filled-in template maps itself.
class ImportTemplates
{
public:
    // Writes every template into folder (the program folder's Template/), made when
    // missing. False with the reason when a file cannot be written.
    static bool writeAll(const QString &folder, QString *error);
};
