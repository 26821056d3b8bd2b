#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The bottom panel of the attachment viewers while a file arrives: the bar PB_Progress and
// the green speed label LB_Progress; hidden between transfers.
class AttachmentProgressPanel : public QWidget
{
    Q_OBJECT
public:
    explicit AttachmentProgressPanel(QWidget *parent = nullptr);

    QProgressBar *bar() const { return m_bar; }
    QLabel *speed() const { return m_speed; }

    // Start: speed emptied and shown, the bar from 0 to maximum, the panel shown. End:
    // speed emptied, everything hidden.
    void start(qint64 maximum);
    void end();
    // Bar position for a count of up to `total`; counts past an int's range go in kilobytes.
    void setProgress(qint64 done, qint64 total);

private:
    QProgressBar *m_bar;
    QLabel *m_speed;
};
