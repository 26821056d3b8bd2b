#pragma once

#include "platform/report/PreparedReport.h"

#include <QWidget>

// The pages of a prepared report one below the other, at a zoom, with the last found text
// marked.
class PreviewPageView : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewPageView(const PreparedReport &report, QWidget *parent = nullptr);

    void setZoom(double zoom); // 1.0 = 100 %: one design pixel a screen pixel
    double zoom() const { return m_zoom; }
    QRect pageRect(int page) const; // in widget coordinates
    int pageAt(int y) const;
    void setHighlight(int page, const QRectF &rect);
    void reload(); // after the report changed
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int kGap = 12;
    const PreparedReport &m_report;
    double m_zoom = 1.0;
    int m_highlightPage = -1;
    QRectF m_highlight;
};
