/*
 * Runs a camera, samples stills from it and writes them to disk. FormShow lists the devices and
 * the formats and sources of the first one; SpeedButton1Click builds and runs the graph, whose
 * frames go to the preview; SpeedButton3Click samples one frame and hands it to appendThumbnail.
 * From then on m_pictures holds the full-size images and ImageEnMView1 their thumbnails, row for
 * row, so the two must change together. No picture reaches the disk until SpeedButton2Click writes
 * them all, fills CameraFiles from slot 0 and closes the window with Saved set.
 */
#include "attachments/TFrm_Clt_PicFile5.h"

#include "attachments/CameraPreview.h"
#include "attachments/QtCameraSource.h"
#include "core/session/MachineIdentity.h"
#include "core/session/Session.h"
#include "core/session/WindowUtils.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One factory shared by all windows, built on first use. The constructor reads it once, so a
// change affects windows created later, not those already open.
TFrm_Clt_PicFile5::SourceFactory &picFile5SourceFactory()
{
    static TFrm_Clt_PicFile5::SourceFactory factory;
    return factory;
}

QToolButton *picFile5Button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumHeight(30);
    return b;
}

} // namespace

void TFrm_Clt_PicFile5::setSourceFactory(SourceFactory factory)
{
    picFile5SourceFactory() = std::move(factory);
}

// The trailing slash is part of the contract: SpeedButton2Click appends the file name directly.
QString TFrm_Clt_PicFile5::pictureFolder()
{
    return session().AppDir + QStringLiteral("/MyCamera/");
}

TFrm_Clt_PicFile5::TFrm_Clt_PicFile5(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_PicFile5"));
    setWindowTitle(QStringLiteral("图像采集"));
    setMinimumSize(620, 400);
    // Runs to and including kMaxPictures, giving 101 slots for at most 100 pictures. The slots
    // must exist before saving, because SpeedButton2Click assigns them by index.
    for (int i = 0; i <= kMaxPictures; ++i)
        CameraFiles << QString();
    // An empty factory selects the Qt camera. A factory may also return null, which is why
    // m_source is tested before use.
    m_source = picFile5SourceFactory() ? picFile5SourceFactory()() : std::make_unique<QtCameraSource>();

    // Header: zoom, save and exit.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("Panel1"));
    Label2 = new QLabel(QStringLiteral("Zoom (100%)"), header);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setMinimumWidth(110);
    TrackBar1 = new QSlider(Qt::Horizontal, header);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(1, 3000);
    TrackBar1->setTickInterval(100);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setPageStep(100);
    // Set before valueChanged is connected below, so TrackBar1Change does not run here; the
    // label's initial text has to state the same 100%.
    TrackBar1->setValue(100);
    SpeedButton2 = picFile5Button(QStringLiteral("SpeedButton2"), QStringLiteral("3、保存"), header);
    SpBtClose = picFile5Button(QStringLiteral("SpBtClose"), QStringLiteral("退出"), header);
    auto *top = new QHBoxLayout(header);
    top->addWidget(Label2);
    top->addWidget(TrackBar1, 1);
    top->addSpacing(20);
    top->addWidget(SpeedButton2);
    top->addWidget(SpBtClose);

    // Left the thumbnails, in the middle the preview.
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    ImageEnMView1 = new QListWidget(splitter);
    ImageEnMView1->setObjectName(QStringLiteral("ImageEnMView1"));
    ImageEnMView1->setViewMode(QListView::IconMode);
    ImageEnMView1->setIconSize(QSize(256, 256));
    ImageEnMView1->setFlow(QListView::TopToBottom);
    ImageEnMView1->setWrapping(false);
    ImageEnMView1->setMovement(QListView::Static);
    ImageEnMView1->setResizeMode(QListView::Adjust);
    ImageEnMView1->setSpacing(4);
    ImageEnMView1->setToolTip(QStringLiteral("双击删除"));
    ImageEnMView1->setMinimumWidth(290);
    ImageEnMView1->setStyleSheet(QStringLiteral(
        "QListWidget::item { border: 3px solid transparent; }"
        "QListWidget::item:selected { border: 3px solid red; background: transparent; color: black; }"));
    ImageEnView1 = new CameraPreview(splitter);
    ImageEnView1->setObjectName(QStringLiteral("ImageEnView1"));
    splitter->addWidget(ImageEnMView1);
    splitter->addWidget(ImageEnView1);
    splitter->setStretchFactor(1, 1);

    // Right: the camera settings and the two toggle buttons.
    auto *right = new QWidget(this);
    right->setFixedWidth(250);
    GroupBox1 = new QGroupBox(QStringLiteral("摄像头设置"), right);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    Edit4 = new QLineEdit(QStringLiteral("0"), GroupBox1);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit4->setMaximumWidth(36);
    ComboBox3 = new QComboBox(GroupBox1);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    ComboBox2 = new QComboBox(GroupBox1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    Edit3 = new QSpinBox(GroupBox1);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setRange(0, 1000);
    auto *device = new QHBoxLayout;
    device->addWidget(ComboBox1, 1);
    device->addWidget(Edit4);
    auto *form = new QFormLayout(GroupBox1);
    form->addRow(QStringLiteral("摄像头"), device);
    form->addRow(QStringLiteral("格式"), ComboBox3);
    form->addRow(QStringLiteral("视频源"), ComboBox2);
    form->addRow(QStringLiteral("声道"), Edit3);
    SpeedButton1 = picFile5Button(QStringLiteral("SpeedButton1"), QStringLiteral("1、开启摄像头"), right);
    SpeedButton3 = picFile5Button(QStringLiteral("SpeedButton3"), QStringLiteral("2、截图"), right);
    for (QToolButton *b : {SpeedButton1, SpeedButton3}) {
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(40);
    }
    auto *side = new QVBoxLayout(right);
    side->setContentsMargins(0, 0, 0, 0);
    side->addWidget(GroupBox1);
    side->addWidget(SpeedButton1);
    side->addWidget(SpeedButton3);
    side->addStretch();

    auto *body = new QHBoxLayout;
    body->addWidget(splitter, 1);
    body->addWidget(right);
    auto *all = new QVBoxLayout(this);
    all->addWidget(header);
    all->addLayout(body, 1);

    // activated fires for the operator's choices alone, so listFormatsAndSources can refill and
    // preselect the boxes without calling these handlers back.
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, [this] { ComboBox1Change(); });
    connect(ComboBox2, qOverload<int>(&QComboBox::activated), this, [this] { ComboBox2Change(); });
    // One group that may be all up: pressing one button releases the other.
    connect(SpeedButton1, &QToolButton::clicked, this, [this](bool down) {
        // setChecked does not emit clicked, so releasing the other button never runs its handler.
        SpeedButton3->setChecked(false);
        SpeedButton1Click(down);
    });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] {
        // This only raises the button; the graph is not disconnected, so a snapshot can still
        // sample the source. The next press of SpeedButton1 arrives with down true and goes on
        // with the graph if it still exists.
        SpeedButton1->setChecked(false);
        SpeedButton3Click();
    });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpBtClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ImageEnMView1, &QListWidget::itemDoubleClicked, this, [this] { ImageEnMView1DblClick(); });
    connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });

    if (m_source) {
        m_source->setFrameHandler([this](const QImage &frame) { ImageEnView1->setImage(frame); });
        m_source->setErrorHandler([this](const QString &error) { showStartError(error); });
    }
}

TFrm_Clt_PicFile5::~TFrm_Clt_PicFile5()
{
    // The handlers capture this and touch child widgets, so they are removed before the graph is
    // taken down; a late frame or error then finds nothing to call.
    if (m_source) {
        m_source->setFrameHandler({});
        m_source->setErrorHandler({});
        m_source->disconnectGraph();
    }
}

QStringList TFrm_Clt_PicFile5::savedFiles() const
{
    QStringList files;
    // Relies on the paths being packed from slot 0: with three pictures saved, slot 3 is empty and
    // ends the loop.
    for (int i = 0; i < CameraFiles.size() && i < kMaxPictures && !CameraFiles.at(i).isEmpty(); ++i)
        files << CameraFiles.at(i);
    return files;
}

bool TFrm_Clt_PicFile5::hasCamera() const
{
    return m_source && !m_source->videoInputs().isEmpty();
}

void TFrm_Clt_PicFile5::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once, but the device list is filled the first time only, so
    // a later show keeps the operator's choices.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_Clt_PicFile5::FormShow()
{
    ComboBox1->clear();
    if (m_source)
        ComboBox1->addItems(m_source->videoInputs());
    if (ComboBox1->count() > 0)
        ComboBox1->setCurrentIndex(0);
    if (!hasCamera())
        ImageEnView1->setNotice(QStringLiteral("未检测到摄像头，无法采集图像！"));
    listFormatsAndSources();
    FitToMainWindow(this);
}

// Text that is not a whole number counts as instance 0; " 2 " gives 2.
int TFrm_Clt_PicFile5::instanceNumber() const
{
    bool ok = false;
    const int n = Edit4->text().trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Connects the graph briefly, without running it, just to ask the device for its formats and
// sources, then disconnects it. A failed connection leaves both boxes empty and shows no message;
// the error appears when the operator presses SpeedButton1.
void TFrm_Clt_PicFile5::listFormatsAndSources()
{
    if (!hasCamera())
        return;
    ComboBox2->clear();
    ComboBox3->clear();
    // No size is requested, since the formats to choose from are not known yet.
    m_source->setVideoInput(ComboBox1->currentIndex(), instanceNumber(), QSize());
    QString error;
    if (!m_source->connectGraph(&error))
        return;
    for (const QSize &s : m_source->videoFormats())
        if (!s.isEmpty())
            ComboBox3->addItem(QStringLiteral("%1x%2").arg(s.width()).arg(s.height()), s);
    if (ComboBox3->count() > 0 && ComboBox3->currentIndex() < 0)
        ComboBox3->setCurrentIndex(0);
    ComboBox2->addItems(m_source->inputSources());
    // The source may report an index that matches no entry, which leaves the box without a
    // selection; the first entry is then displayed, without calling setInputSource.
    ComboBox2->setCurrentIndex(m_source->inputSource());
    if (ComboBox2->count() > 0 && ComboBox2->currentIndex() < 0)
        ComboBox2->setCurrentIndex(0);
    m_source->disconnectGraph();
}

void TFrm_Clt_PicFile5::ComboBox1Change()
{
    listFormatsAndSources();
}

void TFrm_Clt_PicFile5::ComboBox2Change()
{
    if (hasCamera())
        m_source->setInputSource(ComboBox2->currentIndex());
}

void TFrm_Clt_PicFile5::showStartError(const QString &detail)
{
    SpeedButton1->setChecked(false); // the next press tries again
    ShowInfo(QStringLiteral("开启摄像头失败！详细信息：") + detail);
}

// down is the button's state after the click. Releasing it disconnects the graph; pressing it
// builds one if none exists and runs it. Either failure ends in showStartError, which raises the
// button again so that its state does not claim a running camera.
void TFrm_Clt_PicFile5::SpeedButton1Click(bool down)
{
    if (!hasCamera()) {
        SpeedButton1->setChecked(false);
        return;
    }
    QString error;
    if (!down) {
        m_source->disconnectGraph();
        ImageEnView1->update();
        return;
    }
    if (!m_source->graphCreated()) {
        // With no format listed, currentData is invalid and toSize gives an invalid size, the same
        // "no format chosen" that listFormatsAndSources passes.
        const QSize size = ComboBox3->currentData().toSize();
        m_source->setVideoInput(ComboBox1->currentIndex(), instanceNumber(), size);
        if (!m_source->connectGraph(&error)) {
            showStartError(error);
            return;
        }
        ImageEnView1->resizeImage(m_source->nativeSize());
    }
    if (!m_source->run(&error))
        showStartError(error);
}

void TFrm_Clt_PicFile5::SpeedButton3Click()
{
    if (!hasCamera())
        return;
    // Refusing at 100 keeps the highest index used when saving at 99, so the last slot of
    // CameraFiles stays empty.
    if (m_pictures.size() >= kMaxPictures) {
        ShowInfo(QStringLiteral("不能超过100张图像！"));
        return;
    }
    const QImage frame = m_source->sample();
    if (frame.isNull())
        return; // the camera has delivered nothing yet
    ImageEnView1->setImage(frame);
    appendThumbnail(frame);
}

// Keeps the full-size picture for saving and adds a reduced copy to the list; 1280 x 720 becomes
// 256 x 144. Both are appended at the end, so a list row is also the index into m_pictures.
void TFrm_Clt_PicFile5::appendThumbnail(const QImage &picture)
{
    m_pictures.append(picture);
    const QPixmap thumb =
        QPixmap::fromImage(picture.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    QIcon icon(thumb);
    icon.addPixmap(thumb, QIcon::Selected); // the red frame marks the selection, not a tint
    auto *item = new QListWidgetItem(
        icon, QStringLiteral("%1 x %2 x %3").arg(picture.width()).arg(picture.height()).arg(picture.depth()));
    item->setTextAlignment(Qt::AlignHCenter);
    ImageEnMView1->addItem(item);
    ImageEnMView1->setCurrentItem(item);
}

// Removes the same row from both lists; dropping it from one alone would make later deletions hit
// the wrong picture. takeItem hands the item over to the caller, hence the delete.
void TFrm_Clt_PicFile5::ImageEnMView1DblClick()
{
    const int row = ImageEnMView1->currentRow();
    if (row < 0 || row >= m_pictures.size())
        return;
    m_pictures.removeAt(row);
    delete ImageEnMView1->takeItem(row);
}

void TFrm_Clt_PicFile5::SpeedButton2Click()
{
    if (m_pictures.isEmpty()) {
        ShowInfo(QStringLiteral("当前无图像！"));
        return;
    }
    const QString folder = pictureFolder();
    // Cleared before anything can fail, so paths from an earlier attempt cannot be taken for
    // results of this one.
    for (QString &slot : CameraFiles)
        slot.clear();
    if (!QDir().mkpath(folder)) {
        ShowInfo(QStringLiteral("保存图像失败！详细信息：") + QDir::toNativeSeparators(folder));
        return;
    }
    for (int i = 0; i < m_pictures.size(); ++i) {
        const QString path = folder + NewGuidText() + QStringLiteral(".jpg");
        // A picture that cannot be written keeps the window open, so none is lost unseen.
        if (!m_pictures.at(i).save(path, "JPG")) {
            // Saving is all or nothing for the opener: if the third picture fails, slots 0 and 1
            // are emptied too and savedFiles returns nothing. m_pictures is untouched, so the next
            // press writes the whole list again under new names.
            for (QString &slot : CameraFiles)
                slot.clear();
            ShowInfo(QStringLiteral("保存图像失败！详细信息：") + QDir::toNativeSeparators(path));
            return;
        }
        CameraFiles[i] = path;
    }
    // Must be set before accept, which ends a modal run and lets the opener read it.
    Saved = true;
    accept();
}

void TFrm_Clt_PicFile5::TrackBar1Change()
{
    ImageEnView1->setZoom(TrackBar1->value());
    // The text takes the zoom back from the preview instead of the slider, so it shows the value
    // in effect.
    Label2->setText(QStringLiteral("Zoom (%1%)").arg(ImageEnView1->zoom()));
}
