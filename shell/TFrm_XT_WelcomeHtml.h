#pragma once

#include <QString>

class MemTable;

// The navigation page as text: the template the client carries, its filling with the
// notices and the reminder figures, and the files the page refers to.
namespace NavigatorHtml {

// The page template, with the placeholders "$nbgg$" and "$xt_warn1$" .. "$xt_warn6_01$".
QString pageTemplate();

// The characters & < > " and $ as character references: a typed text stays text and can
// never be taken for markup or for a placeholder.
QString escape(const QString &text);

// The notice items for the rows from the current one to the last, numbered from 1, or the
// one no-notice item when the table holds none.
QString noticeItems(const MemTable &notices);

// The template filled: notices first, then the figures from the current row of `warn`.
// False (and nothing filled) when `warn` has no row to read the figures from.
bool fill(QString &page, const MemTable &notices, const MemTable &warn, int outdatedStyles);

// Lays out the page's style sheet, script and pictures into `appDir`/Navigator/, replacing
// older copies. False with the reason when a file cannot be written.
bool installFiles(const QString &appDir, QString *error = nullptr);

// The page written as UTF-8 to `appDir`/Navigator/index.html, replacing the file in one
// step. False with the reason when it cannot be written.
bool writePage(const QString &appDir, const QString &page, QString *error = nullptr);

QString folder(const QString &appDir);   // appDir + "/Navigator"
QString pagePath(const QString &appDir); // appDir + "/Navigator/index.html"

} // namespace NavigatorHtml
