#pragma once

#include <QString>

// Writes a copy of source to target, replacing target only once the whole copy is written:
// a failed copy leaves the old target as it was, and copying a file onto itself keeps it.
bool CopyTemplateFile(const QString &source, const QString &target, QString *error = nullptr);

// Print/ + printFile when printFile is a plain file name, else empty: a style's template
// never lies outside Print/.
QString StyleTemplatePath(const QString &printFile);
