/*
 * Answers each resource request with an empty value and counts it, without passing it to the base
 * class.
 */
#include "attachments/OfflineTextBrowser.h"

OfflineTextBrowser::OfflineTextBrowser(QWidget *parent) : QTextBrowser(parent)
{
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
}

QVariant OfflineTextBrowser::loadResource(int, const QUrl &)
{
    ++m_requests;
    return QVariant();
}
