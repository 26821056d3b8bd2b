#pragma once

#include "platform/report/ReportExportFilter.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QToolBar;
class PreviewPageView;
class ReportEngine;

// The preview of what the engine prepared, as it is: it never prepares again. Zoom (opens
// at 100 %), page navigator, find, print with its dialog, page setup and export through
// the engine's filters.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    explicit ReportPreview(ReportEngine &engine, QWidget *parent = nullptr);

    // Asks for the file of an export; the default is a file dialog. Tests answer it.
    using FileNameProvider = std::function<QString(const ReportExportFilter &filter)>;
    void setFileNameProvider(FileNameProvider provider) { m_fileName = std::move(provider); }

    int currentPage() const { return m_page; } // 0-based
    int zoomPercent() const;
    void setZoomPercent(int percent);
    void goToPage(int page);
    bool findNext(const QString &text);
    ReportExportResult exportWith(ReportExportFilter::Format format);
    QString statusText() const;
    // The file name the export dialog proposes: the report's title line when it has one,
    // else its template's name, with the filter's extension; characters a file name cannot
    // hold become "_".
    QString proposedExportName(const ReportExportFilter &filter) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildUi();
    void updatePageControls();
    void pageFromScroll();

    ReportEngine &m_engine;
    PreviewPageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QComboBox *m_zoom = nullptr;
    QSpinBox *m_pageSpin = nullptr;
    QLabel *m_pageCount = nullptr;
    QLineEdit *m_find = nullptr;
    QLabel *m_status = nullptr;
    int m_page = 0;
    int m_findPage = 0;
    int m_findCommand = -1;
    bool m_navigating = false;
    bool m_placed = false;
    FileNameProvider m_fileName;
};
