#pragma once

#include <QString>

// File names built from data (a customer's name, a bill number, a style name) must name a
// file inside the folder they are written to: path separators, a drive colon and control
// characters become "_", and no ".." is left, so the name can never step out of the folder.
QString CleanFileNamePart(const QString &part);

// The longest export folder the operator may choose, in characters.
constexpr int kMaxExportFolderLength = 500;
